// The real program installing headless into each destination, against a loopback release
// server that also answers as Fabric's metadata service, into launcher folders built from
// real-world samples. Files are checked with independent readers (jq, Python).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/destination_rig.h"
#include "support/run_program.h"
#include "support/test_jar.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::DestinationRig;
using test::HttpReply;
using test::TempFolder;
using Json = nlohmann::ordered_json;

// Runs the installer as a child process and judges each run by its exit code, its messages and the
// files it leaves. A test lays out a launcher folder below `temp`, calls install(), which points
// the program at the rig's server, and compares a successful first run's output with the text
// expectedOutput() builds. The samples double as expected results, since what the user had must
// still equal them. A repeated installation goes into the same folder, so snapshots of its files
// have to be read between the two runs.
constexpr const char* kProfileId = "fabric-loader-0.17.3-1.21.11";

// Creates just the parent, since fs::copy makes the target folder itself. Without an overwrite
// option it throws if the target already holds one of the files.
void copyFixture(const std::string& from, const fs::path& to)
{
    fs::create_directories(to.parent_path());
    fs::copy(test::destinationData(from), to, fs::copy_options::recursive);
}

// An absent value becomes a marker naming the path, so a failed comparison shows which file was
// missing. One path missing both before and after a run still compares equal.
std::string file(const fs::path& path)
{
    return test::readTestFile(path).value_or("<missing " + path.string() + ">");
}

// Every JSON file the installation wrote parses with jq and with Python's json module.
void expectReadableJson(const fs::path& path)
{
    // With -e jq's exit code follows the filter's result, not just the parsing: valid JSON with an
    // array at the top gives false and exit code 1.
    const auto jq = test::runProgram("/usr/bin/jq", { "-e", "type == \"object\"", path.string() });
    EXPECT_EQ(jq.exitCode, 0) << path << jq.err;
    const auto python = test::runProgram(
        "/usr/bin/python3", { "-c", "import json, sys; json.load(open(sys.argv[1], encoding='utf-8'))", path.string() });
    EXPECT_EQ(python.exitCode, 0) << path << python.err;
}

// Members of the package in order with their sizes, after Python's zipfile and unzip -t
// have checked every CRC. The first member, the index, is extracted to `index`.
std::string packageListing(const fs::path& package, const fs::path& index)
{
    const auto unzip = test::runProgram("/usr/bin/unzip", { "-t", package.string() });
    EXPECT_EQ(unzip.exitCode, 0) << unzip.out;
    // A failed assert ends Python with a nonzero code. The fixed time keeps packages from
    // differing by when they were built. Each member prints as name, space, unpacked size and
    // newline, which the callers anchor their checks on. The index is taken by position, so the
    // caller has to check its name.
    const char* script = R"(
import json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for info in z.infolist():
    assert info.date_time == (1980, 1, 1, 0, 0, 0)
    print(info.filename, info.file_size)
open(sys.argv[2], 'wb').write(z.read(z.infolist()[0]))
)";
    const auto python = test::runProgram("/usr/bin/python3", { "-c", script, package.string(), index.string() });
    EXPECT_EQ(python.exitCode, 0) << python.err;
    return python.out;
}

class DestinationsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A Modrinth App stand-in that must stay unstarted: the headless run opens nothing.
        ASSERT_TRUE(test::writeTestFile(bin / "ModrinthApp", "#!/bin/sh\ntouch '" + (temp / "app-started").string() + "'\n"));
        // Without the execute bit a launch attempt would leave no trace, and the later check for
        // `app-started` would pass for the wrong reason.
        fs::permissions(bin / "ModrinthApp", fs::perms::owner_all);
    }

    // Puts `bin` first on PATH so that a lookup of ModrinthApp finds the stub before a real one.
    // `noProfile` asks for the jar without an entry in the launcher's list.
    test::ProgramResult install(const std::string& destination, const fs::path& folder, bool noProfile = false)
    {
        std::vector<std::string> arguments = { "--install-to", destination, "--folder", folder.string(),
                                               "--manifest-url", rig.listUrl };
        if (noProfile)
            arguments.push_back("--no-profile");
        return test::runInstaller(arguments, { { "ZARNITH_FABRIC_META_URL", rig.server.origin() },
                                               { "PATH", bin.string() + ":/usr/bin:/bin" } });
    }

    // Builds the whole standard output of a successful run for an equality check, so an extra,
    // lost or reordered step fails the test. The version is written out here and must match what
    // the rig serves.
    static std::string expectedOutput(const fs::path& folder, const std::vector<std::string>& steps,
                                      const std::string& package = "")
    {
        std::string out = "Installing ZARNITH 1.0.3 (zarnith-1.0.3.jar) into " + folder.string() + "\n"
                          "  done: Read the release list\n"
                          "  done: Download ZARNITH 1.0.3\n"
                          "  done: Check the file\n";
        for (const std::string& step : steps)
            out += "  done: " + step + "\n";
        if (!package.empty())
            out += "Profile package: " + package + "\n";
        return out + "Installed.\n";
    }

    DestinationRig rig;
    TempFolder temp;
    // Has to be declared after `temp`, from which it is initialised.
    fs::path bin = temp / "bin";
};

TEST_F(DestinationsEndToEnd, MinecraftLauncher)
{
    const fs::path launcher = temp / "minecraft";
    copyFixture("minecraft", launcher);
    const std::string before = file(launcher / "launcher_profiles.json");

    const auto first = install("minecraft", launcher);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.out, expectedOutput(launcher, { "Set up Fabric Loader", "Add ZARNITH to the mods folder",
                                                    "Create the ZARNITH installation" }));

    const fs::path versionFile = launcher / "versions" / kProfileId / (std::string(kProfileId) + ".json");
    EXPECT_EQ(file(versionFile), test::destinationFixture("fabric-meta/profile-1.21.11-0.17.3.json"));
    // With its own installation ZARNITH gets a game folder, so the jar lands in zarnith/mods and
    // not in the launcher's shared mods folder.
    EXPECT_EQ(file(launcher / "zarnith/mods/zarnith-1.0.3.jar"), rig.served.bytes);
    EXPECT_EQ(file(launcher / "launcher_profiles.json.zarnith-backup"), before);

    for (const char* name : { "launcher_profiles.json", "launcher_profiles_microsoft_store.json" }) {
        expectReadableJson(launcher / name);
        // Ours: the entry, its members in order. Everything else: the sample, in meaning and order.
        const auto keys = test::runProgram("/usr/bin/jq", { "-c", ".profiles.zarnith | keys_unsorted", (launcher / name).string() });
        // keys_unsorted reports members in file order, where keys would sort them and hide a
        // change of order.
        EXPECT_EQ(keys.out, "[\"created\",\"icon\",\"lastUsed\",\"lastVersionId\",\"name\",\"type\",\"gameDir\"]\n") << name;
        Json after = Json::parse(file(launcher / name));
        EXPECT_EQ(after["profiles"]["zarnith"]["gameDir"], (launcher / "zarnith").string());
        EXPECT_EQ(after["profiles"]["zarnith"]["lastVersionId"], kProfileId);
        EXPECT_TRUE(after["profiles"]["zarnith"]["icon"].get<std::string>().starts_with("data:image/png;base64,"));
        // Taking our entry out must leave exactly the sample. Json is ordered_json, whose objects
        // compare as sequences, so a reordered member fails here even when the values are the
        // same.
        after["profiles"].erase("zarnith");
        EXPECT_EQ(after, Json::parse(test::destinationFixture(std::string("minecraft/") + name))) << name;
    }

    // A second install: the same files, the entry's "lastUsed" aside.
    const std::regex lastUsed(R"("lastUsed": "[^"]*")");
    // Reads the file anew at each call. The pattern expects one space after the colon; a time
    // spelled otherwise would stay in the text and make the two runs differ.
    const auto normalised = [&](const char* name) {
        return std::regex_replace(file(launcher / name), lastUsed, "\"lastUsed\": \"T\"");
    };
    const std::string firstMain = normalised("launcher_profiles.json");
    const std::string firstStore = normalised("launcher_profiles_microsoft_store.json");
    const auto second = install("minecraft", launcher);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(normalised("launcher_profiles.json"), firstMain);
    EXPECT_EQ(normalised("launcher_profiles_microsoft_store.json"), firstStore);
    EXPECT_EQ(file(versionFile), test::destinationFixture("fabric-meta/profile-1.21.11-0.17.3.json"));
}

// With --no-profile an empty folder is enough, while the next test shows it refused without the
// option, as there is no list to add an entry to. The jar goes to the shared mods folder.
TEST_F(DestinationsEndToEnd, MinecraftLauncherWithoutAnInstallation)
{
    const fs::path launcher = temp / "minecraft";
    fs::create_directories(launcher);
    const auto result = install("minecraft", launcher, true);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, expectedOutput(launcher, { "Set up Fabric Loader", "Add ZARNITH to the mods folder" }));
    EXPECT_EQ(file(launcher / "mods/zarnith-1.0.3.jar"), rig.served.bytes);
    EXPECT_FALSE(fs::exists(launcher / "launcher_profiles.json"));
    EXPECT_FALSE(fs::exists(launcher / "zarnith"));
}

// The cases share one rig and use a folder each. The one that makes Fabric's route fail has to
// stay last, since the route isn't restored and later installations would fail for that reason.
TEST_F(DestinationsEndToEnd, MinecraftLauncherFailuresChangeNothingOfTheUsers)
{
    // No list of installations yet: refused before any step.
    const fs::path empty = temp / "empty";
    fs::create_directories(empty);
    const auto refused = install("minecraft", empty);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "Failed: The Minecraft Launcher hasn't created its list of installations in this folder yet. "
                           "Open the launcher once, close it, and install again. Nothing was changed.\n");
    EXPECT_TRUE(fs::is_empty(empty));

    // A list it cannot merge: the file stays byte for byte, and no backup is made.
    const fs::path broken = temp / "broken";
    // Valid JSON with an array where the launcher keeps an object, so the merge has to refuse the
    // layout and not the syntax.
    const std::string text = "{\"profiles\": [\"not\", \"objects\"]}\n";
    ASSERT_TRUE(test::writeTestFile(broken / "launcher_profiles.json", text));
    const auto failed = install("minecraft", broken);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.err, "Failed: launcher_profiles.json has an unexpected layout. Nothing was changed.\n");
    EXPECT_EQ(file(broken / "launcher_profiles.json"), text);
    EXPECT_FALSE(fs::exists(broken / "launcher_profiles.json.zarnith-backup"));
    // The output ends at the step before the merge, so the jar was already in place and no done
    // line was printed for the list.
    EXPECT_TRUE(failed.out.ends_with("  done: Add ZARNITH to the mods folder\n")) << failed.out;

    // A folder name that is not UTF-8 (Linux allows any bytes) cannot go into the JSON file:
    // the step fails with its message, the program ends normally.
    const fs::path odd = temp / "mine\xFF\xFE";
    // The bytes FF and FE occur nowhere in valid UTF-8. The sample itself is good, which leaves
    // the folder's name as the cause.
    copyFixture("minecraft", odd);
    const auto notUtf8 = install("minecraft", odd);
    EXPECT_EQ(notUtf8.exitCode, 1);
    // An uncaught exception would end the program by SIGABRT, which this tells apart from a
    // reported failure.
    EXPECT_EQ(notUtf8.signal, 0);
    EXPECT_EQ(notUtf8.err, "Failed: the launcher folder's path isn't valid UTF-8 text, so launcher_profiles.json can't "
                           "name ZARNITH's game folder in it. Nothing was changed.\n");
    EXPECT_EQ(file(odd / "launcher_profiles.json"), test::destinationFixture("minecraft/launcher_profiles.json"));

    // Fabric's service failing ends the run before anything is written.
    rig.server.route(test::kLoaderListPath, HttpReply::withStatus(500));
    const fs::path launcher = temp / "minecraft";
    copyFixture("minecraft", launcher);
    const auto unreachable = install("minecraft", launcher);
    EXPECT_EQ(unreachable.exitCode, 1);
    EXPECT_TRUE(unreachable.err.starts_with("Failed: Couldn't read Fabric's versions: ")) << unreachable.err;
    EXPECT_EQ(file(launcher / "launcher_profiles.json"), test::destinationFixture("minecraft/launcher_profiles.json"));
    EXPECT_FALSE(fs::exists(launcher / "zarnith"));
    EXPECT_FALSE(fs::exists(launcher / "versions"));
}

TEST_F(DestinationsEndToEnd, PrismLauncher)
{
    const fs::path prism = temp / "prism";
    copyFixture("prism", prism);

    const auto first = install("prism", prism);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, expectedOutput(prism, { "Create the ZARNITH instance in Prism Launcher", "Add ZARNITH to the instance" }));
    const fs::path instance = prism / "instances/ZARNITH";
    EXPECT_EQ(file(instance / "instance.cfg"),
              "[General]\nConfigVersion=1.3\nInstanceType=OneSix\niconKey=fabricmc\nname=ZARNITH\n");
    EXPECT_EQ(file(instance / "minecraft/mods/zarnith-1.0.3.jar"), rig.served.bytes);
    expectReadableJson(instance / "mmc-pack.json");
    // Reduces each component to its uid and version: other members may change freely, while these
    // pairs and their order are fixed.
    const auto components = test::runProgram("/usr/bin/jq", { "-c", "[.components[] | [.uid, .version]]", (instance / "mmc-pack.json").string() });
    EXPECT_EQ(components.out, R"([["net.minecraft","1.21.11"],["net.fabricmc.intermediary","1.21.11"],["net.fabricmc.fabric-loader","0.17.3"]])" "\n");

    // The user's instance and settings are untouched.
    for (const char* name : { "prismlauncher.cfg", "instances/Vanilla/instance.cfg", "instances/Vanilla/mmc-pack.json" })
        EXPECT_EQ(file(prism / name), test::destinationFixture(std::string("prism/") + name)) << name;

    // A second install updates in place and writes the same component list.
    const std::string pack = file(instance / "mmc-pack.json");
    const auto second = install("prism", prism);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(file(instance / "mmc-pack.json"), pack);
    // fs::is_empty throws for a path that doesn't exist, so the staging folder must still be
    // there, with nothing left in it.
    EXPECT_TRUE(fs::is_empty(prism / "instances/.tmp"));
}

TEST_F(DestinationsEndToEnd, PrismFolderInTheWay)
{
    const fs::path prism = temp / "prism";
    copyFixture("prism", prism);
    // A folder with the instance's name but no instance.cfg: the run has to fail and leave it
    // alone, not add its files beside the user's save.
    ASSERT_TRUE(test::writeTestFile(prism / "instances/ZARNITH/saves/world.dat", "precious"));
    const auto result = install("prism", prism);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.starts_with("Failed: couldn't add the instance to " + (prism / "instances").string() + " ("))
        << result.err;
    EXPECT_EQ(file(prism / "instances/ZARNITH/saves/world.dat"), "precious");
    EXPECT_FALSE(fs::exists(prism / "instances/ZARNITH/instance.cfg"));
    EXPECT_TRUE(fs::is_empty(prism / "instances/.tmp"));
}

TEST_F(DestinationsEndToEnd, ModrinthAndCurseForgePackages)
{
    const struct {
        const char* destination;
        const char* handOff;
        const char* package;
        const char* index;
        const char* members; // the index's, in order
    } cases[] = {
        { "modrinth", "Open it in the Modrinth App", "ZARNITH-1.0.3.mrpack", "modrinth.index.json",
          R"(["formatVersion","game","versionId","name","summary","files","dependencies"])" },
        { "curseforge", "Show it for import in CurseForge", "ZARNITH-1.0.3-curseforge.zip", "manifest.json",
          R"(["minecraft","manifestType","manifestVersion","name","version","author","files","overrides"])" },
    };
    for (const auto& c : cases) {
        const fs::path folder = temp / c.destination;
        fs::create_directories(folder);
        const fs::path package = folder / c.package;

        const auto first = install(c.destination, folder);
        ASSERT_EQ(first.exitCode, 0) << first.err;
        EXPECT_EQ(first.out, expectedOutput(folder, { "Prepare the ZARNITH profile", c.handOff }, package.string()));
        // Extracted beside the folder and not into it, where it would raise the final count from 2
        // to 3.
        const fs::path index = temp / c.index;
        const std::string listing = packageListing(package, index);
        // The space ends the name, so a first member called manifest.json.bak wouldn't pass for
        // manifest.json.
        EXPECT_TRUE(listing.starts_with(std::string(c.index) + " ")) << listing;
        expectReadableJson(index);
        const auto members = test::runProgram("/usr/bin/jq", { "-c", "keys_unsorted", index.string() });
        EXPECT_EQ(members.out, std::string(c.members) + "\n");
        // The newline in front ties the match to a whole line and so to the full member name. 4096
        // is the jar's unpacked size, which the listing prints after the name.
        EXPECT_TRUE(listing.ends_with("\noverrides/mods/zarnith-1.0.3.jar 4096\n")) << listing;
        const std::string bytes = file(package);

        // The same inputs give the same package, byte for byte; it is all the folder holds
        // besides the installer's lock file.
        const auto second = install(c.destination, folder);
        ASSERT_EQ(second.exitCode, 0) << second.err;
        EXPECT_EQ(file(package), bytes) << c.destination;
        // The iterator doesn't descend, so this counts direct entries: the package and the lock
        // file make 2, and a leftover temporary file would make 3.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2) << c.destination;
        EXPECT_TRUE(fs::is_regular_file(folder / ".zarnith-install.lock")) << c.destination;
    }
    EXPECT_FALSE(fs::exists(temp / "app-started")); // nothing is opened without a window
}

TEST_F(DestinationsEndToEnd, AnotherFolder)
{
    const fs::path folder = temp / "jars";
    // The older jar is built with a mod id and version, which gives the run something to replace:
    // the old file must go and the output must name 1.0.2.
    ASSERT_TRUE(test::writeTestFile(folder / "zarnith-1.0.2.jar", test::modJar("zarnith", "1.0.2")));
    const auto result = install("folder", folder);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, expectedOutput(folder, { "Copy ZARNITH into the folder" }) + "Updated from 1.0.2.\n");
    EXPECT_EQ(file(folder / "zarnith-1.0.3.jar"), rig.served.bytes);
    EXPECT_FALSE(fs::exists(folder / "zarnith-1.0.2.jar"));
    EXPECT_EQ(rig.server.hits(test::kLoaderListPath), 0); // a folder needs no Fabric Loader
}

} // namespace
} // namespace zarnith
