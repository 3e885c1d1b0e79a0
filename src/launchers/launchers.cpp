/*
 * Turns the candidate folders of each launcher into one answer per destination, and supplies the
 * destinations' display names and path joining for callers. Detection asks launcher_places for
 * candidates and lets pick choose among them, while a folder named by the user skips the
 * candidates and gets the same directory check. Paths are handled as filesystem paths inside and
 * cross the interface as UTF-8 strings.
 */
#include "launchers/launchers.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "files/files.h"
#include "launchers/launcher_places.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;

fs::path fromUtf8(std::string_view text) { return pathFromUtf8(text); }
std::string toUtf8(const fs::path& path) { return utf8FromPath(path); }

// A relative path is refused before the disk is touched, as its meaning would depend on the
// working directory.
bool isAbsoluteDirectory(const fs::path& path) {
    if (!path.is_absolute())
        return false;
    std::error_code error;
    return fs::is_directory(path, error); // follows symbolic links; an error means "no"
}

// The first existing candidate wins. When none exists, the preferred one is still returned with
// found false, so a non-empty folder alone doesn't mean the launcher is there.
Launcher pick(Destination destination, const std::vector<fs::path>& candidates) {
    for (const fs::path& candidate : candidates)
        if (isAbsoluteDirectory(candidate))
            return {destination, toUtf8(candidate), true};
    if (candidates.empty())
        return {destination, {}, false};
    return {destination, toUtf8(candidates.front()), false};
}

} // namespace

std::array<Launcher, kDestinationCount> detectLaunchers(const std::string& home) {
    std::array<Launcher, kDestinationCount> launchers;
    // The enum value is the array index, so a launcher added here needs a value below
    // kDestinationCount. Server, being 5, would fall outside.
    for (const Destination destination :
         {Destination::MinecraftLauncher, Destination::CurseForge, Destination::ModrinthApp, Destination::PrismLauncher})
        launchers[static_cast<int>(destination)] = pick(destination, launcher_places::candidates(destination, home));
    launchers[4] = {Destination::OtherFolder, {}, false};
    return launchers;
}

Launcher inspectFolder(Destination destination, const std::string& folder) {
    const fs::path path = fromUtf8(folder);
    return {destination, toUtf8(path), isAbsoluteDirectory(path)};
}

// Values without a case of their own, OtherFolder among them, share the default text.
catalog::Message destinationMessage(Destination destination) {
    // The launchers' own names are the same in every language.
    switch (destination) {
    case Destination::MinecraftLauncher: return catalog::Message::verbatim("Minecraft Launcher");
    case Destination::CurseForge: return catalog::Message::verbatim("CurseForge");
    case Destination::ModrinthApp: return catalog::Message::verbatim("Modrinth App");
    case Destination::PrismLauncher: return catalog::Message::verbatim("Prism Launcher");
    // TRANSLATORS: the destination that is a Minecraft server's folder (a machine players join).
    case Destination::Server: return catalog::msg("Dedicated server");
    // TRANSLATORS: the destination that is any folder the player picks, beside the launchers.
    default: return catalog::msg("Another folder");
    }
}

// The text is fixed in the language current at this call; keep the message instead if the language
// may change later.
std::string destinationName(Destination destination) { return destinationMessage(destination).str(); }

// On a POSIX system, "/data" with "mods" and "a" gives "/data/mods/a", while "/data" with "/tmp"
// gives "/tmp". Nothing is normalised, so ".." parts stay in the result.
std::string joinPath(const std::string& base, std::initializer_list<std::string_view> parts) {
    fs::path path = fromUtf8(base);
    for (std::string_view part : parts)
        path /= fromUtf8(part);
    return toUtf8(path);
}

} // namespace zarnith
