// The real program killed outright in the middle of a download, then run again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/http_server.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::entries;
using test::HttpReply;
using test::HttpServer;
using test::ServedRelease;
using test::TempFolder;

// Shows that a download cut off by SIGKILL leaves the installed jar untouched, and that a second
// run with the same arguments recovers. The local server sends part of the jar and then stalls,
// which holds the child process at a known point while the folder is inspected. After the kill the
// folder is checked again, this time for what a process without any cleanup leaves behind. The
// artifact's route is then replaced by one that serves the whole jar, and the installer runs to
// its end.
TEST(InterruptedInstall, KillDuringTheDownloadLeavesNoPartialJarAndTheNextRunInstalls)
{
    HttpServer server;
    ServedRelease served;
    served.bytes = HttpReply::patternBytes(1 << 20);
    const std::string listUrl = server.serveReleaseList("/v1/downloads.json", {served});
    const std::string artifact = server.artifactUrl(served).substr(server.origin().size());
    const std::size_t arrived = 300000;
    // Of the 1048576 bytes only the first 300000 are sent, so the run can't finish the jar before
    // it is killed.
    server.route(artifact, HttpReply::stall(served.bytes, arrived));

    TempFolder temp;
    const fs::path folder = temp / "mods";
    const fs::path jar = folder / served.fileName;
    // The earlier jar has the same file name as the served one, so writing straight to the final
    // name would show up as changed contents.
    ASSERT_TRUE(test::writeTestFile(jar, "the jar of an earlier installation"));
    const std::vector<std::string> arguments = {"--install-to", "folder", "--folder", folder.string(),
                                                "--manifest-url", listUrl};

    const pid_t child = test::startInstallerQuietly(arguments);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(server.waitForStalls(1));
    // The bytes that arrived are on disk under the run's own temporary name, and only there.
    const auto temporaryOf = [&] {
        for (const std::string& name : entries(folder)) {
            if (name.starts_with("." + served.fileName + ".") && name.ends_with(".zarnith-tmp"))
                return folder / name;
        }
        return fs::path();
    };
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::error_code ec;
    while (fs::file_size(temporaryOf(), ec) < arrived && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const fs::path temporary = temporaryOf();
    EXPECT_EQ(fs::file_size(temporary, ec), arrived);
    EXPECT_EQ(test::readTestFile(jar), "the jar of an earlier installation");

    // SIGKILL can't be caught, so no handler or destructor of the program gets to tidy the folder.
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    // Reaping the child first makes sure it has ended before the folder is read again.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(test::readTestFile(jar), "the jar of an earlier installation");
    EXPECT_EQ(entries(folder),
              (std::set<std::string>{served.fileName, temporary.filename().string(), ".zarnith-install.lock"}));
    EXPECT_EQ(test::readTestFile(temporary), served.bytes.substr(0, arrived));

    // The next run removes the dead run's temporary and installs the whole jar.
    server.route(artifact, HttpReply::text(served.bytes, "application/java-archive"));
    const test::ProgramResult again = test::runInstaller(arguments);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(test::readTestFile(jar) == served.bytes) << "the installed jar differs from the served one";
    // No temporary is left; the lock file of a run that wrote here stays.
    EXPECT_EQ(entries(folder), (std::set<std::string>{served.fileName, ".zarnith-install.lock"}));
}

} // namespace
} // namespace zarnith
