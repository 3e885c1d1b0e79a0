/*
 * Gives tests a private scratch folder and simple ways to write, read and list files. The
 * constructor tries random names until it creates a folder that didn't exist, and the destructor
 * restores permissions before deleting the tree. Errors are mostly reported through the test
 * framework or return values; entries instead throws when the folder can't be listed.
 */
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <system_error>

namespace zarnith::test {

namespace fs = std::filesystem;

TempFolder::TempFolder()
{
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec)
        base = "/tmp";
    // As mkdtemp does, on every system: a random name, created only if it is new, private.
    static std::mt19937_64 random{std::random_device{}()};
    // The generator is shared by all TempFolder objects, and drawing from it changes its state, so
    // threads must take turns.
    static std::mutex randomMutex;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t number = 0;
        {
            std::lock_guard lock(randomMutex);
            number = random();
        }
        const fs::path candidate = base / ("zarnith-test-" + std::to_string(number % 1000000000000ULL));
        // False without an error means that the folder already exists, so another name is tried; a
        // real error ends the attempts. mPath is set only on success, and the destructor does
        // nothing while it is empty.
        if (fs::create_directory(candidate, ec)) {
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, ec);
            mPath = candidate;
            return;
        }
        if (ec)
            break;
    }
    ADD_FAILURE() << "couldn't create a temporary folder under " << base;
}

TempFolder::~TempFolder()
{
    if (mPath.empty())
        return;
    // Tests may leave folders without write permission behind; give them back first.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(mPath, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are left out because changing permissions follows them and would reach a folder
        // outside this tree. A folder gets its permissions back before the next increment descends
        // into it.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(mPath, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(mPath, ec);
}

bool writeTestFile(const fs::path& path, std::string_view bytes)
{
    std::error_code ec;
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), ec);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only then still makes the result false.
    file.close();
    return !file.fail();
}

std::optional<std::string> readTestFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return std::nullopt;
    return bytes;
}

std::set<std::string> entries(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace zarnith::test
