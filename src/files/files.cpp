#include "files/files.h"

#include <cstdio>
#include <system_error>
#include <utility>

#include "files/files_sys.h"
#include "format/ascii.h"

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
    return path.native().find(fs::path::value_type('\0')) != fs::path::string_type::npos;
}

// A path as a message shows it: a NUL byte would cut the line short.
std::string printable(const fs::path& path)
{
    std::string text = utf8FromPath(path);
    for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at + 2))
        text.replace(at, 1, "\\0");
    return text;
}

// The system's own words for a write it refused.
catalog::Message systemFailure(const fs::path& shown, int code)
{
    // TRANSLATORS: %1$s is a file's path, %2$s the system's reason.
    return catalog::msg("couldn't write %1$s (%2$s)", printable(shown), files_sys::describe(code));
}

catalog::Message nulFailure(const fs::path& shown)
{
    return catalog::msg("couldn't write %1$s (the name contains a NUL byte)", printable(shown));
}

catalog::Message folderFailure(const fs::path& folder, std::string reason)
{
    // TRANSLATORS: %1$s is a folder's path, %2$s the system's reason.
    return catalog::msg("couldn't create the folder %1$s (%2$s)", printable(folder), std::move(reason));
}

// Only a full disk or a folder we may not write to earns the familiar question; anything
// else the system refuses (a name too long for the file system, say) is named as it is.
catalog::Message writeFailure(const fs::path& shown, int code)
{
    switch (files_sys::classify(code)) {
    case files_sys::Reason::DiskFullOrReadOnly:
        // TRANSLATORS: %1$s is a file's path.
        return catalog::msg("couldn't write %1$s (is the disk full or the folder read-only?)", printable(shown));
    case files_sys::Reason::NameTooLong:
        return catalog::msg("couldn't write %1$s (the name is too long for this file system)", printable(shown));
    case files_sys::Reason::InUse:
        return heldElsewhereMessage();
    default:
        return systemFailure(shown, code);
    }
}

int syncFolderCode(const fs::path& folder)
{
    return files_sys::syncFolder(folder);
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
        files_sys::removeEmptyFolder(*it);
}

// `count` random lower-case hex digits (at most 64).
std::string randomHex(std::size_t count)
{
    std::uint64_t bits[4];
    files_sys::randomBits(bits);
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t word = bits[(i / 16) % 4];
        text.push_back(ascii::kLowerHexDigits[(word >> ((i % 16) * 4)) & 0xf]);
    }
    return text;
}

// "." + name + "." + random digits + ".zarnith-tmp"
fs::path temporaryName(const fs::path& finalPath)
{
    fs::path file(".");
    file += finalPath.filename();
    file += "." + randomHex(kRandomDigits) + std::string(kTemporarySuffix);
    return finalPath.parent_path() / file;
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

bool nameHolds(const fs::path& path, std::intptr_t handle)
{
    return files_sys::nameHolds(path, handle);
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
bool makeFolders(const fs::path& folder, std::vector<fs::path>& created, catalog::Message& error)
{
    if (folder.empty())
        return true;
    std::vector<fs::path> missing = missingFolders(folder);
    created.insert(created.end(), missing.begin(), missing.end());
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = folderFailure(folder, ec.message());
        return false;
    }
    return true;
}

} // namespace

// Only Windows keeps others from a file that is open; a running game holds its jar that way.
catalog::Message heldElsewhereMessage() { return catalog::msg("Close Minecraft and its launcher, then try again."); }

std::optional<TempFile> TempFile::create(const fs::path& finalPath, catalog::Message& error, LinkRule links)
{
    if (hasNul(finalPath)) {
        error = nulFailure(finalPath);
        return std::nullopt;
    }

    TempFile file;
    file.mShown = finalPath;
    file.mTarget = finalPath;
    const bool linked = files_sys::isLink(finalPath);
    if (linked && links == LinkRule::WriteThrough) {
        std::string reason;
        if (!files_sys::resolveLinks(finalPath, file.mTarget, reason)) {
            // TRANSLATORS: %1$s is a file's path, %2$s the system's reason.
            error = catalog::msg("couldn't write %1$s (its link can't be followed: %2$s)", printable(finalPath), reason);
            return std::nullopt;
        }
    }

    const fs::path parent = file.mTarget.parent_path();
    if (!makeFolders(parent, file.mCreatedFolders, error))
        return std::nullopt; // the destructor removes what was made
    if (file.mCreatedFolders.empty())
        removeDeadTemporaries(parent);

    int code = 0;
    for (int attempt = 0; attempt < kNameAttempts && file.mHandle == files_sys::kNoHandle; ++attempt) {
        file.mPath = temporaryName(file.mTarget);
        // Readable too: a download is copied on from the very file that was checked, never
        // reopened by a name someone else could swap.
        files_sys::Handle handle = files_sys::kNoHandle;
        code = files_sys::createHeldFile(file.mPath, handle);
        if (code != 0) {
            file.mPath.clear(); // not ours to remove
            if (files_sys::classify(code) == files_sys::Reason::Exists)
                continue;
            error = writeFailure(finalPath, code);
            return std::nullopt;
        }
        file.mHandle = handle;
    }
    if (file.mHandle == files_sys::kNoHandle) {
        error = writeFailure(finalPath, code);
        return std::nullopt;
    }
    // A replaced file keeps its permissions.
    if (!(linked && links == LinkRule::Replace))
        files_sys::keepPermissions(file.mHandle, file.mTarget);
    return file;
}

TempFile::TempFile(TempFile&& other) noexcept
    : mHandle(std::exchange(other.mHandle, files_sys::kNoHandle)),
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
        mHandle = std::exchange(other.mHandle, files_sys::kNoHandle);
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

void TempFile::makeRunnable()
{
    if (mHandle != files_sys::kNoHandle)
        files_sys::makeRunnable(mHandle);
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
    // Removed while still held, so no cleaner ever sees it free; found again when a folder on
    // its way was renamed meanwhile.
    if (!mPath.empty() && mHandle != files_sys::kNoHandle)
        files_sys::removeHeldFileWherever(mHandle, mPath);
    if (mHandle != files_sys::kNoHandle) {
        files_sys::close(mHandle);
        mHandle = files_sys::kNoHandle;
    }
    removeEmptyFolders(mCreatedFolders);
}

bool TempFile::write(const void* data, std::size_t size, catalog::Message& error)
{
    if (mHandle == files_sys::kNoHandle || mCommitted) {
        error = writeFailure(mShown, files_sys::closedCode());
        return false;
    }
    if (const int code = files_sys::writeAll(mHandle, data, size); code != 0) {
        error = writeFailure(mShown, code);
        return false;
    }
    mWritten += size;
    if (mWritten - mWriteBackStarted >= kWriteBackStep) {
        // The disk works while the next bytes arrive; waiting on the range before this one
        // keeps the unwritten data below two steps.
        files_sys::startWriteBack(mHandle, mWriteBackStarted, mWritten - mWriteBackStarted);
        files_sys::waitForWriteBack(mHandle, mWriteBackStarted);
        mWriteBackStarted = mWritten;
    }
    return true;
}

bool TempFile::writeAt(std::uint64_t offset, const void* data, std::size_t size, catalog::Message& error)
{
    int code = mHandle == files_sys::kNoHandle || mCommitted ? files_sys::closedCode() : 0;
    // Only inside what was written, so that the size commit checks stays the one write made.
    if (code == 0 && (offset > mWritten || size > mWritten - offset))
        code = files_sys::outOfRangeCode();
    if (code == 0)
        code = files_sys::writeAt(mHandle, offset, data, size);
    if (code != 0) {
        error = systemFailure(mShown, code);
        return false;
    }
    return true;
}

bool TempFile::readAt(std::uint64_t offset, void* data, std::size_t size, std::size_t& got, std::string& reason) const
{
    got = 0;
    const int code = mHandle == files_sys::kNoHandle ? files_sys::closedCode() : files_sys::readAt(mHandle, offset, data, size, got);
    if (code != 0)
        reason = files_sys::describe(code);
    return code == 0;
}

bool TempFile::onFileSystemOf(const fs::path& target) const
{
    return mHandle != files_sys::kNoHandle &&
           files_sys::sameFileSystem(mHandle, existingAncestor(target.parent_path()));
}

bool TempFile::commit(catalog::Message& error)
{
    return commitAs(mTarget, error);
}

bool TempFile::commitAs(const fs::path& target, catalog::Message& error)
{
    if (mHandle == files_sys::kNoHandle || mCommitted) {
        error = writeFailure(target == mTarget ? mShown : target, files_sys::closedCode());
        return false;
    }
    if (target != mTarget) {
        mShown = target;
        if (hasNul(target)) {
            error = nulFailure(target);
            discard();
            return false;
        }
        if (!makeFolders(target.parent_path(), mCreatedFolders, error)) {
            discard();
            return false;
        }
    }
    // Without the sync a power cut after the rename can leave the new name on an empty file.
    if (const int code = files_sys::flush(mHandle); code != 0) {
        error = writeFailure(mShown, code);
        discard();
        return false;
    }
    // Only the file this run wrote, whole, ever takes the final name.
    if (!nameHolds(mPath, mHandle)) {
        error = catalog::msg("couldn't write %1$s (another program removed or replaced it while it was written)",
                             printable(mShown));
        mPath.clear(); // whatever has the name now is not ours
        discard();
        return false;
    }
    std::uint64_t held = 0;
    if (!files_sys::sizeOf(mHandle, held) || held != mWritten) {
        error = catalog::msg("couldn't write %1$s (another program changed it while it was written)", printable(mShown));
        discard();
        return false;
    }
    // Renamed while still held: a temporary nobody holds is a dead run's.
    if (const int code = files_sys::renameHeld(mHandle, mPath, target); code != 0) {
        if (files_sys::classify(code) == files_sys::Reason::InUse)
            error = heldElsewhereMessage();
        else
            // TRANSLATORS: %1$s is a file's path, %2$s the system's reason.
            error = catalog::msg("couldn't replace %1$s (%2$s; is it open in another program?)", printable(mShown),
                                 files_sys::describe(code));
        discard();
        return false;
    }
    mCommitted = true;
    files_sys::close(mHandle); // after the sync above a close has nothing left to report
    mHandle = files_sys::kNoHandle;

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
                                                   catalog::Message& error)
{
    if (hasNul(stagingRoot) || hasNul(finalPath)) {
        error = catalog::msg("couldn't create the folder %1$s (the name contains a NUL byte)", printable(stagingRoot));
        return std::nullopt;
    }
    std::error_code ec;
    fs::create_directories(stagingRoot, ec);
    if (ec) {
        error = folderFailure(stagingRoot, ec.message());
        return std::nullopt;
    }
    removeDeadTemporaries(stagingRoot);

    StagingFolder folder;
    folder.mTarget = finalPath;
    int code = 0;
    for (int attempt = 0; attempt < kNameAttempts && folder.mHandle == files_sys::kNoHandle; ++attempt) {
        const fs::path path = stagingRoot / temporaryName(finalPath).filename();
        files_sys::Handle handle = files_sys::kNoHandle;
        code = files_sys::createHeldFolder(path, handle);
        if (code != 0) {
            if (files_sys::classify(code) == files_sys::Reason::Exists)
                continue;
            error = folderFailure(path, files_sys::describe(code));
            return std::nullopt;
        }
        folder.mHandle = handle;
        folder.mPath = path;
    }
    if (folder.mHandle == files_sys::kNoHandle) {
        error = folderFailure(stagingRoot, files_sys::describe(code));
        return std::nullopt;
    }
    return folder;
}

StagingFolder::StagingFolder(StagingFolder&& other) noexcept
    : mHandle(std::exchange(other.mHandle, files_sys::kNoHandle)),
      mPath(std::move(other.mPath)),
      mTarget(std::move(other.mTarget)),
      mCommitted(std::exchange(other.mCommitted, true))
{
}

StagingFolder& StagingFolder::operator=(StagingFolder&& other) noexcept
{
    if (this != &other) {
        discard();
        mHandle = std::exchange(other.mHandle, files_sys::kNoHandle);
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
    if (mHandle != files_sys::kNoHandle && nameHolds(mPath, mHandle))
        files_sys::removeHeldFolder(mHandle, mPath);
    if (mHandle != files_sys::kNoHandle) {
        files_sys::close(mHandle);
        mHandle = files_sys::kNoHandle;
    }
}

bool StagingFolder::commit(catalog::Message& reason)
{
    if (mHandle == files_sys::kNoHandle || mCommitted) {
        reason = catalog::Message::verbatim(files_sys::describe(files_sys::closedCode()));
        return false;
    }
    if (!nameHolds(mPath, mHandle)) {
        // TRANSLATORS: why a folder built aside couldn't be moved into place; "it" is that folder.
        reason = catalog::msg("another program removed or replaced it while it was written");
        mPath.clear();
        discard();
        return false;
    }
    if (const int code = files_sys::renameHeld(mHandle, mPath, mTarget); code != 0) {
        reason = catalog::Message::verbatim(files_sys::describe(code));
        discard();
        return false;
    }
    mCommitted = true;
    files_sys::close(mHandle);
    mHandle = files_sys::kNoHandle;
    const int code = syncFolderCode(mTarget.parent_path()); // the rename is what makes it exist
    if (code == 0 && mPath.parent_path() != mTarget.parent_path())
        syncFolderCode(mPath.parent_path());
    if (code != 0) {
        reason = catalog::Message::verbatim(files_sys::describe(code));
        return false;
    }
    return true;
}

void removeDeadTemporaries(const fs::path& folder)
{
    for (const fs::path& path : files_sys::folderEntries(folder)) {
        if (isTemporaryName(utf8FromPath(path.filename())))
            files_sys::removeIfUnheld(path);
    }
}

bool readFile(const fs::path& path, std::string& out, catalog::Message& error)
{
    // stdio rather than a stream: a stream reports a read error (a folder opened as a file)
    // by throwing.
    std::FILE* file = openForReading(path);
    if (file == nullptr) {
        // TRANSLATORS: %1$s is a file's path.
        error = catalog::msg("couldn't open %1$s", printable(path));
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
        // TRANSLATORS: %1$s is a file's path.
        error = catalog::msg("couldn't open %1$s", printable(path));
        return false;
    }
    out = std::move(bytes);
    return true;
}

bool writeAtomic(const fs::path& target, std::string_view bytes, catalog::Message& error)
{
    std::optional<TempFile> file = TempFile::create(target, error);
    return file && file->write(bytes.data(), bytes.size(), error) && file->commit(error);
}

bool writeAtomic(const fs::path& target, std::string_view bytes, catalog::Message& error, NewFileMode mode)
{
    std::error_code ec;
    const bool existed = fs::is_regular_file(fs::symlink_status(target, ec));
    std::optional<TempFile> file = TempFile::create(target, error);
    if (file && mode == NewFileMode::Executable && !existed)
        file->makeRunnable();
    return file && file->write(bytes.data(), bytes.size(), error) && file->commit(error);
}

bool staysInside(const fs::path& folder, const fs::path& target, catalog::Message& error)
{
    if (hasNul(target)) {
        error = nulFailure(target);
        return false;
    }
    fs::path base = folder.lexically_normal();
    if (!base.has_filename() && base.has_relative_path())
        base = base.parent_path(); // "a/b/" is "a/b"
    const fs::path relative = target.lexically_normal().lexically_relative(base);
    if (relative.empty() || relative == "." || *relative.begin() == "..") {
        // TRANSLATORS: %1$s is a file's path, %2$s the folder it must stay in.
        error = catalog::msg("couldn't write %1$s (the name leads outside the folder %2$s)", printable(target),
                             printable(folder));
        return false;
    }
    return true;
}

bool writeAtomicInside(const fs::path& folder, const fs::path& target, std::string_view bytes, catalog::Message& error)
{
    return staysInside(folder, target, error) && writeAtomic(target, bytes, error);
}

bool writeAtomicThroughLink(const fs::path& target, std::string_view bytes, catalog::Message& error)
{
    std::optional<TempFile> file = TempFile::create(target, error, LinkRule::WriteThrough);
    return file && file->write(bytes.data(), bytes.size(), error) && file->commit(error);
}

Replaced writeAtomicUnlessChanged(const fs::path& target, std::string_view expected, std::string_view bytes,
                                  catalog::Message& error)
{
    std::optional<TempFile> file = TempFile::create(target, error, LinkRule::WriteThrough);
    if (!file || !file->write(bytes.data(), bytes.size(), error))
        return Replaced::Failed;
    std::string now;
    catalog::Message readError;
    if (!readFile(target, now, readError) || now != expected)
        return Replaced::ChangedMeanwhile; // the temporary goes with its owner
    return file->commit(error) ? Replaced::Done : Replaced::Failed;
}

bool syncFolder(const fs::path& folder)
{
    return syncFolderCode(folder) == 0;
}

bool heldElsewhere(const fs::path& path)
{
    return !hasNul(path) && files_sys::heldElsewhere(path);
}

PrivateFolder::PrivateFolder()
{
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec)
        return;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const fs::path candidate = base / ("zarnith-read-" + randomHex(16));
        if (fs::create_directory(candidate, ec)) {
            mPath = candidate;
            fs::permissions(mPath, fs::perms::owner_all, fs::perm_options::replace, ec);
            return;
        }
    }
}

PrivateFolder::~PrivateFolder()
{
    std::error_code ec;
    if (!mPath.empty())
        fs::remove_all(mPath, ec);
}

std::FILE* openForReading(const fs::path& path)
{
    return hasNul(path) ? nullptr : files_sys::openForReading(path);
}

std::FILE* openTargetForReading(const fs::path& path)
{
    if (hasNul(path))
        return nullptr;
    std::error_code ec;
    const fs::path target = fs::canonical(path, ec);
    return ec ? nullptr : files_sys::openForReading(target, false);
}

fs::path pathFromUtf8(std::string_view text)
{
    return files_sys::pathFromUtf8(text);
}

std::string utf8FromPath(const fs::path& path)
{
    return files_sys::utf8FromPath(path);
}

} // namespace zarnith
