/*
 * Builds launcher folders, mod jars and SQLite databases in temporary folders and checks what the
 * listing code finds in them and how it judges each copy. Most tests write the files first, take a
 * snapshot with tree(), call listInstalled or modrinthProfiles, and then compare both the result
 * and the folder, because a listing has to leave the disk as it was. Found copies are compared as
 * single lines joined by names(), in the order instance, file name, version, Minecraft, loader,
 * loader version. The remaining tests feed the parsers and copyState directly with small hand-made
 * values.
 */
#include "installed/installed.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "installed/copies.h"
#include "files/files.h"
#include "support/message_text.h"
#include "listing_probe.h"
#include "support/temp_folder.h"
#include "support/test_jar.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::writeTestFile;
using test::names;
using test::skippedHas;
using test::tree;

// The version inside these bytes is 1.0.2 whatever file name they are written under, so the
// version column of a result shows that the jar was read, not its name.
const std::string kCopy = test::modJar("zarnith", "1.0.2");

// Runs statements through a connection of its own and closes it again, which matters for WAL
// databases: closing the last connection folds the log back into the database and deletes it. A
// failed ASSERT in here leaves just this helper, so the calling test goes on.
void runSql(const fs::path& database, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(utf8FromPath(database).c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    // SQLite allocates the message, so it goes back through sqlite3_free, which accepts the null
    // left by a successful run.
    sqlite3_free(message);
    sqlite3_close(db);
}

TEST(Copies, TheNameRuleAndTheModId)
{
    // Upper and lower case don't matter, and the part between the hyphen and the ending may be
    // empty or hold a space.
    for (const char* name : {"zarnith-1.0.3.jar", "ZARNITH-1.0.2.JAR", "Zarnith-.jar", "zarnith-x y.Jar"})
        EXPECT_TRUE(hasCopyName(name)) << name;
    // Each name misses one part of the rule: the hyphen, .jar as the very end, the .jar ending
    // itself, the prefix at the start, and the dot before jar.
    for (const char* name : {"zarnith.jar", "zarnith-1.0.3.jar.disabled", "zarnith-notes.txt", "my-zarnith-1.jar", "zarnith-jar"})
        EXPECT_FALSE(hasCopyName(name)) << name;

    // An id of nullopt means that parsing must fail with a message; the version is then not
    // compared.
    struct Case {
        std::string text;
        std::optional<std::string> id;
        std::string version;
    };
    // A leading byte order mark is accepted. A version that is a number costs just the version,
    // which becomes empty, while an id that is a number makes the whole text fail. The last text
    // is balanced JSON, 300 arrays deep, and must come back as an ordinary failure.
    const Case cases[] = {
        {test::modJson("zarnith", "1.0.3"), "zarnith", "1.0.3"},
        {"\xEF\xBB\xBF{\"id\":\"zarnith\",\"version\":\"2\"}", "zarnith", "2"},
        {"{\"id\":\"zarnith\",\"version\":3}", "zarnith", ""},
        {"{\"id\":7}", std::nullopt, ""},
        {"[\"zarnith\"]", std::nullopt, ""},
        {"{\"id\":\"zarnith\"", std::nullopt, ""},
        {std::string(300, '[') + std::string(300, ']'), std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // A fresh message for each case, so that text from an earlier failure can't satisfy the
        // check for a non-empty error.
        catalog::Message error;
        const auto metadata = formats::modMetadata(c.text, error);
        // This has to be an ASSERT: the code below dereferences c.id on the strength of both sides
        // agreeing. The text is cut to 40 characters to keep the deeply nested case out of the
        // output.
        ASSERT_EQ(metadata.has_value(), c.id.has_value()) << c.text.substr(0, 40);
        if (metadata) {
            EXPECT_EQ(metadata->id, *c.id);
            EXPECT_EQ(metadata->version, c.version);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(Installed, MinecraftLauncherGameFoldersStayInside)
{
    TempFolder temp;
    const fs::path folder = temp / ".minecraft";
    // generic_string writes forward slashes, so a Windows path can stand in the JSON without
    // escaping its backslashes.
    const std::string profiles = R"({"profiles":{"other":{"name":"x","gameDir":")" + (temp / "elsewhere").generic_string() +
                                 R"("},"zarnith":{"name":"ZARNITH","lastVersionId":"fabric-loader-0.17.3-1.21.11","gameDir":")" +
                                 (folder / "zarnith").generic_string() + R"("}},"version":3})";
    ASSERT_TRUE(writeTestFile(folder / "launcher_profiles.json", profiles));
    // The second list has its own zarnith entry, which points out of the launcher folder. That
    // entry is the one expected among the skipped places, while the first list's entry stays
    // usable.
    ASSERT_TRUE(writeTestFile(folder / "launcher_profiles_microsoft_store.json",
                              R"({"profiles":{"zarnith":{"gameDir":")" + (temp / "elsewhere").generic_string() + R"("}}})"));
    ASSERT_TRUE(writeTestFile(folder / "mods" / "zarnith-1.0.1.jar", test::modJar("zarnith", "1.0.1")));
    ASSERT_TRUE(writeTestFile(folder / "zarnith" / "mods" / "zarnith-1.0.2.jar", kCopy));
    // Bait: following the outside game folder would add a third line to the result.
    ASSERT_TRUE(writeTestFile(temp / "elsewhere" / "mods" / "zarnith-1.0.0.jar", kCopy));

    const auto before = tree(temp.path());
    const Installed installed = listInstalled({Destination::MinecraftLauncher, folder.string(), true});
    EXPECT_EQ(tree(temp.path()), before);
    // An ASSERT, because the next two checks index into the vector. The last three columns are
    // empty: for this launcher the version is given as a whole in versionId.
    ASSERT_EQ(names(installed.copies), (std::vector<std::string>{"|zarnith-1.0.1.jar|1.0.1|||", "|zarnith-1.0.2.jar|1.0.2|||"}));
    // The launcher folder's own mods folder isn't the game folder of the ZARNITH entry, so its
    // copy gets no version id; the copy in the entry's gameDir takes that entry's lastVersionId.
    EXPECT_EQ(installed.copies[0].versionId, "");
    EXPECT_EQ(installed.copies[1].versionId, "fabric-loader-0.17.3-1.21.11");
    EXPECT_TRUE(skippedHas(installed, "elsewhere: the ZARNITH installation's game folder lies outside"));

    ASSERT_TRUE(writeTestFile(folder / "launcher_profiles.json", "{broken"));
    EXPECT_TRUE(skippedHas(listInstalled({Destination::MinecraftLauncher, folder.string(), true}),
                           "launcher_profiles.json: it is not a JSON object"));
}

TEST(Installed, CurseForgeInstancesReadTheirManifest)
{
    TempFolder temp;
    const fs::path folder = temp / "curseforge" / "minecraft";
    // Real files embed the loader's version JSON as a string and begin with a byte order mark.
    const std::string manifest = "\xEF\xBB\xBF{\"baseModLoader\":{\"name\":\"fabric-0.17.3-1.21.11\",\"type\":4,"
                                 "\"minecraftVersion\":\"1.21.11\",\"versionJson\":\"" +
                                 std::string(500000, 'v') + "\"},\"name\":\"ZARNITH\"}";
    // The embedded string makes the manifest more than 500,000 bytes long, which must not stop it
    // from being read.
    ASSERT_TRUE(writeTestFile(folder / "Instances" / "ZARNITH" / "minecraftinstance.json", manifest));
    ASSERT_TRUE(writeTestFile(folder / "Instances" / "ZARNITH" / "mods" / "zarnith-1.0.2.jar", kCopy));
    // A byte order mark with nothing after it is no JSON. The instance's jar must still be listed,
    // with its versions empty and the manifest named among the skipped.
    ASSERT_TRUE(writeTestFile(folder / "Instances" / "Broken" / "minecraftinstance.json", "\xEF\xBB\xBF"));
    ASSERT_TRUE(writeTestFile(folder / "Instances" / "Broken" / "mods" / "zarnith-1.0.2.jar", kCopy));

    const auto before = tree(temp.path());
    const Installed installed = listInstalled({Destination::CurseForge, folder.string(), true});
    EXPECT_EQ(tree(temp.path()), before);
    // From fabric-0.17.3-1.21.11 the loader version is the middle part: the Minecraft version at
    // the end is cut off.
    EXPECT_EQ(names(installed.copies), (std::vector<std::string>{"Broken|zarnith-1.0.2.jar|1.0.2|||",
                                                                 "ZARNITH|zarnith-1.0.2.jar|1.0.2|1.21.11|fabric|0.17.3"}));
    EXPECT_TRUE(skippedHas(installed, "minecraftinstance.json: it is not a JSON object"));

    struct Case {
        std::string text;
        std::string expected; // minecraft|loader|loaderVersion
    };
    // The Minecraft version comes from gameVersion or from the loader's minecraftVersion, but not
    // from the end of the loader's name, as the third case shows. Forge keeps its name without a
    // loader version. A value with a control character or a space is dropped by itself, so fabric
    // survives beside two empty fields.
    const Case cases[] = {
        {R"({"gameVersion":"1.21.11","baseModLoader":{"name":"fabric-0.17.3","type":4}})", "1.21.11|fabric|0.17.3"},
        {R"({"baseModLoader":{"name":"fabric-0.16.5-1.21.1","minecraftVersion":"1.21.1"}})", "1.21.1|fabric|0.16.5"},
        {R"({"baseModLoader":{"name":"fabric-0.16.5-1.21.1"}})", "|fabric|0.16.5"},
        {R"({"gameVersion":"1.20.1","baseModLoader":{"name":"forge-47.2.0","type":1}})", "1.20.1|forge|"},
        {R"({"gameVersion":"1.21\u001b","baseModLoader":{"name":"fabric-0.1 7","type":4}})", "|fabric|"},
        {R"({"baseModLoader":null})", "||"},
    };
    for (const Case& c : cases) {
        catalog::Message error;
        const auto v = formats::curseForgeVersions(c.text, error);
        // Even a null baseModLoader is a success with three empty fields: absent versions are no
        // error.
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(v->minecraft + "|" + v->loader + "|" + v->loaderVersion, c.expected) << c.text;
    }
}

TEST(Installed, ModrinthProfilesFromEitherDatabaseLayout)
{
    struct Case {
        const char* layout;
        std::string sql;
    };
    // The first layout keeps everything in one table; the second ties versions to an instance
    // through instance_id. Instance 1 has two content sets there, and the one inserted first,
    // 1.21.11 with fabric, is expected to win.
    const Case cases[] = {
        {"profiles",
         "CREATE TABLE profiles (path TEXT, name TEXT, game_version TEXT, mod_loader TEXT, mod_loader_version TEXT);"
         "INSERT INTO profiles VALUES ('ZARNITH 1.21.11', 'ZARNITH', '1.21.11', 'fabric', '0.17.3');"
         "INSERT INTO profiles VALUES ('Other', 'Other', '1.20.1', 'forge', '47');"},
        {"instances",
         "PRAGMA journal_mode=WAL;"
         "CREATE TABLE instances (id INTEGER PRIMARY KEY, path TEXT, name TEXT);"
         "CREATE TABLE instance_content_sets (instance_id INTEGER, game_version TEXT, loader TEXT, loader_version TEXT);"
         "INSERT INTO instances VALUES (1, 'ZARNITH 1.21.11', 'ZARNITH'), (2, 'Other', 'Other');"
         "INSERT INTO instance_content_sets VALUES (1, '1.21.11', 'fabric', '0.17.3'), (1, '1.20', 'forge', '1'),"
         " (2, '1.20.1', 'forge', '47');"},
    };
    for (const Case& c : cases) {
        TempFolder temp;
        const fs::path folder = temp / "ModrinthApp";
        ASSERT_TRUE(writeTestFile(folder / "profiles" / "ZARNITH 1.21.11" / "mods" / "zarnith-1.0.2.jar", kCopy));
        // A folder the database has no row for: its copy is listed all the same, with empty
        // versions.
        ASSERT_TRUE(writeTestFile(folder / "profiles" / "Unknown" / "mods" / "zarnith-1.0.2.jar", kCopy));
        // The reverse case: a row in the database but no ZARNITH jar in the folder, so no line may
        // appear for it.
        ASSERT_TRUE(writeTestFile(folder / "profiles" / "Other" / "mods" / "a.jar", test::modJar("a", "1")));
        runSql(folder / "app.db", c.sql);
        // The WAL mode is stored in the database file and outlasts the connection. A log left here
        // would be part of the snapshot and could hide one made by the listing.
        ASSERT_FALSE(fs::exists(folder / "app.db-wal")) << "the test's own connection left its log";

        const auto before = tree(temp.path());
        const Installed installed = listInstalled({Destination::ModrinthApp, folder.string(), true});
        EXPECT_EQ(tree(temp.path()), before) << c.layout << ": listing left a file behind";
        EXPECT_EQ(names(installed.copies),
                  (std::vector<std::string>{"Unknown|zarnith-1.0.2.jar|1.0.2|||",
                                            "ZARNITH 1.21.11|zarnith-1.0.2.jar|1.0.2|1.21.11|fabric|0.17.3"}))
            << c.layout;
        // Streaming skipped[0] is sound because GoogleTest evaluates the message on failure, which
        // here means that the list has an element.
        EXPECT_TRUE(installed.skipped.empty()) << c.layout << ": " << installed.skipped[0].reason;
    }
}

TEST(Installed, AnUnreadableModrinthDatabaseMeansVersionsUnknown)
{
    TempFolder temp;
    const fs::path database = temp / "app.db";
    runSql(database, "CREATE TABLE profiles (path TEXT, name TEXT, game_version TEXT, mod_loader TEXT, mod_loader_version TEXT);"
                     "INSERT INTO profiles VALUES ('A', 'A', '1.21.11', 'fabric', '0.17.3');");

    // A writer in the middle of its transaction holds the database: no waiting for it.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(utf8FromPath(database).c_str(), &writer), SQLITE_OK);
    // In the default rollback-journal mode an exclusive transaction shuts out readers too, so the
    // read below must meet the lock.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE; UPDATE profiles SET name = 'B';", nullptr, nullptr, nullptr), SQLITE_OK);
    std::map<std::string, PlaceVersions> profiles;
    catalog::Message error;
    EXPECT_FALSE(modrinthProfiles(database, profiles, error));
    EXPECT_EQ(error, "the Modrinth App's database is locked");
    sqlite3_exec(writer, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    // The same database, map and message are used again once the lock is gone, which shows that
    // the earlier failure came from the lock alone.
    ASSERT_TRUE(modrinthProfiles(database, profiles, error)) << error;
    EXPECT_EQ(profiles["A"].loaderVersion, "0.17.3");

    // The first file has no SQLite header at all. The second keeps the 100-byte header but ends
    // after 1000 bytes, so it looks like a database until its contents are needed.
    const struct {
        const char* what;
        std::string bytes;
        std::string error;
    } broken[] = {
        {"not a database", std::string(4096, 'x'), "the Modrinth App's database can't be read"},
        {"cut short", test::readTestFile(database)->substr(0, 1000), "the Modrinth App's database can't be read"},
    };
    for (const auto& b : broken) {
        ASSERT_TRUE(writeTestFile(temp / "broken.db", b.bytes));
        error = {};
        EXPECT_FALSE(modrinthProfiles(temp / "broken.db", profiles, error)) << b.what;
        // A substring search, which leaves room for further detail after the fixed part of the
        // message.
        EXPECT_NE(error.str().find(b.error), std::string::npos) << b.what << ": " << error;
    }
    // A sound database with neither of the known tables gets its own message, distinct from one
    // that can't be read.
    runSql(temp / "other.db", "CREATE TABLE settings (key TEXT);");
    EXPECT_FALSE(modrinthProfiles(temp / "other.db", profiles, error));
    EXPECT_EQ(error, "the Modrinth App's database has a layout this installer doesn't know");
    // SQLite's default open mode creates a file that is missing; a read must fail instead and
    // leave nothing behind.
    EXPECT_FALSE(modrinthProfiles(temp / "missing.db", profiles, error));
    EXPECT_FALSE(fs::exists(temp / "missing.db"));
}

// The app cut off with its latest change only in the write-ahead log: that change counts, and
// the app's files stay exactly as they are (no index rebuilt beside them).
TEST(Installed, AModrinthLogWithoutItsIndexIsReadWithoutTouchingIt)
{
    TempFolder temp;
    const fs::path live = temp / "live";
    fs::create_directories(live);
    sqlite3* db = nullptr;
    // This connection stays open until the copies are made and read. Closing it sooner would fold
    // the log into app.db and delete it.
    ASSERT_EQ(sqlite3_open(utf8FromPath(live / "app.db").c_str(), &db), SQLITE_OK);
    // The TRUNCATE checkpoint moves the table and its first row into app.db and empties the log.
    // With automatic checkpoints off, the UPDATE then stays in the log, so a reader that ignores
    // the log would report 1.20.1, forge and 47.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL;"
                           "CREATE TABLE profiles (path TEXT, name TEXT, game_version TEXT, mod_loader TEXT, mod_loader_version TEXT);"
                           "INSERT INTO profiles VALUES ('A', 'A', '1.20.1', 'forge', '47');"
                           "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA wal_autocheckpoint=0;"
                           "UPDATE profiles SET game_version = '1.21.11', mod_loader = 'fabric', mod_loader_version = '0.17.3';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // What a crash leaves: the database and its log, with and without the log's index.
    for (const bool withIndex : {false, true}) {
        SCOPED_TRACE(withIndex ? "with -shm" : "without -shm");
        const fs::path folder = temp / (withIndex ? "crashed-shm" : "crashed");
        fs::create_directories(folder);
        // Copying while the connection is open is what captures the log; the -shm index comes
        // along in the second round.
        for (const char* name : {"app.db", "app.db-wal", "app.db-shm"})
            if (withIndex || std::string(name) != "app.db-shm")
                fs::copy_file(live / name, folder / name);
        const auto before = tree(folder);
        std::map<std::string, PlaceVersions> profiles;
        catalog::Message error;
        ASSERT_TRUE(modrinthProfiles(folder / "app.db", profiles, error)) << error;
        EXPECT_EQ(profiles["A"].minecraft + "|" + profiles["A"].loader + "|" + profiles["A"].loaderVersion,
                  "1.21.11|fabric|0.17.3");
        EXPECT_EQ(tree(folder), before);
    }
    sqlite3_close(db);
}

// A database read through SQLite's bounds: a value too long, and a budget of time spent.
TEST(Installed, AModrinthDatabaseIsReadWithinBounds)
{
    TempFolder temp;
    // The recursion starts at 1 and adds a row while i is below 3000, so the paths run from P1 to
    // P3000, each a key of its own.
    runSql(temp / "app.db",
           "CREATE TABLE profiles (path TEXT, name TEXT, game_version TEXT, mod_loader TEXT, mod_loader_version TEXT);"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
           " INSERT INTO profiles SELECT 'P' || i, 'P', '1.21.11', 'fabric', '0.17.3' FROM n;");
    std::map<std::string, PlaceVersions> profiles;
    catalog::Message error;
    // A budget of zero is used up as soon as the read begins. The call below reads the same rows
    // with the default budget, so the refusal is due to time and not to the data.
    EXPECT_FALSE(modrinthProfiles(temp / "app.db", profiles, error, std::chrono::milliseconds(0)));
    EXPECT_EQ(error, "the Modrinth App's database took too long to read");
    ASSERT_TRUE(modrinthProfiles(temp / "app.db", profiles, error)) << error;
    EXPECT_EQ(profiles.size(), 3000u);

    // A stored generated column, and a virtual table with its hidden column (where this SQLite
    // has a module to make one), are refused as well.
    std::vector<const char*> computed = {"CREATE TABLE profiles (path TEXT, name TEXT, mod_loader TEXT, mod_loader_version TEXT,"
                                         " game_version TEXT GENERATED ALWAYS AS (upper(path)) STORED);"};
    // Without the FTS4 module the CREATE VIRTUAL TABLE would already fail inside runSql, so the
    // case is added just where it can be built.
    if (sqlite3_compileoption_used("ENABLE_FTS4"))
        computed.push_back("CREATE VIRTUAL TABLE profiles USING fts4(path, name, game_version, mod_loader, mod_loader_version);");
    for (const char* sql : computed) {
        // Each statement creates a table named profiles, so the previous file has to go first. In
        // the first round there is none, which fs::remove accepts.
        fs::remove(temp / "other.db");
        runSql(temp / "other.db", sql);
        EXPECT_FALSE(modrinthProfiles(temp / "other.db", profiles, error)) << sql;
        EXPECT_EQ(error, "the Modrinth App's database has columns it computes as it is read") << sql;
    }
}

TEST(Installed, StatesAgainstTheReleaseList)
{
    ReleaseFile listed;
    listed.profileId = "zarnith-default";
    listed.version = "1.0.2";
    listed.sha256 = std::string(64, 'a');
    listed.sizeBytes = 10;
    // Copied from listed, so the hash and size are equal and just the profile and version differ.
    // It stands first in the list, so a lookup that ignored the profile would meet it first.
    ReleaseFile otherProfile = listed;
    otherProfile.profileId = "other";
    otherProfile.version = "1.0.9";
    const std::vector<ReleaseFile> releases{otherProfile, listed};

    ModCopy copy;
    copy.version = "1.0.2";
    copy.size = 10;
    EXPECT_EQ(copyState(copy, std::string(64, 'a'), &releases, "zarnith-default"), CopyState::Intact);
    EXPECT_EQ(copyState(copy, std::string(64, 'b'), &releases, "zarnith-default"), CopyState::Changed);
    // An empty hash counts as a mismatch once the version is listed, not as unverified.
    EXPECT_EQ(copyState(copy, "", &releases, "zarnith-default"), CopyState::Changed);
    // A null list means there is nothing to compare with, which is a different answer from a list
    // that lacks the version.
    EXPECT_EQ(copyState(copy, std::string(64, 'a'), nullptr, "zarnith-default"), CopyState::Unverified);
    copy.version = "1.0.9";
    EXPECT_EQ(copyState(copy, std::string(64, 'a'), &releases, "zarnith-default"), CopyState::Unlisted)
        << "another profile's release doesn't count";
    copy.problem = catalog::msg("not a ZIP archive");
    // The list is null here as well, which gave Unverified above: a problem with the copy itself
    // is decided before the list is considered.
    EXPECT_EQ(copyState(copy, "", nullptr, "zarnith-default"), CopyState::Unreadable);
}

} // namespace
} // namespace zarnith
