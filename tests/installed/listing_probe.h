// What the listing tests compare: a folder tree as a read-only listing must leave it, the copies
// found and the places skipped, in one line each.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "installed/installed.h"

namespace zarnith::test {

// Every entry below a folder with its kind, size and time: what a read-only listing keeps.
inline std::map<std::string, std::string> tree(const std::filesystem::path& root)
{
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        const auto status = it->symlink_status(e);
        std::string kind = std::to_string(static_cast<int>(status.type()));
        if (std::filesystem::is_regular_file(status))
            kind += " " + std::to_string(std::filesystem::file_size(it->path(), e)) + " " +
                    std::to_string(std::filesystem::last_write_time(it->path(), e).time_since_epoch().count());
        out[it->path().lexically_relative(root).string()] = kind;
    }
    return out;
}

inline std::vector<std::string> names(const std::vector<InstalledCopy>& copies)
{
    std::vector<std::string> out;
    for (const InstalledCopy& copy : copies)
        out.push_back(copy.instance + "|" + std::filesystem::path(copy.copy.path).filename().string() + "|" + copy.copy.version + "|" +
                      copy.versions.minecraft + "|" + copy.versions.loader + "|" + copy.versions.loaderVersion);
    return out;
}

inline bool skippedHas(const Installed& installed, const std::string& text)
{
    for (const Skipped& s : installed.skipped)
        if ((s.path + ": " + s.reason.str()).find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace zarnith::test
