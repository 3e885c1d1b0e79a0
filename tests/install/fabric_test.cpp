/*
 * Checks the Fabric part of an installation at two levels. The readers that pick a loader version
 * and a profile id get their JSON directly, while whole install jobs run against a test server
 * that plays both the release service and Fabric. In the job tests a DestinationRig supplies the
 * server and the context, and a TempFolder is the destination. A job starts working when it is
 * constructed, so routes and files have to be in place before that. The outcome is then read from
 * the job's snapshot, the server's request counts and the files in the folder.
 */
#include "install/fabric.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "support/destination_rig.h"
#include "support/message_text.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::DestinationRig;
using test::HttpReply;
using test::TempFolder;

// One list and requirement with the outcome wanted. No expected version means a refusal with
// exactly this error; a version goes with an empty error.
struct PickCase {
    const char* name;
    const char* list;
    const char* requirement;
    std::optional<std::string> expected;
    const char* error;
};

// The requirement filters first, then stability decides, then the version number. So 0.16.10 wins
// over the unstable 0.16.12, but the unstable 0.17.2 wins when the one stable entry, 0.15.0, is
// below >=0.16.5. Numbers are compared as numbers: 0.16.14 beats 0.16.6, which plain text order
// would turn round. A missing stable flag doesn't rule an entry out; it merely loses to a stable
// one.
TEST(PickFabricLoader, ChoosesTheNewestStableMatchingVersion)
{
    const PickCase cases[] = {
        { "stable preferred to a newer unstable one",
          R"([{"loader":{"version":"0.16.10","stable":true}},{"loader":{"version":"0.16.12","stable":false}},
              {"loader":{"version":"0.15.0","stable":true}}])",
          ">=0.16.5", "0.16.10", "" },
        { "only unstable matches: the newest of them",
          R"([{"loader":{"version":"0.17.0","stable":false}},{"loader":{"version":"0.17.2","stable":false}},
              {"loader":{"version":"0.15.0","stable":true}}])",
          ">=0.16.5", "0.17.2", "" },
        { "order does not matter",
          R"([{"loader":{"version":"0.16.6","stable":true}},{"loader":{"version":"0.16.14","stable":true}}])",
          ">=0.16.5", "0.16.14", "" },
        { "unreadable entries are skipped, a non-boolean stable reads as false",
          R"([1,"x",{"other":{}},{"loader":"0.18.0"},{"loader":{"version":18}},{"loader":{"stable":true}},
              {"loader":{"version":"0.16.9","stable":"yes"}},{"loader":{"version":"0.16.8","stable":true}}])",
          ">=0.16.5", "0.16.8", "" },
        { "no stable flag at all", R"([{"loader":{"version":"0.16.9"}}])", ">=0.16.5", "0.16.9", "" },
        { "empty list", "[]", ">=0.16.5", std::nullopt, "Fabric has no loader version that matches >=0.16.5" },
        { "nothing matches", R"([{"loader":{"version":"0.15.0","stable":true}}])", ">=0.16.5", std::nullopt,
          "Fabric has no loader version that matches >=0.16.5" },
        { "an object is not a list", R"({"loader":{"version":"0.16.9"}})", ">=0.16.5", std::nullopt,
          "Fabric's version list could not be read" },
        { "not JSON", "<html>busy</html>", ">=0.16.5", std::nullopt, "Fabric's version list could not be read" },
        { "empty text", "", ">=0.16.5", std::nullopt, "Fabric's version list could not be read" },
        { "versions that are no plain name are skipped",
          R"([{"loader":{"version":"0.99.0/../../x","stable":true}},{"loader":{"version":"0.98.0\u001b]0;x\u0007"}},
              {"loader":{"version":"0.97.0 x","stable":true}},{"loader":{"version":"0.16.9","stable":true}}])",
          ">=0.16.5", "0.16.9", "" },
    };
    for (const PickCase& c : cases) {
        // Fresh for each case, so an empty expected error also shows that success leaves the
        // message alone.
        catalog::Message error;
        EXPECT_EQ(formats::pickFabricLoader(c.list, c.requirement, error), c.expected) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }

    // A full list from the fixtures, with the version that the job tests below expect in the
    // profile's name.
    catalog::Message error;
    EXPECT_EQ(formats::pickFabricLoader(test::destinationFixture("fabric-meta/loader-list-1.21.11.json"), ">=0.16.5", error),
              "0.17.3");
}

// The id becomes a folder name and a file name, hence the two kinds of refusal. Text that isn't
// exactly one JSON object with a string id is unreadable. A string id that is no plain file name
// is unexpected: separators, a leading dot, blanks, control or direction characters, or nothing at
// all. The long id has 250 characters, which with ".json" makes 255, the usual limit for a file
// name on Linux.
TEST(FabricProfileId, AcceptsOnlyASingleSafeName)
{
    const char* unreadable = "Fabric's launcher profile could not be read";
    const char* unexpected = "Fabric's launcher profile has an unexpected id";
    const struct {
        // A std::string, because one case carries a NUL byte with more text behind it. A C string
        // would end at the NUL and leave a valid document, so the case would test nothing.
        std::string text;
        std::optional<std::string> expected;
        const char* error;
    } cases[] = {
        { R"({"id":"fabric-loader-0.17.3-1.21.11","inheritsFrom":"1.21.11"})", "fabric-loader-0.17.3-1.21.11", "" },
        { R"({"id":"fabric-x"})", "fabric-x", "" },
        { R"({"id":"../evil"})", std::nullopt, unexpected },
        { R"({"id":"a/b"})", std::nullopt, unexpected },
        { R"({"id":"a\\b"})", std::nullopt, unexpected },
        { R"({"id":"c:x"})", std::nullopt, unexpected },
        { R"({"id":".hidden"})", std::nullopt, unexpected },
        { R"({"id":""})", std::nullopt, unexpected },
        { R"({"id":"cut\u0000short"})", std::nullopt, unexpected },
        { R"({"id":"fabric\u001b]0;PWNED\u0007"})", std::nullopt, unexpected },
        { R"({"id":"fabric\nx"})", std::nullopt, unexpected },
        { R"({"id":"fabric\u202ex"})", std::nullopt, unexpected },
        { R"({"id":"fabric x"})", std::nullopt, unexpected },
        { R"({"id":")" + std::string(250, 'f') + R"("})", std::nullopt, unexpected }, // no room for ".json" and the temporary suffix
        { std::string(R"({"id":"fabric-x"})") + '\0' + "garbage", std::nullopt, unreadable },
        { R"({"id":"fabric-x"} {"id":"y"})", std::nullopt, unreadable },
        { R"({"id":7})", std::nullopt, unreadable },
        { R"({"name":"x"})", std::nullopt, unreadable },
        { R"(["fabric-x"])", std::nullopt, unreadable },
        { "not json", std::nullopt, unreadable },
    };
    for (const auto& c : cases) {
        catalog::Message error;
        EXPECT_EQ(formats::fabricProfileId(c.text, error), c.expected) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(FabricMetaUrl, EnvironmentReplacesTheServiceOnlyWithAUsableUrl)
{
    // The variable may be set where the tests are run, so the default is checked from a known
    // state.
    test::unsetEnvironment("ZARNITH_FABRIC_META_URL");
    EXPECT_EQ(fabricMetaUrl(), "https://meta.fabricmc.net");
    // The trailing slash is dropped, so that a path starting with a slash can be appended without
    // doubling it.
    test::setEnvironment("ZARNITH_FABRIC_META_URL", "http://127.0.0.1:8123/");
    EXPECT_EQ(fabricMetaUrl(), "http://127.0.0.1:8123");
    // A scheme other than http or https doesn't count as usable, and the default comes back
    // instead of an error. An empty value has the same effect.
    test::setEnvironment("ZARNITH_FABRIC_META_URL", "ftp://example.org");
    EXPECT_EQ(fabricMetaUrl(), "https://meta.fabricmc.net");
    test::setEnvironment("ZARNITH_FABRIC_META_URL", "");
    EXPECT_EQ(fabricMetaUrl(), "https://meta.fabricmc.net");
    // The environment belongs to the whole process, so the override must not outlive this test.
    // The checks above use EXPECT, which carries on after a failure, so this line is still
    // reached.
    test::unsetEnvironment("ZARNITH_FABRIC_META_URL");
}

// The Minecraft Launcher without an installation entry: the Fabric step and the jar only.
InstallJob::Context launcherContext(const DestinationRig& rig, const TempFolder& temp)
{
    // Starts from the rig's own context and changes just the user's choices. With no installation
    // entry to write, the folder needs no launcher_profiles.json, and without a separate game
    // folder the jar lands in mods directly below the launcher folder.
    InstallJob::Context context = rig.context(Destination::MinecraftLauncher, temp.string());
    context.choice.createInstallation = false;
    context.choice.ownGameFolder = false;
    return context;
}

TEST(FabricVersionStep, WritesFabricsProfileUnderVersions)
{
    DestinationRig rig;
    TempFolder temp;
    const RunSnapshot done = test::runJob(launcherContext(rig, temp));
    ASSERT_FALSE(done.failed) << done.error;

    // The folder and the file both carry the profile's id.
    const fs::path profile = temp / "versions/fabric-loader-0.17.3-1.21.11/fabric-loader-0.17.3-1.21.11.json";
    // Compared byte for byte: the profile is stored as Fabric sent it, not parsed and written out
    // anew.
    EXPECT_EQ(test::readTestFile(profile), test::destinationFixture("fabric-meta/profile-1.21.11-0.17.3.json"));
    EXPECT_EQ(test::readTestFile(temp / "mods/zarnith-1.0.3.jar"), rig.served.bytes);
    EXPECT_EQ(rig.server.hits(test::kLoaderListPath), 1);
    EXPECT_EQ(rig.server.hits(test::kProfilePath), 1);
}

TEST(FabricVersionStep, FailuresNameTheCauseAndWriteNothing)
{
    // Each row spoils one of the two Fabric answers. The list is read before the profile is asked
    // for, so a row that spoils the profile relies on the rig's normal list.
    const struct {
        const char* name;
        const char* path;
        HttpReply reply;
        // The messages ending in a colon go on with the cause of the failed request, so they are
        // compared by their start alone. The others are the readers' texts from the tests above,
        // with the full stop the job adds.
        std::string messageStart;
    } cases[] = {
        { "list missing", test::kLoaderListPath, HttpReply::withStatus(503), "Couldn't read Fabric's versions: " },
        { "list unreadable", test::kLoaderListPath, HttpReply::json("{}"), "Fabric's version list could not be read." },
        { "no match", test::kLoaderListPath, HttpReply::json(R"([{"loader":{"version":"0.14.0","stable":true}}])"),
          "Fabric has no loader version that matches >=0.16.5." },
        { "profile missing", test::kProfilePath, HttpReply::withStatus(404),
          "Couldn't download Fabric Loader's profile: " },
        { "profile without id", test::kProfilePath, HttpReply::json(R"({"inheritsFrom":"1.21.11"})"),
          "Fabric's launcher profile could not be read." },
        { "profile escaping versions", test::kProfilePath, HttpReply::json(R"({"id":"../../mods/x"})"),
          "Fabric's launcher profile has an unexpected id." },
        { "profile followed by a NUL and garbage", test::kProfilePath,
          HttpReply::json(std::string(R"({"id":"fabric-x"})") + '\0' + "#!/bin/sh"),
          "Fabric's launcher profile could not be read." },
        { "profile id too long for a file name", test::kProfilePath,
          HttpReply::json(R"({"id":")" + std::string(250, 'f') + R"("})"), "Fabric's launcher profile has an unexpected id." },
    };
    for (const auto& c : cases) {
        // A new server and folder for each row, so that a replaced route or a file left behind
        // can't influence the next one.
        DestinationRig rig;
        rig.server.route(c.path, c.reply);
        TempFolder temp;
        const RunSnapshot done = test::runJob(launcherContext(rig, temp));
        EXPECT_TRUE(done.failed) << c.name;
        EXPECT_TRUE(done.error.str().starts_with(c.messageStart)) << c.name << ": " << done.error;
        EXPECT_TRUE(done.error.str().ends_with(".")) << c.name << ": " << done.error;
        // Nothing lands in the launcher folder: no profile and, as the step comes first, no jar;
        // only the lock every run into the folder takes.
        EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1) << c.name;
        EXPECT_TRUE(fs::is_regular_file(temp / ".zarnith-install.lock")) << c.name;
    }
}

// A cancel (or closing the window) reaches Fabric's two requests as it reaches the jar's: a
// stalled answer is given up at once, not after the stall cut-off a minute later.
TEST(FabricVersionStep, CancelStopsAStalledAnswer)
{
    for (const char* path : { test::kLoaderListPath, test::kProfilePath }) {
        SCOPED_TRACE(path);
        DestinationRig rig;
        // The path is compared as a std::string; comparing two char pointers would compare
        // addresses and not text.
        rig.server.route(path, HttpReply::stall(test::destinationFixture(
            path == std::string(test::kProfilePath) ? "fabric-meta/profile-1.21.11-0.17.3.json"
                                                     : "fabric-meta/loader-list-1.21.11.json"), 1));
        TempFolder temp;
        InstallJob job(launcherContext(rig, temp));
        // Waits until the server is holding the answer back, so that the cancel meets a request
        // under way and not a job that has yet to ask.
        ASSERT_TRUE(rig.server.waitForStalls(1));
        job.cancel();
        // Far below the cut-off; the stall itself never ends before the server goes.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Polls against a deadline of its own, so that a cancel that goes unnoticed is reported by
        // the check below.
        RunSnapshot done = job.snapshot();
        while (!done.finished && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            done = job.snapshot();
        }
        ASSERT_TRUE(done.finished) << "the stalled request did not notice the cancel";
        EXPECT_TRUE(done.failed);
        EXPECT_EQ(done.error, "Installation cancelled. Nothing more was changed.");
        // Cancelled in the Fabric step, the job has created neither the profile's folder nor the
        // jar's.
        EXPECT_FALSE(fs::exists(temp / "versions"));
        EXPECT_FALSE(fs::exists(temp / "mods"));
    }
}

// Fabric is asked while the jar is still arriving, for every destination that needs a loader
// (the Minecraft Launcher for its profile too), and the steps still finish in their order with
// their texts. A folder asks Fabric nothing.
TEST(FabricVersionStep, FabricIsAskedWhileTheJarDownloads)
{
    // The expected number of requests for each destination: Prism Launcher and the Modrinth App
    // need the loader's version but not the launcher profile, and a plain folder needs neither.
    const struct {
        const char* name;
        Destination destination;
        int lists;
        int profiles;
    } cases[] = {
        {"Minecraft Launcher", Destination::MinecraftLauncher, 1, 1},
        {"Prism Launcher", Destination::PrismLauncher, 1, 0},
        {"Modrinth App", Destination::ModrinthApp, 1, 0},
        {"folder", Destination::OtherFolder, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DestinationRig rig;
        // Cuts the server's origin off the jar's address and leaves the path, which is what a
        // route is registered under.
        const std::string jarPath = rig.server.artifactUrl(rig.served).substr(rig.server.origin().size());
        // The jar's answer is held back until releaseStalls, so a Fabric request seen before that
        // call must have been made during the download.
        rig.server.route(jarPath, HttpReply::stall(rig.served.bytes, 100));
        TempFolder temp;
        // These two files are written whatever the destination, so one setup serves all four rows.
        ASSERT_TRUE(test::writeTestFile(temp / "prismlauncher.cfg", "[General]\n"));
        ASSERT_TRUE(test::writeTestFile(temp / "launcher_profiles.json", R"({"profiles":{}})"));
        InstallJob::Context context = rig.context(c.destination, temp.string());
        context.choice.createInstallation = false;
        InstallJob job(std::move(context));
        // The steps as first announced, kept to show later that asking Fabric early changes
        // neither their order nor their labels.
        const std::vector<InstallStep> planned = job.snapshot().steps;
        ASSERT_TRUE(rig.server.waitForStalls(1));
        // Waiting works for a request that is due. That none is made can't be shown by waiting, so
        // the rows with zero are settled by the counts after the job has finished.
        if (c.lists > 0) {
            EXPECT_TRUE(rig.server.waitForHits(test::kLoaderListPath, c.lists));
        }
        if (c.profiles > 0) {
            EXPECT_TRUE(rig.server.waitForHits(test::kProfilePath, c.profiles));
        }
        EXPECT_EQ(job.snapshot().steps[1].state, InstallStep::Running); // the download waits for the jar
        // Lets the jar arrive; without this the job would stay in its download step and the wait
        // below would not see it finish.
        rig.server.releaseStalls();

        const RunSnapshot done = test::waitUntilFinished(job);
        ASSERT_FALSE(done.failed) << done.error;
        ASSERT_EQ(done.steps.size(), planned.size());
        for (std::size_t i = 0; i < planned.size(); ++i) {
            EXPECT_EQ(done.steps[i].kind, planned[i].kind);
            EXPECT_EQ(done.steps[i].label, planned[i].label);
            EXPECT_EQ(done.steps[i].state, InstallStep::Done);
        }
        // Exact counts at the end also show that the answers fetched early are used by the later
        // steps and not requested a second time.
        EXPECT_EQ(rig.server.hits(test::kLoaderListPath), c.lists);
        EXPECT_EQ(rig.server.hits(test::kProfilePath), c.profiles);
    }
}

// The release list is read again by the job, and a Minecraft version that could climb the
// service's paths drops its entry there, before anything is asked of Fabric.
TEST(FabricVersionStep, AMinecraftVersionThatIsNoPlainNameNeverReachesFabric)
{
    test::ServedRelease served;
    // Set before the rig is built, since the rig takes the release in its constructor and serves
    // it from there.
    served.minecraft = "../../../../etc";
    DestinationRig rig(served);
    TempFolder temp;
    const RunSnapshot done = test::runJob(launcherContext(rig, temp));
    EXPECT_TRUE(done.failed);
    EXPECT_EQ(done.error, "The release list has no version of ZARNITH to install right now.");
    // Requests to Fabric's service are recognised by their path, which begins with /v2/. The
    // release list itself may be requested.
    for (const auto& request : rig.server.requests())
        EXPECT_FALSE(request.target.starts_with("/v2/")) << request.target;
    // Not even the lock file is there, unlike after a failure in the Fabric step: the job ends
    // before it touches the folder.
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

} // namespace
} // namespace zarnith
