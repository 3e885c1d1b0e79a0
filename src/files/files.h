#pragma once

// files: the installer's only way to the disk and its archive formats; it knows no launcher.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"

// The only way the installation reads and writes files. Messages are lower-case fragments
// without a final full stop, for the steps to embed.
namespace zarnith {

// What TempFile does with a symbolic link at the final name.
enum class LinkRule {
    Replace,      // the link goes and a file takes its place: nothing is written through it
    WriteThrough, // the link's target is replaced and the link stays (files players share on purpose)
};

// A file being written beside its final name under a name of its own run
// ("." + name + "." + random + ".zarnith-tmp": hidden, never a ".jar"); removed unless committed.
// While it lives it is locked, so that another run never takes it for a leftover.
//
//   std::optional<TempFile> file = TempFile::create(target, error);
//   ok = file && file->write(data, size, error) && file->commit(error);
class TempFile {
public:
    // Creates the temporary exclusively, creating missing folders first, and removes the
    // leftovers of killed runs in that folder (only those no live run holds). Links in the
    // folders on the way are followed; a link at the final name is treated by `links`.
    // Refuses a path with a NUL byte.
    static std::optional<TempFile> create(const std::filesystem::path& finalPath, catalog::Message& error,
                                          LinkRule links = LinkRule::Replace);

    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile(); // unless committed: removes the temporary and the folders create made

    // Appends; the system starts putting what was written on disk as the writing goes on, so
    // that commit's sync finds little left.
    bool write(const void* data, std::size_t size, catalog::Message& error);
    // Syncs the file, then renames it over the final name and syncs the folder (and the
    // folders create made). Refuses, and removes the temporary, when the temporary's name no
    // longer holds this file or the file doesn't hold exactly the bytes written to it.
    bool commit(catalog::Message& error);
    // commit with another final name, which must be on the file system of the temporary
    // (see onFileSystemOf). Missing folders of `target` are made.
    bool commitAs(const std::filesystem::path& target, catalog::Message& error);
    // True when a rename can carry the temporary to `target` (a folder on the way may be missing).
    bool onFileSystemOf(const std::filesystem::path& target) const;

    // Overwrites bytes this file already holds (a field in a header written earlier); the size
    // stays what write made it.
    bool writeAt(std::uint64_t offset, const void* data, std::size_t size, catalog::Message& error);
    // Reads back what was written, from `offset`; `got` 0 means the end. False with the
    // system's words in `reason`.
    bool readAt(std::uint64_t offset, void* data, std::size_t size, std::size_t& got, std::string& reason) const;

    // Lets whoever may read the file run it (a new script); nothing where files carry no such right.
    void makeRunnable();

    std::uint64_t size() const { return mWritten; } // bytes written so far
    const std::filesystem::path& path() const { return mPath; } // the temporary
    const std::filesystem::path& target() const { return mTarget; } // what commit replaces

private:
    TempFile() = default;
    void discard();

    std::intptr_t mHandle = -1; // the system's descriptor or handle, open for reading and writing
    std::filesystem::path mPath;
    std::filesystem::path mTarget;
    std::filesystem::path mShown; // the name the caller asked for, for messages
    std::vector<std::filesystem::path> mCreatedFolders; // outermost first
    std::uint64_t mWritten = 0;
    std::uint64_t mWriteBackStarted = 0; // bytes handed to the disk's write-back so far
    bool mCommitted = false;
};

// A folder built under a name of its own run beside its final name and moved there with one
// rename; locked while it lives, removed with its contents unless committed.
class StagingFolder {
public:
    // Made in `stagingRoot` (created when missing; leftovers of killed runs there are removed)
    // and named after `finalPath`. Mode 0755.
    static std::optional<StagingFolder> create(const std::filesystem::path& stagingRoot,
                                               const std::filesystem::path& finalPath, catalog::Message& error);

    StagingFolder(StagingFolder&& other) noexcept;
    StagingFolder& operator=(StagingFolder&& other) noexcept;
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    ~StagingFolder();

    // Renames the folder to the final name (which must not be a folder with contents) and
    // syncs the final name's folder. On failure the staging folder is removed and `reason`
    // says why, for the caller's sentence.
    bool commit(catalog::Message& reason);

    const std::filesystem::path& path() const { return mPath; }

private:
    StagingFolder() = default;
    void discard();

    std::intptr_t mHandle = -1; // holds the folder against cleaners
    std::filesystem::path mPath;
    std::filesystem::path mTarget;
    bool mCommitted = false;
};

// Removes the entries of `folder` that are temporaries or staging folders of killed runs: named
// as TempFile and StagingFolder name them and lockable, so that no live run holds them. Links
// are left alone; on a file system without locks nothing is removed.
void removeDeadTemporaries(const std::filesystem::path& folder);

// Reads the whole file as bytes.
bool readFile(const std::filesystem::path& path, std::string& out, catalog::Message& error);

// Writes `bytes` through a TempFile: the old target stays whole until the rename, and the new
// one is on disk before this returns. An interruption leaves at worst the temporary file.
bool writeAtomic(const std::filesystem::path& target, std::string_view bytes, catalog::Message& error);

// What a file that did not exist yet becomes; a file that is replaced keeps its own permissions.
enum class NewFileMode {
    Plain,
    Executable, // a script its owner starts: runnable by whoever may read it
};
bool writeAtomic(const std::filesystem::path& target, std::string_view bytes, catalog::Message& error, NewFileMode mode);

// writeAtomic for a file that players may share between folders by a symbolic link: the link's
// target is replaced and the link stays.
bool writeAtomicThroughLink(const std::filesystem::path& target, std::string_view bytes, catalog::Message& error);

// writeAtomicThroughLink for a file another program rewrites now and then: `bytes` replace the
// target only while it still holds exactly `expected` (checked once they are on disk beside it,
// just before the rename), so that program's change is never lost to ours.
enum class Replaced { Done, ChangedMeanwhile, Failed };
Replaced writeAtomicUnlessChanged(const std::filesystem::path& target, std::string_view expected, std::string_view bytes,
                                  catalog::Message& error);

// True when `target`, taken literally, names something below `folder`: names built from
// downloaded text must not climb out with "..", start again at "/" or hide a NUL byte.
bool staysInside(const std::filesystem::path& folder, const std::filesystem::path& target, catalog::Message& error);

// staysInside, then writeAtomic.
bool writeAtomicInside(const std::filesystem::path& folder, const std::filesystem::path& target,
                       std::string_view bytes, catalog::Message& error);

// fsync on a folder, so that renames and new entries in it survive a power cut. False when the
// folder can't be opened or synced (a file system that can't sync folders counts as synced).
bool syncFolder(const std::filesystem::path& folder);

// True when another program holds the file open so that it can't be removed or replaced now
// (on Windows a running game holds its jar so); never on Linux, where that is no obstacle.
bool heldElsewhere(const std::filesystem::path& path);
// What the player reads when heldElsewhere stops a change.
catalog::Message heldElsewhereMessage();

// A folder of this run's own under the system's temporary folder (owner-only), removed with what
// it holds when the object goes. `path` is empty when none could be made.
class PrivateFolder {
public:
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::filesystem::path& path() const { return mPath; }

private:
    std::filesystem::path mPath;
};

// fopen(path, "rb") for any path the program carries; null when it can't be opened, or when it
// is no regular file (a pipe is never waited for).
std::FILE* openForReading(const std::filesystem::path& path);
// The same for the file `path` leads to, its links resolved once: a link or a pipe put in its
// place afterwards is not followed (outside files the listing checked before reading them).
std::FILE* openTargetForReading(const std::filesystem::path& path);

// Paths are carried as UTF-8 text; on Linux the bytes pass through unchanged, on Windows they
// become UTF-16 (text that isn't UTF-8 comes back with replacement characters).
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8FromPath(const std::filesystem::path& path);

} // namespace zarnith
