#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "launchers/launchers.h"

// Where each launcher keeps its data on this system; launchers.cpp picks among them.
namespace zarnith::launcher_places {

// The candidate data folders of `destination` (one of the four launchers), best first. `home`
// names the user's home (on Windows the user profile folder); empty means the real user's.
std::vector<std::filesystem::path> candidates(Destination destination, const std::string& home);

} // namespace zarnith::launcher_places
