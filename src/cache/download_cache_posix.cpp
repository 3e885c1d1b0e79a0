#include "cache/download_cache.h"

#include <cstdlib>

namespace zarnith {

std::optional<DownloadCache> DownloadCache::forUser()
{
    // As the XDG base directories say: a relative value is to be ignored.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/')
        return DownloadCache(std::filesystem::path(cache) / "zarnith-installer");
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return DownloadCache(std::filesystem::path(home) / ".cache" / "zarnith-installer");
    return std::nullopt;
}

} // namespace zarnith
