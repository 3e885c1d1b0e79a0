#pragma once

#include <string_view>

namespace zarnith {

// Orders two version strings: -1 when a sorts before b, 0 when equal, 1 after.
// Build metadata ("+...") is ignored, a pre-release ("-...") sorts before its
// release, missing parts count as 0 and very long digit runs count as text.
int compareVersions(std::string_view a, std::string_view b);

// True when version meets every space-separated bound of requirement
// (">=0.16.5 <0.17"); an empty requirement is met by any version.
bool satisfies(std::string_view version, std::string_view requirement);

} // namespace zarnith
