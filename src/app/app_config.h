#pragma once

#include <functional>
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
    // Looks up the user's Downloads folder (empty when the system names none). Asked only when
    // a profile package is built: the lookup reads the user's settings, which may be anything.
    std::function<std::string()> findDownloadsFolder;
    std::string iconUrl;         // data URL of the icon, for the launcher profile
};

} // namespace zarnith
