/*
 * Builds the lists of folders where each launcher may keep its data on a POSIX system, without
 * looking at whether they exist. The user's home is settled first, the data folder is derived from
 * it, and the paths are then joined to one or the other. Callers rely on the order within a list,
 * as earlier entries are preferred.
 */
#include "launchers/launcher_places.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "files/files.h"

namespace zarnith::launcher_places {

namespace {

namespace fs = std::filesystem;

fs::path userHome(const std::string& home)
{
    if (!home.empty())
        return pathFromUtf8(home);
    if (const char* env = std::getenv("HOME"); env && *env)
        return pathFromUtf8(env);
    // getpwuid_r keeps this safe to call from any thread.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // A user without an entry is reported as success with a null result, so both are tested.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
        return pathFromUtf8(result->pw_dir);
    // With no home at all, the candidates built on it become relative paths, which pick in
    // launchers.cpp never accepts as found.
    return {};
}

fs::path dataHome(const std::string& home, const fs::path& homePath)
{
    // XDG_DATA_HOME belongs to the real user, so it is ignored when a home was given. A relative
    // value is ignored too.
    if (home.empty())
        if (const char* env = std::getenv("XDG_DATA_HOME"); env && env[0] == '/')
            return pathFromUtf8(env);
    return homePath / ".local" / "share";
}

} // namespace

std::vector<fs::path> candidates(Destination destination, const std::string& home)
{
    const fs::path h = userHome(home);
    const fs::path d = dataHome(home, h);
    // Flatpak keeps each application's own data under this folder.
    const fs::path f = h / ".var" / "app";
    switch (destination) {
    case Destination::MinecraftLauncher:
        return {h / ".minecraft", f / "com.mojang.Minecraft" / ".minecraft"};
    case Destination::CurseForge:
        return {h / "Documents" / "curseforge" / "minecraft", h / "curseforge" / "minecraft"};
    case Destination::ModrinthApp:
        return {d / "ModrinthApp", h / ".config" / "ModrinthApp", f / "com.modrinth.ModrinthApp" / "data" / "ModrinthApp",
                d / "com.modrinth.theseus"};
    case Destination::PrismLauncher:
        return {d / "PrismLauncher", f / "org.prismlauncher.PrismLauncher" / "data" / "PrismLauncher"};
    default:
        return {};
    }
}

} // namespace zarnith::launcher_places
