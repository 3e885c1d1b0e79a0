// The real program's files when its output goes away mid-run or several copies install into
// one folder at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/destination_data.h"
#include "support/http_server.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::HttpReply;
using test::HttpServer;
using test::ServedRelease;
using test::TempFolder;

// Everything below `root` whose name says it is one of our temporary or staging entries.
std::vector<std::string> leftovers(const fs::path& root)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        // The prefix alone isn't enough for a match: the installed zarnith-1.0.3.jar also starts
        // with "zarnith-" but is a regular file and must not be reported. A name ending in
        // ".zarnith-tmp" counts whatever kind of entry it is.
        if (name.ends_with(".zarnith-tmp") || (name.starts_with("zarnith-") && entry.is_directory()))
            found.push_back(fs::relative(entry.path(), root).string());
    }
    return found;
}

// The tests call serve() themselves instead of relying on SetUp, since each of them picks its own
// jar bytes and, in one case, a false checksum. arguments() needs the listUrl that serve() fills
// in, so serve() has to come first.
class HeadlessFilesTest : public ::testing::Test {
protected:
    // The jar comes slowly, so that whatever else happens happens while the run is busy.
    void serve(ServedRelease release)
    {
        served = std::move(release);
        listUrl = server.serveReleaseList("/v1/downloads.json", {served});
        // The handler gets its own copy of the bytes. `served` is replaced by the next serve(),
        // and a request may be answered at any time between.
        const std::string bytes = served.bytes;
        // Cutting the origin off the jar's full URL leaves the path under which the route is
        // registered.
        server.route(server.artifactUrl(served).substr(server.origin().size()), [bytes](const test::HttpRequest&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            HttpReply reply;
            reply.body = bytes;
            return reply;
        });
        server.route("/v2/versions/loader/1.21.11", HttpReply::json(test::fabricMetaAnswer("loader-list-1.21.11.json")));
        server.route("/v2/versions/loader/1.21.11/0.17.3/profile/json",
                     HttpReply::json(test::fabricMetaAnswer("profile-1.21.11-0.17.3.json")));
    }

    std::vector<std::string> arguments(const std::string& destination, const fs::path& folder) const
    {
        return {"--install-to", destination, "--folder", folder.string(), "--manifest-url", listUrl};
    }

    test::EnvironmentChanges environment() const
    {
        // HOME is the temporary folder, and XDG_DATA_HOME has no value, so by the XDG convention
        // user data falls under HOME as well.
        return {{"ZARNITH_FABRIC_META_URL", server.origin()}, {"HOME", temp.string()}, {"XDG_DATA_HOME", std::nullopt}};
    }

    HttpServer server;
    ServedRelease served;
    std::string listUrl;
    TempFolder temp;
};

// `zarnith-installer ... | head -1`: the reader is gone after the first line.
TEST_F(HeadlessFilesTest, ClosedOutputNeitherStopsTheRunNorHidesItsOutcome)
{
    const struct {
        const char* name;
        bool corrupt;
        int exitCode;
    } cases[] = {{"succeeding run", false, 0}, {"failing run", true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServedRelease release;
        release.bytes = HttpReply::patternBytes(300000);
        // 64 characters is the right length for a SHA-256 in hex, so the list still reads as valid
        // and the run fails only once the downloaded bytes are checked.
        if (c.corrupt)
            release.announcedSha256 = std::string(64, 'a');
        serve(release);
        const fs::path folder = temp / c.name;

        // Bash takes the first argument after the command text as $0, here the installer, and the
        // rest as "$@", so no path needs quoting. Without pipefail the pipeline would report the
        // status of head, and the failing run would look like a success.
        std::vector<std::string> shell = {"-c", "set -o pipefail; \"$0\" \"$@\" | head -1", test::installerPath()};
        for (const std::string& argument : arguments("folder", folder))
            shell.push_back(argument);
        const test::ProgramResult result = test::runProgram("/bin/bash", shell, environment());

        EXPECT_EQ(result.exitCode, c.exitCode) << result.err; // 141 when killed by SIGPIPE
        EXPECT_EQ(result.out, "Installing ZARNITH 1.0.3 (zarnith-1.0.3.jar) into " + folder.string() + "\n");
        if (c.corrupt) {
            // Standard error doesn't go through the pipe, so the reason for the failure still
            // arrives after head has gone.
            EXPECT_TRUE(result.err.starts_with("Failed: The downloaded file doesn't match")) << result.err;
            EXPECT_FALSE(fs::exists(folder / "zarnith-1.0.3.jar"));
        } else {
            EXPECT_EQ(test::readTestFile(folder / "zarnith-1.0.3.jar"), release.bytes);
        }
        EXPECT_EQ(leftovers(temp.path()), std::vector<std::string>{});
    }
}

// Several installers into one Prism folder at the same moment: each either installs a whole
// instance or says that another one is busy; none reports success over a broken instance.
TEST_F(HeadlessFilesTest, ConcurrentRunsIntoOnePrismFolder)
{
    ServedRelease release;
    release.bytes = HttpReply::patternBytes(600000);
    serve(release);
    constexpr int kRounds = 3;
    constexpr int kRuns = 4;
    int succeeded = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path prism = temp / ("prism-" + std::to_string(round));
        ASSERT_TRUE(test::writeTestFile(prism / "prismlauncher.cfg", "[General]\n"));

        // Sized before the threads start: each thread writes its own element, and the vector
        // doesn't grow under them.
        std::vector<test::ProgramResult> results(kRuns);
        {
            // A jthread joins when it is destroyed, so the end of this block waits for the four
            // runs. The results may be read only after it.
            std::vector<std::jthread> runs;
            for (int i = 0; i < kRuns; ++i) {
                // `i` is captured by value because the loop goes on changing it while the threads
                // run; what is captured by reference outlives them.
                runs.emplace_back([&, i] { results[i] = test::runInstaller(arguments("prism", prism), environment()); });
            }
        }

        const std::string busy = "Failed: Another installation is writing to " + prism.string() +
                                 ". Wait for it to finish, then try again.\n";
        for (const test::ProgramResult& result : results) {
            if (result.exitCode == 0) {
                EXPECT_TRUE(result.out.ends_with("Installed.\n")) << result.out;
                ++succeeded;
            } else {
                EXPECT_EQ(result.exitCode, 1);
                EXPECT_EQ(result.err, busy);
            }
        }
        // Checked in every round, whatever the mix of outcomes. The Prism folder is new in each
        // round, so these files can only come from a run of that round.
        const fs::path instance = prism / "instances" / "ZARNITH";
        EXPECT_TRUE(fs::is_regular_file(instance / "instance.cfg"));
        EXPECT_TRUE(fs::is_regular_file(instance / "mmc-pack.json"));
        EXPECT_EQ(test::readTestFile(instance / "minecraft" / "mods" / "zarnith-1.0.3.jar"), release.bytes);
        EXPECT_EQ(leftovers(prism), std::vector<std::string>{});
    }
    // How many of the 12 runs get through depends on timing, so only a lower bound is fixed.
    EXPECT_GT(succeeded, 0);
}

} // namespace
} // namespace zarnith
