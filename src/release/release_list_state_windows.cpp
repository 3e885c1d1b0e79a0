/*
 * Builds the record's path from the environment, asking the shell only when the variable is unset
 * or empty.
 */
#include "release/release_list_state.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cwchar>

namespace zarnith {

std::filesystem::path releaseListStatePath()
{
    std::filesystem::path local;
    if (const wchar_t* value = ::_wgetenv(L"LOCALAPPDATA"); value && *value) {
        local = std::filesystem::path(value);
    } else {
        wchar_t* path = nullptr;
        // The shell allocates this string, so it is copied before being freed.
        if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &path) == S_OK && path)
            local = std::filesystem::path(path);
        ::CoTaskMemFree(path);
    }
    if (local.empty())
        return {};
    return local / "zarnith-installer" / "state" / "release-lists.json";
}

} // namespace zarnith
