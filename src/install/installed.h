#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/copies.h"
#include "install/launchers.h"
#include "release/release_list.h"

// Which ZARNITH a destination holds: read-only, without network. Every launcher file is outside
// data: a broken one is skipped with a reason, and nothing it names leads the search out of the
// launcher's folder.
namespace zarnith {

// An instance or profile folder's game and loader, as its launcher records them. Empty fields
// are unknown.
struct PlaceVersions {
    std::string minecraft;
    std::string loader;        // "fabric", "forge", ...
    std::string loaderVersion;
    std::string name;          // what the launcher shows for it (Modrinth App, CurseForge); any UTF-8
};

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

// `text` when it is 1 to kMaxNameBytes bytes of UTF-8 without control characters (a name a
// launcher shows, which may hold spaces and any script); otherwise empty.
std::string plainDisplayName(std::string_view text);

namespace formats {

// The launcher files' readers below fail with a lower-case reason about the file ("it is not a
// JSON object").

// The game and Fabric Loader versions of a Prism instance's mmc-pack.json.
std::optional<PlaceVersions> prismPackVersions(std::string_view text, catalog::Message& error);

// The game and loader of a CurseForge minecraftinstance.json: "gameVersion" (or the loader's
// "minecraftVersion") and "baseModLoader"."name" ("fabric-<loader>" or "fabric-<loader>-<game>"),
// and the instance's own "name".
std::optional<PlaceVersions> curseForgeVersions(std::string_view text, catalog::Message& error);

// The "zarnith" installation of a launcher_profiles.json: its version id and game folder (either
// may be empty). Nothing, without an error, when the file has no such entry.
struct LauncherEntry {
    std::string versionId;
    std::string gameDir;
};
std::optional<LauncherEntry> zarnithLauncherEntry(std::string_view text, catalog::Message& error);

} // namespace formats

// The Modrinth App's profiles from its app.db, by the profile's folder name under profiles/.
// Either layout of the database. Reads a private copy of the database and its log, so that the
// app's files stay as they are, never waits for a lock, and gives up on a file made to be slow
// or large to read (columns computed on reading, huge values, more than `budget` of work).
// False, with a lower-case reason, when it can't be read.
bool modrinthProfiles(const std::filesystem::path& database, std::map<std::string, PlaceVersions>& profiles,
                      catalog::Message& error, std::chrono::milliseconds budget = std::chrono::seconds(3));

} // namespace zarnith
