/*
 * Runs the file layer against a real Windows disk and checks how it writes, replaces, sweeps and
 * locks while other handles are open, and how it copes with names that are long or not ASCII. Each
 * test works in its own TempFolder and then looks at the result by other means, such as entries(),
 * readTestFile or plain Win32 calls. HeldOpen plays the other program, whose sharing flags limit
 * everyone else until close(). A temporary goes from TempFile::create through write to commit or
 * commitAs, or is dropped by reset(). The lock tests set two FolderLock objects against each other
 * in one process.
 */
#include "files/files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "files/folder_lock.h"
#include "support/message_text.h"
#include "support/temp_folder.h"

// The file layer's promises as Windows keeps them: files held open by other programs, handles
// that keep a temporary from being removed or replaced, LockFileEx, UTF-16 names.
namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::entries;
using test::TempFolder;

// Compared for equality with the error from writeAtomic, so a change of wording there has to be
// made here as well.
constexpr const char* kInUse = "Close Minecraft and its launcher, then try again.";

// A file opened by "another program" with the given sharing, closed by the destructor.
class HeldOpen {
public:
    // The sharing flags say what others may still do while this handle is open. Without
    // FILE_SHARE_DELETE Windows refuses to delete, rename or replace the file, even when reading
    // and writing are shared.
    HeldOpen(const fs::path& path, DWORD sharing)
        : mHandle(::CreateFileW(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~HeldOpen() { close(); }
    // A copy would hold the same handle and close it a second time.
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool open() const { return mHandle != INVALID_HANDLE_VALUE; }
    // May be called more than once: the handle becomes INVALID_HANDLE_VALUE, so the destructor
    // finds nothing to close after an explicit close().
    void close()
    {
        if (open())
            ::CloseHandle(mHandle);
        mHandle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE mHandle;
};

// writeAtomic has to fail without touching the target, take its temporary away again, and succeed
// with the same arguments once the handle is gone.
TEST(FilesWindows, AFileHeldOpenByARunningGameIsLeftWholeWithAPlainMessage)
{
    struct Case {
        const char* name;
        DWORD sharing;
    };
    // Both cases leave out FILE_SHARE_DELETE, which is what blocks the replacement.
    const std::vector<Case> cases = {
        {"no sharing at all, as a launcher keeps its files", 0},
        {"reading and writing shared, as Java opens a jar", FILE_SHARE_READ | FILE_SHARE_WRITE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const fs::path target = temp / "mods" / "zarnith-1.0.3.jar";
        ASSERT_TRUE(test::writeTestFile(target, "old jar"));
        HeldOpen game(target, c.sharing);
        // If the handle weren't open, nothing would stop writeAtomic and the failure expected
        // below would have no cause.
        ASSERT_TRUE(game.open());

        catalog::Message error;
        EXPECT_FALSE(writeAtomic(target, "new jar", error));
        EXPECT_EQ(error, kInUse);
        EXPECT_EQ(entries(temp / "mods"), std::set<std::string>{"zarnith-1.0.3.jar"}); // no temporary left

        // Closed before the contents are read, because with sharing 0 the test's own read would be
        // refused too.
        game.close();
        EXPECT_EQ(test::readTestFile(target), "old jar");
        ASSERT_TRUE(writeAtomic(target, "new jar", error)) << error; // once the game is closed
        EXPECT_EQ(test::readTestFile(target), "new jar");
    }
}

TEST(FilesWindows, ATemporaryCanNeitherBeRemovedNorReplacedWhileItsRunHoldsIt)
{
    TempFolder temp;
    const fs::path target = temp / "zarnith-1.0.3.jar";
    catalog::Message error;
    std::optional<TempFile> file = TempFile::create(target, error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->write("mine", 4, error)) << error;

    ASSERT_TRUE(test::writeTestFile(temp / "other", "not mine"));
    // MOVEFILE_REPLACE_EXISTING permits an existing target, so the refusal comes from the open
    // handle and not from the name being taken.
    EXPECT_FALSE(::MoveFileExW((temp / "other").c_str(), file->path().c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(::DeleteFileW(file->path().c_str()));
    std::error_code ec;
    // Success here would leave "mi" of "mine" for commit to put in place.
    fs::resize_file(file->path(), 2, ec);
    EXPECT_TRUE(ec);

    ASSERT_TRUE(file->commit(error)) << error;
    EXPECT_EQ(test::readTestFile(target), "mine");
    // "other" is still listed because the move above failed, and the temporary's own name is gone
    // after the commit.
    EXPECT_EQ(entries(temp.path()), (std::set<std::string>{"other", "zarnith-1.0.3.jar"}));
}

// The leftovers are made after the live temporary's create, so the writeAtomic further down is the
// call that must sweep them away, while the live file and the foreign names have to survive it.
TEST(FilesWindows, TemporariesOfLiveRunsStayAndLeftoversGo)
{
    TempFolder temp;
    const fs::path mods = temp / "mods";
    const fs::path target = mods / "zarnith-1.0.3.jar";
    ASSERT_TRUE(test::writeTestFile(target, "old jar"));
    catalog::Message error;
    // A live run: its handle holds the temporary.
    std::optional<TempFile> live = TempFile::create(mods / "zarnith-1.0.2.jar", error);
    ASSERT_TRUE(live) << error;
    // One mebibyte, so that the size check at the end would show a live file that had been emptied
    // or cut.
    const std::string half(1 << 20, 'n');
    ASSERT_TRUE(live->write(half.data(), half.size(), error)) << error;
    // Leftovers of killed runs: nobody holds them any more.
    const std::string digits = "0123456789abcdef";
    // A leading dot, a name, sixteen lower-case hex digits and the suffix make up a temporary's
    // name.
    ASSERT_TRUE(test::writeTestFile(mods / (".a.jar." + digits + ".zarnith-tmp"), "dead file"));
    // A leftover can also be a folder with files in it, so the sweep has to remove whole trees.
    ASSERT_TRUE(test::writeTestFile(mods / (".ZARNITH." + digits + ".zarnith-tmp") / "minecraft" / "mods" / "x.jar", "dead"));
    // Names differ here only beyond case: ".a.jar.0123456789ABCDEF…" would be the dead file itself.
    const std::set<std::string> foreign = {"a.jar.zarnith-tmp", ".b.jar.0123456789ABCDEF.zarnith-tmp", "x.jar"};
    // Each name misses the pattern in its own way: the first has no leading dot and no digits, the
    // second has upper-case digits, the third has no suffix.
    for (const std::string& name : foreign)
        ASSERT_TRUE(test::writeTestFile(mods / name, "theirs"));

    ASSERT_TRUE(writeAtomic(target, "new jar", error)) << error;
    const std::string liveName = live->path().filename().string();
    std::set<std::string> expected = foreign;
    expected.insert("zarnith-1.0.3.jar");
    expected.insert(liveName);
    EXPECT_EQ(entries(mods), expected);
    EXPECT_EQ(fs::file_size(live->path()), half.size());
    EXPECT_EQ(test::readTestFile(target), "new jar");

    live.reset(); // dropped, it takes its temporary with it
    expected.erase(liveName);
    EXPECT_EQ(entries(mods), expected);
}

// Patching doesn't move the place where write appends. "CRC!" covers bytes 6 to 9 of the first 14,
// and "+tail" still goes to 14, which makes 19 bytes.
TEST(FilesWindows, WriteAtFillsInWhatWasWrittenAndReadAtReadsItBack)
{
    TempFolder temp;
    catalog::Message error;
    std::optional<TempFile> file = TempFile::create(temp / "ZARNITH-1.0.3.mrpack", error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->write("header....body", 14, error)) << error;
    ASSERT_TRUE(file->writeAt(6, "CRC!", 4, error)) << error;
    ASSERT_TRUE(file->write("+tail", 5, error)) << error; // appends after a patch, not inside it
    // Starts inside the 19 bytes but would end at 29, so it is refused; the contents read below
    // show that no part of it was written.
    EXPECT_FALSE(file->writeAt(17, "past the end", 12, error));

    char back[32] = {};
    std::size_t got = 0;
    std::string reason;
    // The buffer takes 32 bytes and the file has 19, so a short read counts as success and got
    // tells how much arrived.
    ASSERT_TRUE(file->readAt(0, back, sizeof back, got, reason)) << reason;
    EXPECT_EQ(std::string(back, got), "headerCRC!body+tail");
    ASSERT_TRUE(file->readAt(got, back, sizeof back, got, reason)) << reason;
    EXPECT_EQ(got, 0u); // the end
    ASSERT_TRUE(file->commit(error)) << error;
    EXPECT_EQ(test::readTestFile(temp / "ZARNITH-1.0.3.mrpack"), "headerCRC!body+tail");
}

TEST(FilesWindows, PathsAreUtf8InsideAndUtf16ForTheSystem)
{
    struct Case {
        std::string utf8;
        std::wstring utf16;
    };
    // U+1F3AE is four bytes in UTF-8 and a surrogate pair, two wchar_t units, in UTF-16, so
    // converting unit by unit would break it.
    const std::vector<Case> cases = {
        {"C:\\Users\\j\xc3\xbcrgen\\AppData\\Roaming\\.minecraft", L"C:\\Users\\j\u00fcrgen\\AppData\\Roaming\\.minecraft"},
        {"\xe6\x97\xa5\xe6\x9c\xac\\\xf0\x9f\x8e\xae.jar", L"\u65e5\u672c\\\U0001f3ae.jar"}, // beyond 16 bits too
        {"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathFromUtf8(c.utf8).native(), c.utf16) << c.utf8;
        EXPECT_EQ(utf8FromPath(fs::path(c.utf16)), c.utf8) << c.utf8;
    }
    // Bytes that are no UTF-8 become replacement characters, never a failure.
    EXPECT_EQ(pathFromUtf8("bad\xff.jar").native(), L"bad\ufffd.jar");

    // And such names reach the disk as they are.
    TempFolder temp;
    // Both the folder and the file name go through the conversion, and writeAtomic has to create
    // the folder.
    const fs::path target = temp.path() / pathFromUtf8("j\xc3\xbcrgen") / pathFromUtf8("\xf0\x9f\x8e\xae.json");
    catalog::Message error;
    ASSERT_TRUE(writeAtomic(target, "{}", error)) << error;
    std::string out;
    ASSERT_TRUE(readFile(target, out, error)) << error;
    EXPECT_EQ(out, "{}");
    // Looked up by wide literals, without pathFromUtf8: a wrong conversion would be the same for
    // writing and reading and pass the check above.
    EXPECT_TRUE(fs::exists(temp.path() / L"j\u00fcrgen" / L"\U0001f3ae.json"));
}

// Windows refuses names over 260 characters in their usual form; a launcher folder deep in a
// synced profile reaches that. Each step of an installation must still get through.
TEST(FilesWindows, NamesOverTheOldLimitAreCreatedReplacedRenamedAndRemoved)
{
    TempFolder temp;
    fs::path deep = temp.path();
    // Each step adds 61 units, 60 letters and a separator. A single name stays far below the 255 a
    // component may have, so the total length alone is put to the test.
    while (deep.native().size() < 300)
        deep /= std::wstring(60, L'd');
    const fs::path target = deep / "zarnith-1.0.3.jar";
    ASSERT_GT(target.native().size(), 260u);
    // TempFolder's clean-up goes through the C runtime, which stops at the old limit.
    struct Tidy {
        const fs::path& top;
        const fs::path& deep;
        // Runs on an early return from a failed ASSERT too. Declared after temp and before the
        // TempFile objects, it is destroyed once their handles are closed and before TempFolder
        // cleans up.
        ~Tidy()
        {
            ::DeleteFileW((L"\\\\?\\" + (deep / "zarnith-1.0.3.jar").native()).c_str());
            // RemoveDirectoryW takes empty folders only, so the walk goes from the deepest one up
            // and stops at the top, which is left to TempFolder. The prefix lifts the length
            // limit.
            for (fs::path folder = deep; folder.native().size() > top.native().size(); folder = folder.parent_path())
                ::RemoveDirectoryW((L"\\\\?\\" + folder.native()).c_str());
        }
    } tidy{temp.path(), deep};
    // A failed read returns its message in angle brackets, so the comparison fails and shows the
    // reason.
    const auto read = [](const fs::path& path) {
        std::string out;
        catalog::Message error;
        return readFile(path, out, error) ? out : "<" + error.str() + ">";
    };

    catalog::Message error;
    ASSERT_TRUE(writeAtomic(target, "first", error)) << error; // its folders made on the way
    ASSERT_TRUE(writeAtomic(target, "second", error)) << error;
    EXPECT_EQ(read(target), "second");

    std::optional<TempFile> file = TempFile::create(deep / "ZARNITH-1.0.3.mrpack", error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->write("package", 7, error)) << error;
    ASSERT_TRUE(file->commitAs(deep / "zarnith-1.0.3.jar", error)) << error; // renamed over the jar
    EXPECT_EQ(read(target), "package");

    // A dead run's temporary, made here the way Windows must be asked for such a name.
    const fs::path dead = deep / ".zarnith-1.0.3.jar.0123456789abcdef.zarnith-tmp";
    const HANDLE made = ::CreateFileW((L"\\\\?\\" + dead.native()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    ::CloseHandle(made);
    std::optional<TempFile> dropped = TempFile::create(target, error);
    ASSERT_TRUE(dropped) << error;
    // Copied before the reset, after which there is no object left to ask.
    const fs::path droppedPath = dropped->path();
    dropped.reset();
    removeDeadTemporaries(deep);
    // Asked with the prefix, because a plain call could fail on the length alone and make a file
    // that still exists look gone.
    for (const fs::path& gone : {dead, droppedPath})
        EXPECT_EQ(::GetFileAttributesW((L"\\\\?\\" + gone.native()).c_str()), INVALID_FILE_ATTRIBUTES) << gone;
    EXPECT_EQ(read(target), "package");
}

TEST(FolderLockWindows, OneRunHoldsTheLockAndTheOthersWait)
{
    TempFolder temp;
    // Not created here, so acquire has to make the folder as well as the lock file.
    const fs::path folder = temp / "game";
    std::optional<FolderLock> first;
    catalog::Message problem;
    ASSERT_EQ(FolderLock::acquire(folder, 0, {}, first, problem), FolderLock::Outcome::Locked) << problem;

    std::optional<FolderLock> second;
    // The holder is in the same process, and the lock must still keep a second object out. When
    // the wait runs out the outcome is Busy and second stays empty.
    EXPECT_EQ(FolderLock::acquire(folder, 0.3, {}, second, problem), FolderLock::Outcome::Busy);
    EXPECT_FALSE(second);
    // With a callback that answers true the same contest ends as Cancelled instead of Busy.
    EXPECT_EQ(FolderLock::acquire(folder, 30, [] { return true; }, second, problem), FolderLock::Outcome::Cancelled);

    first.reset();
    EXPECT_EQ(FolderLock::acquire(folder, 0, {}, second, problem), FolderLock::Outcome::Locked) << problem;
    EXPECT_TRUE(fs::is_regular_file(folder / FolderLock::kFileName)); // the lock file stays
}

TEST(FolderLockWindows, AReadOnlyLockFileStillLocksAndAFolderAtItsNameStopsTheRun)
{
    TempFolder temp;
    const fs::path folder = temp / "game";
    ASSERT_TRUE(test::writeTestFile(folder / FolderLock::kFileName, ""));
    // Opening a read-only file for writing is refused by Windows, so acquire has to get its lock
    // without depending on that.
    ASSERT_TRUE(::SetFileAttributesW((folder / FolderLock::kFileName).c_str(), FILE_ATTRIBUTE_READONLY));
    std::optional<FolderLock> first;
    std::optional<FolderLock> second;
    catalog::Message problem;
    EXPECT_EQ(FolderLock::acquire(folder, 0, {}, first, problem), FolderLock::Outcome::Locked) << problem;
    EXPECT_EQ(FolderLock::acquire(folder, 0.2, {}, second, problem), FolderLock::Outcome::Busy);
    // The lock is released first, then the attribute is cleared, since DeleteFileW refuses
    // read-only files and the folder still has to be cleaned up.
    first.reset();
    ::SetFileAttributesW((folder / FolderLock::kFileName).c_str(), FILE_ATTRIBUTE_NORMAL);

    const fs::path other = temp / "other";
    fs::create_directories(other / FolderLock::kFileName);
    // Refused differs from Busy: nobody holds a lock here, and problem carries the reason.
    EXPECT_EQ(FolderLock::acquire(other, 0, {}, first, problem), FolderLock::Outcome::Refused);
    EXPECT_EQ(problem, "not a regular file");
    EXPECT_FALSE(first);
}

} // namespace
} // namespace zarnith
