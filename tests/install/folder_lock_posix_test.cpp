#include "files/folder_lock.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include <thread>

#include "support/destination_rig.h"
#include "support/message_text.h"
#include "support/small_disk.h"

// A file system without locks, for the folders below gNoLocksBelow: this test program defines
// flock itself and refuses it there as such file systems do (ENOLCK), passing every other call on.
namespace {

std::mutex gNoLocksMutex;
std::string gNoLocksBelow; // empty: every file system locks

bool refusesLocks(int fd)
{
    std::lock_guard lock(gNoLocksMutex);
    if (gNoLocksBelow.empty())
        return false;
    char buffer[PATH_MAX];
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buffer, sizeof buffer);
    return length > 0 && std::string(buffer, static_cast<std::size_t>(length)).starts_with(gNoLocksBelow);
}

} // namespace

extern "C" int flock(int fd, int operation) noexcept
{
    using Real = int (*)(int, int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "flock"));
    if (refusesLocks(fd)) {
        errno = ENOLCK;
        return -1;
    }
    return real(fd, operation);
}

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::DestinationRig;
using test::TempFolder;

// The test holds the lock the way another installer into the same Prism folder would.
class FolderLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::writeTestFile(temp / "prismlauncher.cfg", "[General]\n"));
        ASSERT_EQ(FolderLock::acquire(temp.path(), 0, {}, held, problem), FolderLock::Outcome::Locked);
    }

    InstallJob::Context prism() const { return rig.context(Destination::PrismLauncher, temp.string()); }

    DestinationRig rig;
    TempFolder temp;
    std::optional<FolderLock> held;
    catalog::Message problem;
};

TEST_F(FolderLockTest, ARunIntoALockedFolderWaitsThenGivesUpWithoutWriting)
{
    std::optional<FolderLock> second;
    EXPECT_EQ(FolderLock::acquire(temp.path(), 0.3, {}, second, problem), FolderLock::Outcome::Busy);
    EXPECT_FALSE(second);

    const RunSnapshot done = test::runJob(prism());
    EXPECT_TRUE(done.failed);
    EXPECT_EQ(done.error, "Another installation is writing to " + temp.string() + ". Wait for it to finish, then try again.");
    EXPECT_FALSE(fs::exists(temp / "instances"));

    // Cancelling while it waits ends it as a cancel.
    InstallJob job(prism());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    job.cancel();
    const RunSnapshot cancelled = test::waitUntilFinished(job);
    EXPECT_EQ(cancelled.error, "Installation cancelled. Nothing more was changed.");
    EXPECT_FALSE(fs::exists(temp / "instances"));
}

TEST_F(FolderLockTest, ARunGoesOnOnceTheOtherEndsAndTheLockFileStays)
{
    InstallJob job(prism());
    std::this_thread::sleep_for(std::chrono::seconds(1)); // the job is waiting by now
    EXPECT_FALSE(fs::exists(temp / "instances/ZARNITH"));
    held.reset();
    const RunSnapshot done = test::waitUntilFinished(job);
    ASSERT_FALSE(done.failed) << done.error;
    EXPECT_EQ(test::readTestFile(temp / "instances/ZARNITH/minecraft/mods/zarnith-1.0.3.jar"), rig.served.bytes);
    EXPECT_TRUE(fs::is_regular_file(temp / ".zarnith-install.lock"));

    // Released with the job: the next one locks at once.
    EXPECT_EQ(FolderLock::acquire(temp.path(), 0, {}, held, problem), FolderLock::Outcome::Locked);
}

// A removal takes the lock file out as it lets go: the run that waited on the old file opens the
// new one, and a third run then waits for it instead of locking a file nobody else sees.
TEST_F(FolderLockTest, AWaiterOnARemovedLockFileLocksTheNewOne)
{
    std::optional<FolderLock> waiter;
    FolderLock::Outcome outcome = FolderLock::Outcome::Refused;
    std::thread waiting([&] { outcome = FolderLock::acquire(temp.path(), 5, {}, waiter, problem); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // it waits on the file by now
    held->releaseAndRemove();
    waiting.join();
    ASSERT_EQ(outcome, FolderLock::Outcome::Locked);
    EXPECT_TRUE(fs::is_regular_file(temp / FolderLock::kFileName));
    std::optional<FolderLock> third;
    catalog::Message thirdProblem;
    EXPECT_EQ(FolderLock::acquire(temp.path(), 0.3, {}, third, thirdProblem), FolderLock::Outcome::Busy);
}

TEST(FolderLock, AFolderThatCantBeWrittenLeavesTheWordsToTheWrite)
{
    TempFolder temp;
    ASSERT_TRUE(test::writeTestFile(temp / "file", "not a folder"));
    std::optional<FolderLock> lock;
    catalog::Message problem;
    EXPECT_EQ(FolderLock::acquire(temp / "file", 0, {}, lock, problem), FolderLock::Outcome::Unwritable);
    EXPECT_FALSE(lock);

    test::SmallDisk disk(temp / "disk");
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    fs::create_directories(temp / "disk" / "empty");
    fs::create_directories(temp / "disk" / "locked");
    ASSERT_TRUE(test::writeTestFile(temp / "disk" / "locked" / FolderLock::kFileName, ""));
    ASSERT_TRUE(disk.makeReadOnly());
    EXPECT_EQ(FolderLock::acquire(temp / "disk" / "empty", 0, {}, lock, problem), FolderLock::Outcome::Unwritable);
    // A lock file that is there locks on a read-only disk too, through a read-only descriptor.
    EXPECT_EQ(FolderLock::acquire(temp / "disk" / "locked", 0, {}, lock, problem), FolderLock::Outcome::Locked);
    std::optional<FolderLock> second;
    EXPECT_EQ(FolderLock::acquire(temp / "disk" / "locked", 0, {}, second, problem), FolderLock::Outcome::Busy);
}

TEST(FolderLock, ALockNameTakenByAnythingButAFileStopsTheRunBeforeAnyWrite)
{
    const struct {
        const char* name;
        std::function<void(const fs::path& lockPath, const fs::path& victim)> plant;
    } cases[] = {
        {"folder", [](const fs::path& l, const fs::path&) { fs::create_directories(l / "inside"); }},
        {"link to a file", [](const fs::path& l, const fs::path& v) { fs::create_symlink(v, l); }},
        {"dangling link", [](const fs::path& l, const fs::path& v) { fs::create_symlink(v.string() + "-missing", l); }},
        {"pipe", [](const fs::path& l, const fs::path&) { ASSERT_EQ(mkfifo(l.c_str(), 0600), 0); }},
    };
    DestinationRig rig;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const fs::path mods = temp / "mods";
        const fs::path lockPath = mods / FolderLock::kFileName;
        const fs::path victim = temp / "victim.txt";
        ASSERT_TRUE(test::writeTestFile(victim, "precious"));
        fs::create_directories(mods);
        c.plant(lockPath, victim);

        std::optional<FolderLock> lock;
        catalog::Message problem;
        EXPECT_EQ(FolderLock::acquire(mods, 0, {}, lock, problem), FolderLock::Outcome::Refused);
        EXPECT_EQ(problem, "not a regular file");

        const RunSnapshot done = test::runJob(rig.context(Destination::OtherFolder, mods.string()));
        EXPECT_TRUE(done.failed);
        EXPECT_EQ(done.error, "Couldn't lock " + lockPath.string() +
                                  " (not a regular file). Remove it, then install again. Nothing was changed.");
        // The reason is translated with the sentence that carries it.
        EXPECT_EQ(done.error.in(catalog::Language::German),
                  lockPath.string() + " konnte nicht gesperrt werden (keine normale Datei). Entferne die Datei und "
                                      "installiere dann erneut. Es wurde nichts geändert.");
        EXPECT_EQ(test::entries(mods), std::set<std::string>{FolderLock::kFileName});
        EXPECT_EQ(test::readTestFile(victim), "precious");
        EXPECT_FALSE(fs::exists(victim.string() + "-missing"));
    }
}

// Run as root, the test can be the other user: a child process that gave up root meets a lock
// file root made with mode 0644, which it may read but not write.
TEST(FolderLock, ALockFileOfAnotherUserStillLocks)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user";
    TempFolder temp;
    fs::permissions(temp.path(), fs::perms(0755));
    ASSERT_TRUE(test::writeTestFile(temp / FolderLock::kFileName, ""));
    fs::permissions(temp / FolderLock::kFileName, fs::perms(0644));
    // What the other user's acquire gives, as its exit code.
    const auto asOtherUser = [&] {
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(100);
            std::optional<FolderLock> lock;
            catalog::Message problem;
            _exit(static_cast<int>(FolderLock::acquire(temp.path(), 0, {}, lock, problem)));
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    std::optional<FolderLock> held;
    catalog::Message problem;
    ASSERT_EQ(FolderLock::acquire(temp.path(), 0, {}, held, problem), FolderLock::Outcome::Locked);
    EXPECT_EQ(asOtherUser(), static_cast<int>(FolderLock::Outcome::Busy));
    held.reset();
    EXPECT_EQ(asOtherUser(), static_cast<int>(FolderLock::Outcome::Locked));
    // One it can't even read is a reason to stop, not to go on unlocked.
    fs::permissions(temp / FolderLock::kFileName, fs::perms::none);
    EXPECT_EQ(asOtherUser(), static_cast<int>(FolderLock::Outcome::Refused));
}

TEST(FolderLock, WithoutLocksTheRunGoesOnAndSaysSo)
{
    DestinationRig rig;
    TempFolder temp;
    const fs::path mods = fs::canonical(temp.path()) / "mods";
    // What a killed run left can't be told from a live run's here, so it stays.
    const fs::path leftover = mods / ".zarnith-1.0.2.jar.0123456789abcdef.zarnith-tmp";
    ASSERT_TRUE(test::writeTestFile(leftover, "someone's"));
    {
        std::lock_guard lock(gNoLocksMutex);
        gNoLocksBelow = mods.string();
    }
    std::optional<FolderLock> lock;
    catalog::Message problem;
    EXPECT_EQ(FolderLock::acquire(mods, 0, {}, lock, problem), FolderLock::Outcome::NoLocks);
    const RunSnapshot done = test::runJob(rig.context(Destination::OtherFolder, mods.string()));
    {
        std::lock_guard lock(gNoLocksMutex);
        gNoLocksBelow.clear();
    }
    ASSERT_FALSE(done.failed) << done.error;
    EXPECT_EQ(done.notice, "Installing without a lock: the file system of " + mods.string() + " has none.");
    EXPECT_EQ(test::readTestFile(mods / "zarnith-1.0.3.jar"), rig.served.bytes);
    EXPECT_EQ(test::readTestFile(leftover), "someone's");
}

} // namespace
} // namespace zarnith
