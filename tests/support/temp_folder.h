// A fresh folder under the system's temporary directory, removed with everything in it by
// the destructor.
//
//   zarnith::test::TempFolder temp;
//   writeTestFile(temp.path() / "a/b.txt", "hi");   // creates a/ as needed
//   EXPECT_EQ(readTestFile(temp.path() / "a/b.txt"), "hi");
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace zarnith::test {

class TempFolder {
public:
    TempFolder(); // fails the current test (ADD_FAILURE) when no folder can be made
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return mPath; }
    std::string string() const { return mPath.string(); }
    std::filesystem::path operator/(std::string_view relative) const { return mPath / relative; }

private:
    std::filesystem::path mPath;
};

// Writes `bytes` to `path`, creating its parent folders; false on any failure.
bool writeTestFile(const std::filesystem::path& path, std::string_view bytes);
// The whole file, or nothing when it can't be read.
std::optional<std::string> readTestFile(const std::filesystem::path& path);
// The names directly in `folder` (not below it).
std::set<std::string> entries(const std::filesystem::path& folder);

} // namespace zarnith::test
