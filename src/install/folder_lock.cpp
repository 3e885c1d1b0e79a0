#include "install/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

namespace zarnith {

namespace fs = std::filesystem;

namespace {

constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK; // never a link, never stuck on a pipe

// Refusals of a new lock file that mean the folder takes no new file at all.
bool folderRefusesWrites(int code)
{
    switch (code) {
    case ENOSPC:
    case EDQUOT:
    case ENOENT:  // the folder itself couldn't be made
    case ENOTDIR: // a file stands where the folder should be
        return true;
    default:
        return false;
    }
}

bool withoutLocks(int code)
{
    return code == ENOLCK || code == EOPNOTSUPP || code == ENOSYS;
}

} // namespace

FolderLock::Outcome FolderLock::acquire(const fs::path& folder, double waitSeconds,
                                        const std::function<bool()>& cancelled, std::optional<FolderLock>& lock,
                                        std::string& problem)
{
    lock.reset();
    problem.clear();
    std::error_code ec;
    fs::create_directories(folder, ec); // the installation is about to write into it anyway
    const fs::path path = folder / kFileName;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kOpenFlags, 0644);
    int code = fd < 0 ? errno : 0;
    if (fd < 0 && (code == EACCES || code == EPERM || code == EROFS)) {
        // Another user's lock file (0644) refuses writing, but flock works on a descriptor
        // opened for reading alone.
        fd = ::open(path.c_str(), O_RDONLY | kOpenFlags);
        if (fd < 0 && errno == ENOENT)
            return Outcome::Unwritable; // no lock file, and no right to make one
        if (fd < 0)
            code = errno;
    } else if (fd < 0 && folderRefusesWrites(code)) {
        return Outcome::Unwritable;
    }
    struct stat info{};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // A folder (EISDIR), a link (ELOOP), a pipe or a socket at the lock's name: nothing
        // another run could lock with us.
        const bool notFile = fd >= 0 || code == EISDIR || code == ELOOP || code == ENXIO;
        problem = notFile ? "not a regular file" : std::strerror(code);
        if (fd >= 0)
            ::close(fd);
        return Outcome::Refused;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lock.emplace(FolderLock(fd));
            return Outcome::Locked;
        }
        code = errno;
        if (code != EWOULDBLOCK && code != EINTR) {
            ::close(fd);
            if (withoutLocks(code))
                return Outcome::NoLocks;
            problem = std::strerror(code);
            return Outcome::Refused;
        }
        if (cancelled && cancelled()) {
            ::close(fd);
            return Outcome::Cancelled;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return Outcome::Busy;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

FolderLock::FolderLock(FolderLock&& other) noexcept : mFd(std::exchange(other.mFd, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept
{
    if (this != &other) {
        if (mFd >= 0)
            ::close(mFd);
        mFd = std::exchange(other.mFd, -1);
    }
    return *this;
}

FolderLock::~FolderLock()
{
    if (mFd >= 0)
        ::close(mFd); // closing releases the lock
}

} // namespace zarnith
