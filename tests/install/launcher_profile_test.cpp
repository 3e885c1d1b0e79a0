/*
 * Checks how ZARNITH's entry is merged into the text of a launcher's profile list, first on
 * strings alone and then through whole install runs in temporary folders. The string tests hand
 * text and a sample profile to the merge and compare what comes back: the entry's members, the
 * foreign content around it, or the message of a refusal. The run tests put one or both lists in a
 * folder, run the job against the rig's served release, and read lists, backups and jar back from
 * disk. Every case of a run test gets a fresh rig and folder, so nothing left by one case can
 * satisfy the next. Most expected texts depend on fixed values in the sample profile, above all
 * its single time.
 */
#include "install/launcher_profile.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/destination_rig.h"
#include "release/json_document.h"
#include "support/message_text.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::DestinationRig;
using test::TempFolder;
using Json = nlohmann::ordered_json;

// The members are filled by position, so their order here has to follow the struct's. The last one
// is the only time given: a new entry gets it as both "created" and "lastUsed". An empty gameDir
// means the entry has no "gameDir" member at all.
formats::LauncherProfile sampleProfile(std::string gameDir = "/home/p/.minecraft/zarnith")
{
    return { "zarnith", "ZARNITH", "fabric-loader-0.17.3-1.21.11", std::move(gameDir), "data:image/png;base64,AAAA",
             "2026-12-15T08:00:00.000Z" };
}

std::string merge(std::string_view text, const formats::LauncherProfile& profile, catalog::Message* errorOut = nullptr)
{
    catalog::Message error;
    // The file name is no path to open here, the text is already in hand; it is the name that the
    // expected messages begin with.
    const auto merged = formats::upsertLauncherProfile(text, "launcher_profiles.json", profile, error);
    if (errorOut)
        *errorOut = error;
    return merged.value_or("<none>");
}

// Compares the raw text rather than parsed values, so member order, the two-space indent and the
// final newline are all pinned. The one time in the profile shows up twice.
TEST(UpsertLauncherProfile, NewEntryHasItsMembersInOrder)
{
    EXPECT_EQ(merge(R"({"profiles":{}})", sampleProfile()),
              "{\n"
              "  \"profiles\": {\n"
              "    \"zarnith\": {\n"
              "      \"created\": \"2026-12-15T08:00:00.000Z\",\n"
              "      \"icon\": \"data:image/png;base64,AAAA\",\n"
              "      \"lastUsed\": \"2026-12-15T08:00:00.000Z\",\n"
              "      \"lastVersionId\": \"fabric-loader-0.17.3-1.21.11\",\n"
              "      \"name\": \"ZARNITH\",\n"
              "      \"type\": \"custom\",\n"
              "      \"gameDir\": \"/home/p/.minecraft/zarnith\"\n"
              "    }\n"
              "  }\n"
              "}\n");
}

// Each result is parsed and dumped again without whitespace, which leaves layout out of the
// comparison but keeps member order, since Json is the ordered kind. Order matters: an existing
// entry's members stay where they were and the missing ones follow them.
TEST(UpsertLauncherProfile, LayoutsOfTheExistingFile)
{
    // What a fresh entry looks like for the profile set up below: "T" in both time members, and no
    // "gameDir".
    const std::string entry = R"({"created":"T","icon":"data:image/png;base64,AAAA","lastUsed":"T",)"
                              R"("lastVersionId":"fabric-loader-0.17.3-1.21.11","name":"ZARNITH","type":"custom"})";
    const struct {
        const char* name;
        const char* text;
        std::string expected; // compact form
    } cases[] = {
        { "no profiles: appended after the other members", R"({"version":3,"settings":{"a":1}})",
          R"({"version":3,"settings":{"a":1},"profiles":{"zarnith":)" + entry + "}}" },
        { "null profiles", R"({"profiles":null,"version":3})", R"({"profiles":{"zarnith":)" + entry + R"(},"version":3})" },
        { "entry that is not an object is replaced", R"({"profiles":{"zarnith":"junk","b":{}}})",
          R"({"profiles":{"zarnith":)" + entry + R"(,"b":{}}})" },
        { "existing entry keeps created, its extras and their places; gameDir goes",
          R"({"profiles":{"zarnith":{"javaArgs":"-Xmx4G","type":"latest-release","created":"OLD","gameDir":"/x",)"
          R"("resolution":{"height":720,"width":1280}}}})",
          R"({"profiles":{"zarnith":{"javaArgs":"-Xmx4G","type":"custom","created":"OLD",)"
          R"("resolution":{"height":720,"width":1280},"icon":"data:image/png;base64,AAAA","lastUsed":"T",)"
          R"("lastVersionId":"fabric-loader-0.17.3-1.21.11","name":"ZARNITH"}}})" },
        { "a created of another type is kept", R"({"profiles":{"zarnith":{"created":0}}})",
          R"({"profiles":{"zarnith":{"created":0,"icon":"data:image/png;base64,AAAA","lastUsed":"T",)"
          R"("lastVersionId":"fabric-loader-0.17.3-1.21.11","name":"ZARNITH","type":"custom"}}})" },
    };
    // The empty folder is what makes the existing entry's "/x" disappear in the fourth case. The
    // short time stands apart from "OLD", so that case also shows "created" kept while "lastUsed"
    // moves to "T".
    formats::LauncherProfile profile = sampleProfile("");
    profile.time = "T";
    for (const auto& c : cases) {
        const std::string merged = merge(c.text, profile);
        EXPECT_EQ(Json::parse(merged, nullptr, false).dump(), c.expected) << c.name;
    }
}

// Nests `depth` arrays beside an empty "profiles". The root object adds a level, so a depth of 2
// gives {"profiles":{},"deep":[[]]}, three levels in all.
std::string deepProfiles(std::size_t depth)
{
    return R"({"profiles":{},"deep":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// Two kinds of refusal are told apart. Text that doesn't parse, nests too deeply or has a root
// other than an object "could not be read", which takes in valid JSON such as [] and a bare
// string. An object whose "profiles" is an array or a string has "an unexpected layout"; a null or
// absent "profiles" is accepted, as the layouts test shows.
TEST(UpsertLauncherProfile, RefusesFilesItCannotMergeSafely)
{
    const struct {
        // A std::string and not a char pointer, because the first case holds a zero byte: a
        // pointer would end the text there, leaving a valid file and hiding the trailing bytes.
        std::string text;
        const char* error;
    } cases[] = {
        { std::string(R"({"profiles":{}})") + '\0' + "trailing bytes", "launcher_profiles.json could not be read" },
        { R"({"profiles":{}} {})", "launcher_profiles.json could not be read" },
        { deepProfiles(kMaxJsonDepth), "launcher_profiles.json could not be read" }, // the root makes one more
        { deepProfiles(60000), "launcher_profiles.json could not be read" },
        { "[]", "launcher_profiles.json could not be read" },
        { "{\"profiles\":{", "launcher_profiles.json could not be read" },
        { "", "launcher_profiles.json could not be read" },
        { "\"profiles\"", "launcher_profiles.json could not be read" },
        { R"({"profiles":[]})", "launcher_profiles.json has an unexpected layout" },
        { R"({"profiles":"x"})", "launcher_profiles.json has an unexpected layout" },
    };
    for (const auto& c : cases) {
        catalog::Message error;
        EXPECT_EQ(merge(c.text, sampleProfile(), &error), "<none>") << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }

    // The deepest file read is merged, and its depth survives.
    const std::string merged = merge(deepProfiles(kMaxJsonDepth - 1), sampleProfile());
    // Only the nested arrays contribute opening brackets, as the sample entry has none, so the
    // count is the array depth. With the root object on top, the file sits exactly at
    // kMaxJsonDepth.
    EXPECT_EQ(std::count(merged.begin(), merged.end(), '['), std::ptrdiff_t(kMaxJsonDepth - 1)) << merged.substr(0, 200);
    // The result has to be readable again, because the next install starts from what this one
    // wrote.
    EXPECT_FALSE(parseOrderedJsonDocument(merged).is_discarded());

    catalog::Message error;
    // The list itself is fine here; the profile is at fault. The byte 0xFF occurs nowhere in
    // UTF-8, so the folder can't be put into a JSON string, and the merge refuses rather than
    // write an altered path.
    EXPECT_EQ(merge(R"({"profiles":{}})", sampleProfile("/home/\xFF/.minecraft/zarnith"), &error), "<none>");
    EXPECT_EQ(error, "the launcher folder's path isn't valid UTF-8 text, so launcher_profiles.json can't name "
                     "ZARNITH's game folder in it");
}

// Only the layout changes: numbers the library would print otherwise, or refuse to read, keep
// their digits.
TEST(UpsertLauncherProfile, ForeignNumbersAreWrittenBackAsTheyWere)
{
    const std::string huge = "9" + std::string(400, '0'); // beyond a double as an integer too
    // Each number would change on a trip through a numeric type. The value of "low" is one below
    // the smallest signed 64-bit integer, 1e400 is beyond a double, 1e-400 would become zero, an
    // integer -0 would lose its sign, and 1.50 its last digit. The string "s" holds the same
    // spellings as plain text and must not be taken for numbers.
    const std::string text = R"({"settings":{"big":123456789012345678901234567890,"low":-9223372036854775809,)"
                             R"("scale":[1.0,1e5,-0.0,1.50,0.1,1E-7,18446744073709551615,-0,1e400,-1E+400,1e-400,)" +
                             huge + R"(],"z":-0,"s":"-0 1e400"},"profiles":{"other":{"w":-1e400}}})";
    const std::string merged = merge(text, sampleProfile());
    // The new entry is appended last in "profiles", so cutting just before it leaves all the
    // foreign content. If the entry were missing, find would return npos, the whole text would be
    // compared, and the check would still fail.
    EXPECT_EQ(merged.substr(0, merged.find("    \"zarnith\"")),
              "{\n"
              "  \"settings\": {\n"
              "    \"big\": 123456789012345678901234567890,\n"
              "    \"low\": -9223372036854775809,\n"
              "    \"scale\": [\n"
              "      1.0,\n"
              "      1e5,\n"
              "      -0.0,\n"
              "      1.50,\n"
              "      0.1,\n"
              "      1E-7,\n"
              "      18446744073709551615,\n"
              "      -0,\n"
              "      1e400,\n"
              "      -1E+400,\n"
              "      1e-400,\n"
              "      " + huge + "\n"
              "    ],\n"
              "    \"z\": -0,\n"
              "    \"s\": \"-0 1e400\"\n"
              "  },\n"
              "  \"profiles\": {\n"
              "    \"other\": {\n"
              "      \"w\": -1e400\n"
              "    },\n");
    EXPECT_EQ(merge(merged, sampleProfile()), merged); // and again on the next install
}

TEST(UpsertLauncherProfile, RealLauncherFileSurvives)
{
    for (const char* name : { "minecraft/launcher_profiles.json", "minecraft/launcher_profiles_microsoft_store.json" }) {
        const std::string original = test::destinationFixture(name);
        ASSERT_FALSE(original.empty()) << name;
        const std::string merged = merge(original, sampleProfile());
        Json after = Json::parse(merged, nullptr, false);
        ASSERT_TRUE(after.is_object()) << name;
        // In an ordered object back() is the member inserted last, so this fails if the entry
        // lands among the player's own installations.
        EXPECT_EQ(after["profiles"].back(), after["profiles"]["zarnith"]) << "appended last";
        // With the entry taken out again, what remains has to equal the original, which covers
        // every foreign member without naming any. Values are compared here, not layout.
        after["profiles"].erase("zarnith");
        EXPECT_EQ(after, Json::parse(original)) << name;
        // Installing again changes nothing but the time stamps' values.
        EXPECT_EQ(merge(merged, sampleProfile()), merged) << name;
    }
}

// A temporary folder that plays the launcher's folder. file() only forms a path, so a test decides
// which lists exist by writing them.
struct LauncherFolder {
    TempFolder temp;
    fs::path file(const char* name) const { return temp / name; }
};

// Asks for the launcher entry in each run. With ownGameFolder the jar goes to zarnith/mods under
// the launcher folder and the entry names that zarnith folder as "gameDir"; without it the jar
// goes to the launcher's own mods folder and the entry has no "gameDir".
InstallJob::Context profileContext(const DestinationRig& rig, const std::string& folder, bool ownGameFolder = true)
{
    InstallJob::Context context = rig.context(Destination::MinecraftLauncher, folder);
    context.choice.createInstallation = true;
    context.choice.ownGameFolder = ownGameFolder;
    return context;
}

TEST(LauncherProfileStep, EveryProfileFileThatExistsGetsTheEntryAndABackup)
{
    const char* kMain = "launcher_profiles.json";
    const char* kStore = "launcher_profiles_microsoft_store.json";
    const struct {
        bool main;
        bool store;
    } cases[] = { { true, true }, { false, true }, { true, false } };
    for (const auto& c : cases) {
        DestinationRig rig;
        LauncherFolder folder;
        if (c.main) {
            ASSERT_TRUE(test::writeTestFile(folder.file(kMain), test::destinationFixture("minecraft/launcher_profiles.json")));
        }
        if (c.store) {
            ASSERT_TRUE(test::writeTestFile(folder.file(kStore),
                                            test::destinationFixture("minecraft/launcher_profiles_microsoft_store.json")));
        }

        const RunSnapshot done = test::runJob(profileContext(rig, folder.temp.string()));
        ASSERT_FALSE(done.failed) << done.error;
        EXPECT_EQ(test::readTestFile(folder.temp / "zarnith/mods/zarnith-1.0.3.jar"), rig.served.bytes);

        for (const auto& [present, name, fixture] :
             { std::tuple{ c.main, kMain, "minecraft/launcher_profiles.json" },
               std::tuple{ c.store, kStore, "minecraft/launcher_profiles_microsoft_store.json" } }) {
            const fs::path path = folder.file(name);
            if (!present) {
                // A list that wasn't there must not be created: the run updates what it finds.
                EXPECT_FALSE(fs::exists(path)) << name;
                continue;
            }
            const std::string backup = fs::path(path).string() + ".zarnith-backup";
            // The backup holds the list as it was before the run, byte for byte, so it has to be
            // taken before the merged text replaces the file.
            EXPECT_EQ(test::readTestFile(backup), test::destinationFixture(fixture)) << name;
            const Json written = Json::parse(test::readTestFile(path).value_or(""), nullptr, false);
            ASSERT_TRUE(written.is_object()) << name;
            const Json& entry = written["profiles"]["zarnith"];
            EXPECT_EQ(entry["lastVersionId"], "fabric-loader-0.17.3-1.21.11");
            EXPECT_EQ(entry["gameDir"], (folder.temp / "zarnith").string());
            EXPECT_EQ(entry["icon"], "data:image/png;base64,iVBORw0KGgo=");
            // Neither fixture has a ZARNITH entry beforehand, so this one is new and takes the
            // same time for both members. Over an existing entry "created" would keep its older
            // value.
            EXPECT_EQ(entry["created"], entry["lastUsed"]);
        }
    }
}

TEST(LauncherProfileStep, SecondInstallKeepsCreatedAndDropsTheOwnFolder)
{
    DestinationRig rig;
    LauncherFolder folder;
    // "FIRST" is no time stamp a run could produce, so finding it at the end proves it was carried
    // through both installs.
    ASSERT_TRUE(test::writeTestFile(folder.file("launcher_profiles.json"), R"({"profiles":{"zarnith":{"created":"FIRST"}}})"));
    ASSERT_FALSE(test::runJob(profileContext(rig, folder.temp.string(), true)).failed);
    // The first run wrote a "gameDir" and this one, without an own folder, has to take it out.
    // Left in place, it would start the game in zarnith while the jar now goes to the launcher's
    // mods folder.
    ASSERT_FALSE(test::runJob(profileContext(rig, folder.temp.string(), false)).failed);

    const Json written = Json::parse(test::readTestFile(folder.file("launcher_profiles.json")).value_or(""));
    EXPECT_EQ(written["profiles"]["zarnith"]["created"], "FIRST");
    EXPECT_FALSE(written["profiles"]["zarnith"].contains("gameDir"));
    EXPECT_EQ(test::readTestFile(folder.temp / "mods/zarnith-1.0.3.jar"), rig.served.bytes);
}

// Both lists are merged before either is written: a list that can't be merged, whichever it
// is, leaves both as they were and no backup behind.
TEST(LauncherProfileStep, AListItCannotMergeChangesNothing)
{
    const std::string good = test::destinationFixture("minecraft/launcher_profiles.json");
    // The cases with a good main list and a broken store list matter most: writing the first list
    // before merging the second would pass all the others and fail these. The last case is valid
    // as a JSON number but has no object at its root.
    const struct {
        std::string main; // empty: no such file
        std::string store;
        const char* error;
    } cases[] = {
        { "[1, 2]\n", "", "launcher_profiles.json could not be read. Nothing was changed." },
        { std::string("{\"profiles\": {}}") + '\0' + "{\"more\": 1}\n", "",
          "launcher_profiles.json could not be read. Nothing was changed." },
        { deepProfiles(60000), "", "launcher_profiles.json could not be read. Nothing was changed." },
        { "{\"profiles\": [] }", "", "launcher_profiles.json has an unexpected layout. Nothing was changed." },
        { good, "{\"profiles\": {\n", "launcher_profiles_microsoft_store.json could not be read. Nothing was changed." },
        { good, "{\"profiles\": 3}", "launcher_profiles_microsoft_store.json has an unexpected layout. Nothing was changed." },
        { "", "1e400", "launcher_profiles_microsoft_store.json could not be read. Nothing was changed." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        DestinationRig rig;
        LauncherFolder folder;
        for (const auto& [name, text] : { std::pair{ "launcher_profiles.json", c.main },
                                          std::pair{ "launcher_profiles_microsoft_store.json", c.store } }) {
            // An empty text stands for a list that doesn't exist, so no file is made, and the
            // check after the run skips it in the same way.
            if (!text.empty()) {
                ASSERT_TRUE(test::writeTestFile(folder.file(name), text));
            }
        }
        const RunSnapshot done = test::runJob(profileContext(rig, folder.temp.string()));
        EXPECT_TRUE(done.failed);
        EXPECT_EQ(done.error, c.error);
        for (const auto& [name, text] : { std::pair{ "launcher_profiles.json", c.main },
                                          std::pair{ "launcher_profiles_microsoft_store.json", c.store } }) {
            if (!text.empty()) {
                EXPECT_EQ(test::readTestFile(folder.file(name)), text) << name;
            }
        }
        // Only the lists themselves and what the earlier steps made.
        for (const auto& entry : fs::directory_iterator(folder.temp.path())) {
            const std::string name = entry.path().filename().string();
            // rfind with position 0 tests only the start of the name. An entry beginning with
            // "launcher_profiles" may not contain ".zarnith", which rules out a backup such as
            // launcher_profiles.json.zarnith-backup, while the zarnith folder and the lock file
            // pass.
            EXPECT_TRUE(name.rfind("launcher_profiles", 0) != 0 || name.find(".zarnith") == std::string::npos) << name;
            EXPECT_FALSE(name.ends_with(".zarnith-tmp")) << name;
        }
    }
}

} // namespace
} // namespace zarnith
