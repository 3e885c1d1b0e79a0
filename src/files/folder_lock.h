#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "catalog/catalog.h"

namespace zarnith {

// An exclusive lock (flock, or LockFileEx on Windows) on ".zarnith-install.lock" in a folder, held while an
// installation writes there, so that two installers never build into the same place at once.
// The lock file stays after an installation. A removal takes it out with the rest
// (releaseAndRemove); a run that then gets the lock on the removed file sees so and opens the
// new one, so no two runs ever hold different files.
class FolderLock {
public:
    static constexpr const char* kFileName = ".zarnith-install.lock";

    enum class Outcome {
        Locked,
        Busy,       // another run held it until the wait ran out
        Cancelled,
        Unwritable, // the lock file can't be made because the folder can't be written: the
                    // writes that follow fail too and say why in the player's words
        NoLocks,    // the file system has no locks: nothing to hold, and nothing to wait for
        Refused,    // the lock can't be had for another reason: writing would be unsafe
    };

    // Waits up to `waitSeconds` for the lock, polling `cancelled`. A lock file that can't be
    // opened for writing (another user's) is locked through a read-only descriptor. On Refused,
    // `problem` says what is wrong in a lower-case fragment, for the caller's sentence.
    static Outcome acquire(const std::filesystem::path& folder, double waitSeconds,
                           const std::function<bool()>& cancelled, std::optional<FolderLock>& lock,
                           catalog::Message& problem);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    // Releases the lock and removes the lock file, unless another run holds it open.
    void releaseAndRemove();

private:
    FolderLock(std::intptr_t handle, std::filesystem::path file) : mHandle(handle), mFile(std::move(file)) {}
    std::intptr_t mHandle = -1; // the lock file's descriptor or handle
    std::filesystem::path mFile;
};

} // namespace zarnith
