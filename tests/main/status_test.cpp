// The real program listing what it installed, in temporary homes, against a loopback release list.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "main/command_line.h"
#include "support/http_server.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_jar.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::HttpServer;
using test::ServedRelease;
using test::TempFolder;
using test::writeTestFile;

// Lays out the data folders of several launchers in a temporary home, runs the installer with
// --status and compares its text or JSON with what was laid out. A test writes its files first and
// then calls status(), which starts the program with that home and the current list address. The
// exit code sums up the copies: 1 when one is changed, unreadable or can't be verified, 0 when
// they are intact or merely unlisted, or when there are none. The last test also calls the command
// line's parser directly.
const std::string kPack = R"({"components":[{"uid":"net.minecraft","version":"1.21.11"},
    {"uid":"net.fabricmc.fabric-loader","version":"0.17.3"}],"formatVersion":1})";

// Every entry below a folder with its size and time.
std::map<std::string, std::string> tree(const fs::path& root)
{
    std::map<std::string, std::string> out;
    std::error_code ec;
    // Errors go into ec and end the walk instead of throwing, so a folder that doesn't exist gives
    // an empty map.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        // The link itself is examined and not its target, so a symbolic link counts as "other".
        // Size and time are joined in one string; a file rewritten with the same length still
        // differs by its time.
        out[it->path().string()] = fs::is_regular_file(it->symlink_status(e))
                                       ? std::to_string(fs::file_size(it->path(), e)) + " " +
                                             std::to_string(fs::last_write_time(it->path(), e).time_since_epoch().count())
                                       : "other";
    }
    return out;
}

// Each test gets its own home. The launcher paths are built from home, and home from temp, so the
// order of these members matters. None of the folders exists until a test writes a file into it.
class StatusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list is made from this release after its bytes are set, so a file with the same
        // bytes has the listed digest and counts as intact.
        served.bytes = test::modJar("zarnith", "1.0.3");
        listUrl = server.serveReleaseList("/v1/downloads.json", {served});
    }

    // Extra arguments go after the common ones. XDG_DATA_HOME is removed so that a value from the
    // tester's own session can't lead the program away from .local/share in the temporary home.
    // The list's address is read at each call, so a test may replace it beforehand.
    test::ProgramResult status(const std::string& format, std::vector<std::string> extra = {})
    {
        std::vector<std::string> arguments = {"--status", format, "--home", home.string(), "--manifest-url", listUrl};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return test::runInstaller(arguments, {{"HOME", home.string()}, {"XDG_DATA_HOME", std::nullopt}}, 120);
    }

    // A copy in each launcher: intact, intact, changed, older and unlisted.
    void fillHome()
    {
        // Claims version 1.0.3 like the listed jar but has an extra entry, so its bytes and size
        // differ. That makes it "changed", not "unlisted".
        const std::string changed = test::makeZip({{"fabric.mod.json", test::modJson("zarnith", "1.0.3")}, {"x", "y"}});
        // The profile's lastVersionId is what the listing shows as the installation, here
        // fabric-loader-0.17.3-1.21.11.
        ASSERT_TRUE(writeTestFile(home / ".minecraft" / "launcher_profiles.json",
                                  R"({"profiles":{"zarnith":{"name":"ZARNITH","lastVersionId":"fabric-loader-0.17.3-1.21.11"}}})"));
        ASSERT_TRUE(writeTestFile(home / ".minecraft" / "mods" / "zarnith-1.0.3.jar", served.bytes));
        // Another mod in the same folder, which must not turn up in the listing.
        ASSERT_TRUE(writeTestFile(home / ".minecraft" / "mods" / "sodium.jar", test::modJar("sodium", "1")));
        ASSERT_TRUE(writeTestFile(prism / "instances" / "ZARNITH" / "mmc-pack.json", kPack));
        ASSERT_TRUE(writeTestFile(prism / "instances" / "ZARNITH" / "minecraft" / "mods" / "zarnith-1.0.3.jar", served.bytes));
        // The file starts with the three bytes of a UTF-8 byte order mark. They have to be skipped
        // before parsing, or the instance's versions would be unknown.
        ASSERT_TRUE(writeTestFile(curseforge / "Instances" / "Pack" / "minecraftinstance.json",
                                  "\xEF\xBB\xBF{\"gameVersion\":\"1.21.11\",\"baseModLoader\":{\"name\":\"fabric-0.17.3-1.21.11\",\"type\":4}}"));
        ASSERT_TRUE(writeTestFile(curseforge / "Instances" / "Pack" / "mods" / "zarnith-1.0.3.jar", changed));
        // The list holds 1.0.3 alone, so there is nothing to compare this copy with: it is
        // "unlisted", and older than the offered release.
        ASSERT_TRUE(writeTestFile(modrinth / "profiles" / "Old" / "mods" / "zarnith-1.0.1.jar", test::modJar("zarnith", "1.0.1")));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((modrinth / "app.db").c_str(), &db), SQLITE_OK);
        // The instance is tied to its folder by path: 'Old' is the folder below profiles, and
        // instance_id 1 leads to Minecraft 1.21.1 and Fabric Loader 0.16.5. In WAL mode an
        // ordinary read may create -wal and -shm files beside the database, which the comparison
        // of the trees would notice.
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL;"
                     "CREATE TABLE instances (id INTEGER PRIMARY KEY, path TEXT, name TEXT);"
                     "CREATE TABLE instance_content_sets (instance_id INTEGER, game_version TEXT, loader TEXT, loader_version TEXT);"
                     "INSERT INTO instances VALUES (1, 'Old', 'Old');"
                     "INSERT INTO instance_content_sets VALUES (1, '1.21.1', 'fabric', '0.16.5');",
                     nullptr, nullptr, nullptr);
        // Closing the last connection writes the log back and removes it, so the data is in app.db
        // itself before the program reads it.
        sqlite3_close(db);
    }

    std::string path(const fs::path& p) const { return p.string(); }

    HttpServer server;
    ServedRelease served;
    std::string listUrl;
    TempFolder temp;
    fs::path home = temp / "home";
    fs::path prism = home / ".local" / "share" / "PrismLauncher";
    fs::path modrinth = home / ".local" / "share" / "ModrinthApp";
    fs::path curseforge = home / "curseforge" / "minecraft";
};

TEST_F(StatusTest, ListsEveryLauncherOfTheHomeAsText)
{
    fillHome();
    // Taken after the home is filled and before the run, so a file added, removed or rewritten by
    // the listing shows up as a difference.
    const auto before = tree(temp.path());
    const auto result = status("text");
    EXPECT_EQ(tree(temp.path()), before) << "the listing changed a launcher's files";
    EXPECT_EQ(result.exitCode, 1) << "a changed copy";
    EXPECT_EQ(result.err, "");
    // The whole text is compared, so the order of the launchers is part of the check: Minecraft
    // Launcher, CurseForge, Modrinth App, Prism Launcher.
    EXPECT_EQ(result.out,
              "Minecraft Launcher (installation fabric-loader-0.17.3-1.21.11): " +
                  path(home / ".minecraft" / "mods" / "zarnith-1.0.3.jar") + ": 1.0.3, intact\n"
              "CurseForge, instance Pack (Minecraft 1.21.11, Fabric Loader 0.17.3): " +
                  path(curseforge / "Instances" / "Pack" / "mods" / "zarnith-1.0.3.jar") + ": 1.0.3, changed\n"
              "Modrinth App, instance Old (Minecraft 1.21.1, Fabric Loader 0.16.5): " +
                  path(modrinth / "profiles" / "Old" / "mods" / "zarnith-1.0.1.jar") +
                  ": 1.0.1, unlisted, older than the offered 1.0.3\n"
              "Prism Launcher, instance ZARNITH (Minecraft 1.21.11, Fabric Loader 0.17.3): " +
                  path(prism / "instances" / "ZARNITH" / "minecraft" / "mods" / "zarnith-1.0.3.jar") + ": 1.0.3, intact\n");
    // One read of the list serves all four copies.
    EXPECT_EQ(server.hits("/v1/downloads.json"), 1);
}

TEST_F(StatusTest, JsonHasOneObjectPerCopy)
{
    fillHome();
    const fs::path folder = temp / "other mods";
    // A version above the offered 1.0.3, to get "newer" from the comparison. It isn't in the list,
    // so its state is "unlisted".
    ASSERT_TRUE(writeTestFile(folder / "zarnith-1.0.4.jar", test::modJar("zarnith", "1.0.4")));
    const auto result = status("json", {"--folder", folder.string()});
    EXPECT_EQ(result.exitCode, 1);
    const nlohmann::json doc = nlohmann::json::parse(result.out, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << result.out;
    EXPECT_EQ(doc["schemaVersion"], 1);
    EXPECT_EQ(doc["offered"], "1.0.3");
    ASSERT_EQ(doc["copies"].size(), 5u);
    // Copies come in the same order as in the text, so Prism's is at index 3, and the folder named
    // on the command line follows at index 4.
    const nlohmann::json& prismCopy = doc["copies"][3];
    EXPECT_EQ(prismCopy["destination"], "prism");
    EXPECT_EQ(prismCopy["place"], path(prism / "instances" / "ZARNITH" / "minecraft" / "mods" / "zarnith-1.0.3.jar"));
    EXPECT_EQ(prismCopy["instance"], "ZARNITH");
    EXPECT_EQ(prismCopy["version"], "1.0.3");
    EXPECT_EQ(prismCopy["state"], "intact");
    // The digest of an intact copy has to be the very one the release list states.
    EXPECT_EQ(prismCopy["sha256"], server.releaseList({served})["downloads"][0]["sha256"]);
    EXPECT_EQ(prismCopy["comparedWithOffered"], "same");
    const nlohmann::json& folderCopy = doc["copies"][4];
    EXPECT_EQ(folderCopy["destination"], "folder");
    EXPECT_TRUE(folderCopy["instance"].is_null());
    EXPECT_EQ(folderCopy["state"], "unlisted");
    EXPECT_EQ(folderCopy["comparedWithOffered"], "newer");
    EXPECT_EQ(doc["copies"][0]["destination"], "minecraft");
    EXPECT_EQ(doc["copies"][1]["state"], "changed");
    // Of a size no listed release has, a copy can't be intact: its digest isn't taken.
    EXPECT_TRUE(doc["copies"][1]["sha256"].is_null());
    EXPECT_TRUE(doc["copies"][0]["sha256"].is_string());
    EXPECT_TRUE(doc["skipped"].empty());
}

TEST_F(StatusTest, WithoutTheListEveryCopyIsUnverified)
{
    ASSERT_TRUE(writeTestFile(prism / "instances" / "ZARNITH" / "minecraft" / "mods" / "zarnith-1.0.3.jar", served.bytes));
    auto gone = std::make_unique<HttpServer>();
    listUrl = gone->url("/v1/downloads.json");
    // Destroying the server leaves an address where nothing answers, so the request fails at once
    // and no fixed port has to be presumed free.
    gone.reset();
    const auto result = status("text");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.rfind("Couldn't read the release list: ", 0), 0u) << result.err;
    // With no list there is no offered version, so the line has no comparison. The instance's
    // versions are unknown for another reason: no mmc-pack.json was written.
    EXPECT_EQ(result.out, "Prism Launcher, instance ZARNITH (versions unknown): " +
                              path(prism / "instances" / "ZARNITH" / "minecraft" / "mods" / "zarnith-1.0.3.jar") +
                              ": 1.0.3, unverified\n");
}

TEST_F(StatusTest, ExitsZeroWhenNothingIsChanged)
{
    // The home doesn't even exist yet. Finding nothing is a success, not an error.
    const auto nothing = status("text");
    EXPECT_EQ(nothing.exitCode, 0) << nothing.err;
    EXPECT_EQ(nothing.out, "No ZARNITH was found.\n");

    // A folder read as a Prism data folder; an unreadable jar is a damaged install, and the
    // text says how to repair it.
    const fs::path data = temp / "prism data";
    ASSERT_TRUE(writeTestFile(data / "instances" / "A" / "minecraft" / "mods" / "zarnith-1.0.3.jar", served.bytes));
    // The name carries a terminal escape sequence that would turn the text red, and the content is
    // just the two letters a ZIP file starts with, so the jar can't be opened.
    ASSERT_TRUE(writeTestFile(data / "instances" / "A" / "minecraft" / "mods" / "zarnith-\x1b[31mred.jar", "PK"));
    const auto result = status("text", {"--folder", data.string(), "--destination", "prism"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_TRUE(result.out.ends_with("\n1 jar named like ZARNITH can't be read (a cut download or copy?). Install ZARNITH "
                                     "there again to repair it.\n"))
        << result.out;
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << "a file name reached the terminal unescaped";
    // The escape byte has to be printed as the four visible characters \x1b, and the rest of the
    // name stays as it is.
    EXPECT_NE(result.out.find("zarnith-\\x1b[31mred.jar: unknown version, unreadable (not a ZIP archive)\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("/A/minecraft/mods/zarnith-1.0.3.jar: 1.0.3, intact\n"), std::string::npos) << result.out;
}

// Reasons follow the language in text; JSON is for scripts and keeps them English.
TEST_F(StatusTest, ReasonsAreTranslatedInTextAndEnglishInJson)
{
    using catalog::Language;
    using catalog::msg;
    const fs::path mods = prism / "instances" / "A" / "minecraft" / "mods";
    ASSERT_TRUE(writeTestFile(mods / "zarnith-broken.jar", "PK"));
    // Broken on purpose: the pack's error goes to the error output as a skipped file, while the
    // jar beside it is still listed.
    ASSERT_TRUE(writeTestFile(prism / "instances" / "A" / "mmc-pack.json", "{broken"));
    const std::string jar = path(mods / "zarnith-broken.jar");
    const std::string pack = path(prism / "instances" / "A" / "mmc-pack.json");
    const catalog::Message problem = msg("not a ZIP archive");
    // One message is the argument of another, so both the reason and the sentence around it have
    // to be translated.
    const catalog::Message reason = msg("%1$s; the versions of its instance are unknown", msg("it is not a JSON object"));
    // If the catalog had no German text, the message would come out in English and the comparisons
    // below would prove nothing about translation. The same guard stands before the repair line.
    ASSERT_NE(problem.in(Language::German), problem.in(Language::English)) << "the catalog lacks the reason";
    ASSERT_NE(reason.in(Language::German), reason.in(Language::English)) << "the catalog lacks the reason";

    const auto german = status("text", {"--language", "de"});
    EXPECT_EQ(german.exitCode, 1) << german.err;
    const std::string place =
        msg("%1$s (%2$s)", msg("%1$s, instance %2$s", "Prism Launcher", "A"), msg("versions unknown")).in(Language::German);
    // The count is given twice: the first 1 chooses between singular and plural, the second fills
    // in the number.
    const catalog::Message repair = catalog::msgn(
        "%1$s jar named like ZARNITH can't be read (a cut download or copy?). Install ZARNITH there again to repair it.",
        "%1$s jars named like ZARNITH can't be read (cut downloads or copies?). Install ZARNITH there again to repair them.", 1, 1);
    ASSERT_NE(repair.in(Language::German), repair.in(Language::English)) << "the catalog lacks the repair line";
    EXPECT_EQ(german.out, msg("%1$s: %2$s: unknown version, %3$s (%4$s)", place, jar, catalog::msgc("copy state", "unreadable"), problem)
                                  .in(Language::German) +
                              "\n" + repair.in(Language::German) + "\n");
    EXPECT_EQ(german.err, msg("Skipped %1$s: %2$s.", pack, reason).in(Language::German) + "\n");

    const auto english = status("text");
    EXPECT_EQ(english.out, "Prism Launcher, instance A (versions unknown): " + jar +
                               ": unknown version, unreadable (not a ZIP archive)\n" + repair.str() + "\n");
    EXPECT_EQ(english.err, "Skipped " + pack + ": it is not a JSON object; the versions of its instance are unknown.\n");

    // The language option must leave the JSON alone, so each language has to give the same English
    // reasons.
    for (const char* language : {"de", "zh_CN", "qps"}) {
        const auto json = status("json", {"--language", language});
        EXPECT_EQ(json.exitCode, 1) << json.err;
        const nlohmann::json doc = nlohmann::json::parse(json.out, nullptr, false);
        ASSERT_TRUE(doc.is_object()) << json.out;
        ASSERT_EQ(doc["copies"].size(), 1u) << language;
        EXPECT_EQ(doc["copies"][0]["problem"], "not a ZIP archive") << language;
        EXPECT_EQ(doc["copies"][0]["state"], "unreadable") << language;
        // An array with a single object. Comparing it whole also shows that nothing else was
        // skipped.
        const nlohmann::json skipped = {
            {{"place", pack}, {"reason", "it is not a JSON object; the versions of its instance are unknown"}}};
        EXPECT_EQ(doc["skipped"], skipped) << language;
    }
}

// An app.db made to be slow or large to read costs the listing a moment, never hours or gigabytes.
TEST_F(StatusTest, AHostileModrinthDatabaseMeansVersionsUnknown)
{
    const fs::path copy = modrinth / "profiles" / "Old" / "mods" / "zarnith-1.0.1.jar";
    ASSERT_TRUE(writeTestFile(copy, test::modJar("zarnith", "1.0.1")));
    const fs::path database = modrinth / "app.db";
    struct Case {
        const char* what;
        std::string sql;
        std::string reason;
    };
    // In the first case 5000 rows of 20 MB each would come to about 100 GB of computed text. The
    // column is virtual, so building the table is quick and the cost would fall on the reader. In
    // the second case one stored value of 4,000,000 characters stands where the game version
    // belongs.
    const Case cases[] = {
        // Every read computes 20 MB, for each of thousands of rows.
        {"a generated column",
         "CREATE TABLE profiles (path TEXT, name TEXT, mod_loader TEXT, mod_loader_version TEXT);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)"
         " INSERT INTO profiles SELECT 'P' || i, 'P', 'fabric', '0.17.3' FROM n;"
         "ALTER TABLE profiles ADD COLUMN game_version TEXT"
         " GENERATED ALWAYS AS (length(printf('%.*c', 20000000 + length(path), 'x'))) VIRTUAL;",
         "the Modrinth App's database has columns it computes as it is read"},
        {"a value of 4 MB",
         "CREATE TABLE profiles (path TEXT, name TEXT, game_version TEXT, mod_loader TEXT, mod_loader_version TEXT);"
         "INSERT INTO profiles VALUES ('Old', 'Old', printf('%.*c', 4000000, 'x'), 'fabric', '0.17.3');",
         "the Modrinth App's database holds a value too large to read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its database from nothing, or the second CREATE TABLE would fail
        // because profiles already exists. In the first round there is no file to remove, which is
        // no error.
        fs::remove(database);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
        char* message = nullptr;
        ASSERT_EQ(sqlite3_exec(db, c.sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        sqlite3_close(db);

        // Started directly and not through status(), to set a limit of 30 instead of 120: a
        // program that read the costly column in full should run into it.
        const auto result = test::runInstaller({"--status", "text", "--home", home.string(), "--manifest-url", listUrl},
                                               {{"HOME", home.string()}, {"XDG_DATA_HOME", std::nullopt}}, 30);
        ASSERT_FALSE(result.timedOut);
        // Unknown versions don't count as damage. The copy is found from its folder and reported
        // from its own jar, so the database costs it no more than the version details.
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "Modrinth App, instance Old (versions unknown): " + path(copy) +
                                  ": 1.0.1, unlisted, older than the offered 1.0.3\n");
        EXPECT_EQ(result.err, "Skipped " + path(database) + ": " + c.reason + "; versions unknown.\n");
    }
}

TEST(StatusCommandLine, StatusStandsAlone)
{
    const std::string exclusive = "--status, --uninstall-from, --install-to and --screenshot exclude each other";
    // An empty error means the arguments are accepted; otherwise the parser's message has to match
    // exactly.
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // The format is case-sensitive, so JSON in capitals is refused. --status at the very end has
    // no value to take and is reported as an unknown argument. The exclusion holds whichever
    // option comes first.
    const Case cases[] = {
        {{"--status", "text"}, ""},
        {{"--status", "json", "--folder", "/x", "--destination", "prism", "--home", "/h"}, ""},
        {{"--status", "xml"}, "--status expects text or json"},
        {{"--status", "JSON"}, "--status expects text or json"},
        {{"--status", "text", "--install-to", "folder", "--folder", "/x"}, exclusive},
        {{"--screenshot", "a.png", "--status", "text"}, exclusive},
        {{"--status", "text", "--destination", "steam"}, "unknown destination: steam"},
        {{"--status"}, "unknown argument: --status"},
    };
    for (const Case& c : cases) {
        // The program's name takes the first place, as in main, and the parser gets it with the
        // count. The pointers stay valid because the strings belong to the case.
        std::vector<const char*> argv{"zarnith-installer"};
        for (const std::string& arg : c.args)
            argv.push_back(arg.c_str());
        // New for each case, so that options from one case can't exclude those of the next.
        CommandLine commandLine;
        EXPECT_EQ(parse(static_cast<int>(argv.size()), argv.data(), commandLine), c.error) << c.args[0];
    }
    // The same refusal from the whole program, with no display set: the arguments have to be
    // rejected before a window is needed. Exit code 2 sets a wrong command line apart from the 1
    // of a listing that found a problem.
    const auto result = test::runInstaller({"--status", "text", "--screenshot", "a.png"}, {{"DISPLAY", std::nullopt}}, 60);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, exclusive + "\n");
}

} // namespace
} // namespace zarnith
