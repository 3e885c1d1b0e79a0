#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "catalog/catalog.h"

namespace zarnith::formats {

// The installation entry written into the Minecraft Launcher's profile list.
struct LauncherProfile {
    std::string key;           // member name inside "profiles"
    std::string name;          // shown by the launcher
    std::string lastVersionId; // the Fabric version profile it starts
    std::string gameDir;       // UTF-8; empty: the launcher's own game folder
    std::string icon;          // "data:image/png;base64,..."
    std::string time;          // "YYYY-MM-DDTHH:MM:SS.000Z", UTC
};

// Adds or updates the entry in the text of a launcher profile list (launcher_profiles.json or
// the Microsoft Store's copy, named by fileName in messages), keeping every other member and the
// order of all members. No result when the text is not a JSON object with an object (or no)
// "profiles". Numbers are written back as the text had them.
std::optional<std::string> upsertLauncherProfile(std::string_view text, std::string_view fileName,
                                                 const LauncherProfile& profile, catalog::Message& error);

} // namespace zarnith::formats
