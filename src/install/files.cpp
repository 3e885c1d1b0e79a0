#include "install/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

namespace zarnith {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTemporarySuffix = ".zarnith-tmp";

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

} // namespace

std::optional<TempFile> TempFile::create(const fs::path& finalPath, std::string& error)
{
    if (hasNul(finalPath)) {
        error = "couldn't write " + printable(finalPath) + " (the name contains a NUL byte)";
        return std::nullopt;
    }

    TempFile file;
    file.mShown = finalPath;
    file.mTarget = finalPath;
    // Players share one file between folders with a link; replacing the link would cut the
    // other folder off, so the link's target is what gets replaced.
    struct stat info{};
    if (::lstat(finalPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        std::error_code ec;
        file.mTarget = fs::weakly_canonical(finalPath, ec);
        if (ec) {
            error = "couldn't write " + printable(finalPath) + " (its link can't be followed: " + ec.message() + ")";
            return std::nullopt;
        }
    }

    const fs::path parent = file.mTarget.parent_path();
    if (!parent.empty()) {
        file.mCreatedFolders = missingFolders(parent);
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) {
            error = "couldn't create the folder " + printable(parent) + " (" + ec.message() + ")";
            return std::nullopt; // the destructor removes what was made
        }
    }

    file.mPath = file.mTarget;
    file.mPath += kTemporarySuffix;
    // A leftover of an interrupted run, or something planted there: the entry goes, whatever
    // it points to stays untouched.
    if (::unlink(file.mPath.c_str()) != 0 && errno != ENOENT) {
        const int code = errno;
        error = code == EISDIR ? "couldn't write " + printable(finalPath) + " (a folder named " + printable(file.mPath) +
                                     " is in the way)"
                               : writeFailure(finalPath, code);
        file.mPath.clear(); // not ours to remove
        return std::nullopt;
    }
    // Readable too: a download is copied on from the very file that was checked, never
    // reopened by a name someone else could swap.
    file.mFd = ::open(file.mPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file.mFd < 0) {
        error = writeFailure(finalPath, errno);
        file.mPath.clear();
        return std::nullopt;
    }
    // A replaced file keeps its permissions.
    struct stat old{};
    if (::stat(file.mTarget.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(file.mFd, old.st_mode & 07777);
    return file;
}

TempFile::TempFile(TempFile&& other) noexcept
    : mFd(std::exchange(other.mFd, -1)),
      mPath(std::move(other.mPath)),
      mTarget(std::move(other.mTarget)),
      mShown(std::move(other.mShown)),
      mCreatedFolders(std::move(other.mCreatedFolders)),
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
    if (mFd >= 0) {
        ::close(mFd);
        mFd = -1;
    }
    if (!mPath.empty())
        ::unlink(mPath.c_str());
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
    }
    return true;
}

bool TempFile::commit(std::string& error)
{
    if (mFd < 0) {
        error = writeFailure(mShown, EBADF);
        return false;
    }
    // Without the sync a power cut after the rename can leave the new name on an empty file.
    if (::fsync(mFd) != 0) {
        error = writeFailure(mShown, errno);
        discard();
        return false;
    }
    const int closed = ::close(mFd);
    mFd = -1;
    if (closed != 0) {
        error = writeFailure(mShown, errno);
        discard();
        return false;
    }
    if (::rename(mPath.c_str(), mTarget.c_str()) != 0) {
        error = "couldn't replace " + printable(mShown) + " (" + std::strerror(errno) + "; is it open in another program?)";
        discard();
        return false;
    }
    mCommitted = true;

    int code = syncFolderCode(mTarget.parent_path());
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
