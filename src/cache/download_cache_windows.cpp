#include "cache/download_cache.h"

#include <cstdlib>

namespace zarnith {

std::optional<DownloadCache> DownloadCache::forUser()
{
    const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
    if (local == nullptr || *local == L'\0')
        return std::nullopt;
    const std::filesystem::path folder(local);
    if (!folder.is_absolute())
        return std::nullopt;
    return DownloadCache(folder / "zarnith-installer");
}

} // namespace zarnith
