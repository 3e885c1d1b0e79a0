/*
 * Looks up where known launchers keep their data under one user's home and joins the path strings
 * used for installing. Detection settles the home first, then the data directory derived from it,
 * then tries each launcher's candidate folders in order. It only queries the file system; nothing
 * is created, and a missing folder is reported through a flag rather than an error.
 */
#include "install/launchers.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace zarnith {
namespace {

namespace fs = std::filesystem;

// On Linux paths are bytes; UTF-8 text passes through unchanged.
fs::path fromUtf8(std::string_view text) { return fs::path(std::string(text)); }
std::string toUtf8(fs::path path) { return path.native(); }

bool isAbsoluteDirectory(const fs::path& path) {
    // Checked first because a relative path would be looked up from the working directory and
    // could match an unrelated folder.
    if (!path.has_root_directory())
        return false;
    std::error_code error;
    return fs::is_directory(path, error); // follows symbolic links; an error means "no"
}

// List order is preference: the first existing directory wins. When none exists, the first
// candidate is still returned, flagged false, so the result carries a default path.
Launcher pick(Destination destination, const std::vector<fs::path>& candidates) {
    for (const fs::path& candidate : candidates)
        if (isAbsoluteDirectory(candidate))
            return {destination, toUtf8(candidate), true};
    if (candidates.empty())
        return {destination, {}, false};
    return {destination, toUtf8(candidates.front()), false};
}

fs::path userHome(const std::string& home) {
    if (!home.empty())
        return fromUtf8(home);
    if (const char* env = std::getenv("HOME"); env && *env)
        return fromUtf8(env);
    // getpwuid_r keeps this safe to call from any thread.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit; the buffer then gets 16384 bytes.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // A return of 0 with a null result means the user has no entry, so both are tested. pw_dir
    // points into buffer and is copied into the path before buffer goes away.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
        return fromUtf8(result->pw_dir);
    // With an empty home, candidates such as ".minecraft" stay relative, and isAbsoluteDirectory
    // turns them down.
    return {};
}

fs::path dataHome(const std::string& home, const fs::path& homePath) {
    // XDG_DATA_HOME describes the current user's environment, so it is ignored when the caller
    // names a home. A relative value is skipped too.
    if (home.empty())
        if (const char* env = std::getenv("XDG_DATA_HOME"); env && env[0] == '/')
            return fromUtf8(env);
    return homePath / ".local" / "share";
}

} // namespace

std::array<Launcher, kDestinationCount> detectLaunchers(const std::string& home) {
    const fs::path h = userHome(home);
    const fs::path d = dataHome(home, h);
    // Flatpak gives each application its own data directory here, hence the extra candidates
    // below.
    const fs::path f = h / ".var" / "app";

    std::array<Launcher, kDestinationCount> launchers;
    launchers[0] = pick(Destination::MinecraftLauncher, {h / ".minecraft", f / "com.mojang.Minecraft" / ".minecraft"});
    launchers[1] = pick(Destination::CurseForge, {h / "Documents" / "curseforge" / "minecraft", h / "curseforge" / "minecraft"});
    launchers[2] = pick(Destination::ModrinthApp,
                        {d / "ModrinthApp", h / ".config" / "ModrinthApp", f / "com.modrinth.ModrinthApp" / "data" / "ModrinthApp",
                         d / "com.modrinth.theseus"});
    launchers[3] = pick(Destination::PrismLauncher,
                        {d / "PrismLauncher", f / "org.prismlauncher.PrismLauncher" / "data" / "PrismLauncher"});
    launchers[4] = {Destination::OtherFolder, {}, false};
    return launchers;
}

Launcher inspectFolder(Destination destination, const std::string& folder) {
    const fs::path path = fromUtf8(folder);
    return {destination, toUtf8(path), isAbsoluteDirectory(path)};
}

const char* destinationName(Destination destination) {
    switch (destination) {
    case Destination::MinecraftLauncher: return "Minecraft Launcher";
    case Destination::CurseForge: return "CurseForge";
    case Destination::ModrinthApp: return "Modrinth App";
    case Destination::PrismLauncher: return "Prism Launcher";
    default: return "Another folder";
    }
}

std::string joinPath(const std::string& base, std::initializer_list<std::string_view> parts) {
    fs::path path = fromUtf8(base);
    // Parts must be relative: with the /= operator, joining "/b" to "/a" gives "/b".
    for (std::string_view part : parts)
        path /= fromUtf8(part);
    return toUtf8(path);
}

} // namespace zarnith
