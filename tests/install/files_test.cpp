/*
 * Checks atomic file replacement, whole-file reading and path conversion against a real file
 * system. Each write test sets up a folder, calls writeAtomic, then compares the returned flag,
 * the error text, the target's bytes and usually the folder's full listing, so a leftover
 * temporary shows up as an extra name. Failures are provoked for real: a file or folder in the
 * way, a tiny or read-only mount, a killed child process. The mount tests need the right to mount
 * and skip themselves without it.
 */
#include "install/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "support/temp_folder.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Names directly inside the folder, hidden ones included, without descending. Directory order is
// unspecified, so a set makes the listing comparable.
std::set<std::string> entries(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(FilesTest, WriteAtomicCreatesFoldersAndReplacesTheOldFile)
{
    TempFolder temp;
    const fs::path target = temp / "a" / "b" / "file.json";
    std::string error;
    ASSERT_TRUE(writeAtomic(target, "first", error)) << error;
    // The length is given because the second byte is NUL: without it the string would end after
    // "x" and the other five bytes would go untested.
    const std::string binary("x\0y\r\n\xff", 6);
    ASSERT_TRUE(writeAtomic(target, binary, error)) << error;
    EXPECT_EQ(test::readTestFile(target), binary);
    EXPECT_EQ(entries(temp / "a" / "b"), std::set<std::string>{"file.json"}); // no temporary left

    ASSERT_TRUE(writeAtomic(target, "", error)) << error;
    EXPECT_EQ(test::readTestFile(target), "");
}

TEST(FilesTest, WriteAtomicReportsEachKindOfFailure)
{
    TempFolder temp;
    ASSERT_TRUE(test::writeTestFile(temp / "plain", "a file, not a folder"));
    std::string error;
    EXPECT_FALSE(writeAtomic(temp / "plain" / "sub" / "x.jar", "bytes", error));
    // rfind with position 0 matches only at the start, so this is a prefix test. The system's own
    // reason in the brackets is left open.
    EXPECT_EQ(error.rfind("couldn't create the folder " + (temp / "plain" / "sub").string() + " (", 0), 0u) << error;
    EXPECT_EQ(error.back(), ')');
    EXPECT_EQ(test::readTestFile(temp / "plain"), "a file, not a folder");

    // The temporary's name is taken by a folder: the write itself fails.
    fs::create_directories(temp / "w" / "x.jar.zarnith-tmp" / "busy");
    ASSERT_TRUE(test::writeTestFile(temp / "w" / "x.jar", "old"));
    error.clear();
    // The folder in the way holds "busy", so a plain remove can't clear it either.
    EXPECT_FALSE(writeAtomic(temp / "w" / "x.jar", "new", error));
    EXPECT_EQ(error, "couldn't write " + (temp / "w" / "x.jar").string() + " (is the disk full or the folder read-only?)");
    EXPECT_EQ(test::readTestFile(temp / "w" / "x.jar"), "old");

    // The target is a folder: the rename fails and the temporary goes away.
    fs::create_directories(temp / "r" / "x.jar" / "inside");
    // Emptied so that the message of the step before can't satisfy the checks below.
    error.clear();
    EXPECT_FALSE(writeAtomic(temp / "r" / "x.jar", "new", error));
    EXPECT_EQ(error.rfind("couldn't replace " + (temp / "r" / "x.jar").string() + " (", 0), 0u) << error;
    EXPECT_NE(error.find("; is it open in another program?)"), std::string::npos) << error;
    EXPECT_EQ(entries(temp / "r"), std::set<std::string>{"x.jar"});
    EXPECT_TRUE(fs::is_directory(temp / "r" / "x.jar" / "inside"));
}

// A small tmpfs mounted over a temporary folder: a real full disk and a real read-only
// folder, which permission bits cannot give us when the tests run as root.
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& where) : mWhere(where)
    {
        fs::create_directories(where);
        // Mounting usually needs root. On failure errno is turned into text at once, before
        // another call can overwrite it.
        mMounted = mount("zarnith-test", where.c_str(), "tmpfs", 0, "size=64k") == 0;
        if (!mMounted)
            mReason = std::strerror(errno);
    }
    // MNT_DETACH takes the mount out of the tree even if something on it is still in use.
    ~SmallDisk()
    {
        if (mMounted)
            umount2(mWhere.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mMounted; }
    const std::string& reason() const { return mReason; }
    // A remount ignores source and type, hence the nulls. It fails while a file on the disk is
    // open for writing, so write and close first; errno then holds the reason.
    bool makeReadOnly() { return mount(nullptr, mWhere.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    fs::path mWhere;
    bool mMounted = false;
    std::string mReason;
};

TEST(FilesTest, FullDiskKeepsTheOldFileAndLeavesNoTemporary)
{
    TempFolder temp;
    // Declared after temp, so it is destroyed first and the tmpfs is gone before temp's destructor
    // runs.
    SmallDisk disk(temp / "disk");
    if (!disk.mounted())
        GTEST_SKIP() << "can't mount a small tmpfs here: " << disk.reason();
    const fs::path target = temp / "disk" / "zarnith-1.0.3.jar";
    std::string error;
    ASSERT_TRUE(writeAtomic(target, "old jar", error)) << error;

    // 256 KiB into a 64 KiB disk: the write must run out of space partway, whatever the old file
    // takes up.
    EXPECT_FALSE(writeAtomic(target, std::string(256 * 1024, 'z'), error));
    EXPECT_EQ(error, "couldn't write " + target.string() + " (is the disk full or the folder read-only?)");
    EXPECT_EQ(test::readTestFile(target), "old jar");
    EXPECT_EQ(entries(temp / "disk"), std::set<std::string>{"zarnith-1.0.3.jar"});
}

TEST(FilesTest, ReadOnlyFolderKeepsTheOldFile)
{
    TempFolder temp;
    SmallDisk disk(temp / "disk");
    if (!disk.mounted())
        GTEST_SKIP() << "can't mount a small tmpfs here: " << disk.reason();
    const fs::path target = temp / "disk" / "launcher_profiles.json";
    std::string error;
    ASSERT_TRUE(writeAtomic(target, "{\"profiles\": {}}", error)) << error;
    ASSERT_TRUE(disk.makeReadOnly()) << std::strerror(errno);

    EXPECT_FALSE(writeAtomic(target, "{}", error));
    EXPECT_EQ(error, "couldn't write " + target.string() + " (is the disk full or the folder read-only?)");
    EXPECT_EQ(test::readTestFile(target), "{\"profiles\": {}}");
    EXPECT_EQ(entries(temp / "disk"), std::set<std::string>{"launcher_profiles.json"});
}

TEST(FilesTest, InterruptedWriteLeavesTheOldFileAndAtMostTheTemporary)
{
    TempFolder temp;
    const fs::path target = temp / "launcher_profiles.json";
    ASSERT_TRUE(test::writeTestFile(target, "old list"));
    // A pipe stands in for the temporary file, so the writer is caught in the middle of its
    // write: we read its first bytes, then kill it.
    const fs::path temporary = temp / "launcher_profiles.json.zarnith-tmp";
    ASSERT_EQ(mkfifo(temporary.c_str(), 0600), 0) << std::strerror(errno);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        // 4 MiB is far more than a pipe buffers, so the child blocks until someone reads and can't
        // reach the rename.
        writeAtomic(target, std::string(4 << 20, 'n'), error);
        // Skips the destructors and exit handlers the child copied from the test process.
        _exit(0);
    }
    // Opening a pipe for reading waits until a writer opens it, which lines the two processes up
    // without a sleep.
    const int fd = open(temporary.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char first[4096];
    EXPECT_GT(read(fd, first, sizeof first), 0);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fd);
    // True only if a signal ended the child; had writeAtomic returned, it would have exited
    // normally.
    EXPECT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(test::readTestFile(target), "old list");
    EXPECT_EQ(entries(temp.path()), (std::set<std::string>{"launcher_profiles.json", "launcher_profiles.json.zarnith-tmp"}));
}

TEST(FilesTest, ReadFile)
{
    TempFolder temp;
    const std::string bytes("\0\x01zarnith\n", 10);
    ASSERT_TRUE(test::writeTestFile(temp / "f.bin", bytes));
    // Starts filled, so the check shows that the content is replaced, not appended to.
    std::string out = "previous";
    std::string error;
    ASSERT_TRUE(readFile(temp / "f.bin", out, error)) << error;
    EXPECT_EQ(out, bytes);

    EXPECT_FALSE(readFile(temp / "missing.json", out, error));
    EXPECT_EQ(error, "couldn't open " + (temp / "missing.json").string());
    EXPECT_FALSE(readFile(temp.path(), out, error)); // a folder is no file
    EXPECT_EQ(error, "couldn't open " + temp.string());
}

TEST(FilesTest, PathConversionsKeepTheBytes)
{
    // The third path holds bytes that never occur in UTF-8: they must come through unchanged,
    // neither rejected nor substituted.
    for (const std::string text : {"/home/jürgen/.minecraft", "relative/dir", "/bad/\xff\xfe/name", ""}) {
        EXPECT_EQ(pathFromUtf8(text).native(), text);
        EXPECT_EQ(utf8FromPath(pathFromUtf8(text)), text);
    }
}

} // namespace
} // namespace zarnith
