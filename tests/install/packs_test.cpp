/*
 * Compares the two pack formats with exact text, then runs pack installs that must fail and looks
 * at what they leave behind. A DestinationRig plays the server for the release list, the jar and
 * Fabric's loader list, and its context points an InstallJob at a temporary folder used as
 * Downloads. The job's last RunSnapshot gives the error and the step states, while the folder
 * itself shows whether a package or temporary stayed. Routes and context must be set before the
 * job is built, because building it starts the run.
 */
#include "install/packs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/destination_rig.h"
#include "support/message_text.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::DestinationRig;
using test::HttpReply;
using test::TempFolder;
using S = InstallStep::State;

// Keeps the plan's order, so one comparison covers the run. For a pack the five places are read
// list, download, verify, build pack, hand off.
std::vector<S> states(const RunSnapshot& snapshot)
{
    std::vector<S> result;
    for (const InstallStep& step : snapshot.steps)
        result.push_back(step.state);
    return result;
}

// Every entry below `folder`, as paths relative to it.
std::set<std::string> everything(const fs::path& folder)
{
    // Directory iteration has no specified order; the set makes comparisons independent of it.
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        found.insert(fs::relative(entry.path(), folder).string());
    return found;
}

TEST(PackIndexes, ModrinthIndexText)
{
    // The whole text is compared, so member order, indentation and the final newline count as well
    // as the values.
    EXPECT_EQ(formats::modrinthIndex("ZARNITH", "1.0.3", "ZARNITH for Minecraft 1.21.11", "1.21.11", "0.17.3"),
              "{\n"
              "  \"formatVersion\": 1,\n"
              "  \"game\": \"minecraft\",\n"
              "  \"versionId\": \"1.0.3\",\n"
              "  \"name\": \"ZARNITH\",\n"
              "  \"summary\": \"ZARNITH for Minecraft 1.21.11\",\n"
              "  \"files\": [],\n"
              "  \"dependencies\": {\n"
              "    \"minecraft\": \"1.21.11\",\n"
              "    \"fabric-loader\": \"0.17.3\"\n"
              "  }\n"
              "}\n");
}

TEST(PackIndexes, CurseForgeManifestText)
{
    // The loader's id is its version behind "fabric-", here "fabric-0.17.3".
    EXPECT_EQ(formats::curseForgeManifest("ZARNITH", "1.0.3", "1.21.11", "0.17.3"),
              "{\n"
              "  \"minecraft\": {\n"
              "    \"version\": \"1.21.11\",\n"
              "    \"modLoaders\": [\n"
              "      {\n"
              "        \"id\": \"fabric-0.17.3\",\n"
              "        \"primary\": true\n"
              "      }\n"
              "    ]\n"
              "  },\n"
              "  \"manifestType\": \"minecraftModpack\",\n"
              "  \"manifestVersion\": 1,\n"
              "  \"name\": \"ZARNITH\",\n"
              "  \"version\": \"1.0.3\",\n"
              "  \"author\": \"ZARNITH\",\n"
              "  \"files\": [],\n"
              "  \"overrides\": \"overrides\"\n"
              "}\n");
}

// A package becomes final only with a checked jar and a loader; Fabric's failure, met while the
// jar downloaded, is still the step's own, and nothing is left in the Downloads folder.
TEST(BuildPackStep, FailuresLeaveNoPackageAndNameTheirStep)
{
    using Served = test::ServedRelease;
    // A null function leaves the served release or the server's routes as they are. The last two
    // rows differ in who is wrong: with a list size one byte too large the transfer completes and
    // Verify fails, while a cut transfer already fails in Download.
    const struct {
        const char* name;
        Destination destination;
        std::function<void(Served&)> shape;   // what the list says of the jar
        std::function<void(DestinationRig&)> route; // how the server answers
        // Compared as a prefix, so the rest of a message may vary.
        std::string messageStart;
        std::vector<S> states;
    } cases[] = {
        { "Fabric unreachable", Destination::ModrinthApp, nullptr,
          [](DestinationRig& rig) { rig.server.route(test::kLoaderListPath, HttpReply::withStatus(503)); },
          "Couldn't read Fabric's versions: 127.0.0.1 answered with HTTP 503.",
          { S::Done, S::Done, S::Done, S::Running, S::Pending } },
        { "no loader matches", Destination::CurseForge, nullptr,
          [](DestinationRig& rig) {
              // The one version offered is stable, so it can be turned down just for being below
              // 0.16.5.
              rig.server.route(test::kLoaderListPath, HttpReply::json(R"([{"loader":{"version":"0.14.0","stable":true}}])"));
          },
          "Fabric has no loader version that matches >=0.16.5.", { S::Done, S::Done, S::Done, S::Running, S::Pending } },
        { "wrong digest", Destination::CurseForge, [](Served& served) { served.announcedSha256 = std::string(64, 'a'); },
          nullptr, "The downloaded file doesn't match the release list's checksum",
          { S::Done, S::Done, S::Running, S::Pending, S::Pending } },
        { "fewer bytes than the list says", Destination::ModrinthApp,
          [](Served& served) { served.announcedSize = served.bytes.size() + 1; }, nullptr,
          "The downloaded file doesn't match the release list's checksum",
          { S::Done, S::Done, S::Running, S::Pending, S::Pending } },
        { "download cut short", Destination::ModrinthApp, nullptr,
          [](DestinationRig& rig) {
              // Promises 1048576 bytes and sends 100000, so the client sees the body end early.
              HttpReply cut = HttpReply::text(rig.served.bytes.substr(0, 100000));
              cut.contentLength = rig.served.bytes.size();
              // Routes are keyed by path, so the origin is cut off the front of the jar's full
              // URL.
              rig.server.route(rig.server.artifactUrl(rig.served).substr(rig.server.origin().size()), cut);
          },
          "Couldn't download ZARNITH: ", { S::Done, S::Running, S::Pending, S::Pending, S::Pending } },
    };
    for (const auto& c : cases) {
        Served served;
        served.bytes = HttpReply::patternBytes(1 << 20);
        // Calling an empty std::function would throw, hence the test.
        if (c.shape)
            c.shape(served);
        // The rig takes the release in its constructor, so shape has to run before this line and
        // route after it.
        DestinationRig rig(served);
        if (c.route)
            c.route(rig);
        TempFolder temp;
        const RunSnapshot done = test::runJob(rig.context(c.destination, temp.string()));
        EXPECT_TRUE(done.failed) << c.name;
        EXPECT_TRUE(done.error.str().starts_with(c.messageStart)) << c.name << ": " << done.error;
        // The step that failed stays Running and those behind it stay Pending, which is how the
        // states name the culprit.
        EXPECT_EQ(states(done), c.states) << c.name;
        EXPECT_EQ(done.packFile, "") << c.name;
        // The lock file outlives the run; a package or a temporary would show up as a second name.
        EXPECT_EQ(everything(temp.path()), (std::set<std::string>{ ".zarnith-install.lock" })) << c.name;
        // Shows that a failed loader request isn't repeated within the run. Zero is allowed too,
        // as a run may end before asking.
        EXPECT_LE(rig.server.hits(test::kLoaderListPath), 1) << c.name;
    }
}

// A cancel while the jar's first bytes wait for a stalled Fabric ends the run at once with the
// cancel's words, and the package's temporary goes.
TEST(BuildPackStep, CancelWhileWaitingForFabricLeavesNothing)
{
    DestinationRig rig;
    // Holds the loader list's answer back until releaseStalls, which keeps the package from being
    // finished.
    rig.server.route(test::kLoaderListPath, HttpReply::stall("[]"));
    TempFolder temp;
    InstallJob job(rig.context(Destination::CurseForge, temp.string()));
    // From here on the loader request is known to be held, so the cancel can't come too early.
    ASSERT_TRUE(rig.server.waitForStalls(1));
    // The deadline keeps a job that never asks for the jar from hanging the test.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (rig.server.hits(rig.server.artifactUrl(rig.served).substr(rig.server.origin().size())) == 0
           && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::set<std::string> during = everything(temp.path());
    // The middle of the temporary's name is left open; its start and end are enough to recognise
    // it.
    EXPECT_TRUE(std::any_of(during.begin(), during.end(), [](const std::string& name) {
        return name.starts_with(".ZARNITH-1.0.3-curseforge.zip.") && name.ends_with(".zarnith-tmp");
    })) << "the package's temporary while the jar waits";
    job.cancel();
    rig.server.releaseStalls(); // the loader's request itself may not poll the cancel
    const RunSnapshot done = test::waitUntilFinished(job);
    EXPECT_TRUE(done.failed);
    EXPECT_EQ(done.error, "Installation cancelled. Nothing more was changed.");
    // Download, not BuildPack, is the step still Running: the loader is fetched alongside the jar.
    EXPECT_EQ(states(done), (std::vector<S>{ S::Done, S::Running, S::Pending, S::Pending, S::Pending }));
    EXPECT_EQ(everything(temp.path()), (std::set<std::string>{ ".zarnith-install.lock" }));
}

TEST(BuildPackStep, WithoutADownloadsFolderNothingIsWritten)
{
    DestinationRig rig;
    TempFolder temp;
    InstallJob::Context context = rig.context(Destination::ModrinthApp, temp.string());
    // Cleared before the job gets the context, since the run begins at once.
    context.choice.downloadsFolder.clear();
    const RunSnapshot done = test::runJob(std::move(context));
    EXPECT_TRUE(done.failed);
    EXPECT_EQ(done.error, "Couldn't find a folder to save the profile in (your Downloads folder).");
    EXPECT_EQ(done.packFile, "");
    // Not even the lock file is there, so the refusal comes before the folder is locked.
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

} // namespace
} // namespace zarnith
