#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What a dedicated server's folder holds, read without changing anything: its world, the
// Minecraft version its server jar is for, the Fabric versions of its launcher, its EULA.
namespace zarnith {

namespace formats {

// The value of `key` in a Java properties text ("key=value", "key: value" or "key value";
// "#" and "!" start comments; the last occurrence wins, as Java reads it). Backslash escapes
// are resolved; "\u" escapes outside ASCII are kept as written.
std::optional<std::string> propertyValue(std::string_view text, std::string_view key);

// The world folder's name from server.properties: level-name, or "world" when it is missing or empty.
std::string levelName(std::string_view serverProperties);

// The versions Fabric's executable server launcher was made for, from its install.properties.
struct LauncherVersions {
    std::string minecraft; // game-version
    std::string loader;    // fabric-loader-version
};
// Nothing when either version is missing or empty.
std::optional<LauncherVersions> launcherVersions(std::string_view installProperties);

// The Minecraft version of a vanilla server jar, the "id" of its version.json; nothing when it
// is no JSON object with a non-empty string "id".
std::optional<std::string> serverJarVersion(std::string_view versionJson);

// False only for a fabric.mod.json whose "environment" is "client": Fabric Loader skips such a
// mod on a server without a word. Text that can't be read is judged by whoever reads the jar.
bool runsOnServer(std::string_view modJson);

// True when eula.txt says eula=true (as the server reads it: case does not matter).
bool eulaAccepted(std::string_view eulaText);

} // namespace formats

// The executable launcher's file name (the name Fabric's own tools give it).
inline constexpr const char* kServerLauncherName = "fabric-server-launch.jar";

struct ServerFolder {
    bool exists = false;          // the folder is there at all
    bool looksLikeServer = false; // server.properties, eula.txt, a server or Fabric launcher jar
    // A world the server would start with: level.dat under level-name. A level-name that leads
    // out of the folder is never followed and counts as a world (it may well be one).
    bool hasWorld = false;
    std::string worldName;
    // The Minecraft version the folder's server runs: the Fabric launcher's, else the vanilla jar's.
    std::optional<std::string> minecraft;
    // The Fabric launcher's versions, when it has an install.properties.
    std::optional<formats::LauncherVersions> launcher;
    bool eulaAccepted = false;
};

ServerFolder readServerFolder(const std::filesystem::path& folder);

} // namespace zarnith
