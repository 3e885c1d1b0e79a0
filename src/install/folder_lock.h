#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zarnith {

// An exclusive advisory lock (flock) on ".zarnith-install.lock" in a folder, held while an
// installation writes there, so that two installers never build into the same place at once.
// The lock file stays: removing it would let a third run lock a file nobody else sees.
class FolderLock {
public:
    static constexpr const char* kFileName = ".zarnith-install.lock";

    enum class Outcome { Locked, Busy, Cancelled, Unavailable };

    // Waits up to `waitSeconds` for the lock, polling `cancelled`. Unavailable when the lock
    // file can't be made (a read-only folder, say): then there is nothing to protect either,
    // and the caller's own writes will report why.
    static Outcome acquire(const std::filesystem::path& folder, double waitSeconds,
                           const std::function<bool()>& cancelled, std::optional<FolderLock>& lock);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

private:
    explicit FolderLock(int fd) : mFd(fd) {}
    int mFd = -1;
};

} // namespace zarnith
