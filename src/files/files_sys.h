#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The calls of the file layer that each system makes its own way; files.cpp holds the rest.
// Failures are the system's own codes (errno, or GetLastError on Windows), 0 for success; only
// `classify` and `describe` look inside them.
namespace zarnith::files_sys {

// An open file or folder: a descriptor, or a HANDLE on Windows.
using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

// What a failure means to the player.
enum class Reason {
    DiskFullOrReadOnly, // no space, no right to write, a read-only medium
    NameTooLong,
    Exists,             // the name is taken
    InUse,              // another program holds the file open (a running game or launcher)
    Other,
};
Reason classify(int code);
std::string describe(int code); // the system's words
int lastError();                // the code of the call that just failed
int closedCode();               // a file used after it was closed
int outOfRangeCode();           // an offset outside the file

// UTF-8 inside, the system's own encoding at its boundary.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8FromPath(const std::filesystem::path& path);

// Creates a new file for reading and writing, never through a link at its name, and holds it so
// that no cleaner takes it for a dead run's while it is open. A file a cleaner reached first
// counts as Exists (the caller picks another name).
int createHeldFile(const std::filesystem::path& path, Handle& handle);
// The same for a new folder (mode 0755).
int createHeldFolder(const std::filesystem::path& path, Handle& handle);
void close(Handle handle);

// True when the name `path` (not followed if a link) still leads to the open `handle`.
bool nameHolds(const std::filesystem::path& path, Handle handle);

int writeAll(Handle handle, const void* data, std::size_t size);
int writeAt(Handle handle, std::uint64_t offset, const void* data, std::size_t size);
// Reads at most `size` bytes at `offset`; `got` 0 means the end of the file.
int readAt(Handle handle, std::uint64_t offset, void* data, std::size_t size, std::size_t& got);
int flush(Handle handle); // everything written is on disk
bool sizeOf(Handle handle, std::uint64_t& size);

// Renames the open file or folder `handle`, named `from`, to `to`, replacing a file there.
int renameHeld(Handle handle, const std::filesystem::path& from, const std::filesystem::path& to);
// Removes the open file `handle`, named `path`, while it is still held.
void removeHeldFile(Handle handle, const std::filesystem::path& path);
// Removes the open file `handle`, wherever it is now: a folder on its way may have been renamed
// since it was made as `path`. Nothing else is removed; false when the file can't be found.
bool removeHeldFileWherever(Handle handle, const std::filesystem::path& path);
// Removes the open folder `handle`, named `path`, with its contents (links inside are not
// followed), and closes the handle.
void removeHeldFolder(Handle& handle, const std::filesystem::path& path);
// What `folder` holds (never "." or ".."), each as `folder` / name; none when it can't be listed.
std::vector<std::filesystem::path> folderEntries(const std::filesystem::path& folder);
// Removes `path` when it is a temporary file or staging folder no live run holds. Links are
// left alone, and nothing here can hang on a pipe.
void removeIfUnheld(const std::filesystem::path& path);

// Makes renames and new entries in `folder` survive a power cut; 0 when that is done or the
// file system can't do it.
int syncFolder(const std::filesystem::path& folder);
void removeEmptyFolder(const std::filesystem::path& folder); // leaves a folder someone has filled
bool isLink(const std::filesystem::path& path); // the final component only
// The file `path` leads to through its links; the final component may be missing.
bool resolveLinks(const std::filesystem::path& path, std::filesystem::path& resolved, std::string& reason);
bool sameFileSystem(Handle handle, const std::filesystem::path& existing);
// A file that replaces `old` keeps what the system lets players set on it.
void keepPermissions(Handle handle, const std::filesystem::path& old);
// Lets whoever may read the new file run it (a script); nothing where files carry no such right.
void makeRunnable(Handle handle);
// Never waits on a pipe and opens only a regular file; without `followLinks` (honoured where
// the system can) a link at the path's last component is refused too.
std::FILE* openForReading(const std::filesystem::path& path, bool followLinks = true);
// True when another program holds the file open so that it can't be removed or replaced.
bool heldElsewhere(const std::filesystem::path& path);

// The folder lock's file: made when missing, opened for reading alone when writing is refused
// (another user's file still locks), never a link or anything but a regular file.
enum class LockFile {
    Opened,
    Unwritable, // the folder takes no new file: the writes that follow say why
    NotAFile,
    Failed,     // `problem` holds the system's words
};
LockFile openLockFile(const std::filesystem::path& path, Handle& handle, std::string& problem);
enum class LockTry {
    Locked,
    Held,    // by another run
    NoLocks, // the file system has none
    Failed,  // `problem` holds the system's words
};
// Takes the exclusive lock without waiting.
LockTry tryLock(Handle handle, std::string& problem);
// Releases the lock and closes the lock file.
void releaseLock(Handle handle);
// releaseLock, and the lock file `path` goes too unless another run holds it open. A run that
// then takes the lock on the removed file sees that its name no longer leads to it (nameHolds).
void releaseAndRemoveLock(Handle handle, const std::filesystem::path& path);

// Asks the system to start writing [offset, offset + length) of the open file to disk, without
// waiting. Only a hint: a later sync still decides, and a system that can't is no failure.
void startWriteBack(Handle handle, std::uint64_t offset, std::uint64_t length);

// Waits until the write-back already started on the first `length` bytes has finished, so that
// a fast writer never piles up more unwritten data than the disk can take in.
void waitForWriteBack(Handle handle, std::uint64_t length);

// 256 random bits for names no other run picks; without the system's entropy, bits that still
// differ between runs and calls (the exclusive create that follows catches the rare clash).
void randomBits(std::uint64_t (&bits)[4]);

} // namespace zarnith::files_sys
