#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The only way the installation reads and writes files. Messages are lower-case fragments
// without a final full stop, for the steps to embed.
namespace zarnith {

// A file being written beside its final name; removed unless committed.
//
//   std::optional<TempFile> file = TempFile::create(target, error);
//   ok = file && file->write(data, size, error) && file->commit(error);
class TempFile {
public:
    // Opens "<finalPath>.zarnith-tmp" exclusively (O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC) after
    // removing a leftover entry of that name (never following it), creating missing folders
    // first. When finalPath is a symbolic link the temporary goes beside the link's target and
    // commit replaces the target, keeping the link. Refuses a path with a NUL byte.
    static std::optional<TempFile> create(const std::filesystem::path& finalPath, std::string& error);

    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile(); // unless committed: removes the temporary and the folders create made

    bool write(const void* data, std::size_t size, std::string& error);
    // fsync, close, rename over the final name, fsync the folder (and the folders create made).
    bool commit(std::string& error);

    int fd() const { return mFd; } // open for reading and writing
    const std::filesystem::path& path() const { return mPath; } // the temporary
    const std::filesystem::path& target() const { return mTarget; } // what commit replaces

private:
    TempFile() = default;
    void discard();

    int mFd = -1;
    std::filesystem::path mPath;
    std::filesystem::path mTarget;
    std::filesystem::path mShown; // the name the caller asked for, for messages
    std::vector<std::filesystem::path> mCreatedFolders; // outermost first
    bool mCommitted = false;
};

// Reads the whole file as bytes.
bool readFile(const std::filesystem::path& path, std::string& out, std::string& error);

// Writes `bytes` through a TempFile: the old target stays whole until the rename, and the new
// one is on disk before this returns. An interruption leaves at worst the temporary file.
bool writeAtomic(const std::filesystem::path& target, std::string_view bytes, std::string& error);

// True when `target`, taken literally, names something below `folder`: names built from
// downloaded text must not climb out with "..", start again at "/" or hide a NUL byte.
bool staysInside(const std::filesystem::path& folder, const std::filesystem::path& target, std::string& error);

// staysInside, then writeAtomic.
bool writeAtomicInside(const std::filesystem::path& folder, const std::filesystem::path& target,
                       std::string_view bytes, std::string& error);

// fsync on a folder, so that renames and new entries in it survive a power cut. False when the
// folder can't be opened or synced (a file system that can't sync folders counts as synced).
bool syncFolder(const std::filesystem::path& folder);

// Paths are carried as UTF-8 text; on Linux the bytes pass through unchanged.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8FromPath(const std::filesystem::path& path);

} // namespace zarnith
