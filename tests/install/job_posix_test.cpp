/*
 * Runs whole install jobs against a loopback server and real folders, then compares the final
 * snapshot, the folder's entries and the server's hit counts. A test publishes a release list,
 * picks the starting release from the same data without a request, and hands both to a job that
 * works on its own thread. Tests that act in the middle of a transfer let the server stall it,
 * wait for the stall, and only then cancel the job or rename its folder. The routes must be in
 * place before the job is built, since nothing else starts it.
 */
#include "install/job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <thread>

#include "support/destination_rig.h"
#include "net/sha256.h"
#include "folder_run.h"
#include "support/http_server.h"
#include "support/list_signing.h"
#include "support/message_text.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"
#include "support/test_jar.h"

// Installations that need what only Linux gives a test: links, small file systems mounted for it,
// and a look into a live run's temporary (on Windows the run holds it against every other opener).
namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::entries;
using test::HttpReply;
using test::HttpServer;
using test::ServedRelease;
using test::TempFolder;
using test::folderContext;
using test::pickedFrom;
using test::sourceFor;
using test::waitUntilFinished;
using S = InstallStep::State;

constexpr const char* kCancelled = "Installation cancelled. Nothing more was changed.";


// Reduces a snapshot to its step states, so that one comparison shows how far a run came: done
// steps, then the one it stopped in as Running, then Pending ones.
std::vector<InstallStep::State> states(const RunSnapshot& snapshot)
{
    std::vector<InstallStep::State> result;
    for (const InstallStep& step : snapshot.steps)
        result.push_back(step.state);
    return result;
}

// Fills the folder with jars that look alike by name and differ by content, since the mod id
// inside a jar decides what is removed and not its file name.
TEST(InstallJobTest, CopiesTheVerifiedJarAndRemovesOnlyOlderCopies)
{
    HttpServer server;
    ServedRelease served;
    served.bytes = HttpReply::patternBytes(300000);
    served.fileName = "zarnith-1.0.3.jar";
    const std::string listUrl = server.serveReleaseList("/v1/downloads.json", {served});

    TempFolder temp;
    const fs::path mods = temp / "mods";
    // These three carry the id zarnith in spite of upper case, a .JAR ending and a free name, so
    // all three must go.
    ASSERT_TRUE(test::writeTestFile(mods / "ZARNITH-1.0.2.jar", test::modJar("zarnith", "1.0.2")));
    ASSERT_TRUE(test::writeTestFile(mods / "zarnith-1.0.2.JAR", test::modJar("zarnith", "1.0.1")));
    ASSERT_TRUE(test::writeTestFile(mods / "Zarnith renamed.jar", test::modJar("zarnith", "1.0.0")));
    // The name starts like ours but the id inside is another one, so it has to stay.
    ASSERT_TRUE(test::writeTestFile(mods / "zarnith-addon.jar", test::modJar("zarnith-addon", "1.0")));
    ASSERT_TRUE(test::writeTestFile(mods / "zarnith-cut.jar", "not an archive"));
    // Has the very name of the new jar. It isn't a readable archive either, yet it is replaced and
    // not reported, because the install writes to this path.
    ASSERT_TRUE(test::writeTestFile(mods / "zarnith-1.0.3.jar", "stale copy of the same name"));
    ASSERT_TRUE(test::writeTestFile(mods / "zarnith-notes.txt", "keep"));
    ASSERT_TRUE(test::writeTestFile(mods / "other-mod.jar", "keep"));
    // A folder whose name ends in .jar must not be taken for a copy.
    ASSERT_TRUE(test::writeTestFile(mods / "zarnith-old.jar" / "inside", "a folder, kept"));
    ASSERT_TRUE(test::writeTestFile(temp / "elsewhere" / "zarnith-0.9.jar", "outside the folder"));
    fs::create_symlink(temp / "elsewhere" / "zarnith-0.9.jar", mods / "zarnith-link.jar");

    InstallJob job(folderContext(pickedFrom(server, listUrl, {served}), listUrl, mods.string()));
    const RunSnapshot done = waitUntilFinished(job);

    ASSERT_FALSE(done.failed) << done.error;
    EXPECT_EQ(states(done), std::vector<S>(4, S::Done));
    EXPECT_EQ(done.status, "Done");
    EXPECT_EQ(done.progress, 1.0f);
    EXPECT_EQ(done.version, "1.0.3");
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print 300000 bytes.
    EXPECT_TRUE(test::readTestFile(mods / "zarnith-1.0.3.jar") == served.bytes) << "the installed jar differs from the served one";
    // Only the jars that are ZARNITH go. A link out of the folder, another mod named like it and
    // a jar that can't be read stay, and the last two are named.
    EXPECT_EQ(entries(mods), (std::set<std::string>{"zarnith-1.0.3.jar", "zarnith-notes.txt", "other-mod.jar", "zarnith-old.jar",
                                                    "zarnith-addon.jar", "zarnith-cut.jar", "zarnith-link.jar",
                                                    ".zarnith-install.lock"}));
    std::vector<std::string> left;
    for (const catalog::Message& line : done.left)
        left.push_back(line.str());
    // The unreadable jar and the link each get a line with the reason. The addon, the folder and
    // the other mod stay without one.
    EXPECT_EQ(left, (std::vector<std::string>{(mods / "zarnith-cut.jar").string() + ": it can't be read (not a ZIP archive)",
                                              (mods / "zarnith-link.jar").string() + ": it is a link that leads out of " +
                                                  mods.string()}));
    // Of the removed versions 1.0.2, 1.0.1 and 1.0.0, the highest is reported.
    EXPECT_EQ(done.replacedVersion, "1.0.2");
    EXPECT_EQ(test::readTestFile(temp / "elsewhere" / "zarnith-0.9.jar"), "outside the folder");
    // The job's own reading is the one request, as pickedFrom parses the list without asking the
    // server.
    EXPECT_EQ(server.hits("/v1/downloads.json"), 1);
}

// The window's job reads the list once more before it downloads: a list changed since the
// check at start-up, whose signature no longer matches, is refused there and nothing is written.
TEST(InstallJobTest, ItsOwnReadingOfASignedListIsCheckedToo)
{
    HttpServer server;
    ServedRelease served;
    const std::string listUrl = server.serveReleaseList("/v1/downloads.json", {served});
    const std::string list = server.releaseList({served}).dump();
    std::string changed = list;
    // Swaps seven characters, quotes included, for seven others, so the list stays valid JSON of
    // the same length and the signature is what gives it away.
    changed.replace(changed.find("\"1.0.3\""), 7, "\"1.0.9\"");
    server.route("/v1/downloads.json", HttpReply::json(changed));
    // Signs the list as it was before the change, while the route above already serves the changed
    // one.
    server.route("/v1/downloads.json.minisig", HttpReply::text(test::signList(list, "downloads.json")));

    TempFolder temp;
    const fs::path mods = temp / "mods";
    InstallJob job(folderContext(pickedFrom(server, listUrl, {served}), listUrl, mods.string()));
    const RunSnapshot done = waitUntilFinished(job);

    EXPECT_TRUE(done.failed);
    EXPECT_EQ(done.error, "Couldn't read the release list: the release list's signature doesn't match ZARNITH's keys, "
                          "so it may have been changed on the way.");
    // Routes and hit counts go by path, so the origin is cut off the URL. No request for the jar
    // means the run stopped at the list.
    EXPECT_EQ(server.hits(server.artifactUrl(served).substr(server.origin().size())), 0);
    EXPECT_FALSE(fs::exists(mods / "zarnith-1.0.3.jar"));
}

// Runs the same download twice, onto a disk too small for it and onto one mounted read-only. Both
// must end in the same message and leave the old jar readable.
TEST(InstallJobTest, FullOrReadOnlyDiskFailsTheDownloadAndKeepsTheOldJar)
{
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "full");
        HttpServer server;
        ServedRelease served;
        served.bytes = HttpReply::patternBytes(300000); // more than the disk holds
        const std::string listUrl = server.serveReleaseList("/v1/downloads.json", {served});
        TempFolder temp;
        // Declared after the temporary folder it is mounted in, so it is destroyed before that
        // folder is.
        test::SmallDisk disk(temp / "disk");
        if (!disk.mounted()) {
            GTEST_SKIP() << disk.reason();
        }
        // The old jar has the name of the new one, so a download written straight to its final
        // name would have destroyed it.
        const fs::path jar = temp / "disk" / "zarnith-1.0.3.jar";
        ASSERT_TRUE(test::writeTestFile(jar, "old jar"));
        if (readOnly) {
            // Comes after the old jar is written, which would fail on a read-only disk.
            ASSERT_TRUE(disk.makeReadOnly());
        }

        InstallJob job(folderContext(pickedFrom(server, listUrl, {served}), listUrl, (temp / "disk").string()));
        const RunSnapshot done = waitUntilFinished(job);
        EXPECT_TRUE(done.failed);
        EXPECT_EQ(done.error, "couldn't write " + jar.string() + " (is the disk full or the folder read-only?)");
        // The list was read, and the download stays Running as the step that failed.
        EXPECT_EQ(states(done), (std::vector<S>{S::Done, S::Running, S::Pending, S::Pending}));
        EXPECT_EQ(test::readTestFile(jar), "old jar");
        // A read-only folder takes no lock file either.
        std::set<std::string> left = entries(temp / "disk");
        // Erasing a name that isn't there does nothing, so this line serves the full and the
        // read-only disk alike.
        left.erase(".zarnith-install.lock");
        EXPECT_EQ(left, std::set<std::string>{"zarnith-1.0.3.jar"});
    }
}

// Stops a download halfway, with part of the jar already on disk, and checks the folder both
// before and after the cancel.
TEST(InstallJobTest, CancelDuringTheDownloadWritesNothing)
{
    HttpServer server;
    ServedRelease served;
    served.bytes = HttpReply::patternBytes(200000);
    const std::string listUrl = server.serveReleaseList("/v1/downloads.json", {served});
    // The server holds the transfer after the first part of the 200000 bytes, so the job can't
    // finish before the test cancels it.
    server.route(server.artifactUrl(served).substr(server.origin().size()), HttpReply::stall(served.bytes, 50000));

    TempFolder temp;
    InstallJob job(folderContext(pickedFrom(server, listUrl, {served}), listUrl, temp.string()));
    ASSERT_TRUE(server.waitForStalls(1));
    // The first bytes have arrived by now; wait until the job has published them.
    const float downloadStart = 0.8f / 4.7f;
    // Gives up after 60000 waits of a millisecond, at least a minute, so a job that never gets
    // there fails the checks below and doesn't hang the test.
    for (int i = 0; i < 60000 && job.snapshot().progress <= downloadStart; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const RunSnapshot during = job.snapshot();
    EXPECT_EQ(during.steps[1].state, S::Running);
    EXPECT_GT(during.progress, downloadStart);
    EXPECT_NE(during.status.str().find(" of "), std::string::npos) << during.status;
    // What has arrived is on disk, under this run's temporary name only.
    std::set<std::string> names = entries(temp.path());
    // Erase returns the number of names removed, so this also proves that the lock was taken.
    ASSERT_EQ(names.erase(".zarnith-install.lock"), 1u);
    ASSERT_EQ(names.size(), 1u);
    const std::string temporary = *names.begin();
    // A dot, the jar's name, 16 hex digits and the .zarnith-tmp ending. The digits differ from run
    // to run, so the test matches a pattern.
    EXPECT_TRUE(std::regex_match(temporary, std::regex("\\.zarnith-1\\.0\\.3\\.jar\\.[0-9a-f]{16}\\.zarnith-tmp"))) << temporary;
    // Asks for a non-empty prefix of the served bytes and not for a fixed length, since how much
    // has reached the disk depends on timing.
    const auto partial = test::readTestFile(temp / temporary).value_or("");
    EXPECT_TRUE(!partial.empty() && served.bytes.compare(0, partial.size(), partial) == 0);

    job.cancel();
    const RunSnapshot done = waitUntilFinished(job);
    EXPECT_TRUE(done.failed);
    EXPECT_EQ(done.error, kCancelled);
    EXPECT_EQ(states(done), (std::vector<S>{S::Done, S::Running, S::Pending, S::Pending}));
    // The temporary is gone and the lock file stays, as after other failed runs.
    EXPECT_EQ(entries(temp.path()), std::set<std::string>{".zarnith-install.lock"});
}

// The profile being updated is renamed while its jar downloads into it: the run fails, and the
// half-downloaded temporary goes from wherever the profile now is.
TEST(InstallJobTest, AProfileRenamedDuringTheDownloadKeepsNoTemporary)
{
    ServedRelease served;
    // The padding makes the download far longer than the 1000 bytes sent before the stall, so the
    // rename falls into the middle of it.
    served.bytes = test::modJar("zarnith", "1.0.3") + std::string(200000, 'p');
    test::DestinationRig rig(served);
    rig.server.route(rig.server.artifactUrl(rig.served).substr(rig.server.origin().size()),
                     HttpReply::stall(rig.served.bytes, 1000));
    TempFolder temp;
    const fs::path data = temp / "curseforge";
    const fs::path profile = data / "Instances" / "Survival";
    // Describes the profile as a Fabric one for 1.21.11, the instance that the choice below names.
    ASSERT_TRUE(test::writeTestFile(profile / "minecraftinstance.json",
                                    R"({"name":"Survival","gameVersion":"1.21.11","baseModLoader":{"name":"fabric-0.17.3-1.21.11","type":4}})"));
    ASSERT_TRUE(test::writeTestFile(profile / "mods" / "zarnith-1.0.2.jar", test::modJar("zarnith", "1.0.2")));

    InstallJob::Context context = rig.context(Destination::CurseForge, data.string());
    context.choice.instance = "Survival";
    InstallJob job(std::move(context));
    ASSERT_TRUE(rig.server.waitForStalls());
    // Must come after the stall, when the temporary exists, and before the release, or the
    // download could finish under the old path.
    fs::rename(profile, data / "Instances" / "Renamed");
    rig.server.releaseStalls();
    const RunSnapshot done = waitUntilFinished(job);
    EXPECT_TRUE(done.failed);
    std::vector<std::string> left;
    // Searches from the top of the test's folder, so a temporary left under the old or the new
    // profile name is found.
    for (const auto& entry : fs::recursive_directory_iterator(temp.path()))
        if (entry.path().filename().string().ends_with(".zarnith-tmp"))
            left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{});
    // The older jar moved along with the profile and must survive the failed update.
    EXPECT_TRUE(fs::exists(data / "Instances" / "Renamed" / "mods" / "zarnith-1.0.2.jar"));
}

} // namespace
} // namespace zarnith
