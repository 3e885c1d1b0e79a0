// The real program updating ZARNITH where it already is, against a loopback server: a profile of
// the Modrinth App or CurseForge in place, and the report of what a destination held before.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/destination_data.h"
#include "support/http_server.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_jar.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::entries;
using test::HttpReply;
using test::HttpServer;
using test::ServedRelease;
using test::TempFolder;
using test::writeTestFile;

// The ASSERT leaves just this function, so a caller goes on after a database that couldn't be
// opened. The folder must exist already, as SQLite creates the file but not the directories above
// it.
void runSql(const fs::path& database, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    // An EXPECT, so that after a failed statement the message is still freed and the database
    // closed. On success `message` stays null, which sqlite3_free accepts.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// Every file below `root` with its contents.
std::map<std::string, std::string> files(const fs::path& root)
{
    std::map<std::string, std::string> out;
    std::error_code ec;
    // The error code keeps a missing root from throwing: the result is then an empty map. An error
    // on the way ends the walk with what was found so far.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file())
            out[it->path().lexically_relative(root).generic_string()] = test::readTestFile(it->path()).value_or("?");
    }
    return out;
}

// Worlds, settings, another mod and an older ZARNITH.
void writeProfile(const fs::path& profile)
{
    // Tests compare the whole profile before and after a run, so the world, the settings and
    // sodium.jar are there to prove that an update touches nothing but ZARNITH's own jar. The
    // earlier copy is a real mod jar because its version is reported.
    ASSERT_TRUE(writeTestFile(profile / "saves" / "World" / "level.dat", "world"));
    ASSERT_TRUE(writeTestFile(profile / "config" / "zarnith.json", "{}"));
    ASSERT_TRUE(writeTestFile(profile / "options.txt", "fov:90\n"));
    ASSERT_TRUE(writeTestFile(profile / "mods" / "sodium.jar", test::modJar("sodium", "0.6")));
    ASSERT_TRUE(writeTestFile(profile / "mods" / "zarnith-1.0.2.jar", test::modJar("zarnith", "1.0.2")));
}

// The INSERT statements below give values without column names, so they depend on this order:
// folder, display name, game version, loader, loader version.
const char* kProfilesTable =
    "CREATE TABLE profiles (path TEXT, name TEXT, game_version TEXT, mod_loader TEXT, mod_loader_version TEXT);";

// Serves one release and runs the installer on destinations that a test has filled beforehand. The
// tests mostly take a snapshot with files(), run install() and compare, so an unexpected change
// anywhere below the folder is noticed.
class HeadlessUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A readable mod jar this time, not pattern bytes, since these tests turn on the mod id
        // and version found inside jars.
        served.bytes = test::modJar("zarnith", "1.0.3");
        listUrl = server.serveReleaseList("/v1/downloads.json", {served});
        server.route("/v2/versions/loader/1.21.11", HttpReply::json(test::fabricMetaAnswer("loader-list-1.21.11.json")));
        server.route("/v2/versions/loader/1.21.11/0.17.3/profile/json",
                     HttpReply::json(test::fabricMetaAnswer("profile-1.21.11-0.17.3.json")));
    }

    // HOME is the temporary folder, so launcher data that a test puts below it is what the
    // installer finds as the user's own.
    test::ProgramResult install(const std::string& destination, const fs::path& folder,
                                std::vector<std::string> extra = {})
    {
        std::vector<std::string> arguments = {"--install-to", destination, "--folder", folder.string(),
                                              "--manifest-url", listUrl};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return test::runInstaller(arguments, {{"ZARNITH_FABRIC_META_URL", server.origin()},
                                              {"HOME", temp.string()},
                                              {"XDG_DATA_HOME", std::nullopt}});
    }

    std::string artifactPath() const { return server.artifactUrl(served).substr(server.origin().size()); }

    HttpServer server;
    ServedRelease served;
    std::string listUrl;
    TempFolder temp;
};

TEST_F(HeadlessUpdate, InstanceUpdatesTheProfileInPlace)
{
    struct Case {
        const char* destination;
        fs::path data;
        const char* profiles;
        const char* kind;
        const char* launcher;
    };
    const Case cases[] = {
        {"modrinth", temp / "ModrinthApp", "profiles", "profile", "Modrinth App"},
        {"curseforge", temp / "curseforge", "Instances", "instance", "CurseForge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        const fs::path profile = c.data / c.profiles / "Survival";
        writeProfile(profile);
        // The two launchers record a profile differently: the Modrinth App in one database for all
        // profiles, CurseForge in a JSON file inside the profile. Both give the same name, game
        // version and loader here.
        if (std::string(c.destination) == "modrinth")
            runSql(c.data / "app.db", std::string(kProfilesTable) +
                                          "INSERT INTO profiles VALUES ('Survival', 'Survival SMP', '1.21.11', 'fabric', '0.17.3');");
        else
            ASSERT_TRUE(writeTestFile(profile / "minecraftinstance.json",
                                      "{\"name\":\"Survival SMP\",\"gameVersion\":\"1.21.11\",\"baseModLoader\":"
                                      "{\"name\":\"fabric-0.17.3-1.21.11\",\"type\":4}}"));
        // Taken after the launcher's records are written, so the comparison at the end also shows
        // that app.db or minecraftinstance.json kept its exact bytes.
        auto expected = files(c.data);

        // --instance takes the folder name, "Survival". The step line repeats it, while the
        // closing sentence uses the display name, "Survival SMP".
        const auto result = install(c.destination, c.data, {"--instance", "Survival"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, "Installing ZARNITH 1.0.3 (zarnith-1.0.3.jar) into " + c.data.string() + "\n"
                              "  done: Read the release list\n"
                              "  done: Download ZARNITH 1.0.3\n"
                              "  done: Check the file\n"
                              "  done: Add ZARNITH to the " + c.kind + " Survival\n"
                              "Installed.\n"
                              "ZARNITH is updated in Survival SMP. Start it from " + c.launcher + " as before.\n"
                              "Updated from 1.0.2.\n");
        // The snapshot is turned into the expected result by three changes: the old jar goes, the
        // new one comes, and an empty lock file appears at the top of the launcher's folder.
        const std::string mods = std::string(c.profiles) + "/Survival/mods/";
        expected.erase(mods + "zarnith-1.0.2.jar");
        expected[mods + "zarnith-1.0.3.jar"] = served.bytes;
        expected[".zarnith-install.lock"] = "";
        EXPECT_EQ(files(c.data), expected);
    }
}

TEST_F(HeadlessUpdate, APackageBuildNamesTheProfilesItCouldHaveUpdated)
{
    // Where the Modrinth App keeps its data in this home.
    const fs::path data = temp / ".local" / "share" / "ModrinthApp";
    writeProfile(data / "profiles" / "Alpha");
    writeProfile(data / "profiles" / "Beta");
    writeProfile(data / "profiles" / "Old");
    // Alpha and Beta are for 1.21.11 with a loader that is new enough, so the note offers them for
    // an update. Old has a new enough loader too but is for Minecraft 1.20.1, so it is named apart
    // with the reason.
    runSql(data / "app.db", std::string(kProfilesTable) +
                                "INSERT INTO profiles VALUES ('Alpha', 'Alpha', '1.21.11', 'fabric', '0.17.3');"
                                "INSERT INTO profiles VALUES ('Beta', 'Beta', '1.21.11', 'fabric', '0.16.9');"
                                "INSERT INTO profiles VALUES ('Old', 'Old', '1.20.1', 'fabric', '0.17.3');");
    const auto before = files(data);
    const fs::path downloads = temp / "Downloads";
    fs::create_directories(downloads);

    const auto result = install("modrinth", downloads);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The notes come before the first finished step, so the player learns of the existing profiles
    // before the package is built.
    const std::string head = "Installing ZARNITH 1.0.3 (zarnith-1.0.3.jar) into " + downloads.string() + "\n"
                             "  note: ZARNITH is already in Old, which can't be updated in place: it is for Minecraft "
                             "1.20.1; this release is for 1.21.11.\n"
                             "  note: ZARNITH is already in these profiles: Alpha, Beta. Add --instance NAME to update "
                             "one in place.\n"
                             "  done: Read the release list\n";
    // Just the beginning and the end are compared; the steps between them aren't the subject here.
    EXPECT_TRUE(result.out.starts_with(head)) << result.out;
    EXPECT_TRUE(result.out.ends_with("Profile package: " + (downloads / "ZARNITH-1.0.3.mrpack").string() + "\nInstalled.\n"))
        << result.out;
    EXPECT_EQ(files(data), before) << "a package build leaves the profiles alone";
}

TEST_F(HeadlessUpdate, AnInstanceOutsideTheProfilesOrUnfitIsRefused)
{
    const fs::path data = temp / "ModrinthApp";
    writeProfile(data / "profiles" / "Real");
    writeProfile(data / "profiles" / "Old");
    // Real fits the release. Old has the right game version, but its loader 0.14.0 is below the
    // 0.16.5 that the release needs.
    runSql(data / "app.db", std::string(kProfilesTable) +
                                "INSERT INTO profiles VALUES ('Real', 'Real', '1.21.11', 'fabric', '0.17.3');"
                                "INSERT INTO profiles VALUES ('Old', 'Old', '1.21.11', 'fabric', '0.14.0');");
    // A complete profile outside the launcher's folder. From ModrinthApp/profiles, "../../victim"
    // leads exactly here, so the refusals below can't be put down to a folder that doesn't exist.
    writeProfile(temp / "victim");
    const auto before = files(temp.path());
    const std::string profiles = (data / "profiles").string();
    struct Case {
        std::string instance;
        std::string err;
    };
    // The names cover a missing profile, relative and absolute paths that lead outside, and
    // control characters, which the message must show as \x1b and \x0a. Without that the newline
    // would let a name forge a second error line.
    const Case cases[] = {
        {"Gone", "Failed: There is no profile Gone in " + profiles + ".\n"},
        {"../../victim", "Failed: There is no profile ../../victim in " + profiles + ".\n"},
        {"..", "Failed: There is no profile .. in " + profiles + ".\n"},
        {(temp / "victim").string(), "Failed: There is no profile " + (temp / "victim").string() + " in " + profiles + ".\n"},
        {"Real\x1b[2J", "Failed: There is no profile Real\\x1b[2J in " + profiles + ".\n"},
        {"Real\nFailed: forged", "Failed: There is no profile Real\\x0aFailed: forged in " + profiles + ".\n"},
        {"Old", "Failed: ZARNITH can't be updated in place in Old: it has Fabric Loader 0.14.0; this release needs "
                "0.16.5 or newer. Nothing was changed.\n"},
    };
    for (const Case& c : cases) {
        const auto result = install("modrinth", data, {"--instance", c.instance});
        EXPECT_EQ(result.exitCode, 1) << c.instance;
        EXPECT_EQ(result.err, c.err);
    }
    // Compared over the whole temporary folder, victim included. Not even a lock file may have
    // been added by the refused runs.
    EXPECT_EQ(files(temp.path()), before);
    EXPECT_EQ(server.hits(artifactPath()), 0);

    // Only the two launchers with profiles take an instance.
    for (const char* destination : {"folder", "prism", "minecraft"}) {
        const auto result = install(destination, data, {"--instance", "Real"});
        // Exit code 2 marks a wrong combination of arguments, unlike the 1 above for a run that
        // was refused because of the profile.
        EXPECT_EQ(result.exitCode, 2) << destination;
        EXPECT_EQ(result.err, "--instance needs --uninstall-from, or --install-to modrinth or curseforge\n");
    }
}

TEST_F(HeadlessUpdate, EveryDestinationSaysWhatItReplaced)
{
    // Claims to be 1.0.3 like the release but has an extra member, so its bytes differ. The
    // version alone would call it up to date, and the run has to report a repair instead.
    const std::string changed = test::makeZip({test::ZipMemberSpec("fabric.mod.json", R"({"id":"zarnith","version":"1.0.3"})"),
                                               test::ZipMemberSpec("patched.class", "x")});
    struct Case {
        const char* destination;
        fs::path folder;
        fs::path jarFolder; // where the earlier copy lies
        std::string earlier;
        std::string line;
    };
    const Case cases[] = {
        {"folder", temp / "a", temp / "a", test::modJar("zarnith", "1.0.2"), "Updated from 1.0.2.\n"},
        {"folder", temp / "b", temp / "b", changed, "Repaired: the ZARNITH 1.0.3 here differed from the release.\n"},
        {"minecraft", temp / "mc", temp / "mc" / "zarnith" / "mods", test::modJar("zarnith", "1.0.1"), "Updated from 1.0.1.\n"},
        {"prism", temp / "prism", temp / "prism" / "instances" / "ZARNITH" / "minecraft" / "mods",
         test::modJar("zarnith", "1.0.2"), "Updated from 1.0.2.\n"},
    };
    // The minecraft and prism cases start from a launcher that has been used before, so their
    // files exist ahead of the loop.
    ASSERT_TRUE(writeTestFile(temp / "mc" / "launcher_profiles.json", R"({"profiles":{}})"));
    ASSERT_TRUE(writeTestFile(temp / "prism" / "instances" / "ZARNITH" / "instance.cfg", "name=ZARNITH\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.string());
        // In the minecraft case the jar holds 1.0.1 under the name zarnith-1.0.2.jar and the
        // expected line says 1.0.1, so the version must come from inside the jar. The changed
        // 1.0.3 copy takes the name of the new jar and has to be overwritten in place.
        const std::string name = std::string(c.line).starts_with("Repaired") ? "zarnith-1.0.3.jar" : "zarnith-1.0.2.jar";
        ASSERT_TRUE(writeTestFile(c.jarFolder / name, c.earlier));
        const auto result = install(c.destination, c.folder);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(result.out.ends_with("\nInstalled.\n" + c.line)) << result.out;
        EXPECT_EQ(test::readTestFile(c.jarFolder / "zarnith-1.0.3.jar"), served.bytes);
    }
}


TEST_F(HeadlessUpdate, OnlyZarnithLeavesWhateverItsNameAndOtherModsStay)
{
    // Other mods that share the prefix stay, a renamed ZARNITH goes, a jar that can't be read is named.
    struct Case {
        const char* destination;
        fs::path folder;
        fs::path mods;
        std::vector<std::string> extra;
        // The sentence that an update of a launcher profile adds after "Installed."; empty for the
        // other destinations.
        std::string updated;
    };
    const Case cases[] = {
        {"folder", temp / "plain", temp / "plain", {}, ""},
        {"minecraft", temp / "mc", temp / "mc" / "zarnith" / "mods", {}, ""},
        {"modrinth", temp / "ModrinthApp", temp / "ModrinthApp" / "profiles" / "Survival" / "mods", {"--instance", "Survival"},
         "ZARNITH is updated in Survival. Start it from Modrinth App as before.\n"},
    };
    ASSERT_TRUE(writeTestFile(temp / "mc" / "launcher_profiles.json", R"({"profiles":{}})"));
    fs::create_directories(temp / "ModrinthApp");
    runSql(temp / "ModrinthApp" / "app.db", std::string(kProfilesTable) +
                                               "INSERT INTO profiles VALUES ('Survival', 'Survival', '1.21.11', 'fabric', '0.17.3');");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        // These must stay byte for byte. Two share the "zarnith-" prefix but carry another mod id,
        // and zarnith-broken.jar can't be opened, so its name is no ground for removing it.
        const std::map<std::string, std::string> others = {
            {"zarnith-addon-1.0.jar", test::modJar("zarnith-addon", "1.0")},
            {"zarnith-lib-2.0.jar", test::modJar("zarnith_lib", "2.0")},
            {"zarnith-broken.jar", "not a zip at all"},
            {"sodium.jar", test::modJar("sodium", "0.6")},
        };
        for (const auto& [name, bytes] : others)
            ASSERT_TRUE(writeTestFile(c.mods / name, bytes));
        ASSERT_TRUE(writeTestFile(c.mods / "zarnith-1.0.1.jar", test::modJar("zarnith", "1.0.1")));
        // A second copy under a name with capitals and a space, found by its mod id. Both copies
        // go, and the report names the higher version, 1.0.2 and not 1.0.1.
        ASSERT_TRUE(writeTestFile(c.mods / "ZARNITH 1.0.2.jar", test::modJar("zarnith", "1.0.2")));

        const auto result = install(c.destination, c.folder, c.extra);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // The unreadable jar is reported with its full path and the reason, so the player can
        // decide about it.
        EXPECT_TRUE(result.out.ends_with("\nInstalled.\n" + c.updated + "Updated from 1.0.2.\n"
                                         "  left: " + (c.mods / "zarnith-broken.jar").string() +
                                         ": it can't be read (not a ZIP archive)\n"))
            << result.out;
        std::map<std::string, std::string> expected = others;
        expected["zarnith-1.0.3.jar"] = served.bytes;
        std::map<std::string, std::string> jars = files(c.mods);
        // In the "folder" case the mods folder is the destination itself and holds the lock file.
        // Where it isn't there, erase does nothing.
        jars.erase(".zarnith-install.lock");
        EXPECT_EQ(jars, expected);
    }
}

} // namespace
} // namespace zarnith
