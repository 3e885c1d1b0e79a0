#include "install/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

namespace zarnith {

namespace fs = std::filesystem;

FolderLock::Outcome FolderLock::acquire(const fs::path& folder, double waitSeconds,
                                        const std::function<bool()>& cancelled, std::optional<FolderLock>& lock)
{
    lock.reset();
    std::error_code ec;
    fs::create_directories(folder, ec); // the installation is about to write into it anyway
    const fs::path path = folder / kFileName;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return Outcome::Unavailable;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lock.emplace(FolderLock(fd));
            return Outcome::Locked;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd); // a file system without locks
            return Outcome::Unavailable;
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
