/*
 * Checks how files are written, given up and read back, using only standard C++ calls and no
 * mounts or child processes. Each test works in its own TempFolder and compares the contents, the
 * error text and the folder listing, where a forgotten temporary would show up.
 */
#include "files/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "support/temp_folder.h"
#include "support/message_text.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;
using test::entries;
using test::TempFolder;

TEST(FilesTest, WriteAtomicCreatesFoldersAndReplacesTheOldFile)
{
    TempFolder temp;
    const fs::path target = temp / "a" / "b" / "file.json";
    catalog::Message error;
    ASSERT_TRUE(writeAtomic(target, "first", error)) << error;
    // Six bytes with a NUL, a carriage return with line feed, and 0xff: content cut at the NUL or
    // translated as text would not compare equal.
    const std::string binary("x\0y\r\n\xff", 6);
    ASSERT_TRUE(writeAtomic(target, binary, error)) << error;
    EXPECT_EQ(test::readTestFile(target), binary);
    EXPECT_EQ(entries(temp / "a" / "b"), std::set<std::string>{"file.json"}); // no temporary left

    // Empty content is a valid write: the file stays and becomes empty.
    ASSERT_TRUE(writeAtomic(target, "", error)) << error;
    EXPECT_EQ(test::readTestFile(target), "");
}

TEST(FilesTest, WriteAtomicReportsEachKindOfFailure)
{
    TempFolder temp;
    ASSERT_TRUE(test::writeTestFile(temp / "plain", "a file, not a folder"));
    catalog::Message error;
    // A plain file stands where a folder is needed, so the failure comes before a temporary can be
    // made.
    EXPECT_FALSE(writeAtomic(temp / "plain" / "sub" / "x.jar", "bytes", error));
    // Only the beginning and the closing bracket are compared, as the system's reason between them
    // varies.
    EXPECT_EQ(error.str().rfind("couldn't create the folder " + (temp / "plain" / "sub").string() + " (", 0), 0u) << error;
    EXPECT_EQ(error.str().back(), ')');
    EXPECT_EQ(test::readTestFile(temp / "plain"), "a file, not a folder");

    // The target is a folder: the rename fails and the temporary goes away.
    fs::create_directories(temp / "r" / "x.jar" / "inside");
    // Emptied, so that the text checked next can only come from the second failure.
    error = {};
    EXPECT_FALSE(writeAtomic(temp / "r" / "x.jar", "new", error));
    EXPECT_EQ(error.str().rfind("couldn't replace " + (temp / "r" / "x.jar").string() + " (", 0), 0u) << error;
    EXPECT_NE(error.str().find("; is it open in another program?)"), std::string::npos) << error;
    EXPECT_EQ(entries(temp / "r"), std::set<std::string>{"x.jar"});
    EXPECT_TRUE(fs::is_directory(temp / "r" / "x.jar" / "inside"));
}

TEST(FilesTest, DroppedTempFileRemovesWhatItMade)
{
    TempFolder temp;
    ASSERT_TRUE(test::writeTestFile(temp / "keep" / "file.txt", "old"));
    catalog::Message error;
    {
        std::optional<TempFile> file = TempFile::create(temp / "keep" / "file.txt", error);
        ASSERT_TRUE(file) << error;
        ASSERT_TRUE(file->write("new", 3, error)) << error;
        // Here both folders are missing, so create has to make them, and dropping the file has to
        // remove them again.
        std::optional<TempFile> other = TempFile::create(temp / "new" / "deeper" / "file.txt", error);
        ASSERT_TRUE(other) << error;
        EXPECT_TRUE(fs::exists(other->path()));
        TempFile moved = std::move(*other); // the moved-from one must not remove anything
        // Destroys the moved-from object while moved still owns the temporary. Removal must happen
        // once, when moved leaves the scope.
        other.reset();
        EXPECT_TRUE(fs::exists(moved.path()));
    }
    EXPECT_EQ(test::readTestFile(temp / "keep" / "file.txt"), "old");
    // Neither new/ nor deeper/ is left, while keep/ was there before and stays.
    EXPECT_EQ(entries(temp.path()), std::set<std::string>{"keep"});
    EXPECT_EQ(entries(temp / "keep"), std::set<std::string>{"file.txt"});
}

TEST(FilesTest, ReadFile)
{
    TempFolder temp;
    const std::string bytes("\0\x01zarnith\n", 10);
    ASSERT_TRUE(test::writeTestFile(temp / "f.bin", bytes));
    // Filled beforehand, to show that readFile replaces the old content instead of adding to it.
    std::string out = "previous";
    catalog::Message error;
    ASSERT_TRUE(readFile(temp / "f.bin", out, error)) << error;
    EXPECT_EQ(out, bytes);

    EXPECT_FALSE(readFile(temp / "missing.json", out, error));
    EXPECT_EQ(error, "couldn't open " + (temp / "missing.json").string());
    EXPECT_FALSE(readFile(temp.path(), out, error)); // a folder is no file
    EXPECT_EQ(error, "couldn't open " + temp.string());
}

} // namespace
} // namespace zarnith
