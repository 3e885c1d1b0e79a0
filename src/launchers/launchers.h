#pragma once

// launchers: the destinations, where each launcher keeps its data and what its files say, and
// starting programs.

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "catalog/catalog.h"

namespace zarnith {

// The install targets. The values index the array of detectLaunchers and are used by the
// command line, so their order is fixed.
enum class Destination : int {
    MinecraftLauncher = 0,
    CurseForge = 1,
    ModrinthApp = 2,
    PrismLauncher = 3,
    OtherFolder = 4,
    // An install target of the command line only: no launcher to detect, no card in the chooser,
    // so it stays out of kDestinationCount and every per-launcher array.
    Server = 5,
};

inline constexpr int kDestinationCount = 5;

// A destination and its data folder. `found` means the folder is absolute and is a directory.
struct Launcher {
    Destination destination = Destination::OtherFolder;
    std::string folder; // UTF-8
    bool found = false;
};

// Looks for all four launchers of the user. An empty `home` means the user's real home folder
// (and then XDG_DATA_HOME is honoured). Element i has destination i; element 4 is always an
// empty, not found OtherFolder.
std::array<Launcher, kDestinationCount> detectLaunchers(const std::string& home);

// Checks a folder the user named. Relative folders are never found.
Launcher inspectFolder(Destination destination, const std::string& folder);

// Display name in the current language (launchers keep their names); any value outside the four
// launchers gives "Another folder".
std::string destinationName(Destination destination);
// The same as a message, for texts kept while the language may change.
catalog::Message destinationMessage(Destination destination);

// Appends each part with the path-append rule: a separator is inserted as needed and an
// absolute part replaces everything before it.
std::string joinPath(const std::string& base, std::initializer_list<std::string_view> parts);

} // namespace zarnith
