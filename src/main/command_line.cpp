#include "main/command_line.h"

#include <charconv>

#include "main/config.h"
#include "main/interruption.h"
#include "release/deployment.h"

namespace zarnith {
namespace {

constexpr const char* kSizeError = "--size expects WIDTHxHEIGHT, at least 860x580";
constexpr const char* kScaleError = "--scale expects 0.5 to 4";
constexpr const char* kKeysError = "--keys expects names such as tab,shift+tab,enter,space";
constexpr const char* kNeedScreenshot = "--keys and --expect need --screenshot";
constexpr const char* kInstallToError =
    "--install-to needs a destination (minecraft, curseforge, modrinth, prism, folder) and --folder";
constexpr const char* kStatusError = "--status expects text or json";
constexpr const char* kUninstallError =
    "--uninstall-from needs a destination (minecraft, curseforge, modrinth, prism, folder) and --folder";
constexpr const char* kInstanceNeeded = "--uninstall-from prism, modrinth and curseforge need --instance";
constexpr const char* kInstanceAlone = "--instance needs --uninstall-from, or --install-to modrinth or curseforge";
constexpr const char* kExclusiveError = "--status, --uninstall-from, --install-to and --screenshot exclude each other";

// The whole text must be one decimal integer that fits an int; a "-" is read as a sign.
bool parseWholeInt(std::string_view text, int& value) {
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool parseSize(std::string_view text, int& width, int& height) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos)
        return false;
    int w = 0, h = 0;
    if (!parseWholeInt(text.substr(0, x), w) || !parseWholeInt(text.substr(x + 1), h))
        return false;
    if (w < 860 || w > 8192 || h < 580 || h > 8192)
        return false;
    width = w;
    height = h;
    return true;
}

// Reads a leading number in fixed or scientific notation; trailing text is ignored.
bool parseScale(std::string_view text, float& scale) {
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec != std::errc() || !(value >= 0.5 && value <= 4.0))
        return false;
    scale = static_cast<float>(value);
    return true;
}

bool keyFromName(std::string_view name, ImGuiKey& key) {
    struct Name {
        std::string_view name;
        ImGuiKey key;
    };
    static constexpr Name kKeys[] = {
        {"tab", ImGuiKey_Tab},         {"left", ImGuiKey_LeftArrow}, {"right", ImGuiKey_RightArrow},
        {"up", ImGuiKey_UpArrow},      {"down", ImGuiKey_DownArrow}, {"space", ImGuiKey_Space},
        {"enter", ImGuiKey_Enter},     {"escape", ImGuiKey_Escape},
    };
    for (const Name& entry : kKeys)
        if (entry.name == name) {
            key = entry.key;
            return true;
        }
    return false;
}

bool parseKeys(std::string_view text, std::vector<KeyPress>& keys) {
    std::vector<KeyPress> presses;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        if (item.empty())
            return false; // an empty item anywhere but after the last comma
        KeyPress press;
        std::string_view name = item;
        if (name.starts_with("shift+")) {
            press.shift = true;
            name.remove_prefix(6);
        }
        if (!keyFromName(name, press.key))
            return false;
        presses.push_back(press);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1); // a trailing comma leaves nothing and ends the list
    }
    keys.insert(keys.end(), presses.begin(), presses.end());
    return true;
}

} // namespace

bool isScreenName(std::string_view name) {
    static constexpr std::string_view kScreens[] = {"install", "notes", "options", "choose", "installing", "done", "failed", "manage"};
    for (std::string_view screen : kScreens)
        if (screen == name)
            return true;
    return false;
}

std::optional<Destination> destinationFromName(std::string_view name) {
    if (name == "minecraft") return Destination::MinecraftLauncher;
    if (name == "curseforge") return Destination::CurseForge;
    if (name == "modrinth") return Destination::ModrinthApp;
    if (name == "prism") return Destination::PrismLauncher;
    if (name == "folder") return Destination::OtherFolder;
    return std::nullopt;
}

Request requestOf(int argc, const char* const* argv) {
    if (argc != 2)
        return Request::Run;
    const std::string_view arg = argv[1];
    if (arg == "--version")
        return Request::Version;
    if (arg == "--help" || arg == "-h")
        return Request::Help;
    return Request::Run;
}

std::string versionText() {
    return std::string("ZARNITH Installer ") + kInstallerVersion + "\n";
}

std::string helpText() {
    return std::string(R"(Usage: zarnith-installer [OPTION VALUE]...
Installs the ZARNITH mod into a Minecraft launcher. Without options it opens the installer window.

Options:
  --install-to NAME    install without a window into the destination NAME, then exit
  --folder PATH        the folder --install-to installs into and --uninstall-from removes from
                       (required with them); with --install-to and --instance, the launcher's
                       data folder; with --status, one more folder to look in
  --no-profile         with --install-to: add no entry to the launcher
  --status FORMAT      list every ZARNITH in the launchers found (and in --folder, read as
                       --destination), as text or json, then exit; 1 when a copy differs
                       from its release or the release list can't be read
  --uninstall-from NAME
                       remove ZARNITH from --folder read as the destination NAME, then exit
  --instance INSTANCE  with --uninstall-from prism, modrinth or curseforge: the instance's or
                       profile's folder name; with --install-to modrinth or curseforge: update
                       ZARNITH in that profile or instance instead of making a package
  --manifest-url URL   read the release list from URL instead of the official one
  --home PATH          look for the launchers in PATH instead of the user's home folder
  --destination NAME   destination to pre-select in the window
  --screenshot PATH    draw one screen offscreen, write it to PATH as PNG, then exit
  --screen NAME        screen to show first: install, notes, options, choose,
                       installing, done, failed, manage
  --expect NAME        with --screenshot: the screen that must be showing at the end
  --keys LIST          with --screenshot: key presses to replay first, e.g. tab,shift+tab,enter
                       (tab, left, right, up, down, space, enter, escape; shift+ holds Shift)
  --size WxH           window size in layout units, at least 860x580 (default 1000x640)
  --scale X            fixed layout scale from 0.5 to 4 instead of the automatic one
  --version            print the version and exit (alone only)
  --help, -h           print this help and exit (alone only)

Destinations: minecraft (Minecraft Launcher), curseforge (CurseForge), modrinth (Modrinth App),
prism (Prism Launcher), folder (any other folder).

Exit codes:
  0  the window was closed, the screenshot was written, or the installation succeeded
  1  the installer could not start, the screenshot could not be written, or the installation failed
  2  the command line is wrong, or ZARNITH_FABRIC_META_URL is not a usable URL
  3  --expect named another screen than the one showing
)") + interruptionExitCodes() + std::string(R"(
Environment:
  ZARNITH_FABRIC_META_URL  Fabric metadata service to use instead of )") +
           std::string(kFabricMetaUrl) + "\n                           (an http or https URL; any other value stops the program)\n";
}

std::string parse(int argc, const char* const* argv, CommandLine& commandLine) {
    CommandLine& c = commandLine;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--no-profile") {
            c.noProfile = true;
            continue;
        }
        // Every other option takes the next argument as its value, whatever it looks like.
        static constexpr std::string_view kValueOptions[] = {"--screenshot", "--screen",      "--expect",     "--keys",
                                                             "--size",       "--scale",       "--destination", "--home",
                                                             "--manifest-url", "--install-to", "--folder",
                                                             "--status", "--uninstall-from", "--instance"};
        bool known = false;
        for (std::string_view option : kValueOptions)
            known = known || option == arg;
        if (!known || i + 1 >= argc)
            return "unknown argument: " + std::string(arg);
        const std::string value = argv[++i];

        if (arg == "--screenshot") c.screenshot = value;
        else if (arg == "--screen") c.screen = value;
        else if (arg == "--expect") c.expect = value;
        else if (arg == "--destination") c.destination = value;
        else if (arg == "--home") c.home = value;
        else if (arg == "--manifest-url") c.manifestUrl = value;
        else if (arg == "--install-to") c.installTo = value;
        else if (arg == "--folder") c.folder = value;
        else if (arg == "--status") c.status = value;
        else if (arg == "--uninstall-from") c.uninstallFrom = value;
        else if (arg == "--instance") c.instance = value;
        else if (arg == "--keys") {
            if (!parseKeys(value, c.keys))
                return kKeysError;
        } else if (arg == "--size") {
            if (!parseSize(value, c.width, c.height))
                return kSizeError;
        } else if (arg == "--scale") {
            if (!parseScale(value, c.scale))
                return kScaleError;
        }
    }

    if (!isScreenName(c.screen))
        return "unknown screen: " + c.screen;
    if (!c.expect.empty() && !isScreenName(c.expect))
        return "unknown screen: " + c.expect;
    if (!c.destination.empty() && !destinationFromName(c.destination))
        return "unknown destination: " + c.destination;
    if (c.screenshot.empty() && (!c.keys.empty() || !c.expect.empty()))
        return kNeedScreenshot;
    if (!c.installTo.empty() && (!destinationFromName(c.installTo) || c.folder.empty()))
        return kInstallToError;
    if (!c.status.empty() && c.status != "text" && c.status != "json")
        return kStatusError;
    // --install-to with --screenshot keeps its old meaning: the installation, without a window.
    const int runs = !c.status.empty() + !c.uninstallFrom.empty() + !c.installTo.empty() + !c.screenshot.empty();
    if ((!c.status.empty() || !c.uninstallFrom.empty()) && runs > 1)
        return kExclusiveError;
    if (!c.uninstallFrom.empty()) {
        const std::optional<Destination> from = destinationFromName(c.uninstallFrom);
        if (!from || c.folder.empty())
            return kUninstallError;
        if (*from != Destination::MinecraftLauncher && *from != Destination::OtherFolder && c.instance.empty())
            return kInstanceNeeded;
    }
    const bool updates = c.installTo == "modrinth" || c.installTo == "curseforge";
    if (!c.instance.empty() && c.uninstallFrom.empty() && !updates)
        return kInstanceAlone;
    return {};
}

} // namespace zarnith
