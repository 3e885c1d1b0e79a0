/*
 * Runs removeZarnith on launcher folders built in a temporary place and checks both its report and
 * the disk afterwards. The instance-based launchers share one test that compares every regular
 * file before and after, so an extra deletion or a leftover shows up at once. The Minecraft
 * Launcher has a test of its own, since its list of installations is edited along with the jars.
 * That test runs in stages on one folder, where each stage relies on what the earlier removals
 * left behind.
 */
#include "installed/removal.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>

#include "support/message_text.h"
#include "support/temp_folder.h"
#include "support/test_jar.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::readTestFile;
using test::TempFolder;
using test::writeTestFile;

// These bytes are also written under names with other versions, such as 1.0.1 and 1.0.3; a removal
// has to take them whatever the name says.
const std::string kCopy = test::modJar("zarnith", "1.0.2");

// Every file below a folder with its bytes.
std::map<std::string, std::string> files(const fs::path& root)
{
    // Keys are relative with forward slashes, so they read the same on every platform. A file that
    // can't be read shows up as a question mark instead of vanishing from the comparison. Times
    // aren't recorded, so a rewrite with equal bytes would go unnoticed.
    std::map<std::string, std::string> out;
    std::error_code ec;
    // With the error code passed in, a folder that can't be opened gives an empty map instead of
    // an exception.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && !it->is_symlink())
            out[it->path().lexically_relative(root).generic_string()] = readTestFile(it->path()).value_or("?");
    return out;
}

TEST(Removal, TakesOutOnlyTheCopiesOfTheChosenInstance)
{
    struct Case {
        Destination destination;
        std::string instances; // the folder holding the instances, below the data folder
        std::string mods;      // the mods folder, below an instance
    };
    const Case cases[] = {
        {Destination::PrismLauncher, "instances", "minecraft/mods"},
        {Destination::ModrinthApp, "profiles", "mods"},
        {Destination::CurseForge, "Instances", "mods"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(destinationName(c.destination));
        TempFolder temp;
        const fs::path data = temp / "data";
        // The mods part is written with a forward slash; make_preferred turns it into the
        // platform's separator so that the paths expected below match the reported ones as text.
        const fs::path mine = (data / c.instances / "ZARNITH" / c.mods).make_preferred();
        const fs::path other = data / c.instances / "Other" / c.mods;
        ASSERT_TRUE(writeTestFile(mine / "zarnith-1.0.2.jar", kCopy));
        // No hint in the file name: this jar can be recognised just by the mod id inside it.
        ASSERT_TRUE(writeTestFile(mine / "Renamed.jar", test::modJar("zarnith", "1.0.1")));
        // The reverse: the name fits but the contents are no ZIP archive, so whose jar it is can't
        // be confirmed. It must stay and be reported.
        ASSERT_TRUE(writeTestFile(mine / "zarnith-broken.jar", "PK?"));
        ASSERT_TRUE(writeTestFile(mine / "sodium.jar", test::modJar("sodium", "1")));
        // Stepping up from the mods folder reaches the game folder, whose worlds, options and even
        // ZARNITH's own config must survive.
        ASSERT_TRUE(writeTestFile(mine / ".." / "saves" / "World" / "level.dat", "world"));
        ASSERT_TRUE(writeTestFile(mine / ".." / "options.txt", "fov:90"));
        ASSERT_TRUE(writeTestFile(mine / ".." / "config" / "zarnith.json", "{}"));
        ASSERT_TRUE(writeTestFile(other / "zarnith-1.0.2.jar", kCopy));
        ASSERT_TRUE(writeTestFile(data / "ZARNITH-1.0.2.mrpack", "package"));
        // Taken over the whole temporary folder, so the other instance and the package beside the
        // instances are covered too.
        auto expected = files(temp.path());

        const Removal removal = removeZarnith({c.destination, data.string(), true}, "ZARNITH");
        ASSERT_EQ(removal.outcome, Removal::Outcome::Removed) << removal.error;
        EXPECT_EQ(catalog::texts(removal.removed), (std::vector<std::string>{(mine / "Renamed.jar").string(), (mine / "zarnith-1.0.2.jar").string()}));
        EXPECT_EQ(catalog::texts(removal.left), (std::vector<std::string>{(mine / "zarnith-broken.jar").string() +
                                                          ": it can't be read (not a ZIP archive)"}));
        // The keys begin at the temporary folder, for example
        // data/instances/ZARNITH/minecraft/mods/Renamed.jar for Prism Launcher.
        for (const char* gone : {"Renamed.jar", "zarnith-1.0.2.jar"})
            expected.erase((fs::path("data") / c.instances / "ZARNITH" / c.mods / gone).generic_string());
        EXPECT_EQ(files(temp.path()), expected) << "the lock, held while removing, leaves with the rest";

        // The unreadable jar is still there, yet it doesn't count as something found. An instance
        // that doesn't exist is a failure, not an empty result.
        const Removal again = removeZarnith({c.destination, data.string(), true}, "ZARNITH");
        EXPECT_EQ(again.outcome, Removal::Outcome::NothingFound);
        const Removal missing = removeZarnith({c.destination, data.string(), true}, "Nope");
        EXPECT_EQ(missing.outcome, Removal::Outcome::Failed);
        EXPECT_EQ(missing.error, "There is no instance Nope in " + (data / c.instances).string() + ".");
        // For Prism Launcher this name leads from data/instances through .. back to
        // data/instances, a folder that does exist. The refusal must therefore come from the name
        // and not from a failed lookup.
        EXPECT_EQ(removeZarnith({c.destination, data.string(), true}, "../" + c.instances).outcome, Removal::Outcome::Failed)
            << "an instance name never climbs out";
        // Spellings Windows takes for the folder, a drive and a device: refused, and nothing is removed.
        ASSERT_TRUE(writeTestFile(mine / "zarnith-1.0.2.jar", kCopy));
        // The jar was just put back, so each refused call has something it could wrongly delete.
        // The name must match the folder exactly, letter case included, even where the file system
        // itself would be more lenient.
        for (const char* other : {"zarnith", "ZARNITH.", "ZARNITH ", "C:", "CON"}) {
            const Removal refused = removeZarnith({c.destination, data.string(), true}, other);
            EXPECT_EQ(refused.outcome, Removal::Outcome::Failed) << other;
            EXPECT_EQ(refused.error, "There is no instance " + std::string(other) + " in " + (data / c.instances).string() + ".");
        }
        EXPECT_TRUE(fs::exists(mine / "zarnith-1.0.2.jar"));
    }
}

TEST(Removal, MinecraftLauncherLosesItsEntryAndItsCopies)
{
    TempFolder temp;
    const fs::path folder = temp / ".minecraft";
    // dump() quotes and escapes the path, since string() has backslashes on Windows. The number
    // 1.50 is there to reveal whether the rest of the list passes through unchanged.
    const std::string list = R"({"profiles":{"a":{"name":"Mine","type":"custom"},"zarnith":{"name":"ZARNITH","gameDir":)" +
                             nlohmann::json((folder / "zarnith").string()).dump() + R"(}},"settings":{"x":1.50},"version":3})";
    ASSERT_TRUE(writeTestFile(folder / "launcher_profiles.json", list));
    ASSERT_TRUE(writeTestFile(folder / "launcher_profiles_microsoft_store.json", R"({"profiles":{}})"));
    ASSERT_TRUE(writeTestFile(folder / "zarnith" / "mods" / "zarnith-1.0.2.jar", kCopy));
    ASSERT_TRUE(writeTestFile(folder / "zarnith" / "saves" / "W" / "level.dat", "world"));
    ASSERT_TRUE(writeTestFile(folder / "mods" / "zarnith-1.0.1.jar", kCopy));
    ASSERT_TRUE(writeTestFile(folder / "versions" / "fabric-loader-0.17.3-1.21.11" / "v.json", "{}"));

    const Removal removal = removeZarnith({Destination::MinecraftLauncher, folder.string(), true}, "");
    ASSERT_EQ(removal.outcome, Removal::Outcome::Removed) << removal.error;
    // The list goes first: a folder that can't take it keeps its jars too.
    EXPECT_EQ(catalog::texts(removal.removed),
              (std::vector<std::string>{"the ZARNITH installation in " + (folder / "launcher_profiles.json").string() +
                                            " (backup: " + (folder / "launcher_profiles.json.zarnith-backup").string() + ")",
                                        (folder / "mods" / "zarnith-1.0.1.jar").string(),
                                        (folder / "zarnith" / "mods" / "zarnith-1.0.2.jar").string()}));
    // The backup must hold the list byte for byte as it was before the edit, in its original
    // single-line form.
    EXPECT_EQ(readTestFile(folder / "launcher_profiles.json.zarnith-backup"), list);
    // The list is laid out anew with two-space indents, but its values stay as written: 1.50 keeps
    // its trailing zero, which a trip through a floating-point number would lose.
    EXPECT_EQ(readTestFile(folder / "launcher_profiles.json"),
              "{\n  \"profiles\": {\n    \"a\": {\n      \"name\": \"Mine\",\n      \"type\": \"custom\"\n    }\n  },\n"
              "  \"settings\": {\n    \"x\": 1.50\n  },\n  \"version\": 3\n}\n");
    EXPECT_EQ(readTestFile(folder / "launcher_profiles_microsoft_store.json"), R"({"profiles":{}})") << "no entry, no rewrite";
    EXPECT_FALSE(fs::exists(folder / "launcher_profiles_microsoft_store.json.zarnith-backup"));
    EXPECT_TRUE(fs::exists(folder / "zarnith" / "saves" / "W" / "level.dat"));
    // The loader's version folder stays, since other installations may use it.
    EXPECT_TRUE(fs::exists(folder / "versions" / "fabric-loader-0.17.3-1.21.11" / "v.json"));

    // A list that can't be read is named once among what was left, and stays as it is.
    ASSERT_TRUE(writeTestFile(folder / "launcher_profiles.json", "[not an object"));
    // Both jars went in the first removal, so the unreadable list is all there is to report and
    // the outcome is NothingFound.
    const Removal broken = removeZarnith({Destination::MinecraftLauncher, folder.string(), true}, "");
    EXPECT_EQ(broken.outcome, Removal::Outcome::NothingFound);
    EXPECT_EQ(catalog::texts(broken.left),
              (std::vector<std::string>{(folder / "launcher_profiles.json").string() + ": it is not a JSON object"}));
    EXPECT_EQ(readTestFile(folder / "launcher_profiles.json"), "[not an object");

    // A list over the listing's size limit is not read by it, so a removal leaves its entry too.
    const std::string large = R"({"profiles":{"zarnith":{"name":"ZARNITH"}},"padding":")" + std::string(16u << 20, 'x') + "\"}";
    ASSERT_TRUE(writeTestFile(folder / "launcher_profiles.json", large));
    const Removal tooLarge = removeZarnith({Destination::MinecraftLauncher, folder.string(), true}, "");
    EXPECT_EQ(catalog::texts(tooLarge.left),
              (std::vector<std::string>{(folder / "launcher_profiles.json").string() + ": it is too large"}));
    // Compared with == inside EXPECT_TRUE, so that a failure doesn't print two texts of 16 MiB
    // each.
    EXPECT_TRUE(readTestFile(folder / "launcher_profiles.json") == large);

    // The installer's own game folder holds ZARNITH also when the player deleted the installation.
    ASSERT_TRUE(writeTestFile(folder / "launcher_profiles.json", R"({"profiles":{}})"));
    ASSERT_TRUE(writeTestFile(folder / "zarnith" / "mods" / "zarnith-1.0.3.jar", kCopy));
    // No list entry names this game folder any more, so it has to be searched on its own account.
    // The world saved there in the first stage must outlast this removal as well.
    const Removal orphan = removeZarnith({Destination::MinecraftLauncher, folder.string(), true}, "");
    EXPECT_EQ(catalog::texts(orphan.removed), (std::vector<std::string>{(folder / "zarnith" / "mods" / "zarnith-1.0.3.jar").string()}));
    EXPECT_TRUE(fs::exists(folder / "zarnith" / "saves" / "W" / "level.dat"));
}

// The folder is absent from the start, so the call must fail with a message that names it, and
// must not create it on the way, for instance to place a lock there.
TEST(Removal, AMissingFolderFails)
{
    TempFolder temp;
    const Removal removal = removeZarnith({Destination::OtherFolder, (temp / "none").string(), false}, "");
    EXPECT_EQ(removal.outcome, Removal::Outcome::Failed);
    EXPECT_EQ(removal.error, "There is no folder " + (temp / "none").string() + ".");
    EXPECT_FALSE(fs::exists(temp / "none"));
}

} // namespace
} // namespace zarnith
