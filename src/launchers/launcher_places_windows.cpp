/*
 * Lists the folders where each launcher may keep its data on Windows, preferred ones first,
 * without checking that they exist. Everything hangs off two roots, the user's profile and the
 * roaming application data, which come either from the given home or from the environment and the
 * system.
 */
#include "launchers/launcher_places.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cwchar>

#include "files/files.h"

namespace zarnith::launcher_places {

namespace {

namespace fs = std::filesystem;

// An environment variable, or else the known folder it names.
fs::path userFolder(const wchar_t* variable, REFKNOWNFOLDERID known)
{
    // A variable that is set but empty counts as unset.
    if (const wchar_t* value = ::_wgetenv(variable); value && *value)
        return fs::path(value);
    // The shell allocates this string. It is copied into the path and then released whether or not
    // the call succeeded; CoTaskMemFree accepts null.
    wchar_t* path = nullptr;
    fs::path folder;
    if (::SHGetKnownFolderPath(known, KF_FLAG_DEFAULT, nullptr, &path) == S_OK && path)
        folder = fs::path(path);
    ::CoTaskMemFree(path);
    return folder;
}

} // namespace

std::vector<fs::path> candidates(Destination destination, const std::string& home)
{
    // A given home is a user profile folder, with the roaming application data inside it.
    const fs::path profile = home.empty() ? userFolder(L"USERPROFILE", FOLDERID_Profile) : pathFromUtf8(home);
    // APPDATA is not read when a home was given, since it describes the current user and not that
    // home.
    const fs::path appData =
        home.empty() ? userFolder(L"APPDATA", FOLDERID_RoamingAppData) : profile / "AppData" / "Roaming";
    switch (destination) {
    case Destination::MinecraftLauncher:
        return {appData / ".minecraft"};
    case Destination::CurseForge:
        return {profile / "curseforge" / "minecraft", profile / "Documents" / "curseforge" / "minecraft"};
    case Destination::ModrinthApp:
        return {appData / "ModrinthApp", appData / "com.modrinth.theseus"};
    case Destination::PrismLauncher:
        return {appData / "PrismLauncher"};
    default:
        return {};
    }
}

} // namespace zarnith::launcher_places
