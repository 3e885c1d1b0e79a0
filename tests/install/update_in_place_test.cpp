/*
 * Checks that updating ZARNITH in place swaps the jar in one launcher profile and leaves the
 * player's other files as they were. The first tests lay out ModrinthApp and CurseForge data
 * folders and ask which profiles the release fits and which names may lead to a mods folder. Later
 * ones run the whole job through a DestinationRig, comparing a snapshot of the tree from before
 * with one from after, or the run's report with the copies that were there. The launcher's records
 * have to be on disk before the job starts, since they decide whether a profile can be updated.
 */
#include "installed/update_in_place.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/destination_rig.h"
#include "files/files.h"
#include "install/job.h"
#include "net/sha256.h"
#include "support/message_text.h"
#include "support/temp_folder.h"
#include "support/test_jar.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::ServedRelease;
using test::TempFolder;
using test::writeTestFile;

using Fit = UpdateCandidate::Fit;

// Runs all the statements in `sql`, creating the database if it is missing. It returns void
// because ASSERT_EQ needs that; a failed open ends this helper, not the test that called it.
void runSql(const fs::path& database, const std::string& sql)
{
    sqlite3* db = nullptr;
    // sqlite3_open takes UTF-8 on every platform, which path::string() does not promise on
    // Windows.
    ASSERT_EQ(sqlite3_open(reinterpret_cast<const char*>(database.u8string().c_str()), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    // Closing the last connection folds a WAL database's side files back into it, so a snapshot
    // taken afterwards sees app.db alone.
    sqlite3_close(db);
}

// Every file below `root` with its contents: what an update must leave alone.
std::map<std::string, std::string> files(const fs::path& root)
{
    // Keys are relative and use forward slashes, so two snapshots compare equal on any platform. A
    // folder's key ends in a slash with an empty value, so an empty folder that appears or
    // vanishes shows up as a difference too.
    std::map<std::string, std::string> out;
    std::error_code ec;
    // The error code keeps a missing root from throwing: the result is then an empty map. An error
    // midway ends the walk with what was gathered so far.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file())
            out[it->path().lexically_relative(root).generic_string()] = test::readTestFile(it->path()).value_or("?");
        else
            out[it->path().lexically_relative(root).generic_string() + "/"] = "";
    }
    return out;
}

// The release that profiles are measured against. It asks for Minecraft 1.21.11 and Fabric Loader
// 0.16.5 or newer, so loader 0.17.3 passes and 0.15.11 does not.
ReleaseFile release1021()
{
    ReleaseFile release;
    release.minecraft = "1.21.11";
    release.loader = "fabric";
    release.loaderRequirement = ">=0.16.5";
    release.version = "1.0.3";
    return release;
}

// A player's profile: worlds, settings, another mod, and an older ZARNITH.
void writeProfile(const fs::path& profile, const std::string& zarnith = test::modJar("zarnith", "1.0.2"))
{
    // Everything here except the ZARNITH jar must come through an update byte for byte. Sodium is
    // a real mod jar with its own id, so a job that cleared out the mods folder would be caught.
    ASSERT_TRUE(writeTestFile(profile / "saves" / "My World" / "level.dat", "world bytes"));
    ASSERT_TRUE(writeTestFile(profile / "config" / "zarnith.json", "{\"glow\":true}"));
    ASSERT_TRUE(writeTestFile(profile / "options.txt", "fov:90\n"));
    ASSERT_TRUE(writeTestFile(profile / "mods" / "sodium-0.6.jar", test::modJar("sodium", "0.6")));
    ASSERT_TRUE(writeTestFile(profile / "mods" / "zarnith-1.0.2.jar", zarnith));
}

// The layout with one table: a single row holds a profile's folder, name and versions.
const char* kProfilesTable =
    "CREATE TABLE profiles (path TEXT, name TEXT, game_version TEXT, mod_loader TEXT, mod_loader_version TEXT);";
// The layout with two tables: name and versions are joined through instance_id. The journal mode
// is stored in the database file, so whoever opens it later reads a WAL database as well.
const char* kInstancesTables =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE instances (id INTEGER PRIMARY KEY, path TEXT, name TEXT);"
    "CREATE TABLE instance_content_sets (instance_id INTEGER, game_version TEXT, loader TEXT, loader_version TEXT);";

// Each profile differs from a fitting one in a single respect, so its reason can come from that
// alone. "Older game" has a good loader but Minecraft 1.20.1; "Old loader" has the right Minecraft
// but 0.15.11, below 0.16.5. One missing version is enough for VersionsUnknown, even with the
// other two recorded.
TEST(UpdateInPlace, CandidatesSayWhetherTheReleaseFits)
{
    struct Profile {
        std::string folder;
        std::string name; // in app.db
        std::string minecraft, loader, loaderVersion;
        Fit fit;
        std::string reason;
    };
    const std::vector<Profile> profiles = {
        {"Same", "Survival \xE2\x9C\xA8 SMP", "1.21.11", "fabric", "0.17.3", Fit::Ready, ""},
        {"Older game", "Older game", "1.20.1", "fabric", "0.17.3", Fit::OtherMinecraft,
         "it is for Minecraft 1.20.1; this release is for 1.21.11"},
        {"Old loader", "Old loader", "1.21.11", "fabric", "0.15.11", Fit::LoaderTooOld,
         "it has Fabric Loader 0.15.11; this release needs 0.16.5 or newer"},
        {"Forge", "Forge", "1.21.11", "forge", "52.0.1", Fit::OtherLoader,
         "it uses Forge; this release needs Fabric Loader"},
        {"No loader version", "No loader version", "1.21.11", "fabric", "", Fit::VersionsUnknown,
         "its Minecraft and loader versions are unknown"},
        // A name that could steer a terminal is no name: the folder's stands in.
        {"Escape", "Evil\x1b[2J", "1.21.11", "fabric", "0.17.3", Fit::Ready, ""},
    };
    // Both database layouts hold the same profiles and must give the same answers.
    for (const bool newLayout : {false, true}) {
        TempFolder temp;
        const fs::path data = temp / "ModrinthApp";
        std::string sql = newLayout ? kInstancesTables : kProfilesTable;
        int id = 0;
        for (const Profile& p : profiles) {
            ASSERT_TRUE(writeTestFile(data / "profiles" / p.folder / "mods" / "zarnith-1.0.2.jar",
                                      test::modJar("zarnith", "1.0.2")));
            // Ties a profile's row in instances to its row in instance_content_sets; the other
            // layout has no use for it.
            ++id;
            if (newLayout)
                sql += "INSERT INTO instances VALUES (" + std::to_string(id) + ", '" + p.folder + "', '" + p.name + "');"
                       "INSERT INTO instance_content_sets VALUES (" + std::to_string(id) + ", '" + p.minecraft + "', '" +
                       p.loader + "', '" + p.loaderVersion + "');";
            else
                sql += "INSERT INTO profiles VALUES ('" + p.folder + "', '" + p.name + "', '" + p.minecraft + "', '" +
                       p.loader + "', '" + p.loaderVersion + "');";
        }
        // Not in the database; two copies, the newer counts; a jar only named like ZARNITH is no copy.
        ASSERT_TRUE(writeTestFile(data / "profiles" / "Unrecorded" / "mods" / "zarnith-1.0.1.jar", test::modJar("zarnith", "1.0.1")));
        ASSERT_TRUE(writeTestFile(data / "profiles" / "Unrecorded" / "mods" / "zarnith-1.0.10.jar", test::modJar("zarnith", "1.0.10")));
        // Neither this folder nor the next may become a candidate: one jar can't be read although
        // its name looks right, the other is a different mod.
        ASSERT_TRUE(writeTestFile(data / "profiles" / "Broken jar" / "mods" / "zarnith-1.0.2.jar", "not a zip"));
        ASSERT_TRUE(writeTestFile(data / "profiles" / "No ZARNITH" / "mods" / "sodium.jar", test::modJar("sodium", "1")));
        runSql(data / "app.db", sql);

        const ReleaseFile release = release1021();
        const std::vector<UpdateCandidate> found = updateCandidates(Launcher{Destination::ModrinthApp, data.string(), true}, release);
        // The map points into `found`, which has to stay alive and unchanged while it is used.
        std::map<std::string, const UpdateCandidate*> byFolder;
        for (const UpdateCandidate& c : found)
            byFolder[c.instance] = &c;
        // Six recorded profiles and Unrecorded make seven. An eighth would mean that the broken
        // jar or the folder without ZARNITH was counted.
        ASSERT_EQ(byFolder.size(), profiles.size() + 1) << "layout " << newLayout;
        for (const Profile& p : profiles) {
            const UpdateCandidate& c = *byFolder.at(p.folder);
            EXPECT_EQ(c.fit, p.fit) << p.folder;
            EXPECT_EQ(c.ready(), p.fit == Fit::Ready) << p.folder;
            // A profile that is ready gives an empty reason.
            EXPECT_EQ(notReadyReason(c, release), p.reason) << p.folder;
            EXPECT_EQ(c.name, p.folder == "Escape" ? "Escape" : p.name) << p.folder;
            EXPECT_EQ(c.version, "1.0.2");
        }
        // A folder the database doesn't know is still offered, under its folder name, but can't be
        // called ready because nothing tells its versions.
        const UpdateCandidate& unrecorded = *byFolder.at("Unrecorded");
        EXPECT_EQ(unrecorded.fit, Fit::VersionsUnknown);
        EXPECT_EQ(unrecorded.version, "1.0.10");
        EXPECT_EQ(unrecorded.name, "Unrecorded");
    }
}

TEST(UpdateInPlace, CurseForgeCandidatesAndOtherDestinations)
{
    TempFolder temp;
    const fs::path data = temp / "curseforge" / "minecraft";
    writeProfile(data / "Instances" / "Pack");
    // The file starts with a UTF-8 byte order mark, which a JSON parser may refuse unless it is
    // skipped. The loader's name carries two versions: from "fabric-0.17.3-1.21.11" the loader
    // version is 0.17.3, and the Minecraft version at the end must not be taken into it.
    ASSERT_TRUE(writeTestFile(data / "Instances" / "Pack" / "minecraftinstance.json",
                              "\xEF\xBB\xBF{\"name\":\"My Pack\",\"gameVersion\":\"1.21.11\",\"baseModLoader\":"
                              "{\"name\":\"fabric-0.17.3-1.21.11\",\"type\":4}}"));
    writeProfile(data / "Instances" / "Broken");
    // Cut-off JSON costs the instance its name and versions, not its place in the list.
    ASSERT_TRUE(writeTestFile(data / "Instances" / "Broken" / "minecraftinstance.json", "{"));

    const ReleaseFile release = release1021();
    const auto found = updateCandidates(Launcher{Destination::CurseForge, data.string(), true}, release);
    ASSERT_EQ(found.size(), 2u);
    // The indexes rely on the order of the list, with Broken before Pack.
    EXPECT_EQ(found[0].instance, "Broken");
    EXPECT_EQ(found[0].fit, Fit::VersionsUnknown);
    EXPECT_EQ(found[1].instance, "Pack");
    EXPECT_EQ(found[1].name, "My Pack");
    EXPECT_EQ(found[1].fit, Fit::Ready);
    // One profile read alone, as the job reads the one it updates.
    const UpdateCandidate pack = recordedInstance(Destination::CurseForge, data, "Pack", release);
    EXPECT_EQ(pack.name, "My Pack");
    EXPECT_EQ(pack.versions.minecraft, "1.21.11");
    EXPECT_TRUE(pack.ready());
    const UpdateCandidate broken = recordedInstance(Destination::CurseForge, data, "Broken", release);
    EXPECT_EQ(broken.name, "Broken");
    EXPECT_EQ(broken.fit, Fit::VersionsUnknown);

    // A folder holds copies but no profiles to update.
    writeProfile(temp / "plain");
    EXPECT_TRUE(updateCandidates(Launcher{Destination::OtherFolder, (temp / "plain" / "mods").string(), true}, release).empty());
}

// The instance name is joined onto the profiles folder, so it must name one direct child of it,
// and links are followed before that is judged. Anything else is refused with a message, before a
// jar could be written elsewhere.
TEST(UpdateInPlace, AnInstanceNameNeverLeadsOutOfTheProfiles)
{
    TempFolder temp;
    const fs::path data = temp / "ModrinthApp";
    ASSERT_TRUE(writeTestFile(data / "profiles" / "Real" / "mods" / "keep.txt", "x"));
    ASSERT_TRUE(writeTestFile(data / "profiles" / "No mods yet" / "options.txt", "x"));
    ASSERT_TRUE(writeTestFile(data / "elsewhere" / "mods" / "keep.txt", "x"));
    ASSERT_TRUE(writeTestFile(temp / "outside" / "mods" / "keep.txt", "x"));
    // Where no link can be made (Wine), the cases that need one are left out.
    std::error_code noLinks;
    // With the error code overload a platform without links sets noLinks instead of throwing. Each
    // later link is tried only while it is clear, so one failure leaves out the rest.
    fs::create_directory_symlink(temp / "outside", data / "profiles" / "Out link", noLinks);
    if (!noLinks)
        fs::create_directory_symlink(data / "profiles" / "Real", data / "profiles" / "In link", noLinks);
    ASSERT_TRUE(writeTestFile(data / "profiles" / "Mods out" / "options.txt", "x"));
    if (!noLinks)
        fs::create_directory_symlink(temp / "outside" / "mods", data / "profiles" / "Mods out" / "mods", noLinks);

    struct Case {
        std::string instance;
        bool accepted;
    };
    // "Real/mods" exists but lies one level too deep, and "Real/../../elsewhere" starts with a
    // real profile only to climb out again. The explicit length 6 keeps the NUL and the x after it
    // in the string; as a C string it would read as plain "Real" and seem valid. "Mods out" is
    // itself a proper folder, but its mods folder is a link to the outside, so checking the
    // profile alone is not enough.
    const Case cases[] = {
        {"Real", true},
        {"No mods yet", true}, // gets a mods folder, as the launcher would
        {"In link", true},     // a link that stays among the profiles
        {"", false},
        {".", false},
        {"..", false},
        {"../elsewhere", false},
        {"Real/../../elsewhere", false},
        {"Real/mods", false},
        {(temp / "outside").string(), false},
        {"..\\elsewhere", false},
        {std::string("Real\0x", 6), false},
        {"Missing", false},
        {"Out link", false},
        {"Mods out", false},
    };
    for (const Case& c : cases) {
        if (noLinks && (c.instance.ends_with(" link") || c.instance == "Mods out"))
            continue;
        // Declared afresh for each case, so a path or message left by the one before can't satisfy
        // the checks.
        fs::path mods;
        catalog::Message error;
        const bool ok = instanceModsFolder(Destination::ModrinthApp, data, c.instance, mods, error);
        EXPECT_EQ(ok, c.accepted) << c.instance << ": " << error;
        // The answer keeps the name as it was given: for "In link" the path goes through the link
        // and not to Real.
        if (ok)
            EXPECT_EQ(mods, data / "profiles" / c.instance / "mods");
        else
            EXPECT_TRUE(error.str().ends_with(".") && !error.empty()) << c.instance << ": " << error;
    }
    catalog::Message error;
    fs::path mods;
    EXPECT_FALSE(instanceModsFolder(Destination::ModrinthApp, data, "Missing", mods, error));
    EXPECT_EQ(error, "There is no profile Missing in " + (data / "profiles").string() + ".");
}

// The real job against a loopback server: each launcher's profile keeps everything but the jar.
TEST(UpdateInPlace, OnlyTheJarOfTheProfileChanges)
{
    struct Case {
        const char* what;
        Destination destination;
        const char* dataFolder;
        const char* profilesFolder;
        std::string setup; // app.db, or empty for CurseForge's own file
        std::string shown;
    };
    const Case cases[] = {
        {"modrinth, profiles table", Destination::ModrinthApp, "ModrinthApp", "profiles",
         std::string(kProfilesTable) + "INSERT INTO profiles VALUES ('Survival', 'Survival SMP', '1.21.11', 'fabric', '0.17.3');",
         "Survival SMP"},
        {"modrinth, instances tables", Destination::ModrinthApp, "ModrinthApp", "profiles",
         std::string(kInstancesTables) + "INSERT INTO instances VALUES (7, 'Survival', 'Survival SMP');"
                                         "INSERT INTO instance_content_sets VALUES (7, '1.21.11', 'fabric', '0.17.3');",
         "Survival SMP"},
        {"curseforge", Destination::CurseForge, "curseforge/minecraft", "Instances", "", "Survival SMP"},
    };
    // One release, 1.0.3, is served for all three cases; each gets its own data folder.
    ServedRelease served;
    served.bytes = test::modJar("zarnith", "1.0.3");
    test::DestinationRig rig(served);
    for (const Case& c : cases) {
        TempFolder temp;
        const fs::path data = temp / c.dataFolder;
        const fs::path profile = data / c.profilesFolder / "Survival";
        writeProfile(profile);
        writeProfile(data / c.profilesFolder / "Other"); // another profile with ZARNITH stays as it is
        if (c.destination == Destination::CurseForge)
            ASSERT_TRUE(writeTestFile(profile / "minecraftinstance.json",
                                      "{\"name\":\"Survival SMP\",\"gameVersion\":\"1.21.11\",\"baseModLoader\":"
                                      "{\"name\":\"fabric-0.17.3\",\"type\":4}}"));
        else
            runSql(data / "app.db", c.setup);
        // Taken once the launcher's records are written and before the job runs, so it includes
        // app.db or minecraftinstance.json.
        auto before = files(data);

        InstallJob::Context context = rig.context(c.destination, data.string());
        // The choice holds the folder's name, not the name shown to the player. The downloads
        // folder lies inside the temp folder so that a package built by mistake would be found
        // there.
        context.choice.instance = "Survival";
        context.choice.downloadsFolder = (temp / "Downloads").string();
        const RunSnapshot done = test::runJob(std::move(context));
        ASSERT_FALSE(done.failed) << c.what << ": " << done.error;

        std::vector<std::string> labels;
        for (const InstallStep& step : done.steps)
            labels.push_back(step.label.str());
        const char* kind = c.destination == Destination::ModrinthApp ? "profile" : "instance";
        // The whole list is compared, so a step for building a package would fail here. The label
        // names the folder Survival, while updatedProfile gives the recorded name, Survival SMP.
        EXPECT_EQ(labels, (std::vector<std::string>{"Read the release list", "Download ZARNITH 1.0.3", "Check the file",
                                                    "Add ZARNITH to the " + std::string(kind) + " Survival"}))
            << c.what;
        EXPECT_EQ(done.updatedProfile, c.shown) << c.what;
        EXPECT_EQ(done.replacedVersion, "1.0.2") << c.what;
        EXPECT_FALSE(done.repaired) << c.what;
        EXPECT_TRUE(done.packFile.empty()) << c.what;

        // The expected tree is made from the old one: 1.0.2 goes, 1.0.3 comes with exactly the
        // served bytes, and an empty lock file stays behind in the data folder. As the rest must
        // match, this also shows that reading app.db neither altered it nor left SQLite side
        // files.
        const std::string rel = std::string(c.profilesFolder) + "/Survival/mods/";
        before.erase(rel + "zarnith-1.0.2.jar");
        before[rel + "zarnith-1.0.3.jar"] = served.bytes;
        before[".zarnith-install.lock"] = "";
        auto after = files(data);
        EXPECT_EQ(after, before) << c.what;
        EXPECT_FALSE(fs::exists(temp / "Downloads")) << c.what << ": no package is built";
    }
}

TEST(UpdateInPlace, AProfileTheReleaseDoesNotFitOrCannotBeFoundFailsBeforeAnyDownload)
{
    test::DestinationRig rig;
    TempFolder temp;
    const fs::path data = temp / "ModrinthApp";
    writeProfile(data / "profiles" / "Real");
    writeProfile(data / "profiles" / "Older");
    // Has a ZARNITH jar but gets no row below, so its versions stay unknown.
    writeProfile(data / "profiles" / "Unrecorded");
    runSql(data / "app.db", std::string(kProfilesTable) +
                                "INSERT INTO profiles VALUES ('Real', 'Real', '1.21.11', 'fabric', '0.17.3');"
                                "INSERT INTO profiles VALUES ('Older', 'Older World', '1.20.1', 'fabric', '0.17.3');");
    ASSERT_TRUE(writeTestFile(temp / "elsewhere" / "mods" / "keep.txt", "x"));
    // Covers the whole temp folder, not just the launcher's data, so a write that reached
    // elsewhere would show too.
    const auto before = files(temp.path());
    const std::string profiles = (data / "profiles").string();
    // The first eight names match no folder exactly and get the same answer, with the name
    // repeated as typed, down to the trailing space. The last two are real profiles that fail on
    // the fit instead.
    const std::pair<std::string, std::string> cases[] = {
        {"Gone", "There is no profile Gone in " + profiles + "."},
        {"../../elsewhere", "There is no profile ../../elsewhere in " + profiles + "."},
        {"Real/../../../elsewhere", "There is no profile Real/../../../elsewhere in " + profiles + "."},
        // Names Windows takes for the folder Real, for a drive, or for a device: only the folder's own name counts.
        {"real", "There is no profile real in " + profiles + "."},
        {"Real.", "There is no profile Real. in " + profiles + "."},
        {"Real ", "There is no profile Real  in " + profiles + "."},
        {"C:", "There is no profile C: in " + profiles + "."},
        {"NUL", "There is no profile NUL in " + profiles + "."},
        {"Older", "ZARNITH can't be updated in place in Older World: it is for Minecraft 1.20.1; this release is for "
                  "1.21.11. Nothing was changed."},
        {"Unrecorded", "ZARNITH can't be updated in place in Unrecorded: its Minecraft and loader versions are "
                       "unknown. Nothing was changed."},
    };
    for (const auto& [instance, error] : cases) {
        InstallJob::Context context = rig.context(Destination::ModrinthApp, data.string());
        context.choice.instance = instance;
        const RunSnapshot done = test::runJob(std::move(context));
        EXPECT_TRUE(done.failed) << instance;
        EXPECT_EQ(done.error, error);
    }
    // Equal trees mean that not even the lock file a successful run leaves was created.
    EXPECT_EQ(files(temp.path()), before);
    // The server counts requests by path, so the origin is cut off the front of the jar's address.
    // Zero hits show that each run stopped before the download.
    EXPECT_EQ(rig.server.hits(rig.server.artifactUrl(rig.served).substr(rig.server.origin().size())), 0);
}

// Every destination that replaces a copy says what it replaced.
TEST(UpdateInPlace, TheRunReportsWhatItReplaced)
{
    ServedRelease served;
    served.bytes = test::modJar("zarnith", "1.0.3");
    test::DestinationRig rig(served);
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> present; // file name, bytes
        std::string replaced;
        bool repaired;
        std::string text;
    };
    // Has the release's id and version but one more member, so only its bytes tell it apart from
    // the release.
    const std::string changed = test::makeZip({test::ZipMemberSpec("fabric.mod.json", R"({"id":"zarnith","version":"1.0.3"})"),
                                               test::ZipMemberSpec("extra.class", "patched")});
    // The reported version is the one inside the jar. Of two old copies the newer is named, so
    // 1.0.1 and 1.0.2 give "Updated from 1.0.2." At the release's own version the bytes decide:
    // different ones count as repaired, equal ones as intact. A jar that can't be read has no
    // version to report, so it gives the same empty text as no copy at all.
    const Case cases[] = {
        {"nothing", {}, "", false, ""},
        {"an unreadable jar", {{"zarnith-1.0.2.jar", "older"}}, "", false, ""},
        {"older copies", {{"zarnith-1.0.1.jar", test::modJar("zarnith", "1.0.1")}, {"zarnith-1.0.2.jar", test::modJar("zarnith", "1.0.2")}},
         "1.0.2", false, "Updated from 1.0.2."},
        {"a changed copy", {{"zarnith-1.0.3.jar", changed}}, "1.0.3", true,
         "Repaired: the ZARNITH 1.0.3 here differed from the release."},
        {"the same release", {{"zarnith-1.0.3.jar", served.bytes}}, "1.0.3", false,
         "The ZARNITH 1.0.3 here was intact; it was installed again."},
        {"a newer copy", {{"zarnith-1.1.0.jar", test::modJar("zarnith", "1.1.0")}}, "1.1.0", false,
         "Replaced ZARNITH 1.1.0, which is newer than this release."},
        // A ZARNITH under another name is replaced too, and another mod of ZARNITH's name is not.
        {"a renamed copy", {{"my-zarnith.jar", test::modJar("zarnith", "1.0.2")}}, "1.0.2", false, "Updated from 1.0.2."},
        {"another mod of the name", {{"zarnith-addon-2.0.jar", test::modJar("zarnith-addon", "2.0")}}, "", false, ""},
    };
    for (const Case& c : cases) {
        TempFolder temp;
        // With nothing present this loop writes no file, so that case starts without a mods
        // folder.
        for (const auto& [name, bytes] : c.present)
            ASSERT_TRUE(writeTestFile(temp / "mods" / name, bytes));
        const RunSnapshot done = test::runJob(rig.context(Destination::OtherFolder, (temp / "mods").string()));
        ASSERT_FALSE(done.failed) << c.what << ": " << done.error;
        EXPECT_EQ(done.replacedVersion, c.replaced) << c.what;
        EXPECT_EQ(done.repaired, c.repaired) << c.what;
        EXPECT_EQ(replacedText(done.replacedVersion, done.repaired, done.version), c.text) << c.what;
        // A plain folder is no launcher profile, so there is no name to report.
        EXPECT_TRUE(done.updatedProfile.empty());
    }
}

} // namespace
} // namespace zarnith
