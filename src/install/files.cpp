#include "install/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "install/files_sys.h"

namespace zarnith {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTemporarySuffix = ".zarnith-tmp";
constexpr std::size_t kRandomDigits = 16;
// Write-back runs this far behind the writer at most, which bounds the data waiting in memory.
constexpr std::uint64_t kWriteBackStep = 8u << 20;
// Attempts at a name of our own before giving up; a clash needs another run with the same
// random digits or a cleaner that took the new file for a dead one.
constexpr int kNameAttempts = 8;

bool hasNul(const fs::path& path)
{
    return path.native().find('\0') != std::string::npos;
}

// A path as a message shows it: a NUL byte would cut the line short.
std::string printable(const fs::path& path)
{
    std::string text = utf8FromPath(path);
    for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at + 2))
        text.replace(at, 1, "\\0");
    return text;
}

// Only a full disk or a folder we may not write to earns the familiar question; anything
// else the system refuses (a name too long for the file system, say) is named as it is.
std::string writeFailure(const fs::path& shown, int code)
{
    std::string reason;
    switch (code) {
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case EACCES:
    case EPERM:
        reason = "is the disk full or the folder read-only?";
        break;
    case ENAMETOOLONG:
        reason = "the name is too long for this file system";
        break;
    default:
        reason = std::strerror(code);
        break;
    }
    return "couldn't write " + printable(shown) + " (" + reason + ")";
}

// Some file systems cannot sync a folder (EINVAL); there is nothing more to do on those.
int syncFolderCode(const fs::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int code = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return code;
}

// The missing ancestors of `folder`, outermost first.
std::vector<fs::path> missingFolders(const fs::path& folder)
{
    std::vector<fs::path> missing;
    for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(at, ec)))
            break;
        missing.insert(missing.begin(), at);
        if (at == at.parent_path())
            break;
    }
    return missing;
}

void removeEmptyFolders(const std::vector<fs::path>& outermostFirst)
{
    for (auto it = outermostFirst.rbegin(); it != outermostFirst.rend(); ++it)
        ::rmdir(it->c_str()); // fails, as it should, on a folder someone else has filled
}

// "." + name + "." + random digits + ".zarnith-tmp"
fs::path temporaryName(const fs::path& finalPath)
{
    fs::path name = finalPath.parent_path();
    name /= "." + finalPath.filename().native() + "." + files_sys::randomHex(kRandomDigits) + std::string(kTemporarySuffix);
    return name;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool isTemporaryName(std::string_view name)
{
    if (name.size() < 2 + 1 + kRandomDigits + kTemporarySuffix.size() || name.front() != '.' ||
        !name.ends_with(kTemporarySuffix))
        return false;
    name.remove_suffix(kTemporarySuffix.size());
    const std::string_view digits = name.substr(name.size() - kRandomDigits);
    name.remove_suffix(kRandomDigits);
    for (char c : digits) {
        if (!isHexDigit(c))
            return false;
    }
    return name.back() == '.';
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the name `path` still leads to the open file `fd`.
bool nameHolds(const fs::path& path, int fd)
{
    struct stat named{};
    struct stat open{};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && sameFile(named, open);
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

// Nearest existing folder at or above `folder`, for questions about its file system.
fs::path existingAncestor(fs::path folder)
{
    std::error_code ec;
    while (!folder.empty() && !fs::exists(folder, ec) && folder != folder.parent_path())
        folder = folder.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// Makes the missing folders of `folder`; those it made are appended to `created`.
bool makeFolders(const fs::path& folder, std::vector<fs::path>& created, std::string& error)
{
    if (folder.empty())
        return true;
    std::vector<fs::path> missing = missingFolders(folder);
    created.insert(created.end(), missing.begin(), missing.end());
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "couldn't create the folder " + printable(folder) + " (" + ec.message() + ")";
        return false;
    }
    return true;
}

} // namespace

std::optional<TempFile> TempFile::create(const fs::path& finalPath, std::string& error, LinkRule links)
{
    if (hasNul(finalPath)) {
        error = "couldn't write " + printable(finalPath) + " (the name contains a NUL byte)";
        return std::nullopt;
    }

    TempFile file;
    file.mShown = finalPath;
    file.mTarget = finalPath;
    struct stat info{};
    const bool linked = ::lstat(finalPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    if (linked && links == LinkRule::WriteThrough) {
        std::error_code ec;
        file.mTarget = fs::weakly_canonical(finalPath, ec);
        if (ec) {
            error = "couldn't write " + printable(finalPath) + " (its link can't be followed: " + ec.message() + ")";
            return std::nullopt;
        }
    }

    const fs::path parent = file.mTarget.parent_path();
    if (!makeFolders(parent, file.mCreatedFolders, error))
        return std::nullopt; // the destructor removes what was made
    if (file.mCreatedFolders.empty())
        removeDeadTemporaries(parent);

    for (int attempt = 0; attempt < kNameAttempts && file.mFd < 0; ++attempt) {
        file.mPath = temporaryName(file.mTarget);
        // Readable too: a download is copied on from the very file that was checked, never
        // reopened by a name someone else could swap.
        const int fd = ::open(file.mPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int code = errno;
            file.mPath.clear(); // not ours to remove
            if (code == EEXIST)
                continue;
            error = writeFailure(finalPath, code);
            return std::nullopt;
        }
        if (lockNew(fd, file.mPath)) {
            file.mFd = fd;
        } else {
            ::close(fd); // the cleaner that holds it removes it
            file.mPath.clear();
        }
    }
    if (file.mFd < 0) {
        error = writeFailure(finalPath, EEXIST);
        return std::nullopt;
    }
    // A replaced file keeps its permissions.
    struct stat old{};
    const int found = linked && links == LinkRule::Replace ? -1 : ::stat(file.mTarget.c_str(), &old);
    if (found == 0 && S_ISREG(old.st_mode))
        ::fchmod(file.mFd, old.st_mode & 07777);
    return file;
}

TempFile::TempFile(TempFile&& other) noexcept
    : mFd(std::exchange(other.mFd, -1)),
      mPath(std::move(other.mPath)),
      mTarget(std::move(other.mTarget)),
      mShown(std::move(other.mShown)),
      mCreatedFolders(std::move(other.mCreatedFolders)),
      mWritten(other.mWritten),
      mWriteBackStarted(other.mWriteBackStarted),
      mCommitted(std::exchange(other.mCommitted, true))
{
}

TempFile& TempFile::operator=(TempFile&& other) noexcept
{
    if (this != &other) {
        discard();
        mFd = std::exchange(other.mFd, -1);
        mPath = std::move(other.mPath);
        mTarget = std::move(other.mTarget);
        mShown = std::move(other.mShown);
        mCreatedFolders = std::move(other.mCreatedFolders);
        mWritten = other.mWritten;
        mWriteBackStarted = other.mWriteBackStarted;
        mCommitted = std::exchange(other.mCommitted, true);
    }
    return *this;
}

TempFile::~TempFile()
{
    discard();
}

void TempFile::discard()
{
    if (mCommitted)
        return;
    mCommitted = true; // once
    // Removed while still locked, so no cleaner ever sees it unlocked.
    if (!mPath.empty() && mFd >= 0 && nameHolds(mPath, mFd))
        ::unlink(mPath.c_str());
    if (mFd >= 0) {
        ::close(mFd);
        mFd = -1;
    }
    removeEmptyFolders(mCreatedFolders);
}

bool TempFile::write(const void* data, std::size_t size, std::string& error)
{
    if (mFd < 0) {
        error = writeFailure(mShown, EBADF);
        return false;
    }
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(mFd, at, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = writeFailure(mShown, errno);
            return false;
        }
        at += written;
        size -= static_cast<std::size_t>(written);
        mWritten += static_cast<std::uint64_t>(written);
    }
    if (mWritten - mWriteBackStarted >= kWriteBackStep) {
        // The disk works while the next bytes arrive; waiting on the range before this one
        // keeps the unwritten data below two steps.
        files_sys::startWriteBack(mFd, mWriteBackStarted, mWritten - mWriteBackStarted);
        files_sys::waitForWriteBack(mFd, mWriteBackStarted);
        mWriteBackStarted = mWritten;
    }
    return true;
}

bool TempFile::onFileSystemOf(const fs::path& target) const
{
    struct stat own{};
    struct stat there{};
    return mFd >= 0 && ::fstat(mFd, &own) == 0 &&
           ::stat(existingAncestor(target.parent_path()).c_str(), &there) == 0 && own.st_dev == there.st_dev;
}

bool TempFile::commit(std::string& error)
{
    return commitAs(mTarget, error);
}

bool TempFile::commitAs(const fs::path& target, std::string& error)
{
    if (mFd < 0 || mCommitted) {
        error = writeFailure(target == mTarget ? mShown : target, EBADF);
        return false;
    }
    if (target != mTarget) {
        mShown = target;
        if (hasNul(target)) {
            error = "couldn't write " + printable(target) + " (the name contains a NUL byte)";
            discard();
            return false;
        }
        if (!makeFolders(target.parent_path(), mCreatedFolders, error)) {
            discard();
            return false;
        }
    }
    // Without the sync a power cut after the rename can leave the new name on an empty file.
    if (::fsync(mFd) != 0) {
        error = writeFailure(mShown, errno);
        discard();
        return false;
    }
    // Only the file this run wrote, whole, ever takes the final name.
    if (!nameHolds(mPath, mFd)) {
        error = "couldn't write " + printable(mShown) + " (another program removed or replaced it while it was written)";
        mPath.clear(); // whatever has the name now is not ours
        discard();
        return false;
    }
    struct stat own{};
    if (::fstat(mFd, &own) != 0 || static_cast<std::uint64_t>(own.st_size) != mWritten) {
        error = "couldn't write " + printable(mShown) + " (another program changed it while it was written)";
        discard();
        return false;
    }
    // Renamed while still locked: an unlocked temporary is a dead run's.
    if (::rename(mPath.c_str(), target.c_str()) != 0) {
        error = "couldn't replace " + printable(mShown) + " (" + std::strerror(errno) + "; is it open in another program?)";
        discard();
        return false;
    }
    mCommitted = true;
    ::close(mFd); // after the sync above a close has nothing left to report
    mFd = -1;

    int code = syncFolderCode(target.parent_path());
    if (code == 0 && mPath.parent_path() != target.parent_path())
        code = syncFolderCode(mPath.parent_path());
    for (const fs::path& folder : mCreatedFolders) {
        if (code == 0)
            code = syncFolderCode(folder.parent_path());
    }
    if (code != 0) {
        error = writeFailure(mShown, code);
        return false;
    }
    return true;
}

std::optional<StagingFolder> StagingFolder::create(const fs::path& stagingRoot, const fs::path& finalPath,
                                                   std::string& error)
{
    if (hasNul(stagingRoot) || hasNul(finalPath)) {
        error = "couldn't create the folder " + printable(stagingRoot) + " (the name contains a NUL byte)";
        return std::nullopt;
    }
    std::error_code ec;
    fs::create_directories(stagingRoot, ec);
    if (ec) {
        error = "couldn't create the folder " + printable(stagingRoot) + " (" + ec.message() + ")";
        return std::nullopt;
    }
    removeDeadTemporaries(stagingRoot);

    StagingFolder folder;
    folder.mTarget = finalPath;
    for (int attempt = 0; attempt < kNameAttempts && folder.mFd < 0; ++attempt) {
        const fs::path path = stagingRoot / temporaryName(finalPath).filename();
        if (::mkdir(path.c_str(), 0755) != 0) {
            const int code = errno;
            if (code == EEXIST)
                continue;
            error = "couldn't create the folder " + printable(path) + " (" + std::strerror(code) + ")";
            return std::nullopt;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && lockNew(fd, path)) {
            folder.mFd = fd;
            folder.mPath = path;
        } else if (fd >= 0) {
            ::close(fd); // the cleaner that holds it removes it
        } else {
            ::rmdir(path.c_str());
        }
    }
    if (folder.mFd < 0) {
        error = "couldn't create the folder " + printable(stagingRoot) + " (" + std::strerror(EEXIST) + ")";
        return std::nullopt;
    }
    ::fchmod(folder.mFd, 0755); // whatever the umask took away would stay with what this becomes
    return folder;
}

StagingFolder::StagingFolder(StagingFolder&& other) noexcept
    : mFd(std::exchange(other.mFd, -1)),
      mPath(std::move(other.mPath)),
      mTarget(std::move(other.mTarget)),
      mCommitted(std::exchange(other.mCommitted, true))
{
}

StagingFolder& StagingFolder::operator=(StagingFolder&& other) noexcept
{
    if (this != &other) {
        discard();
        mFd = std::exchange(other.mFd, -1);
        mPath = std::move(other.mPath);
        mTarget = std::move(other.mTarget);
        mCommitted = std::exchange(other.mCommitted, true);
    }
    return *this;
}

StagingFolder::~StagingFolder()
{
    discard();
}

void StagingFolder::discard()
{
    if (mCommitted)
        return;
    mCommitted = true;
    if (mFd >= 0 && nameHolds(mPath, mFd)) {
        std::error_code ignored;
        fs::remove_all(mPath, ignored); // never follows links inside
    }
    if (mFd >= 0) {
        ::close(mFd);
        mFd = -1;
    }
}

bool StagingFolder::commit(std::string& reason)
{
    if (mFd < 0 || mCommitted) {
        reason = std::strerror(EBADF);
        return false;
    }
    if (!nameHolds(mPath, mFd)) {
        reason = "another program removed or replaced it while it was written";
        mPath.clear();
        discard();
        return false;
    }
    if (::rename(mPath.c_str(), mTarget.c_str()) != 0) {
        reason = std::strerror(errno);
        discard();
        return false;
    }
    mCommitted = true;
    ::close(mFd);
    mFd = -1;
    const int code = syncFolderCode(mTarget.parent_path()); // the rename is what makes it exist
    if (code == 0 && mPath.parent_path() != mTarget.parent_path())
        syncFolderCode(mPath.parent_path());
    if (code != 0) {
        reason = std::strerror(code);
        return false;
    }
    return true;
}

void removeDeadTemporaries(const fs::path& folder)
{
    std::vector<fs::path> candidates;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (isTemporaryName(it->path().filename().native()))
            candidates.push_back(it->path());
    }
    for (const fs::path& path : candidates) {
        // Non-blocking, so that a pipe planted under such a name can't stop us; never a link.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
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
}

bool readFile(const fs::path& path, std::string& out, std::string& error)
{
    // stdio rather than a stream: a stream reports a read error (a folder opened as a file)
    // by throwing.
    std::FILE* file = hasNul(path) ? nullptr : std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "couldn't open " + printable(path);
        return false;
    }
    std::string bytes;
    char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "couldn't open " + printable(path);
        return false;
    }
    out = std::move(bytes);
    return true;
}

bool writeAtomic(const fs::path& target, std::string_view bytes, std::string& error)
{
    std::optional<TempFile> file = TempFile::create(target, error);
    return file && file->write(bytes.data(), bytes.size(), error) && file->commit(error);
}

bool staysInside(const fs::path& folder, const fs::path& target, std::string& error)
{
    if (hasNul(target)) {
        error = "couldn't write " + printable(target) + " (the name contains a NUL byte)";
        return false;
    }
    fs::path base = folder.lexically_normal();
    if (!base.has_filename() && base.has_relative_path())
        base = base.parent_path(); // "a/b/" is "a/b"
    const fs::path relative = target.lexically_normal().lexically_relative(base);
    if (relative.empty() || relative == "." || *relative.begin() == "..") {
        error = "couldn't write " + printable(target) + " (the name leads outside the folder " + printable(folder) + ")";
        return false;
    }
    return true;
}

bool writeAtomicInside(const fs::path& folder, const fs::path& target, std::string_view bytes, std::string& error)
{
    return staysInside(folder, target, error) && writeAtomic(target, bytes, error);
}

bool writeAtomicThroughLink(const fs::path& target, std::string_view bytes, std::string& error)
{
    std::optional<TempFile> file = TempFile::create(target, error, LinkRule::WriteThrough);
    return file && file->write(bytes.data(), bytes.size(), error) && file->commit(error);
}

bool syncFolder(const fs::path& folder)
{
    return syncFolderCode(folder) == 0;
}

fs::path pathFromUtf8(std::string_view text)
{
    return fs::path(std::string(text));
}

std::string utf8FromPath(const fs::path& path)
{
    return path.native();
}

} // namespace zarnith
