#include "files/files_sys.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstdlib>
#include <cstring>
#include <vector>


// A file this run writes is opened without FILE_SHARE_DELETE: while the handle lives nobody
// else can remove or rename it, which is what the lock on a temporary does on Linux, and the
// rename that commits it goes through the handle itself.
namespace zarnith::files_sys {

namespace fs = std::filesystem;

namespace {

HANDLE nativeOf(Handle handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

Handle handleOf(HANDLE native)
{
    return reinterpret_cast<Handle>(native);
}

int code()
{
    return static_cast<int>(::GetLastError());
}

// The name handed to the system. An absolute path goes in its long form ("\\?\C:\..." or
// "\\?\UNC\server\share\..."), which has no 260-character limit; that form also skips the
// system's clean-up of separators, "." and "..", so GetFullPathNameW does it first. A relative
// path is left to the system as it is.
std::wstring systemName(const fs::path& path)
{
    const std::wstring& name = path.native();
    if (!path.is_absolute() || name.starts_with(L"\\\\?\\") || name.starts_with(L"\\\\.\\"))
        return name;
    std::wstring full(name.size() + MAX_PATH, L'\0');
    DWORD length = ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size())
        return name;
    full.resize(length);
    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) // a device keeps its name
        return full;
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Opens `path` itself (a link or junction is not followed) only to ask about it; this asks for
// no access that another program's sharing could refuse.
HANDLE openToQuery(const fs::path& path, bool followLinks = false)
{
    return ::CreateFileW(systemName(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

bool informationOf(HANDLE native, BY_HANDLE_FILE_INFORMATION& info)
{
    return ::GetFileInformationByHandle(native, &info) != 0;
}

bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

bool markForRemoval(HANDLE native)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(native, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Removes a folder's contents and the folder; a link or junction inside is removed itself,
// never followed.
void removeTree(const fs::path& folder)
{
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileW((systemName(folder) + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const fs::path path = folder / name;
            const DWORD attributes = entry.dwFileAttributes;
            if (attributes & FILE_ATTRIBUTE_READONLY)
                ::SetFileAttributesW(systemName(path).c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
                removeTree(path);
            else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
                ::RemoveDirectoryW(systemName(path).c_str());
            else
                ::DeleteFileW(systemName(path).c_str());
        } while (::FindNextFileW(search, &entry));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(systemName(folder).c_str());
}

// A rename refused with "access denied" may be a file another program holds open (a running
// game holds its jar): asking for the right to remove it tells them apart.
int refusalOf(const fs::path& target, int refused)
{
    if (refused != ERROR_ACCESS_DENIED)
        return refused;
    const HANDLE probe = ::CreateFileW(systemName(target).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                       nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return code() == ERROR_SHARING_VIOLATION ? ERROR_SHARING_VIOLATION : refused;
    ::CloseHandle(probe);
    return refused;
}

bool isEmptyFolder(const fs::path& path)
{
    const DWORD attributes = ::GetFileAttributesW(systemName(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    std::error_code ec;
    return fs::is_empty(path, ec) && !ec;
}

std::string narrow(const wchar_t* text, std::size_t length)
{
    if (length == 0)
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr, nullptr);
    return out;
}

} // namespace

Reason classify(int failure)
{
    switch (static_cast<DWORD>(failure)) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NOT_ENOUGH_QUOTA:
        return Reason::DiskFullOrReadOnly;
    case ERROR_FILENAME_EXCED_RANGE:
        return Reason::NameTooLong;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return Reason::Exists;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return Reason::InUse;
    default:
        return Reason::Other;
    }
}

std::string describe(int failure)
{
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(failure), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string words = text ? narrow(text, length) : std::string();
    if (text)
        ::LocalFree(text);
    // The system's sentences end in a full stop and a line break; ours go inside brackets.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
        words.pop_back();
    return words.empty() ? "error " + std::to_string(static_cast<DWORD>(failure)) : words;
}

int lastError()
{
    return code();
}

int closedCode()
{
    return ERROR_INVALID_HANDLE;
}

int outOfRangeCode()
{
    return ERROR_NEGATIVE_SEEK;
}

fs::path pathFromUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    // Bytes that aren't UTF-8 become replacement characters rather than a failure.
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(size > 0 ? static_cast<std::size_t>(size) : 0, L'\0');
    if (size > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return fs::path(wide);
}

std::string utf8FromPath(const fs::path& path)
{
    return narrow(path.native().c_str(), path.native().size());
}

int createHeldFile(const fs::path& path, Handle& handle)
{
    // CREATE_NEW refuses any entry at the name, a link or junction included.
    const HANDLE native = ::CreateFileW(systemName(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (native == INVALID_HANDLE_VALUE)
        return code();
    handle = handleOf(native);
    return 0;
}

int createHeldFolder(const fs::path& path, Handle& handle)
{
    if (!::CreateDirectoryW(systemName(path).c_str(), nullptr))
        return code();
    // Shared for writing, so that files can be made inside; not for removing.
    const HANDLE native =
        ::CreateFileW(systemName(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (native == INVALID_HANDLE_VALUE) {
        // A cleaner holds it and removes it: another name.
        ::RemoveDirectoryW(systemName(path).c_str());
        return ERROR_ALREADY_EXISTS;
    }
    handle = handleOf(native);
    return 0;
}

void close(Handle handle)
{
    ::CloseHandle(nativeOf(handle));
}

bool nameHolds(const fs::path& path, Handle handle)
{
    const HANDLE named = openToQuery(path);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    const bool same = informationOf(named, a) && informationOf(nativeOf(handle), b) && sameFile(a, b);
    ::CloseHandle(named);
    return same;
}

int writeAll(Handle handle, const void* data, std::size_t size)
{
    // Always at the end: writeAt and readAt move the file pointer.
    LARGE_INTEGER none{};
    if (!::SetFilePointerEx(nativeOf(handle), none, nullptr, FILE_END))
        return code();
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(nativeOf(handle), at, chunk, &written, nullptr))
            return code();
        at += written;
        size -= written;
    }
    return 0;
}

int writeAt(Handle handle, std::uint64_t offset, const void* data, std::size_t size)
{
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(offset);
        where.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(nativeOf(handle), at, chunk, &written, &where))
            return code();
        if (written == 0)
            return ERROR_WRITE_FAULT;
        at += written;
        size -= written;
        offset += written;
    }
    return 0;
}

int readAt(Handle handle, std::uint64_t offset, void* data, std::size_t size, std::size_t& got)
{
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD read = 0;
    got = 0;
    if (!::ReadFile(nativeOf(handle), data, chunk, &read, &where))
        return code() == ERROR_HANDLE_EOF ? 0 : code();
    got = read;
    return 0;
}

int flush(Handle handle)
{
    return ::FlushFileBuffers(nativeOf(handle)) ? 0 : code();
}

bool sizeOf(Handle handle, std::uint64_t& size)
{
    LARGE_INTEGER value{};
    if (!::GetFileSizeEx(nativeOf(handle), &value))
        return false;
    size = static_cast<std::uint64_t>(value.QuadPart);
    return true;
}

int renameHeld(Handle handle, const fs::path&, const fs::path& to)
{
    std::error_code ec;
    const fs::path target = fs::absolute(to, ec);
    if (ec)
        return ERROR_BAD_PATHNAME;
    BY_HANDLE_FILE_INFORMATION info{};
    // A folder takes the place of an empty folder, as a rename does on Linux.
    if (informationOf(nativeOf(handle), info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && isEmptyFolder(target))
        ::RemoveDirectoryW(systemName(target).c_str());

    const std::wstring name = systemName(target);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + (name.size() + 1) * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    if (!::SetFileInformationByHandle(nativeOf(handle), FileRenameInfo, rename, static_cast<DWORD>(buffer.size())))
        return refusalOf(target, code());
    ::FlushFileBuffers(nativeOf(handle)); // the new name with the file, where the file system allows
    return 0;
}

void removeHeldFile(Handle handle, const fs::path&)
{
    markForRemoval(nativeOf(handle)); // gone when the handle closes
}

bool removeHeldFileWherever(Handle handle, const fs::path&)
{
    return markForRemoval(nativeOf(handle)); // by the handle, whatever its name now
}

void removeHeldFolder(Handle& handle, const fs::path& path)
{
    // A folder can't be listed while a handle that withholds FILE_SHARE_DELETE is open on it
    // (Wine refuses), so the handle goes first; nameHolds was checked just before.
    ::CloseHandle(nativeOf(handle));
    handle = kNoHandle;
    removeTree(path);
}

std::vector<fs::path> folderEntries(const fs::path& folder)
{
    // Not std::filesystem: the C runtime's folder listing stops at 260 characters.
    std::vector<fs::path> entries;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileExW((systemName(folder) + L"\\*").c_str(), FindExInfoBasic, &entry,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return entries;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            entries.push_back(folder / name);
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    return entries;
}

void removeIfUnheld(const fs::path& path)
{
    // Asking for the right to remove it fails while a live run holds it; held by us meanwhile,
    // no new run can take the name either.
    const HANDLE native = ::CreateFileW(systemName(path).c_str(), DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                        nullptr);
    if (native == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION info{};
    if (informationOf(native, info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            Handle held = handleOf(native);
            removeHeldFolder(held, path);
            return;
        }
        markForRemoval(native);
    }
    ::CloseHandle(native);
}

int syncFolder(const fs::path& folder)
{
    // Windows offers no sync of a folder's entries (the file system's journal keeps renames);
    // what is left is to tell a missing folder.
    const HANDLE native = openToQuery(folder.empty() ? fs::path(L".") : folder, true);
    if (native == INVALID_HANDLE_VALUE)
        return code();
    ::CloseHandle(native);
    return 0;
}

void removeEmptyFolder(const fs::path& folder)
{
    ::RemoveDirectoryW(systemName(folder).c_str()); // fails, as it should, on a folder someone else has filled
}

bool isLink(const fs::path& path)
{
    const DWORD attributes = ::GetFileAttributesW(systemName(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool resolveLinks(const fs::path& path, fs::path& resolved, std::string& reason)
{
    const HANDLE native = openToQuery(path, true);
    if (native == INVALID_HANDLE_VALUE) {
        reason = describe(code());
        return false;
    }
    std::wstring name(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(native, name.data(), static_cast<DWORD>(name.size()), VOLUME_NAME_DOS);
    if (length >= name.size()) {
        name.resize(length + 1);
        length = ::GetFinalPathNameByHandleW(native, name.data(), static_cast<DWORD>(name.size()), VOLUME_NAME_DOS);
    }
    const int failure = code();
    ::CloseHandle(native);
    if (length == 0 || length >= name.size()) {
        reason = describe(failure);
        return false;
    }
    name.resize(length);
    // The answer names the file in the system's long form: "\\?\C:\..." or "\\?\UNC\server\...".
    if (name.starts_with(L"\\\\?\\UNC\\"))
        name = L"\\\\" + name.substr(8);
    else if (name.starts_with(L"\\\\?\\"))
        name = name.substr(4);
    resolved = fs::path(name);
    return true;
}

bool sameFileSystem(Handle handle, const fs::path& existing)
{
    const HANDLE there = openToQuery(existing, true);
    if (there == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    const bool same = informationOf(there, a) && informationOf(nativeOf(handle), b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber;
    ::CloseHandle(there);
    return same;
}

void keepPermissions(Handle, const fs::path&)
{
    // A new file takes the rights of its folder, as the file it replaces did.
}

void makeRunnable(Handle)
{
    // Scripts run by their name's ending (.bat), not by a right on the file.
}

std::FILE* openForReading(const fs::path& path, bool)
{
    // Links are followed: the listing's checks of where they lead stand before any read.
    return ::_wfopen(systemName(path).c_str(), L"rb");
}

bool heldElsewhere(const fs::path& path)
{
    return refusalOf(path, ERROR_ACCESS_DENIED) == ERROR_SHARING_VIOLATION;
}

LockFile openLockFile(const fs::path& path, Handle& handle, std::string& problem)
{
    // Shared with the other runs, which open it to wait for the lock; never removed while open.
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE native = ::CreateFileW(systemName(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShare, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    int failure = native == INVALID_HANDLE_VALUE ? code() : 0;
    if (failure == ERROR_ACCESS_DENIED || failure == ERROR_WRITE_PROTECT) {
        // A read-only lock file still locks; a folder at the name is refused here too.
        native = ::CreateFileW(systemName(path).c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                               nullptr);
        failure = native == INVALID_HANDLE_VALUE ? code() : 0;
        if (failure == ERROR_FILE_NOT_FOUND)
            return LockFile::Unwritable; // no lock file, and no right to make one
    } else if (failure == ERROR_DISK_FULL || failure == ERROR_HANDLE_DISK_FULL || failure == ERROR_PATH_NOT_FOUND ||
               failure == ERROR_DIRECTORY) {
        return LockFile::Unwritable;
    }
    if (native == INVALID_HANDLE_VALUE) {
        const DWORD attributes = ::GetFileAttributesW(systemName(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            return LockFile::NotAFile;
        problem = describe(failure);
        return LockFile::Failed;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(native) != FILE_TYPE_DISK || !informationOf(native, info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        ::CloseHandle(native);
        return LockFile::NotAFile;
    }
    handle = handleOf(native);
    return LockFile::Opened;
}

LockTry tryLock(Handle handle, std::string& problem)
{
    OVERLAPPED whole{};
    if (::LockFileEx(nativeOf(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
        return LockTry::Locked;
    const int failure = code();
    if (failure == ERROR_LOCK_VIOLATION || failure == ERROR_IO_PENDING)
        return LockTry::Held;
    if (failure == ERROR_NOT_SUPPORTED || failure == ERROR_INVALID_FUNCTION)
        return LockTry::NoLocks;
    problem = describe(failure);
    return LockTry::Failed;
}

void releaseLock(Handle handle)
{
    // Closing alone frees the lock only when the system gets round to it.
    OVERLAPPED whole{};
    ::UnlockFileEx(nativeOf(handle), 0, MAXDWORD, MAXDWORD, &whole);
    ::CloseHandle(nativeOf(handle));
}

void releaseAndRemoveLock(Handle handle, const fs::path& path)
{
    releaseLock(handle);
    // Refused while another run holds the file open (it shares no deletion): it stays for that run.
    ::DeleteFileW(systemName(path).c_str());
}

void startWriteBack(Handle, std::uint64_t, std::uint64_t)
{
    // Windows has no call to start the write-back of a range without waiting for it; the
    // system's lazy writer does that on its own, and commit's flush waits for the rest.
}

void waitForWriteBack(Handle, std::uint64_t)
{
}

void randomBits(std::uint64_t (&bits)[4])
{
    bits[0] = bits[1] = bits[2] = bits[3] = 0;
    if (::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bits), sizeof bits, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
        // The names need only differ, and the exclusive create that follows catches a clash.
        LARGE_INTEGER now{};
        ::QueryPerformanceCounter(&now);
        static volatile LONG64 counter = 0;
        bits[0] ^= static_cast<std::uint64_t>(now.QuadPart);
        bits[1] ^= static_cast<std::uint64_t>(::GetCurrentProcessId()) * 0x9e3779b97f4a7c15ull +
                   static_cast<std::uint64_t>(::InterlockedIncrement64(&counter));
    }
}

} // namespace zarnith::files_sys
