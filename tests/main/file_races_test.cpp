// The real program where its lock can't protect it: a lock name taken by something else, a lock
// file it may only read, and runs whose lock folders differ while the files they write coincide.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files/folder_lock.h"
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

std::string destinationFixture(const std::string& name)
{
    return test::readTestFile(fs::path(ZARNITH_TEST_DATA_DIR) / "destinations" / name).value_or("");
}

// Entries below `root` named as the program's temporaries and staging folders are named.
std::vector<std::string> leftovers(const fs::path& root)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().ends_with(".zarnith-tmp"))
            found.push_back(fs::relative(it->path(), root).string());
    }
    return found;
}

class FileRaces : public ::testing::Test {
protected:
    FileRaces()
    {
        served.bytes = HttpReply::patternBytes(1 << 20);
        listUrl = server.serveReleaseList("/v1/downloads.json", {served});
        artifact = server.artifactUrl(served).substr(server.origin().size());
        // Every other download stops halfway until the round releases it, so that one run
        // finishes while the other is still writing.
        const std::string bytes = served.bytes;
        server.route(artifact, [this, bytes](const test::HttpRequest&) {
            return requests.fetch_add(1) % 2 == 0 ? HttpReply::text(bytes, "application/java-archive")
                                                  : HttpReply::stall(bytes, bytes.size() / 2);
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
        return {{"ZARNITH_FABRIC_META_URL", server.origin()}, {"HOME", temp.string()}, {"XDG_DATA_HOME", std::nullopt}};
    }

    // Runs every installation at once; round after round, each one that says "Installed." must
    // have left whole files, checked by `check` as soon as it has ended, while the other may
    // still be writing.
    void race(const std::vector<std::vector<std::string>>& runs, int rounds, const std::function<void()>& beforeRound,
              const std::function<void()>& check)
    {
        int installed = 0;
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            beforeRound();
            std::mutex mutex;
            std::vector<std::optional<test::ProgramResult>> results(runs.size());
            std::vector<bool> checked(runs.size(), false);
            const auto checkEnded = [&] {
                std::lock_guard lock(mutex);
                for (std::size_t i = 0; i < runs.size(); ++i) {
                    if (!results[i] || checked[i])
                        continue;
                    checked[i] = true;
                    if (results[i]->exitCode == 0) {
                        EXPECT_TRUE(results[i]->out.ends_with("Installed.\n")) << results[i]->out;
                        ++installed;
                        check();
                    } else {
                        EXPECT_EQ(results[i]->exitCode, 1) << results[i]->err;
                        EXPECT_TRUE(results[i]->err.starts_with("Failed: ")) << results[i]->err;
                    }
                }
            };
            {
                std::vector<std::jthread> threads;
                for (std::size_t i = 0; i < runs.size(); ++i) {
                    threads.emplace_back([&, i] {
                        // Staggered a little differently each round, so that each run's
                        // steps meet the other's at other moments.
                        std::this_thread::sleep_for(std::chrono::milliseconds((round * 37 + int(i) * 53) % 120));
                        test::ProgramResult result = test::runInstaller(runs[i], environment());
                        std::lock_guard lock(mutex);
                        results[i] = std::move(result);
                    });
                }
                const auto anyEnded = [&] {
                    std::lock_guard lock(mutex);
                    for (const auto& result : results) {
                        if (result)
                            return true;
                    }
                    return false;
                };
                const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (!anyEnded() && std::chrono::steady_clock::now() < limit)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                checkEnded();
                server.releaseStalls();
            }
            checkEnded();
            EXPECT_EQ(leftovers(temp.path()), std::vector<std::string>{});
        }
        EXPECT_GT(installed, 0);
    }

    std::atomic<int> requests{0}; // of the jar; before the server, whose threads read it
    HttpServer server;
    ServedRelease served;
    std::string listUrl;
    std::string artifact;
    TempFolder temp;
};

TEST_F(FileRaces, ALockNameTakenByAnythingButAFileStopsTheRun)
{
    const struct {
        const char* name;
        std::function<void(const fs::path& lock, const fs::path& victim)> plant;
    } cases[] = {
        {"folder", [](const fs::path& l, const fs::path&) { fs::create_directories(l); }},
        {"link to a file", [](const fs::path& l, const fs::path& v) { fs::create_symlink(v, l); }},
        {"pipe", [](const fs::path& l, const fs::path&) { ASSERT_EQ(mkfifo(l.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path mods = temp / c.name / "mods";
        const fs::path lock = mods / FolderLock::kFileName;
        const fs::path victim = temp / c.name / "victim.txt";
        ASSERT_TRUE(test::writeTestFile(victim, "precious"));
        fs::create_directories(mods);
        c.plant(lock, victim);

        const test::ProgramResult result = test::runInstaller(arguments("folder", mods), environment());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "Failed: Couldn't lock " + lock.string() +
                                  " (not a regular file). Remove it, then install again. Nothing was changed.\n");
        EXPECT_EQ(test::entries(mods), std::set<std::string>{FolderLock::kFileName});
        EXPECT_EQ(test::readTestFile(victim), "precious");
    }
    EXPECT_EQ(server.hits(artifact), 0);
}

// A lock file the program may only read (a read-only mount of that one file; permission bits
// don't stop root), while this process holds the lock: the run waits instead of writing beside
// the holder, and goes on once it is released.
TEST_F(FileRaces, ALockFileThatRefusesWritingStillKeepsRunsApart)
{
    const fs::path mods = temp / "mods";
    const fs::path lockPath = mods / FolderLock::kFileName;
    ASSERT_TRUE(test::writeTestFile(lockPath, ""));
    if (mount(lockPath.c_str(), lockPath.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "can't bind-mount here: " << std::strerror(errno);
    const bool readOnly = mount(nullptr, lockPath.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    struct Unmount {
        fs::path path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{lockPath};
    ASSERT_TRUE(readOnly) << std::strerror(errno);
    ASSERT_EQ(::open(lockPath.c_str(), O_RDWR | O_CLOEXEC), -1);
    std::optional<FolderLock> held;
    catalog::Message problem;
    ASSERT_EQ(FolderLock::acquire(mods, 0, {}, held, problem), FolderLock::Outcome::Locked);

    test::ProgramResult result;
    std::jthread run([&] { result = test::runInstaller(arguments("folder", mods), environment()); });
    // It has read the list and reached the lock; it must not fetch the jar while we hold it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server.hits("/v1/downloads.json") == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(server.hits(artifact), 0);
    held.reset();
    run.join();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(server.hits(artifact), 1);
    EXPECT_TRUE(test::readTestFile(mods / served.fileName) == served.bytes) << "the installed jar differs";
}

// The Minecraft Launcher with its own game folder locks the launcher's folder; a folder
// installation into that game folder's mods locks the mods folder. Both write one jar.
TEST_F(FileRaces, RunsWithDifferentLocksIntoOneModsFolderLeaveOnlyWholeJars)
{
    const fs::path launcher = temp / "minecraft";
    ASSERT_TRUE(test::writeTestFile(launcher / "launcher_profiles.json",
                                    destinationFixture("minecraft/launcher_profiles.json")));
    const fs::path mods = launcher / "zarnith" / "mods";
    const fs::path jar = mods / served.fileName;
    race({arguments("minecraft", launcher), arguments("folder", mods)}, 8,
         [&] { fs::remove(jar); },
         [&] { EXPECT_TRUE(test::readTestFile(jar) == served.bytes) << "a run said Installed. over a broken jar"; });
}

// Two Prism data folders whose instances folders are one folder through a link.
TEST_F(FileRaces, PrismFoldersSharingTheirInstancesLeaveOnlyWholeInstances)
{
    const fs::path shared = temp / "shared-instances";
    fs::create_directories(shared);
    std::vector<std::vector<std::string>> runs;
    for (const char* name : {"prism-a", "prism-b"}) {
        ASSERT_TRUE(test::writeTestFile(temp / name / "prismlauncher.cfg", "[General]\n"));
        fs::create_directory_symlink(shared, temp / name / "instances");
        runs.push_back(arguments("prism", temp / name));
    }
    const fs::path instance = shared / "ZARNITH";
    int round = 0;
    race(runs, 8,
         [&] {
             if (round++ % 2 == 0) // every other round builds the instance anew
                 fs::remove_all(instance);
         },
         [&] {
             EXPECT_TRUE(fs::is_regular_file(instance / "instance.cfg"));
             EXPECT_TRUE(fs::is_regular_file(instance / "mmc-pack.json"));
             EXPECT_TRUE(test::readTestFile(instance / "minecraft" / "mods" / served.fileName) == served.bytes)
                 << "a run said Installed. over a broken instance";
         });
}

} // namespace
} // namespace zarnith
