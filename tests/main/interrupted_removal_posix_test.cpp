// The real program killed outright at random points while it takes ZARNITH out of the Minecraft
// Launcher's folder: every file is either as before or as after, never half-written.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_jar.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::writeTestFile;

constexpr int kRounds = 16;

// A launcher file as big as a player's with years of installations, so that reading, backing up
// and rewriting it takes long enough for kills to land in the middle.
std::string profileList(const fs::path& folder, int others)
{
    // Installations carry their icons as data URLs of a few KiB.
    const std::string icon = "data:image/png;base64," + std::string(3000, 'A');
    std::string text = "{\n  \"profiles\" : {\n";
    for (int i = 0; i < others; ++i)
        text += "    \"p" + std::to_string(i) + "\" : {\"created\" : \"2024-01-01T00:00:00.000Z\", \"icon\" : \"" + icon + "\", "
                "\"lastUsed\" : \"2025-06-01T00:00:00.000Z\", \"lastVersionId\" : \"fabric-loader-0.17.3-1.21.11\", "
                "\"name\" : \"Installation " + std::to_string(i) + "\", \"type\" : \"custom\"},\n";
    text += "    \"zarnith\" : {\"gameDir\" : \"" + (folder / "zarnith").string() +
            "\", \"icon\" : \"data:image/png;base64,iVBORw0KGgo=\", \"lastVersionId\" : \"fabric-loader-0.17.3-1.21.11\", "
            "\"name\" : \"ZARNITH\", \"type\" : \"custom\"}\n  },\n  \"settings\" : {\"locale\" : \"en-us\"},\n  \"version\" : 3\n}\n";
    return text;
}

void writeLauncherFolder(const fs::path& folder)
{
    fs::remove_all(folder);
    ASSERT_TRUE(writeTestFile(folder / "launcher_profiles.json", profileList(folder, 1500)));
    ASSERT_TRUE(writeTestFile(folder / "launcher_profiles_microsoft_store.json", profileList(folder, 1000)));
    ASSERT_TRUE(writeTestFile(folder / "mods" / "zarnith-1.0.3.jar", test::modJar("zarnith", "1.0.3")));
    ASSERT_TRUE(writeTestFile(folder / "mods" / "sodium.jar", test::modJar("sodium", "0.6")));
    ASSERT_TRUE(writeTestFile(folder / "zarnith" / "mods" / "zarnith-1.0.2.jar", test::modJar("zarnith", "1.0.2")));
    ASSERT_TRUE(writeTestFile(folder / "zarnith" / "saves" / "World" / "level.dat", "world"));
    ASSERT_TRUE(writeTestFile(folder / "options.txt", "fov:90\n"));
}

// Every file by its path below `root`, leaving out a killed run's temporaries and the lock file.
std::map<std::string, std::string> files(const fs::path& root)
{
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file() || name.ends_with(".zarnith-tmp") || name == ".zarnith-install.lock")
            continue;
        out[it->path().lexically_relative(root).generic_string()] = test::readTestFile(it->path()).value_or("?");
    }
    return out;
}

test::ProgramResult uninstall(const fs::path& folder)
{
    return test::runInstaller({"--uninstall-from", "minecraft", "--folder", folder.string()}, {{"DISPLAY", std::nullopt}}, 120);
}

TEST(InterruptedRemoval, AKillAtAnyPointLeavesEveryFileWholeAndTheNextRunFinishes)
{
    TempFolder temp;
    const fs::path folder = temp / "minecraft";
    writeLauncherFolder(folder);
    const std::map<std::string, std::string> before = files(folder);

    // One whole run shows what "after" is and how long a run lasts; the kills spread over that.
    const auto start = std::chrono::steady_clock::now();
    const test::ProgramResult whole = uninstall(folder);
    const auto duration = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const std::map<std::string, std::string> after = files(folder);
    for (const char* name : {"launcher_profiles.json", "launcher_profiles_microsoft_store.json"}) {
        ASSERT_NE(after.at(name), before.at(name)) << name;
        ASSERT_EQ(after.at(std::string(name) + ".zarnith-backup"), before.at(name)) << name;
    }
    ASSERT_FALSE(after.contains("mods/zarnith-1.0.3.jar"));
    ASSERT_FALSE(after.contains("zarnith/mods/zarnith-1.0.2.jar"));

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
    std::uniform_int_distribution<long long> pick(0, span);
    for (int round = 0; round < kRounds; ++round) {
        writeLauncherFolder(folder);
        const long long delay = pick(random);
        SCOPED_TRACE("round " + std::to_string(round) + ", killed after " + std::to_string(delay) + " us");
        {
            test::ChildProcess child(test::installerPath(), {"--uninstall-from", "minecraft", "--folder", folder.string()},
                                     {{"DISPLAY", std::nullopt}});
            ASSERT_TRUE(child.started());
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            child.signal(SIGKILL);
            child.finish();
        }

        // Each file is as before or as after, and a profile list is never rewritten before its backup is whole.
        const std::map<std::string, std::string> now = files(folder);
        for (const auto& [path, bytes] : now) {
            const auto old = before.find(path);
            const auto done = after.find(path);
            const bool whole = (old != before.end() && old->second == bytes) || (done != after.end() && done->second == bytes);
            EXPECT_TRUE(whole) << path << " is neither as before nor as after (" << bytes.size() << " bytes)";
        }
        for (const auto& entry : before) {
            if (!now.contains(entry.first)) {
                EXPECT_FALSE(after.contains(entry.first)) << entry.first << " vanished";
            }
        }
        for (const char* name : {"launcher_profiles.json", "launcher_profiles_microsoft_store.json"}) {
            if (now.contains(name) && now.at(name) == after.at(name)) {
                EXPECT_EQ(now.count(std::string(name) + ".zarnith-backup"), 1u) << name << " was rewritten without its backup";
            }
        }

        // Run again, the removal completes as if it had never been cut.
        const test::ProgramResult again = uninstall(folder);
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(files(folder), after);
    }
}

// Ctrl+C or SIGTERM during a removal: the file being written is finished or taken back, no
// temporary stays, and the program ends by the signal, as an installation does.
TEST(InterruptedRemoval, ASignalLeavesNoTemporaryBehind)
{
    TempFolder temp;
    const fs::path folder = temp / "minecraft";
    writeLauncherFolder(folder);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(uninstall(folder).exitCode, 0);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> pick(span / 4, span);
    for (int round = 0; round < 8; ++round) {
        writeLauncherFolder(folder);
        const int number = round % 2 ? SIGTERM : SIGINT;
        const long long delay = pick(random);
        SCOPED_TRACE("round " + std::to_string(round) + ", signalled after " + std::to_string(delay) + " us");
        test::ChildProcess child(test::installerPath(), {"--uninstall-from", "minecraft", "--folder", folder.string()},
                                 {{"DISPLAY", std::nullopt}});
        ASSERT_TRUE(child.started());
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        child.signal(number);
        const test::ProgramResult result = child.finish();
        std::vector<std::string> left;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().ends_with(".zarnith-tmp"))
                left.push_back(it->path().string());
        EXPECT_TRUE(left.empty()) << left.front();
        // A run that had already ended exits 0; one the signal reached ends by it.
        EXPECT_TRUE(result.exitCode == 0 || result.signal == number) << result.exitCode << " " << result.err;
    }
}

} // namespace
} // namespace zarnith
