#include "install/job.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/destination_rig.h"
#include "support/temp_folder.h"
#include "support/test_jar.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::DestinationRig;
using test::entries;
using test::TempFolder;

// A running game holds the jars it loaded, opened as Java opens them: reading and writing
// shared, removing not. Neither the jar of the same name nor an older copy can then be
// replaced or removed, so the run stops before it places anything.
TEST(InstallJobWindows, ACopyHeldByARunningGameStopsTheRunBeforeAnyChange)
{
    DestinationRig rig;
    const std::string jarName = rig.served.fileName;
    for (const std::string& held : {jarName, std::string("zarnith-0.9.jar")}) {
        SCOPED_TRACE(held);
        TempFolder temp;
        const fs::path mods = temp / "mods";
        ASSERT_TRUE(test::writeTestFile(mods / jarName, "the jar the game loaded"));
        ASSERT_TRUE(test::writeTestFile(mods / "zarnith-0.9.jar", test::modJar("zarnith", "0.9")));
        ASSERT_TRUE(test::writeTestFile(mods / "other-mod.jar", "keep"));
        const HANDLE game = ::CreateFileW((mods / held).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(game, INVALID_HANDLE_VALUE);

        const RunSnapshot refused = test::runJob(rig.context(Destination::OtherFolder, utf8FromPath(mods)));
        ::CloseHandle(game);
        EXPECT_TRUE(refused.failed);
        EXPECT_EQ(refused.error, "Close Minecraft and its launcher, then try again.");
        EXPECT_EQ(entries(mods), (std::set<std::string>{jarName, "zarnith-0.9.jar", "other-mod.jar", ".zarnith-install.lock"}));
        EXPECT_EQ(test::readTestFile(mods / jarName), "the jar the game loaded");
        EXPECT_EQ(test::readTestFile(mods / "zarnith-0.9.jar"), test::modJar("zarnith", "0.9"));

        // With the game closed the same run goes through.
        const RunSnapshot done = test::runJob(rig.context(Destination::OtherFolder, utf8FromPath(mods)));
        ASSERT_FALSE(done.failed) << done.error;
        EXPECT_EQ(entries(mods), (std::set<std::string>{jarName, "other-mod.jar", ".zarnith-install.lock"}));
        EXPECT_TRUE(test::readTestFile(mods / jarName) == rig.served.bytes);
    }
}

// The Minecraft Launcher holds its lists open while it runs. Either list refused at the last step
// fails the run with the plain message and leaves both lists as they were, the one written first
// put back; the next run, with the launcher closed, goes through.
TEST(InstallJobWindows, ALauncherListHeldOpenFailsTheRunWithBothListsAsTheyWere)
{
    DestinationRig rig;
    for (const char* held : {"launcher_profiles.json", "launcher_profiles_microsoft_store.json"}) {
        SCOPED_TRACE(held);
        TempFolder temp;
        const fs::path folder = temp / ".minecraft";
        fs::copy(test::destinationData("minecraft"), folder, fs::copy_options::recursive);
        const std::string lists[] = {test::destinationFixture("minecraft/launcher_profiles.json"),
                                     test::destinationFixture("minecraft/launcher_profiles_microsoft_store.json")};
        const HANDLE launcher = ::CreateFileW((folder / held).c_str(), GENERIC_READ | GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(launcher, INVALID_HANDLE_VALUE);

        const InstallJob::Context context = rig.context(Destination::MinecraftLauncher, utf8FromPath(folder));
        const RunSnapshot refused = test::runJob(context);
        ::CloseHandle(launcher);
        EXPECT_TRUE(refused.failed);
        EXPECT_EQ(refused.error, "Close Minecraft and its launcher, then try again.");
        EXPECT_EQ(test::readTestFile(folder / "launcher_profiles.json"), lists[0]);
        EXPECT_EQ(test::readTestFile(folder / "launcher_profiles_microsoft_store.json"), lists[1]);
        // What went in before the last step is whole, and no temporary is left anywhere.
        EXPECT_TRUE(test::readTestFile(folder / "zarnith" / "mods" / rig.served.fileName) == rig.served.bytes);
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            EXPECT_FALSE(entry.path().filename().string().ends_with(".zarnith-tmp")) << entry.path();

        const RunSnapshot done = test::runJob(context);
        ASSERT_FALSE(done.failed) << done.error;
        EXPECT_NE(test::readTestFile(folder / "launcher_profiles.json"), lists[0]);
        EXPECT_NE(test::readTestFile(folder / "launcher_profiles_microsoft_store.json"), lists[1]);
    }
}

} // namespace
} // namespace zarnith
