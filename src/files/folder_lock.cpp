/*
 * Takes and gives up the exclusive lock a FolderLock stands for. Opening the lock file and locking
 * it are separate steps, so acquire locks first and then checks that the path still leads to the
 * file it locked, starting over with a fresh open if it doesn't. A lock that is won moves into the
 * caller's optional. From then on mHandle alone tells whether the object holds something: moving,
 * releasing and destroying all test it against kNoHandle.
 */
#include "files/folder_lock.h"

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "files/files_sys.h"

namespace zarnith {

namespace fs = std::filesystem;

// The outer loop opens the lock file, the inner one polls for the lock on that open file. Control
// returns to the outer loop only after a lock was won on a file the path no longer names.
FolderLock::Outcome FolderLock::acquire(const fs::path& folder, double waitSeconds,
                                        const std::function<bool()>& cancelled, std::optional<FolderLock>& lock,
                                        catalog::Message& problem)
{
    // Drops a lock the caller still has in `lock` before trying, so that this call doesn't wait
    // for its own caller.
    lock.reset();
    problem = {};
    std::error_code ec;
    // The error code overload doesn't throw; a folder that couldn't be made shows up when the lock
    // file is opened below.
    fs::create_directories(folder, ec); // the installation is about to write into it anyway
    const fs::path file = folder / kFileName;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    for (;;) {
        files_sys::Handle handle = files_sys::kNoHandle;
        std::string systemProblem;
        switch (files_sys::openLockFile(file, handle, systemProblem)) {
        case files_sys::LockFile::Opened:
            break;
        case files_sys::LockFile::Unwritable:
            return Outcome::Unwritable;
        case files_sys::LockFile::NotAFile:
            // TRANSLATORS: why the lock file can't be used; shown inside "(...)" after its path.
            problem = catalog::msg("not a regular file");
            return Outcome::Refused;
        case files_sys::LockFile::Failed:
            problem = catalog::Message::verbatim(std::move(systemProblem));
            return Outcome::Refused;
        }
        for (;;) {
            switch (files_sys::tryLock(handle, systemProblem)) {
            case files_sys::LockTry::Locked:
                // Must come after locking: checked earlier, the file could still be taken out
                // between the check and the lock.
                if (files_sys::nameHolds(file, handle)) {
                    lock.emplace(FolderLock(handle, file));
                    return Outcome::Locked;
                }
                // A removal took this file out while we waited: the lock to hold is the new file's.
                files_sys::releaseLock(handle);
                // The break below leaves only the switch, so the empty handle is what tells the
                // code after it to reopen.
                handle = files_sys::kNoHandle;
                break;
            case files_sys::LockTry::NoLocks:
                files_sys::close(handle);
                return Outcome::NoLocks;
            case files_sys::LockTry::Failed:
                files_sys::close(handle);
                problem = catalog::Message::verbatim(std::move(systemProblem));
                return Outcome::Refused;
            case files_sys::LockTry::Held:
                break;
            }
            if (handle == files_sys::kNoHandle) {
                if (std::chrono::steady_clock::now() >= deadline)
                    return Outcome::Busy;
                break; // open the lock file anew
            }
            if (cancelled && cancelled()) {
                files_sys::close(handle);
                return Outcome::Cancelled;
            }
            // Tested after an attempt, so even a wait of 0 tries once. With 0.25 seconds the
            // attempts fall at about 0, 100, 200 and 300 ms, and the last one ends in Busy.
            if (std::chrono::steady_clock::now() >= deadline) {
                files_sys::close(handle);
                return Outcome::Busy;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : mHandle(std::exchange(other.mHandle, files_sys::kNoHandle)), mFile(std::move(other.mFile))
{
}

void FolderLock::releaseAndRemove()
{
    // The exchange empties mHandle before the call, so a second call or the destructor finds
    // nothing left to release.
    if (mHandle != files_sys::kNoHandle)
        files_sys::releaseAndRemoveLock(std::exchange(mHandle, files_sys::kNoHandle), mFile);
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept
{
    if (this != &other) {
        // The lock held so far has to go first, as its handle is about to be overwritten.
        if (mHandle != files_sys::kNoHandle)
            files_sys::releaseLock(mHandle);
        mHandle = std::exchange(other.mHandle, files_sys::kNoHandle);
        mFile = std::move(other.mFile);
    }
    return *this;
}

FolderLock::~FolderLock()
{
    if (mHandle != files_sys::kNoHandle)
        files_sys::releaseLock(mHandle);
}

} // namespace zarnith
