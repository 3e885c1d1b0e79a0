#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "catalog/catalog.h"
#include "launchers/launchers.h"

namespace zarnith {

// One scripted key press of the screenshot run; `shift` holds Shift down around it.
struct KeyPress {
    ImGuiKey key = ImGuiKey_None;
    bool shift = false;
};

// The raw option values. Only the start-up code reads it.
struct CommandLine {
    std::string screenshot;
    std::string screen = "install";
    std::string expect;
    std::string destination;
    std::string home;
    std::string manifestUrl;
    std::string installTo;
    std::string folder;
    bool noProfile = false;
    bool acceptEula = false;          // --accept-eula, with --install-to server only
    bool allowVersionChange = false;  // --allow-version-change, likewise
    bool noCache = false;   // the download cache is neither read nor written
    bool offline = false;   // --offline: no network; only what earlier runs kept
    std::string jar;        // --jar: a jar the player already has, installed when the list lists it
    std::string status; // "text" or "json"
    std::string uninstallFrom;
    std::string instance; // an instance's or profile's folder name
    std::vector<KeyPress> keys;
    int width = 1000;
    int height = 640;
    float scale = 0.0f; // 0: automatic
};

// The language asked for with --language (the last one given), found by walking the arguments as
// parse does, before anything else is judged, so that every message after it is in that language.
// Returns the error message for a code the program does not know, empty otherwise; leaves
// `language` alone when no --language was given.
std::string languageOption(int argc, const char* const* argv, std::optional<catalog::Language>& language);

// Walks the arguments once and checks them; returns the error message (in the current language),
// empty on success.
std::string parse(int argc, const char* const* argv, CommandLine& commandLine);

// What the program is asked to print instead of running: --version, or --help and -h. They count
// only alone, or beside one --language CODE; anywhere else they go through parse like any other word.
enum class Request { Run, Version, Help };
Request requestOf(int argc, const char* const* argv);

// "ZARNITH Installer <version>\n".
std::string versionText();
// Every option with its value and meaning, the destination names, the exit codes and the
// environment the program reads.
std::string helpText();

// True for the names that App::view() reports.
bool isScreenName(std::string_view name);

// "minecraft", "curseforge", "modrinth", "prism", "folder"; anything else gives nothing.
std::optional<Destination> destinationFromName(std::string_view name);
// The same, and "server": the destinations the command line installs into, removes from and lists.
std::optional<Destination> targetFromName(std::string_view name);

} // namespace zarnith
