#include "installed/removal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "installed/copies.h"
#include "files/files.h"
#include "files/folder_lock.h"
#include "support/message_text.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"
#include "support/test_jar.h"

// Linux only for its cost: Wine takes minutes to make ten thousand files.
namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::writeTestFile;

TEST(Removal, AModsFolderTooFullToLookThroughIsNamedAmongWhatWasLeft)
{
    TempFolder temp;
    const fs::path data = temp / "data";
    const fs::path mods = (data / "instances" / "ZARNITH" / "minecraft" / "mods").make_preferred();
    ASSERT_TRUE(writeTestFile(mods / "zarnith-1.0.2.jar", test::modJar("zarnith", "1.0.2")));
    for (std::size_t i = 0; i < kMaxFolderEntries; ++i)
        ASSERT_TRUE(writeTestFile(mods / ("other-" + std::to_string(i) + ".txt"), ""));

    const Removal removal = removeZarnith({Destination::PrismLauncher, data.string(), true}, "ZARNITH");
    EXPECT_EQ(catalog::texts(removal.left), (std::vector<std::string>{mods.string() + ": it holds more than 10000 entries; only the "
                                                                       "first were looked at"}));
}

// A list that is a link: one inside the folder is written through and stays a link; one leading
// out of it is not read by the listing, so its entry and the game folder it names stay together.
TEST(Removal, ALauncherListThatIsALinkIsWrittenThroughOrLeft)
{
    TempFolder temp;
    const fs::path folder = temp / ".minecraft";
    const fs::path game = folder / "game";
    const std::string list = R"({"profiles":{"zarnith":{"name":"ZARNITH","gameDir":")" + game.string() + R"("}}})";
    ASSERT_TRUE(writeTestFile(game / "mods" / "zarnith-1.0.2.jar", test::modJar("zarnith", "1.0.2")));

    ASSERT_TRUE(writeTestFile(folder / "shared" / "profiles.json", list));
    fs::create_symlink(folder / "shared" / "profiles.json", folder / "launcher_profiles.json");
    const Removal inside = removeZarnith({Destination::MinecraftLauncher, folder.string(), true}, "");
    ASSERT_EQ(inside.outcome, Removal::Outcome::Removed) << inside.error;
    EXPECT_TRUE(fs::is_symlink(folder / "launcher_profiles.json"));
    EXPECT_EQ(test::readTestFile(folder / "shared" / "profiles.json"), "{\n  \"profiles\": {}\n}\n");
    EXPECT_TRUE(catalog::texts(inside.left).empty());
    EXPECT_FALSE(fs::exists(game / "mods" / "zarnith-1.0.2.jar"));

    ASSERT_TRUE(writeTestFile(game / "mods" / "zarnith-1.0.2.jar", test::modJar("zarnith", "1.0.2")));
    ASSERT_TRUE(writeTestFile(temp / "elsewhere.json", list));
    fs::remove(folder / "launcher_profiles.json");
    fs::create_symlink(temp / "elsewhere.json", folder / "launcher_profiles.json");
    const Removal outside = removeZarnith({Destination::MinecraftLauncher, folder.string(), true}, "");
    EXPECT_EQ(outside.outcome, Removal::Outcome::NothingFound) << outside.error;
    EXPECT_EQ(catalog::texts(outside.left), (std::vector<std::string>{(folder / "launcher_profiles.json").string() +
                                                                       ": it is a link that leads out of " + folder.string()}));
    EXPECT_EQ(test::readTestFile(temp / "elsewhere.json"), list);
    EXPECT_TRUE(fs::exists(game / "mods" / "zarnith-1.0.2.jar"));
    EXPECT_FALSE(fs::exists(folder / FolderLock::kFileName)) << "the lock leaves with the rest";
}

// The launcher rewrote its list after we read it: our version never replaces the launcher's.
TEST(Removal, AListChangedMeanwhileIsNotReplaced)
{
    TempFolder temp;
    const fs::path list = temp / "launcher_profiles.json";
    ASSERT_TRUE(writeTestFile(list, "the launcher's new list"));
    catalog::Message error;
    EXPECT_EQ(writeAtomicUnlessChanged(list, "the list as read", "ours", error), Replaced::ChangedMeanwhile);
    EXPECT_EQ(test::readTestFile(list), "the launcher's new list");
    EXPECT_EQ(writeAtomicUnlessChanged(list, "the launcher's new list", "ours", error), Replaced::Done) << error;
    EXPECT_EQ(test::readTestFile(list), "ours");
    EXPECT_EQ(test::entries(temp.path()), (std::set<std::string>{"launcher_profiles.json"})) << "no temporary is left";
}

// A launcher folder that takes no new file, over a mods folder that still could lose its jar:
// the list fails first, so the jar and the installation that names it stay together.
TEST(Removal, AListThatCantBeWrittenKeepsTheJarsToo)
{
    TempFolder temp;
    const fs::path folder = temp / ".minecraft";
    test::SmallDisk launcher(folder, "1m");
    if (!launcher.mounted())
        GTEST_SKIP() << launcher.reason();
    const std::string list = R"({"profiles":{"zarnith":{"name":"ZARNITH","type":"custom"}}})";
    ASSERT_TRUE(writeTestFile(folder / "launcher_profiles.json", list));
    fs::create_directories(folder / "mods");
    test::SmallDisk mods(folder / "mods", "1m");
    ASSERT_TRUE(mods.mounted()) << mods.reason();
    ASSERT_TRUE(writeTestFile(folder / "mods" / "zarnith-1.0.2.jar", test::modJar("zarnith", "1.0.2")));
    ASSERT_TRUE(launcher.makeReadOnly());

    const Removal removal = removeZarnith({Destination::MinecraftLauncher, folder.string(), true}, "");
    EXPECT_EQ(removal.outcome, Removal::Outcome::Failed);
    EXPECT_TRUE(removal.removed.empty());
    EXPECT_TRUE(fs::exists(folder / "mods" / "zarnith-1.0.2.jar"));
    EXPECT_EQ(test::readTestFile(folder / "launcher_profiles.json"), list);
}

} // namespace
} // namespace zarnith
