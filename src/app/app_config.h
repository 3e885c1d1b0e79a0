#pragma once

#include <functional>
#include <string>

#include "installed/installed.h"
#include "launchers/launchers.h"
#include "installed/removal.h"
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
    bool useCache = false;       // installations use the user's download cache (off for --no-cache)
    // How the window finds and removes ZARNITH in a launcher's folder; empty means listInstalled
    // and removeZarnith. Called on the window's listing worker, never on the main thread.
    std::function<Installed(const Launcher&)> listInstalled;
    std::function<Removal(const Launcher&, const std::string&)> removeInstalled;
};

} // namespace zarnith
