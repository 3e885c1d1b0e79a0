#pragma once

#include <string>
#include <string_view>

#include "main/command_line.h"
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

inline constexpr const char* kInstallerVersion = "0.1.3";

AppConfig makeConfig(const CommandLine& commandLine, bool preview);

// Drops trailing "/" and "\\" one at a time while more than one character is left, so "/" stays.
std::string trimTrailingSeparators(std::string folder);

namespace formats {
// RFC 4648 Base64, standard alphabet, "=" padding, no line breaks.
std::string base64(std::string_view bytes);
} // namespace formats

} // namespace zarnith
