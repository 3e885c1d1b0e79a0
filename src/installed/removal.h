#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "launchers/launchers.h"

// Taking ZARNITH out of a destination: exactly what the installer puts in, nothing else.
namespace zarnith {

struct Removal {
    enum class Outcome { Removed, NothingFound, Failed };
    Outcome outcome = Outcome::Failed;
    std::vector<catalog::Message> removed; // lines: what went, in order
    std::vector<catalog::Message> left;    // lines: what looked like ZARNITH but stayed, and why
    catalog::Message error;                // a finished sentence when Failed
};

// Removes the ZARNITH copies of the destination's folder (for Prism Launcher, the Modrinth App
// and CurseForge only those of `instance`, the instance's or profile's folder name) and, for the
// Minecraft Launcher, the "zarnith" installation of each profile list, after a backup beside it.
// Worlds, settings, other mods, instance folders, version profiles, backups and packages stay;
// so do jars named like ZARNITH that can't be read. Runs under the folder's installation lock;
// every file is removed or replaced whole.
// `cancelled` is asked before each file is changed: once it says so, nothing more is changed
// and the removal fails with the cancellation's sentence.
Removal removeZarnith(const Launcher& launcher, const std::string& instance,
                      const std::function<bool()>& cancelled = {});

namespace formats {

// launcher_profiles.json without its "zarnith" installation, every other member kept in order.
// No result, and a reason that starts with "it", when the text is not a JSON object; the same text when there is no such entry.
std::optional<std::string> withoutLauncherProfile(std::string_view text, catalog::Message& error);

} // namespace formats

} // namespace zarnith
