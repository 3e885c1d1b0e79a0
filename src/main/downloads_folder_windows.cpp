#include "main/downloads_folder.h"

#include <windows.h>
// These need windows.h first.
#include <knownfolders.h>
#include <shlobj.h>

#include "main/config.h"

namespace zarnith {

namespace {

std::string utf8FromWide(const wchar_t* text)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return {};
    std::string utf8(std::size_t(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, utf8.data(), bytes, nullptr, nullptr) != bytes)
        return {};
    utf8.pop_back(); // the terminating NUL
    return utf8;
}

} // namespace

std::string findDownloadsFolder()
{
    // The known folder follows the user wherever they moved it (another drive, OneDrive).
    // KF_FLAG_DONT_VERIFY: a folder that does not exist yet is still the user's choice; the
    // package writer reports a missing folder in its own words.
    wchar_t* path = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_DONT_VERIFY, nullptr, &path) == S_OK)
        folder = utf8FromWide(path);
    CoTaskMemFree(path);
    return folder.empty() ? std::string() : trimTrailingSeparators(folder);
}

} // namespace zarnith
