/*
 * Runs install jobs against a loopback server and checks how they succeed, fail, are refused or
 * are stopped. Most tests follow one path: publish a list, pick the release the program would
 * start with, build a context, let the job run, then compare its snapshot, the folder's entries
 * and the server's hit counts. Replacing a route after the pick is how a test makes the server
 * change its mind between start-up and install. So the order of serving, picking and rerouting
 * matters throughout.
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
#include "support/message_text.h"
#include "support/temp_folder.h"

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

constexpr const char* kCancelled = "Installation cancelled. Nothing more was changed.";
// Expected both for a wrong digest and for a file shorter than the list says.
constexpr const char* kChecksum =
    "The downloaded file doesn't match the release list's checksum, so it wasn't installed. Try again in a moment.";


using test::waitUntilFinished;

// Lists the step states in order, so that a failed comparison shows the whole run at once and not
// a single step.
std::vector<InstallStep::State> states(const RunSnapshot& snapshot)
{
    std::vector<InstallStep::State> result;
    for (const InstallStep& step : snapshot.steps)
        result.push_back(step.state);
    return result;
}

using S = InstallStep::State;

// Installs into a path of which no part exists yet, then lets a second download into another
// missing path fail to see what remains.
TEST(InstallJobTest, CreatesMissingFolders)
{
    HttpServer server;
    ServedRelease served;
    const std::string listUrl = server.serveReleaseList("/list.json", {served});
    TempFolder temp;
    const fs::path deep = temp / "a" / "b" / "c";

    InstallJob job(folderContext(pickedFrom(server, listUrl, {served}), listUrl, deep.string()));
    const RunSnapshot done = waitUntilFinished(job);
    ASSERT_FALSE(done.failed) << done.error;
    EXPECT_TRUE(test::readTestFile(deep / served.fileName) == served.bytes) << "the installed jar differs from the served one";

    // A failed download takes its temporary file back; the folder lock taken before it stays
    // (removing a lock file races with a run waiting on it).
    server.route(server.artifactUrl(served).substr(server.origin().size()), HttpReply::withStatus(404));
    // The folders for this run are created before its download fails, and they stay: x is expected
    // next to a below.
    const fs::path other = temp / "x" / "y";
    InstallJob failing(folderContext(pickedFrom(server, listUrl, {served}), listUrl, other.string()));
    EXPECT_TRUE(waitUntilFinished(failing).failed);
    EXPECT_EQ(entries(temp.path()), (std::set<std::string>{"a", "x"}));
    EXPECT_EQ(entries(other), std::set<std::string>{".zarnith-install.lock"});
}

// One way a run can fail: how to prepare the server, and what the finished snapshot must say.
struct FailureCase {
    const char* name;
    // Serves the list (and artifacts) and returns the release the job starts with.
    std::function<ReleaseFile(HttpServer&, const std::string& listUrl)> setUp;
    // Empty when just the start of the message is fixed, because the rest comes from libcurl.
    std::string error;
    // The step that failed is the one still Running. The second state also tells the test whether
    // to expect a lock file.
    std::vector<S> states;
};

// Publishes a list with one release and returns the pick from the same data. The server routes by
// path, so the origin is cut off the full URL. A case that wants a broken list or download must
// replace the route after this call, which would otherwise put the good list back.
ReleaseFile servedAndPicked(HttpServer& server, const std::string& listUrl, const ServedRelease& served)
{
    server.serveReleaseList(listUrl.substr(server.origin().size()), {served});
    return pickedFrom(server, listUrl, {served});
}

// Takes each case through a fresh server and folder, with an older copy in place that a failed run
// must leave alone.
TEST(InstallJobTest, FailuresEndTheRunAndWriteNothing)
{
    const std::vector<FailureCase> cases = {
        {"list unreachable",
         [](HttpServer& server, const std::string& listUrl) {
             // Picked while the list is still good, so the job starts with a valid release and
             // meets the error in its own reading.
             ReleaseFile release = servedAndPicked(server, listUrl, ServedRelease{});
             server.route("/v1/downloads.json", HttpReply::withStatus(503));
             return release;
         },
         "Couldn't read the release list: 127.0.0.1 answered with HTTP 503.",
         {S::Running, S::Pending, S::Pending, S::Pending}},
        {"list not valid",
         [](HttpServer& server, const std::string& listUrl) {
             ReleaseFile release = servedAndPicked(server, listUrl, ServedRelease{});
             // Cut off inside the array, so the parser fails before any field is looked at.
             server.route("/v1/downloads.json", HttpReply::json("{\"schemaVersion\": 1, \"downloads\": ["));
             return release;
         },
         "The release list can't be used: the release list is not valid JSON.",
         {S::Running, S::Pending, S::Pending, S::Pending}},
        {"no release for the profile",
         [](HttpServer& server, const std::string& listUrl) {
             ReleaseFile release = servedAndPicked(server, listUrl, ServedRelease{});
             ServedRelease other;
             // The list is valid, but its one release belongs to another profile than
             // zarnith-default, so nothing can be picked from it.
             other.profileId = "someone-else";
             server.serveReleaseList("/v1/downloads.json", {other});
             return release;
         },
         "The release list has no version of ZARNITH to install right now.",
         {S::Running, S::Pending, S::Pending, S::Pending}},
        {"download fails",
         [](HttpServer& server, const std::string& listUrl) {
             ServedRelease served;
             ReleaseFile release = servedAndPicked(server, listUrl, served);
             // The list stays good and just the jar is missing, which moves the failure from the
             // first step to the second.
             server.route(server.artifactUrl(served).substr(server.origin().size()), HttpReply::withStatus(404));
             return release;
         },
         "Couldn't download ZARNITH: 127.0.0.1 answered with HTTP 404.",
         {S::Done, S::Running, S::Pending, S::Pending}},
        {"server sends more than the list says",
         [](HttpServer& server, const std::string& listUrl) {
             ServedRelease served;
             // One byte less than the server sends. The surplus is noticed during the transfer, so
             // the run ends in the download step and never gets to the checksum.
             served.announcedSize = served.bytes.size() - 1;
             return servedAndPicked(server, listUrl, served);
         },
         "Couldn't download ZARNITH: the server sent more data than expected.",
         {S::Done, S::Running, S::Pending, S::Pending}},
        {"server sends less than the list says",
         [](HttpServer& server, const std::string& listUrl) {
             ServedRelease served;
             // One byte more than the server sends. The transfer itself ends normally, so the
             // shortfall shows in the step after it, with the checksum message.
             served.announcedSize = served.bytes.size() + 1;
             return servedAndPicked(server, listUrl, served);
         },
         kChecksum,
         {S::Done, S::Done, S::Running, S::Pending}},
        {"wrong digest",
         [](HttpServer& server, const std::string& listUrl) {
             ServedRelease served;
             // Has the 64 characters of a SHA-256 digest in hex, so the list is accepted and the
             // comparison with the file is what fails.
             served.announcedSha256 = std::string(64, 'a');
             return servedAndPicked(server, listUrl, served);
         },
         kChecksum,
         {S::Done, S::Done, S::Running, S::Pending}},
        {"download ends early",
         [](HttpServer& server, const std::string& listUrl) {
             ServedRelease served;
             ReleaseFile release = servedAndPicked(server, listUrl, served);
             HttpReply cut = HttpReply::text(served.bytes.substr(0, 1000));
             // The header promises the full size while the body has 1000 bytes, so the transfer
             // breaks off. In the case with a size too large in the list, the HTTP reply is
             // complete.
             cut.contentLength = served.bytes.size(); // promises more, then closes
             server.route(server.artifactUrl(served).substr(server.origin().size()), cut);
             return release;
         },
         "", // libcurl's own words follow the prefix
         {S::Done, S::Running, S::Pending, S::Pending}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        HttpServer server;
        // Known before anything is served, since the case's set-up needs the address to build its
        // list.
        const std::string listUrl = server.url("/v1/downloads.json");
        const ReleaseFile release = c.setUp(server, listUrl);
        TempFolder temp;
        const fs::path folder = temp / "mods";
        ASSERT_TRUE(test::writeTestFile(folder / "zarnith-1.0.2.jar", "older copy"));

        InstallJob job(folderContext(release, listUrl, folder.string()));
        const RunSnapshot done = waitUntilFinished(job);
        EXPECT_TRUE(done.failed);
        // Searching backwards from position 0 can match at the start alone, so a result of 0 means
        // the message begins with this text.
        if (c.error.empty())
            EXPECT_EQ(done.error.str().rfind("Couldn't download ZARNITH: the connection to 127.0.0.1 ended before everything "
                                       "arrived. Try again.\n",
                                       0),
                      0u)
                << done.error;
        else
            EXPECT_EQ(done.error, c.error);
        EXPECT_EQ(states(done), c.states);
        EXPECT_LT(done.progress, 1.0f);
        // Nothing was written but the folder lock, taken once the download starts, and the older
        // copy was not touched.
        std::set<std::string> expected{"zarnith-1.0.2.jar"};
        // A second step that isn't Pending means the download had started, and the lock is taken
        // at that point. Runs that fail at the list leave no lock.
        if (c.states[1] != S::Pending)
            expected.insert(".zarnith-install.lock");
        EXPECT_EQ(entries(folder), expected);
        EXPECT_EQ(test::readTestFile(folder / "zarnith-1.0.2.jar"), "older copy");
    }
}

// Downloaded names that would climb out of the folder they are meant for, or be cut short by
// a NUL byte: the step fails and nothing is written anywhere.
TEST(InstallJobTest, NamesFromTheListNeverLeadOutOfTheirFolder)
{
    // The first three rows go through the version, which becomes part of the package's name, as in
    // ZARNITH-1.0.3.mrpack. The last row goes through the jar's own file name.
    const struct {
        const char* name;
        Destination destination;
        std::string version;  // empty: unchanged
        std::string fileName; // empty: unchanged
        std::string reason;
    } cases[] = {
        {"package, climbing", Destination::ModrinthApp, "1/../../outside/pwned", "", "(the name leads outside the folder "},
        {"package, from the root", Destination::CurseForge, "/../../../tmp/x", "", "(the name leads outside the folder "},
        {"package, NUL", Destination::ModrinthApp, std::string("1.0\0x", 5), "", "(the name contains a NUL byte)"},
        {"jar, climbing", Destination::OtherFolder, "", "../../outside.jar", "(the name leads outside the folder "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::DestinationRig rig;
        TempFolder temp;
        // Two levels deep, so the climbing names still land inside the test's folder if they are
        // followed: from a/Downloads, ../../outside.jar ends up right beside a, where the walk
        // below finds it.
        const fs::path downloads = temp / "a" / "Downloads";
        InstallJob::Context context = rig.context(c.destination, downloads.string());
        if (!c.version.empty())
            context.release.version = c.version;
        if (!c.fileName.empty())
            context.release.fileName = c.fileName;
        const RunSnapshot done = test::runJob(std::move(context));
        EXPECT_TRUE(done.failed);
        EXPECT_TRUE(done.error.str().starts_with("couldn't write ")) << done.error;
        // The message also holds a path that changes from run to run, so the reason is searched
        // for inside it.
        EXPECT_NE(done.error.str().find(c.reason), std::string::npos) << done.error;
        // Collects the whole tree and not just the target folder, because a name that got out
        // would show up elsewhere.
        std::set<std::string> everything;
        for (const auto& entry : fs::recursive_directory_iterator(temp.path()))
            everything.insert(fs::relative(entry.path(), temp.path()).generic_string());
        EXPECT_EQ(everything, (std::set<std::string>{"a", "a/Downloads", "a/Downloads/.zarnith-install.lock"}));
    }
}

// The list gains a release between start-up and install. The job's own reading must win over the
// release it was given.
TEST(InstallJobTest, NewerReleaseInTheListReplacesTheOneFromStartUp)
{
    HttpServer server;
    ServedRelease first;
    ServedRelease newer;
    newer.bytes = HttpReply::patternBytes(5000);
    // The part from the plus sign on is build metadata. The snapshot and the step label are
    // expected to show 1.0.4 without it.
    newer.version = "1.0.4+build.2";
    newer.fileName = "zarnith-1.0.4.jar";
    newer.sequence = 2;
    const std::string listUrl = server.serveReleaseList("/v1/downloads.json", {first});
    // Picked from the list with one release, so the job starts out holding 1.0.3.
    const ReleaseFile atStartUp = pickedFrom(server, listUrl, {first});
    server.serveReleaseList("/v1/downloads.json", {first, newer});

    TempFolder temp;
    InstallJob job(folderContext(atStartUp, listUrl, temp.string()));
    const RunSnapshot done = waitUntilFinished(job);
    ASSERT_FALSE(done.failed) << done.error;
    EXPECT_EQ(done.version, "1.0.4");
    EXPECT_EQ(done.steps[1].label, "Download ZARNITH 1.0.4");
    EXPECT_EQ(done.steps[1].detail, "zarnith-1.0.4.jar");
    // The step shows the first 16 of the digest's 64 hex digits and an ellipsis. They belong to
    // the newer jar, which shows that the digest was taken over along with the name.
    EXPECT_EQ(done.steps[2].detail, "SHA-256 " + Sha256::hex(newer.bytes).substr(0, 16) + "\u2026");
    EXPECT_EQ(entries(temp.path()), (std::set<std::string>{"zarnith-1.0.4.jar", ".zarnith-install.lock"}));
    EXPECT_TRUE(test::readTestFile(temp / "zarnith-1.0.4.jar") == newer.bytes) << "the installed jar differs from the served one";
}

// An owner that has just read the list (the headless run) hands it over: the job installs that
// release without reading the list again, even when a newer one appeared meanwhile.
TEST(InstallJobTest, AListJustReadIsNotReadAgain)
{
    HttpServer server;
    ServedRelease first;
    ServedRelease newer;
    newer.bytes = HttpReply::patternBytes(5000);
    newer.version = "1.0.4";
    newer.fileName = "zarnith-1.0.4.jar";
    newer.sequence = 2;
    const std::string listUrl = server.serveReleaseList("/v1/downloads.json", {first});
    const ReleaseFile read = pickedFrom(server, listUrl, {first});
    // From here a second reading would find 1.0.4, so installing 1.0.3 proves that none took
    // place.
    server.serveReleaseList("/v1/downloads.json", {first, newer});

    TempFolder temp;
    InstallJob::Context context = folderContext(read, listUrl, temp.string());
    context.listJustRead = true;
    InstallJob job(std::move(context));
    const RunSnapshot done = waitUntilFinished(job);
    ASSERT_FALSE(done.failed) << done.error;
    // The step for reading the list is still there and counts as done, though no request was made.
    EXPECT_EQ(done.steps[0].state, InstallStep::Done);
    EXPECT_EQ(done.version, "1.0.3");
    EXPECT_EQ(server.hits("/v1/downloads.json"), 0);
    EXPECT_TRUE(test::readTestFile(temp / "zarnith-1.0.3.jar") == first.bytes);
}

// Ends a job's life while it waits for the list. The destructor has to cancel and join, and must
// not wait for a reply that isn't coming.
TEST(InstallJobTest, DestroyingARunningJobStopsItsTransfer)
{
    HttpServer server;
    ServedRelease served;
    const std::string listUrl = server.serveReleaseList("/v1/downloads.json", {served});
    // The list itself stalls after its first bytes, so the job is held in its first step.
    server.route("/v1/downloads.json", HttpReply::stall(server.releaseList({served}).dump(), 10));
    TempFolder temp;
    {
        InstallJob job(folderContext(pickedFrom(server, listUrl, {served}), listUrl, temp.string()));
        // Without this wait the job could be destroyed before it had sent its request, and no
        // transfer would be tested.
        ASSERT_TRUE(server.waitForStalls(1));
    } // joins only once the stalled transfer noticed the cancel
    // Not even a lock file is there, since the run never reached the download.
    EXPECT_TRUE(entries(temp.path()).empty());
    EXPECT_EQ(server.hits(server.artifactUrl(served).substr(server.origin().size())), 0);
}

// Without a usable profile list the job is refused up front: all steps stay Pending and the server
// isn't asked.
TEST(InstallJobTest, MinecraftLauncherWithoutProfileListIsRefusedBeforeAnyStep)
{
    HttpServer server;
    ServedRelease served;
    const std::string listUrl = server.serveReleaseList("/v1/downloads.json", {served});
    TempFolder temp;
    // Writing a file below this name makes launcher_profiles.json a folder, so a check for mere
    // existence would wrongly let the run go on.
    ASSERT_TRUE(test::writeTestFile(temp / "launcher_profiles.json" / "x", "a folder, not the file"));

    InstallJob::Context context = folderContext(pickedFrom(server, listUrl, {served}), listUrl, temp.string());
    // folderContext prepares a plain folder install. Changing the destination turns the same
    // folder into the launcher's.
    context.choice.destination = Destination::MinecraftLauncher;
    InstallJob job(std::move(context));
    const RunSnapshot done = waitUntilFinished(job);
    EXPECT_TRUE(done.failed);
    EXPECT_EQ(done.error, "The Minecraft Launcher hasn't created its list of installations in this folder yet. Open the "
                          "launcher once, close it, and install again. Nothing was changed.");
    // With an installation to create, this destination has six steps, and none has begun.
    EXPECT_EQ(states(done), std::vector<S>(6, S::Pending));
    EXPECT_EQ(server.hits("/v1/downloads.json"), 0);
}

// Either of the two file names is enough to pass the guard, which shows in the run getting as far
// as the list.
TEST(InstallJobTest, MinecraftLauncherGuardAcceptsEitherProfileList)
{
    for (const char* name : {"launcher_profiles.json", "launcher_profiles_microsoft_store.json"}) {
        SCOPED_TRACE(name);
        HttpServer server;
        ServedRelease served;
        const std::string listUrl = server.serveReleaseList("/v1/downloads.json", {served});
        // The list fails, so the run stops right after the guard let it start.
        server.route("/v1/downloads.json", HttpReply::withStatus(500));
        TempFolder temp;
        ASSERT_TRUE(test::writeTestFile(temp / name, "{}"));
        InstallJob::Context context = folderContext(pickedFrom(server, listUrl, {served}), listUrl, temp.string());
        context.choice.destination = Destination::MinecraftLauncher;
        InstallJob job(std::move(context));
        const RunSnapshot done = waitUntilFinished(job);
        EXPECT_EQ(done.error, "Couldn't read the release list: 127.0.0.1 answered with HTTP 500.");
        // Running, where the refused run above has Pending: the guard let the job begin its first
        // step.
        EXPECT_EQ(done.steps[0].state, S::Running);
    }
}

// Without an installation to create, nothing is written to the profile list, so a folder that has
// none must not stop the run.
TEST(InstallJobTest, MinecraftLauncherWithoutInstallationNeedsNoProfileList)
{
    HttpServer server;
    ServedRelease served;
    const std::string listUrl = server.serveReleaseList("/v1/downloads.json", {served});
    server.route("/v1/downloads.json", HttpReply::withStatus(500));
    TempFolder temp;
    InstallJob::Context context = folderContext(pickedFrom(server, listUrl, {served}), listUrl, temp.string());
    context.choice.destination = Destination::MinecraftLauncher;
    // Both choices are turned off, which leaves the launcher as the destination but drops the need
    // for its profile list.
    context.choice.createInstallation = false;
    context.choice.ownGameFolder = false;
    InstallJob job(std::move(context));
    const RunSnapshot done = waitUntilFinished(job);
    // One step fewer than the six of the refused run above.
    EXPECT_EQ(done.steps.size(), 5u);
    EXPECT_EQ(done.error, "Couldn't read the release list: 127.0.0.1 answered with HTTP 500.");
    // The request shows that the run got past the guard. Its failure is the server's 500 and not
    // the missing profile list.
    EXPECT_EQ(server.hits("/v1/downloads.json"), 1);
}

} // namespace
} // namespace zarnith
