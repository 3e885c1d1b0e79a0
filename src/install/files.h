#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The only way the installation reads and writes files. Messages are lower-case fragments
// without a final full stop, for the steps to embed.
namespace zarnith {

// Reads the whole file as bytes.
bool readFile(const std::filesystem::path& path, std::string& out, std::string& error);

// Writes `bytes` to a ".zarnith-tmp" file beside `target` and renames it over the target,
// creating missing folders first. An interruption leaves at worst that temporary file;
// the old target stays whole until the rename.
bool writeAtomic(const std::filesystem::path& target, std::string_view bytes, std::string& error);

// Paths are carried as UTF-8 text; on Linux the bytes pass through unchanged.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8FromPath(const std::filesystem::path& path);

} // namespace zarnith
