/*
 * Checks how programs are started on a POSIX system and how a finished install is handed to an app
 * or the desktop, with small shell scripts in place of the real programs. A shared fixture makes
 * one temporary folder the whole PATH, so the scripts a test writes there decide which programs
 * can be found by name. The scripts leave their arguments or process id in files beside that
 * folder, and the tests read those files once the launch call or the job has returned.
 */
#include "install/launch.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "destination_rig.h"
#include "net/urls.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::DestinationRig;
using test::TempFolder;

// A folder of stand-in programs that is the whole PATH while the fixture lives.
class StandIns : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied before setenv runs, because changing the variable may invalidate the pointer
        // getenv returned.
        if (const char* path = std::getenv("PATH"))
            savedPath = path;
        setenv("PATH", bin.string().c_str(), 1);
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    void program(const std::string& name, const std::string& body)
    {
        const fs::path file = bin / name;
        ASSERT_TRUE(test::writeTestFile(file, "#!/bin/sh\n" + body + "\n"));
        fs::permissions(file, fs::perms::owner_all);
    }
    // A stand-in that writes its arguments, one a line, to <name>.args and exits with `status`.
    void recorder(const std::string& name, int status)
    {
        // The quoted $@ keeps each argument whole, so "a b" gives one line and not two. Without
        // arguments the redirection still creates an empty file, which arguments() can tell from a
        // program that never ran.
        program(name, "for a in \"$@\"; do echo \"$a\"; done > '" + (temp / (name + ".args")).string() + "'\nexit "
                          + std::to_string(status));
    }
    std::string arguments(const std::string& name) const
    {
        return test::readTestFile(temp / (name + ".args")).value_or("<not started>");
    }

    TempFolder temp;
    // Built from temp, so it must stay declared after it. The .args files lie in temp itself and
    // survive when bin is cleared.
    fs::path bin = temp / "bin";
    std::string savedPath;
};

using Spawn = StandIns;

TEST_F(Spawn, CountsOnlyProgramsThatGotGoing)
{
    recorder("exits-0", 0);
    recorder("exits-1", 1);
    // $$ is the script's own process id, so it ends by a signal and has no exit status of its own.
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
    // exec keeps the shell's process id, so the id in the file is that of the sleep and the kill
    // below reaches it.
    program("keeps-running", "echo $$ > '" + pidFile.string() + "'\nexec /bin/sleep 600");
    EXPECT_TRUE(launch::spawn({ "keeps-running" }));

    // Clean up the child we started (it is ours to reap).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string pid;
    // spawn can return before the id is written, and the redirection creates the file before echo
    // fills it, so missing and empty both mean wait.
    while ((pid = test::readTestFile(pidFile).value_or("")).empty() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(pid.empty());
    const pid_t child = static_cast<pid_t>(std::stol(pid));
    EXPECT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    // Succeeds only while the program is a direct child of this process and spawn has not already
    // reaped it.
    EXPECT_EQ(waitpid(child, &status, 0), child);
}

TEST_F(Spawn, ModrinthAppCommandsAreTriedInOrder)
{
    EXPECT_FALSE(launch::openInModrinthApp("/downloads/ZARNITH-1.0.3.mrpack")); // none installed

    // This one starts but exits with 1, so the call moves on to flatpak, whose 0 makes the result
    // true.
    recorder("ModrinthApp", 1);
    recorder("flatpak", 0);
    EXPECT_TRUE(launch::openInModrinthApp("/downloads/ZARNITH-1.0.3.mrpack"));
    EXPECT_EQ(arguments("ModrinthApp"), "/downloads/ZARNITH-1.0.3.mrpack\n");
    EXPECT_EQ(arguments("flatpak"), "run\ncom.modrinth.ModrinthApp\n/downloads/ZARNITH-1.0.3.mrpack\n");

    recorder("modrinth-app", 0);
    // The previous call left this file; with it gone, "<not started>" below speaks for the next
    // call alone.
    fs::remove(temp / "flatpak.args");
    EXPECT_TRUE(launch::openInModrinthApp("-rf.mrpack"));
    EXPECT_EQ(arguments("modrinth-app"), "./-rf.mrpack\n"); // never read as an option
    EXPECT_EQ(arguments("flatpak"), "<not started>");
}

TEST(MinecraftLauncherRunning, NeverReportedOnLinux)
{
    EXPECT_FALSE(launch::minecraftLauncherRunning());
}

using HandOff = StandIns;

TEST_F(HandOff, OpensThePackageOrItsFolderAndNeverFails)
{
    const struct {
        const char* name;
        Destination destination;
        bool openResult;
        bool withOpener;
        bool openerSucceeds;
        bool appInstalled;
        bool opened;
        const char* openedUrl; // "package", "folder", or "" when the opener is not called
    } cases[] = {
        { "modrinth, nothing may be opened", Destination::ModrinthApp, false, true, true, true, false, "" },
        { "modrinth app started", Destination::ModrinthApp, true, true, true, true, true, "" },
        { "no app: the desktop opens the file", Destination::ModrinthApp, true, true, true, false, true, "package" },
        { "no app, the desktop fails", Destination::ModrinthApp, true, true, false, false, false, "package" },
        { "no app, no opener", Destination::ModrinthApp, true, false, false, false, false, "" },
        { "curseforge: the folder is shown", Destination::CurseForge, true, true, true, true, true, "folder" },
        { "curseforge, nothing may be opened", Destination::CurseForge, false, true, true, true, false, "" },
        { "curseforge, no opener", Destination::CurseForge, true, false, false, true, false, "" },
    };
    for (const auto& c : cases) {
        fs::remove_all(bin);
        if (c.appInstalled)
            recorder("ModrinthApp", 0);

        DestinationRig rig;
        TempFolder downloads;
        InstallJob::Context context = rig.context(c.destination, downloads.string());
        context.openResult = c.openResult;
        // The context is moved into the run, so the list is shared with the callback to stay
        // readable here afterwards.
        auto called = std::make_shared<std::vector<std::string>>();
        if (c.withOpener) {
            context.openUrl = [called, succeeds = c.openerSucceeds](const std::string& url) {
                called->push_back(url);
                return succeeds;
            };
        }
        const RunSnapshot done = test::runJob(std::move(context));
        ASSERT_FALSE(done.failed) << c.name << ": " << done.error;
        EXPECT_EQ(done.opened, c.opened) << c.name;
        // A hand-off that fails does not fail the install: with no app and a failing desktop,
        // opened is false and the last step is still Done.
        EXPECT_EQ(done.steps.back().state, InstallStep::Done) << c.name;
        if (std::string(c.openedUrl).empty()) {
            EXPECT_TRUE(called->empty()) << c.name;
        } else {
            // The std::string makes this compare text; two plain char pointers would compare
            // addresses.
            const std::string expected = c.openedUrl == std::string("folder") ? fileUrl(downloads.path())
                                                                              : fileUrl(downloads / "ZARNITH-1.0.3.mrpack");
            EXPECT_EQ(*called, std::vector<std::string>{ expected }) << c.name;
        }
        if (c.destination == Destination::ModrinthApp && c.openResult && c.appInstalled) {
            EXPECT_EQ(arguments("ModrinthApp"), done.packFile + "\n") << c.name;
        }
        // Keeps a later row from reading arguments recorded by this one.
        fs::remove(temp / "ModrinthApp.args");
    }
}

} // namespace
} // namespace zarnith
