#pragma once

#include <string>

#include "release/release_list.h"

namespace zarnith {

// Everything the runs need to know, built once from the command line.
struct AppConfig {
    std::string version;
    std::string home;            // launchers are looked for here; empty: the user's own home
    bool preview = false;        // screenshot run: sample release, preview runs, no network
    ManifestSource source;
    std::string updateUrl;       // empty switches the installer update check off
    std::string downloadsFolder; // empty when the system names none
    std::string iconUrl;         // data URL of the icon, for the launcher profile
};

} // namespace zarnith
