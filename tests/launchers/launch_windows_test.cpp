#include "launchers/launch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/files.h"
#include "support/temp_folder.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

const fs::path kStandIn = ZARNITH_STAND_IN;

// The stand-in program running under another name until the object goes.
class Running {
public:
    explicit Running(const fs::path& program)
    {
        std::wstring commandLine = L"\"" + program.native() + L"\" wait 60";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &mProcess))
            ::CloseHandle(mProcess.hThread);
    }
    ~Running() { stop(); }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    bool started() const { return mProcess.hProcess != nullptr; }
    void stop()
    {
        if (!started())
            return;
        ::TerminateProcess(mProcess.hProcess, 1);
        ::WaitForSingleObject(mProcess.hProcess, INFINITE);
        ::CloseHandle(mProcess.hProcess);
        mProcess.hProcess = nullptr;
    }

private:
    PROCESS_INFORMATION mProcess{};
};

TEST(MinecraftLauncherRunningWindows, FoundByTheNameOfItsExecutable)
{
    struct Case {
        const char* name;
        bool counts;
    };
    const std::vector<Case> cases = {
        {"MinecraftLauncher.exe", true},
        {"minecraftlauncher.EXE", true}, // names are compared as Windows compares them
        {"Minecraft.exe", true},
        {"MinecraftLauncherUpdater.exe", false},
        {"javaw.exe", false},
    };
    ASSERT_FALSE(launch::minecraftLauncherRunning());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const fs::path program = temp / c.name;
        fs::copy_file(kStandIn, program);
        Running launcher(program);
        ASSERT_TRUE(launcher.started());
        EXPECT_EQ(launch::minecraftLauncherRunning(), c.counts);
        launcher.stop();
        EXPECT_FALSE(launch::minecraftLauncherRunning());
    }
}

TEST(SpawnWindows, CountsOnlyProgramsThatGotGoingAndPassesArgumentsAsTheyAre)
{
    const std::string program = utf8FromPath(kStandIn);
    // A program that ends is seen to end however slowly it starts; the grace only matters for one that keeps running.
    const auto patient = std::chrono::seconds(60);
    EXPECT_TRUE(launch::spawn({program, "exit", "0"}, patient));
    EXPECT_FALSE(launch::spawn({program, "exit", "1"}, patient));
    EXPECT_TRUE(launch::spawn({program, "wait", "2"})); // still running after the grace time
    EXPECT_FALSE(launch::spawn({"zarnith-no-such-program", "x"}));
    EXPECT_FALSE(launch::spawn({}));

    TempFolder temp;
    const std::vector<std::string> arguments = {"plain", "with space", "quote\"inside", "trailing\\", "back\\\\\"slash",
                                                "", "j\xc3\xbcrgen"};
    std::vector<std::string> command = {program, "record", utf8FromPath(temp / "args.txt")};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ASSERT_TRUE(launch::spawn(command));
    std::string expected;
    for (const std::string& argument : arguments)
        expected += argument + "\n";
    // Counted as started once it runs; the file is written a moment later. The limit only stops a hang.
    std::optional<std::string> recorded;
    for (int i = 0; i < 3000 && recorded != expected; ++i) {
        ::Sleep(10);
        recorded = test::readTestFile(temp / "args.txt");
    }
    EXPECT_EQ(recorded, expected);
}

} // namespace
} // namespace zarnith
