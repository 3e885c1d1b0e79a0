#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/catalog.h"

// What each launcher's own files say about its instances and profiles: their game and loader
// versions, their names, where Prism keeps them. Every file is outside data; the readers fail
// with a lower-case reason about the file and never follow anything it names.
namespace zarnith {

// An instance or profile folder's game and loader, as its launcher records them. Empty fields
// are unknown.
struct PlaceVersions {
    std::string minecraft;
    std::string loader;        // "fabric", "forge", ...
    std::string loaderVersion;
    std::string name;          // what the launcher shows for it (Modrinth App, CurseForge); any UTF-8
};

// Where Prism Launcher keeps its instances: the InstanceDir setting of prismlauncher.cfg
// (relative to the data folder unless absolute), or the data folder's "instances".
std::filesystem::path prismInstancesFolder(const std::filesystem::path& dataFolder);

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
