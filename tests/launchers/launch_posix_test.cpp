#include "launchers/launch.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/stand_ins.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::StandIns;

using Spawn = StandIns;

TEST_F(Spawn, CountsOnlyProgramsThatGotGoing)
{
    recorder("exits-0", 0);
    recorder("exits-1", 1);
    // The shell kills itself, so it ends by a signal and has no exit code.
    program("killed", "kill -9 $$");
    ASSERT_TRUE(test::writeTestFile(bin / "not-executable", "#!/bin/sh\nexit 0\n"));
    fs::permissions(bin / "not-executable", fs::perms::owner_read | fs::perms::owner_write);

    const struct {
        std::vector<std::string> arguments;
        bool started;
    } cases[] = {
        { { "exits-0", "a b", "$HOME;`x`" }, true },
        { { "exits-1" }, false },
        { { "killed" }, false },
        { { "missing-program" }, false },
        { { "not-executable" }, false },
        { {}, false },
        { { "" }, false },
    };
    // Each of these ends, and is seen to end however slowly it starts.
    for (const auto& c : cases) {
        EXPECT_EQ(launch::spawn(c.arguments, std::chrono::seconds(60)), c.started)
            << (c.arguments.empty() ? "(none)" : c.arguments[0]);
    }
    // Arguments arrive as they are: no shell ever sees them.
    EXPECT_EQ(arguments("exits-0"), "a b\n$HOME;`x`\n");
}

TEST_F(Spawn, AProgramStillRunningCountsAsStarted)
{
    const fs::path pidFile = temp / "pid";
    // exec keeps the shell's process id, so the number in the file is that of the sleep to be
    // killed below.
    program("keeps-running", "echo $$ > '" + pidFile.string() + "'\nexec /bin/sleep 600");
    EXPECT_TRUE(launch::spawn({ "keeps-running" }));

    // Clean up the child we started (it is ours to reap).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string pid;
    // The file may be missing or still empty at first, as the shell opens it before echo writes.
    while ((pid = test::readTestFile(pidFile).value_or("")).empty() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(pid.empty());
    const pid_t child = static_cast<pid_t>(std::stol(pid));
    EXPECT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
}

TEST_F(Spawn, ModrinthAppCommandsAreTriedInOrder)
{
    EXPECT_FALSE(launch::openInModrinthApp("/downloads/ZARNITH-1.0.3.mrpack")); // none installed

    // ModrinthApp exits with 1, so a later command, flatpak, must be tried with the same file.
    recorder("ModrinthApp", 1);
    recorder("flatpak", 0);
    EXPECT_TRUE(launch::openInModrinthApp("/downloads/ZARNITH-1.0.3.mrpack"));
    EXPECT_EQ(arguments("ModrinthApp"), "/downloads/ZARNITH-1.0.3.mrpack\n");
    EXPECT_EQ(arguments("flatpak"), "run\ncom.modrinth.ModrinthApp\n/downloads/ZARNITH-1.0.3.mrpack\n");

    recorder("modrinth-app", 0);
    // Drops the record of the earlier run, or the last check would read that instead.
    fs::remove(temp / "flatpak.args");
    EXPECT_TRUE(launch::openInModrinthApp("-rf.mrpack"));
    EXPECT_EQ(arguments("modrinth-app"), "./-rf.mrpack\n"); // never read as an option
    EXPECT_EQ(arguments("flatpak"), "<not started>");
}

TEST(MinecraftLauncherRunning, NeverReportedOnLinux)
{
    EXPECT_FALSE(launch::minecraftLauncherRunning());
}

} // namespace
} // namespace zarnith
