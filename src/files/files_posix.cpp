#include "files/files_sys.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>


namespace zarnith::files_sys {

namespace fs = std::filesystem;

namespace {

int fdOf(Handle handle)
{
    return static_cast<int>(handle);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Locks the entry we just created. False when a cleaner got to it first: it took the new
// file for a dead one and removes it, so the caller picks another name. A file system
// without locks gives no lock and no cleaner either.
bool lockNew(int fd, const fs::path& path)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno != EWOULDBLOCK;
    }
    return nameHolds(path, fd);
}

} // namespace

Reason classify(int code)
{
    switch (code) {
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case EACCES:
    case EPERM:
        return Reason::DiskFullOrReadOnly;
    case ENAMETOOLONG:
        return Reason::NameTooLong;
    case EEXIST:
        return Reason::Exists;
    default:
        return Reason::Other;
    }
}

std::string describe(int code)
{
    return std::strerror(code);
}

int lastError()
{
    return errno;
}

int closedCode()
{
    return EBADF;
}

int outOfRangeCode()
{
    return EINVAL;
}

fs::path pathFromUtf8(std::string_view text)
{
    return fs::path(std::string(text)); // paths are bytes here: UTF-8 passes through unchanged
}

std::string utf8FromPath(const fs::path& path)
{
    return path.native();
}

int createHeldFile(const fs::path& path, Handle& handle)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    if (!lockNew(fd, path)) {
        ::close(fd); // the cleaner that holds it removes it
        return EEXIST;
    }
    handle = fd;
    return 0;
}

int createHeldFolder(const fs::path& path, Handle& handle)
{
    if (::mkdir(path.c_str(), 0755) != 0)
        return errno;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::rmdir(path.c_str());
        return EEXIST;
    }
    if (!lockNew(fd, path)) {
        ::close(fd); // the cleaner that holds it removes it
        return EEXIST;
    }
    ::fchmod(fd, 0755); // whatever the umask took away would stay with what this becomes
    handle = fd;
    return 0;
}

void close(Handle handle)
{
    ::close(fdOf(handle));
}

bool nameHolds(const fs::path& path, Handle handle)
{
    struct stat named{};
    struct stat open{};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fdOf(handle), &open) == 0 && sameFile(named, open);
}

int writeAll(Handle handle, const void* data, std::size_t size)
{
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fdOf(handle), at, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        at += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

int writeAt(Handle handle, std::uint64_t offset, const void* data, std::size_t size)
{
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t done = ::pwrite(fdOf(handle), at, size, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return done < 0 ? errno : EIO;
        at += done;
        size -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
    return 0;
}

int readAt(Handle handle, std::uint64_t offset, void* data, std::size_t size, std::size_t& got)
{
    for (;;) {
        const ssize_t done = ::pread(fdOf(handle), data, size, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return errno;
        got = static_cast<std::size_t>(done);
        return 0;
    }
}

int flush(Handle handle)
{
    return ::fsync(fdOf(handle)) == 0 ? 0 : errno;
}

bool sizeOf(Handle handle, std::uint64_t& size)
{
    struct stat info{};
    if (::fstat(fdOf(handle), &info) != 0)
        return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

int renameHeld(Handle, const fs::path& from, const fs::path& to)
{
    // The lock stays on the file through the rename: an unlocked temporary is a dead run's.
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void removeHeldFile(Handle, const fs::path& path)
{
    ::unlink(path.c_str());
}

bool removeHeldFileWherever(Handle handle, const fs::path& path)
{
    if (nameHolds(path, handle)) {
        ::unlink(path.c_str());
        return true;
    }
    // The system knows the open file's present name.
    std::error_code ec;
    const fs::path now = fs::read_symlink("/proc/self/fd/" + std::to_string(fdOf(handle)), ec);
    if (ec || now.filename() != path.filename() || !nameHolds(now, handle))
        return false;
    ::unlink(now.c_str());
    return true;
}

void removeHeldFolder(Handle& handle, const fs::path& path)
{
    std::error_code ignored;
    fs::remove_all(path, ignored); // never follows links inside
    ::close(fdOf(handle));
    handle = kNoHandle;
}

std::vector<fs::path> folderEntries(const fs::path& folder)
{
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    return entries;
}

void removeIfUnheld(const fs::path& path)
{
    // Non-blocking, so that a pipe planted under such a name can't stop us; never a link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info{};
    // A live run holds its temporary's lock; only what nobody holds is a dead run's.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &info) == 0 && nameHolds(path, fd)) {
        std::error_code ignored;
        if (S_ISDIR(info.st_mode))
            fs::remove_all(path, ignored);
        else
            ::unlink(path.c_str());
    }
    ::close(fd);
}

// Some file systems cannot sync a folder (EINVAL); there is nothing more to do on those.
int syncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int code = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return code;
}

void removeEmptyFolder(const fs::path& folder)
{
    ::rmdir(folder.c_str()); // fails, as it should, on a folder someone else has filled
}

bool isLink(const fs::path& path)
{
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool resolveLinks(const fs::path& path, fs::path& resolved, std::string& reason)
{
    std::error_code ec;
    resolved = fs::weakly_canonical(path, ec);
    if (ec)
        reason = ec.message();
    return !ec;
}

bool sameFileSystem(Handle handle, const fs::path& existing)
{
    struct stat own{};
    struct stat there{};
    return ::fstat(fdOf(handle), &own) == 0 && ::stat(existing.c_str(), &there) == 0 && own.st_dev == there.st_dev;
}

void keepPermissions(Handle handle, const fs::path& old)
{
    struct stat info{};
    if (::stat(old.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        ::fchmod(fdOf(handle), info.st_mode & 07777);
}

void makeRunnable(Handle handle)
{
    struct stat info{};
    if (::fstat(fdOf(handle), &info) == 0)
        ::fchmod(fdOf(handle), (info.st_mode & 07777) | ((info.st_mode & 0444) >> 2));
}

std::FILE* openForReading(const fs::path& path, bool followLinks)
{
    // Non-blocking to open, so that a pipe put in a file's place can't stop the reader; then
    // only a regular file is read, and reading blocks as usual.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return nullptr;
    struct stat info{};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
}

namespace {

constexpr int kLockOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK; // never a link, never stuck on a pipe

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

LockFile openLockFile(const fs::path& path, Handle& handle, std::string& problem)
{
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kLockOpenFlags, 0644);
    int code = fd < 0 ? errno : 0;
    if (fd < 0 && (code == EACCES || code == EPERM || code == EROFS)) {
        // Another user's lock file (0644) refuses writing, but flock works on a descriptor
        // opened for reading alone.
        fd = ::open(path.c_str(), O_RDONLY | kLockOpenFlags);
        if (fd < 0 && errno == ENOENT)
            return LockFile::Unwritable; // no lock file, and no right to make one
        if (fd < 0)
            code = errno;
    } else if (fd < 0 && folderRefusesWrites(code)) {
        return LockFile::Unwritable;
    }
    struct stat info{};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // A folder (EISDIR), a link (ELOOP), a pipe or a socket at the lock's name: nothing
        // another run could lock with us.
        const bool notFile = fd >= 0 || code == EISDIR || code == ELOOP || code == ENXIO;
        if (fd >= 0)
            ::close(fd);
        if (notFile)
            return LockFile::NotAFile;
        problem = std::strerror(code);
        return LockFile::Failed;
    }
    handle = fd;
    return LockFile::Opened;
}

LockTry tryLock(Handle handle, std::string& problem)
{
    if (::flock(fdOf(handle), LOCK_EX | LOCK_NB) == 0)
        return LockTry::Locked;
    const int code = errno;
    if (code == EWOULDBLOCK || code == EINTR)
        return LockTry::Held;
    if (withoutLocks(code))
        return LockTry::NoLocks;
    problem = std::strerror(code);
    return LockTry::Failed;
}

void releaseLock(Handle handle)
{
    ::close(fdOf(handle)); // closing releases the lock
}

void releaseAndRemoveLock(Handle handle, const fs::path& path)
{
    // Removed while still held: a run waiting on this file finds it gone once it has the lock.
    if (nameHolds(path, handle))
        ::unlink(path.c_str());
    releaseLock(handle);
}

bool heldElsewhere(const fs::path&)
{
    return false; // an open file is removed or replaced all the same
}

void startWriteBack(Handle handle, std::uint64_t offset, std::uint64_t length)
{
    ::sync_file_range(fdOf(handle), static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
}

void waitForWriteBack(Handle handle, std::uint64_t length)
{
    ::sync_file_range(fdOf(handle), 0, static_cast<off64_t>(length), SYNC_FILE_RANGE_WAIT_BEFORE);
}

void randomBits(std::uint64_t (&bits)[4])
{
    bits[0] = bits[1] = bits[2] = bits[3] = 0;
    if (::getrandom(bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        // No entropy yet (early boot): the names need only differ, and the exclusive create
        // that follows catches the rare clash.
        static std::atomic<std::uint64_t> counter{0};
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        bits[0] ^= static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30);
        bits[1] ^= static_cast<std::uint64_t>(::getpid()) * 0x9e3779b97f4a7c15ull + counter.fetch_add(1);
    }
}

} // namespace zarnith::files_sys
