/*
 * Checks that two installations into one folder take turns. The fixture plays the first installer:
 * it locks a temporary Prism folder and keeps that lock in a member, so a job started by a test
 * finds the folder taken. One test leaves the lock in place and sees the job give up or end as
 * cancelled, another releases it halfway and sees the job finish. The last case needs no fixture
 * and tries a path where no lock file can be made.
 */
#include "install/folder_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "destination_rig.h"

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
        ASSERT_EQ(FolderLock::acquire(temp.path(), 0, {}, held), FolderLock::Outcome::Locked);
    }

    InstallJob::Context prism() const { return rig.context(Destination::PrismLauncher, temp.string()); }

    DestinationRig rig;
    TempFolder temp;
    // Declared after temp, so it is destroyed first and the lock is released before its folder
    // goes.
    std::optional<FolderLock> held;
};

TEST_F(FolderLockTest, ARunIntoALockedFolderWaitsThenGivesUpWithoutWriting)
{
    std::optional<FolderLock> second;
    EXPECT_EQ(FolderLock::acquire(temp.path(), 0.3, {}, second), FolderLock::Outcome::Busy);
    EXPECT_FALSE(second);

    const RunSnapshot done = test::runJob(prism());
    EXPECT_TRUE(done.failed);
    EXPECT_EQ(done.error, "Another installation is writing to " + temp.string() + ". Wait for it to finish, then try again.");
    EXPECT_FALSE(fs::exists(temp / "instances"));

    // Cancelling while it waits ends it as a cancel.
    InstallJob job(prism());
    // The fixture still holds the lock here, so after half a second the job has had time to start
    // and is still waiting when the cancel comes.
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
    EXPECT_EQ(FolderLock::acquire(temp.path(), 0, {}, held), FolderLock::Outcome::Locked);
}

TEST(FolderLock, AFolderWithoutRoomForTheLockFileIsNoReasonToStop)
{
    TempFolder temp;
    // A regular file stands where the folder should be, so no lock file can be created inside it.
    // That is a different outcome from Busy, where another holder is in the way.
    ASSERT_TRUE(test::writeTestFile(temp / "file", "not a folder"));
    std::optional<FolderLock> lock;
    EXPECT_EQ(FolderLock::acquire(temp / "file", 0, {}, lock), FolderLock::Outcome::Unavailable);
    EXPECT_FALSE(lock);
}

} // namespace
} // namespace zarnith
