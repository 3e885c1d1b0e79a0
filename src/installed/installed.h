#pragma once

// installed: what ZARNITH a destination holds, read without network, and taking it out again.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installed/copies.h"
#include "launchers/launcher_files.h"
#include "launchers/launchers.h"
#include "release/release_list.h"

// Which ZARNITH a destination holds: read-only, without network. Every launcher file is outside
// data: a broken one is skipped with a reason, and nothing it names leads the search out of the
// launcher's folder.
namespace zarnith {

struct InstalledCopy {
    Destination destination = Destination::OtherFolder;
    std::string instance;   // the instance's or profile's folder name; empty for the Minecraft Launcher and folders
    std::string versionId;  // Minecraft Launcher: the "zarnith" installation's version id, when one uses this folder
    PlaceVersions versions;
    ModCopy copy;
};

struct Installed {
    std::vector<InstalledCopy> copies;
    std::vector<Skipped> skipped;
};

// Every copy of the launcher's folder, as the destination lays it out: the folder itself; the
// Minecraft Launcher's own mods and those of each "zarnith" installation's game folder inside
// it; the mods of every Prism instance, Modrinth App profile (profiles/) or CurseForge instance
// (Instances/). A missing folder holds nothing.
Installed listInstalled(const Launcher& launcher);

// How a copy compares with the release list.
enum class CopyState {
    Intact,     // its digest is that of a listed release of its version
    Changed,    // its version is listed, its digest is not
    Unlisted,   // its version is not in the list
    Unverified, // the list could not be read
    Unreadable, // named like ZARNITH but can't be read
};

// "intact", "changed", "unlisted", "unverified", "unreadable".
const char* copyStateName(CopyState state);

// The state of a copy with this version and digest (empty when not computed) against the
// profile's releases; no list means it could not be read.
CopyState copyState(const ModCopy& copy, const std::string& sha256, const std::vector<ReleaseFile>* releases,
                    std::string_view profileId);

} // namespace zarnith
