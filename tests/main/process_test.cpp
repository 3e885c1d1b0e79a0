// The process around a headless installation: standard streams the caller left closed, and
// SIGINT/SIGTERM while the run waits on the network or on another run's lock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "release/latest_release.h"
#include "support/child_process.h"
#include "support/http_server.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::ChildProcess;
using test::entries;
using test::HttpReply;
using test::HttpServer;
using test::ServedRelease;
using test::TempFolder;

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        served.bytes = HttpReply::patternBytes(300000);
        listUrl = server.serveReleaseList("/v1/downloads.json", {served});
    }

    std::vector<std::string> arguments(const fs::path& folder) const
    {
        return {"--install-to", "folder", "--folder", folder.string(), "--manifest-url", listUrl};
    }

    test::EnvironmentChanges environment() const
    {
        return {{"ZARNITH_FABRIC_META_URL", server.origin()}, {"HOME", temp.string()}, {"XDG_DATA_HOME", std::nullopt}};
    }

    std::string artifactPath() const { return server.artifactUrl(served).substr(server.origin().size()); }

    HttpServer server;
    ServedRelease served;
    std::string listUrl;
    TempFolder temp;
};

// A descriptor left closed would be taken by the first file the run opens (the lock, the jar's
// temporary file), and the progress lines would then be written into that file.
TEST_F(ProcessTest, ClosedStandardStreamsNeverReceiveTheRunsFiles)
{
    const std::set<int> closedSets[] = {{0, 1}, {0, 1, 2}, {2}, {1}};
    for (const std::set<int>& closed : closedSets) {
        const std::string name = "closed" + [&] {
            std::string list;
            for (int fd : closed)
                list += "-" + std::to_string(fd);
            return list;
        }();
        SCOPED_TRACE(name);
        const fs::path folder = temp / name;
        ChildProcess child(test::installerPath(), arguments(folder), environment(), closed);
        ASSERT_TRUE(child.started());
        const test::ProgramResult result = child.finish();

        EXPECT_EQ(result.exitCode, 0) << result.err;
        if (!closed.count(2)) {
            EXPECT_EQ(result.err, "");
        }
        EXPECT_TRUE(test::readTestFile(folder / "zarnith-1.0.3.jar") == served.bytes)
            << "the installed jar differs from the served one";
        EXPECT_EQ(entries(folder), (std::set<std::string>{"zarnith-1.0.3.jar", ".zarnith-install.lock"}));
        EXPECT_EQ(fs::file_size(folder / ".zarnith-install.lock"), 0u) << "something was written into the lock file";
    }
}

constexpr const char* kCancelled = "Failed: Installation cancelled. Nothing more was changed.\n";

// Each signal, at each point where a run can wait: the run stops there, says so once, leaves
// nothing of its own behind, and ends by the signal so that a shell sees it.
TEST_F(ProcessTest, SignalsCancelTheRunWhereverItWaits)
{
    struct Case {
        const char* name;
        int signal;
        const char* where; // "list": the first read of the list, "jar": the download, "lock": another run's lock
    };
    const Case cases[] = {
        {"interrupt while reading the list", SIGINT, "list"},
        {"terminate while reading the list", SIGTERM, "list"},
        {"interrupt while downloading", SIGINT, "jar"},
        {"terminate while downloading", SIGTERM, "jar"},
        {"interrupt while waiting for the lock", SIGINT, "lock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string where = c.where;
        const fs::path folder = temp / c.name;
        ASSERT_TRUE(test::writeTestFile(folder / "zarnith-1.0.2.jar", "keep me"));
        HttpServer local;
        const std::string list = local.serveReleaseList("/v1/downloads.json", {served});
        const std::string jarPath = local.artifactUrl(served).substr(local.origin().size());
        if (where == "list")
            local.route("/v1/downloads.json", HttpReply::stall(local.releaseList({served}).dump(), 10));
        if (where == "jar")
            local.route(jarPath, HttpReply::stall(served.bytes, 100000));
        // Another run holds the folder: this one waits for it (a few seconds) before writing.
        int holder = -1;
        if (where == "lock") {
            holder = ::open((folder / ".zarnith-install.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(holder, 0);
            ASSERT_EQ(flock(holder, LOCK_EX), 0);
        }

        ChildProcess child(test::installerPath(),
                           {"--install-to", "folder", "--folder", folder.string(), "--manifest-url", list},
                           environment());
        ASSERT_TRUE(child.started());
        if (where == "lock")
            ASSERT_TRUE(child.waitForOutput("Installing")); // the list is read: the job's lock is next
        else
            ASSERT_TRUE(local.waitForStalls());
        child.signal(c.signal);
        const test::ProgramResult result = child.finish(60);
        if (holder >= 0)
            ::close(holder);

        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.signal, c.signal) << "exit code " << result.exitCode << ": " << result.err;
        EXPECT_EQ(result.err, kCancelled);
        EXPECT_EQ(result.out.find("Installed."), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("Installing") == std::string::npos, where == "list") << result.out;
        std::set<std::string> left = entries(folder);
        left.erase(".zarnith-install.lock");
        EXPECT_EQ(left, std::set<std::string>{"zarnith-1.0.2.jar"}) << "a temporary file was left";
        EXPECT_EQ(test::readTestFile(folder / "zarnith-1.0.2.jar"), "keep me");
    }
}

// Every reader of the list (this run, the window's check and its job) takes the same limit, so a
// list one of them accepts is never refused by another.
TEST_F(ProcessTest, TheReleaseListHasOneLimitForBothReads)
{
    const std::string list = server.releaseList({served}).dump();
    for (const std::uint64_t size : {kReleaseListLimit, kReleaseListLimit + 1}) {
        SCOPED_TRACE(size);
        server.route("/v1/downloads.json", HttpReply::json(list + std::string(size - list.size(), ' ')));
        const fs::path folder = temp / std::to_string(size);
        const test::ProgramResult result = test::runInstaller(arguments(folder), environment());
        if (size == kReleaseListLimit) {
            EXPECT_EQ(result.exitCode, 0) << result.err;
            EXPECT_TRUE(result.out.ends_with("Installed.\n")) << result.out;
        } else {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "Couldn't read the release list: the server sent more data than expected.\n");
            EXPECT_FALSE(fs::exists(folder));
        }
    }
}

// SDL reads the user's user-dirs.dirs to find the Downloads folder and would wait for a writer
// at a FIFO forever. Runs that build no package never look; one that does finds no folder.
TEST_F(ProcessTest, AFifoForTheUserDirsFileHangsNoRun)
{
    const fs::path home = temp / "home";
    fs::create_directories(home / ".config");
    ASSERT_EQ(mkfifo((home / ".config" / "user-dirs.dirs").c_str(), 0600), 0);
    const fs::path runtime = temp / "runtime";
    fs::create_directories(runtime);
    const test::EnvironmentChanges environment = {{"HOME", home.string()},
                                                  {"XDG_CONFIG_HOME", std::nullopt},
                                                  {"XDG_DATA_HOME", std::nullopt},
                                                  {"XDG_RUNTIME_DIR", runtime.string()},
                                                  {"ZARNITH_FABRIC_META_URL", server.origin()}};
    const fs::path folder = temp / "folder";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
    } cases[] = {
        {"headless", arguments(folder)},
        {"screenshot", {"--screenshot", (temp / "install.png").string()}},
        {"screenshot of a package", {"--screenshot", (temp / "done.png").string(), "--screen", "done",
                                     "--destination", "curseforge"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ProgramResult result = test::runInstaller(c.arguments, environment, 30);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 0) << result.err;
    }
    EXPECT_TRUE(test::readTestFile(folder / "zarnith-1.0.3.jar") == served.bytes);
}

} // namespace
} // namespace zarnith
