#include "main/command_line.h"

#include <charconv>

#include "catalog/language_choice.h"
#include "main/config.h"
#include "main/interruption.h"
#include "release/deployment.h"

namespace zarnith {
namespace {

// TRANSLATORS: command-line errors; option names (--size ...) and the values they take stay as they are.
constexpr const char* kSizeError = catalog::N_("--size expects WIDTHxHEIGHT, at least 860x580");
constexpr const char* kScaleError = catalog::N_("--scale expects 0.5 to 4");
constexpr const char* kKeysError = catalog::N_("--keys expects names such as tab,shift+tab,enter,space");
constexpr const char* kNeedScreenshot = catalog::N_("--keys and --expect need --screenshot");
constexpr const char* kInstallToError =
    catalog::N_("--install-to needs a destination (minecraft, curseforge, modrinth, prism, folder, server) and --folder");
constexpr const char* kStatusError = catalog::N_("--status expects text or json");
constexpr const char* kUninstallError =
    catalog::N_("--uninstall-from needs a destination (minecraft, curseforge, modrinth, prism, folder, server) and --folder");
constexpr const char* kServerOnly = catalog::N_("--accept-eula and --allow-version-change need --install-to server");
constexpr const char* kServerNoProfile = catalog::N_("--no-profile does not apply to --install-to server");
constexpr const char* kInstanceNeeded = catalog::N_("--uninstall-from prism, modrinth and curseforge need --instance");
constexpr const char* kInstanceAlone =
    catalog::N_("--instance needs --uninstall-from, or --install-to modrinth or curseforge");
constexpr const char* kJarAlone = catalog::N_("--jar needs --install-to");
constexpr const char* kOfflineAlone = catalog::N_("--offline needs --install-to, and the download cache (not --no-cache)");
constexpr const char* kExclusiveError =
    catalog::N_("--status, --uninstall-from, --install-to and --screenshot exclude each other");

// Every option but the switches (--no-profile, --no-cache, --offline, --accept-eula, --allow-version-change) takes the
// next argument as its value, whatever it looks like.
constexpr std::string_view kValueOptions[] = {
    "--screenshot", "--screen",     "--expect",  "--keys",           "--size",     "--scale",
    "--destination", "--home",      "--manifest-url", "--install-to", "--folder", "--status",
    "--uninstall-from", "--instance", "--language", "--jar"};

bool takesValue(std::string_view arg) {
    for (std::string_view option : kValueOptions)
        if (option == arg)
            return true;
    return false;
}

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

std::optional<Destination> targetFromName(std::string_view name) {
    if (name == "server") return Destination::Server;
    return destinationFromName(name);
}

std::string languageOption(int argc, const char* const* argv, std::optional<catalog::Language>& language) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!takesValue(arg) || i + 1 >= argc)
            continue; // judged by parse, in the language chosen here
        const std::string_view value = argv[++i];
        if (arg != "--language")
            continue;
        // Pseudo is a language of its own here, unlike in the environment: it is asked for by name.
        const std::optional<catalog::Language> parsed = catalog::parseLanguageCode(value);
        if (!parsed)
            return catalog::tr("unknown language: %1$s", value);
        language = parsed; // a repeated option overwrites the earlier value
    }
    return {};
}

Request requestOf(int argc, const char* const* argv) {
    // --language may stand with --help and --version, before or after them.
    std::vector<std::string_view> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--language" && i + 1 < argc && argc == 4)
            ++i;
        else
            rest.push_back(arg);
    }
    if (rest.size() != 1)
        return Request::Run;
    if (rest[0] == "--version")
        return Request::Version;
    if (rest[0] == "--help" || rest[0] == "-h")
        return Request::Help;
    return Request::Run;
}

std::string versionText() {
    return std::string("ZARNITH Installer ") + kInstallerVersion + "\n";
}

namespace {

constexpr std::size_t kOptionColumn = 23;
// The help fits an 80-column terminal: no line is wider than this.
constexpr std::size_t kHelpWidth = 79;

// Chinese, Japanese and Korean characters and full-width forms take two columns of a terminal.
bool wideCharacter(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6);
}

// One code point of UTF-8 at `at`: its value and length (a stray byte counts as one column).
char32_t codePointAt(std::string_view text, std::size_t at, std::size_t& length) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (at + length > text.size())
        length = 1;
    if (length == 1)
        return lead;
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return c;
}

// `text` in lines of at most `width` columns. Line breaks in it are spaces: the catalogs'
// lines were broken for another width. Lines break at spaces, and between two characters
// where one is written without spaces (Chinese); a word wider than the line stands alone.
std::vector<std::string> wrapColumns(std::string_view text, std::size_t width) {
    struct Piece {
        std::string text;
        std::size_t columns = 0;
        bool spaceBefore = false;
    };
    // Punctuation that never starts a line of Chinese: it stays with the character before it.
    const auto closing = [](char32_t c) {
        return c == 0x3001 || c == 0x3002 || c == 0xFF0C || c == 0xFF1B || c == 0xFF1A || c == 0xFF01 ||
               c == 0xFF1F || c == 0xFF09 || c == 0x300D || c == 0x300F || c == 0x201D;
    };
    std::vector<Piece> pieces;
    bool space = false;
    bool newline = false;  // the break was a line break of the catalog's, not a space
    bool open = false;     // the last piece still takes characters
    bool lastWide = false; // the character before was written without spaces
    bool opening = false;  // the character before opens a bracket or a quotation
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        const char32_t c = codePointAt(text, at, length);
        const std::string_view bytes = text.substr(at, length);
        at += length;
        if (c == ' ' || c == '\n') {
            space = space || (!pieces.empty() && c == ' ');
            newline = newline || (!pieces.empty() && c == '\n');
            open = false;
            continue;
        }
        const bool wide = wideCharacter(c);
        // A catalog's line break between two Chinese characters was no space in the text.
        const bool gap = space || (newline && !(wide && lastWide));
        // Closing punctuation stays with what is before it, opening punctuation with what follows.
        const bool glued = !pieces.empty() && !gap && (closing(c) || opening);
        if (!glued && (!open || wide || gap))
            pieces.push_back({std::string(), 0, gap});
        pieces.back().text += bytes;
        pieces.back().columns += wide ? 2 : 1;
        opening = c == 0xFF08 || c == 0x300C || c == 0x300E || c == 0x201C;
        space = newline = false;
        open = !wide;
        lastWide = wide;
    }
    std::vector<std::string> lines(1);
    std::size_t used = 0;
    for (const Piece& piece : pieces) {
        const std::size_t gap = used > 0 && piece.spaceBefore ? 1 : 0;
        if (used > 0 && used + gap + piece.columns > width) {
            lines.emplace_back();
            used = 0;
        } else if (gap > 0) {
            lines.back() += ' ';
            used += gap;
        }
        lines.back() += piece.text;
        used += piece.columns;
    }
    return lines;
}

// One entry of a two-column list: "  TERM  MEANING", the meaning wrapped to the help's width
// with its further lines starting at `column`. A term too wide for its column stands on a line
// of its own.
void appendRow(std::string& out, std::string_view term, std::string_view meaning, std::size_t column) {
    out += "  ";
    out += term;
    if (2 + term.size() + 2 > column) {
        out += '\n';
        out.append(column, ' ');
    } else {
        out.append(column - 2 - term.size(), ' ');
    }
    const std::vector<std::string> lines = wrapColumns(meaning, kHelpWidth > column + 20 ? kHelpWidth - column : 20);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out.append(column, ' ');
        out += lines[i];
        out += '\n';
    }
}

// A paragraph of the help, wrapped to its width.
void appendParagraph(std::string& out, std::string_view text) {
    for (const std::string& line : wrapColumns(text, kHelpWidth))
        out += line + "\n";
}

// Exit codes: the meaning starts two spaces after the code.
void appendCodeRow(std::string& out, std::string_view codes, std::string_view meaning) {
    appendRow(out, codes, meaning, 2 + codes.size() + 2);
}

// The codes --language accepts, as the help lists them.
std::string languageCodes() {
    std::string codes;
    for (const catalog::LanguageInfo& info : catalog::languages()) {
        if (info.language == catalog::Language::Pseudo)
            continue; // a tool for finding texts that escaped the catalog, not a language to offer
        codes += (codes.empty() ? "" : ", ") + std::string(info.code);
    }
    return codes;
}

} // namespace

std::string helpText() {
    using catalog::tr;
    struct Option {
        const char* term;
        std::string meaning;
    };
    // TRANSLATORS: the descriptions in --help. Option names and their values (NAME, PATH, --folder,
    // text, json, tab...) stay as they are. The program wraps the lines to the terminal's width
    // itself; a line break in a translation counts as a space.
    const Option options[] = {
        {"--install-to NAME", tr("install without a window into the destination NAME, then exit")},
        {"--folder PATH", tr("the folder --install-to installs into and --uninstall-from removes from\n"
                             "(required with them); with --install-to and --instance, the launcher's\n"
                             "data folder; with --status, one more folder to look in")},
        {"--no-profile", tr("with --install-to: add no entry to the launcher")},
        {"--accept-eula", tr("with --install-to server: accept Minecraft's EULA\n"
                             "(https://aka.ms/MinecraftEULA) in the server's eula.txt")},
        {"--allow-version-change", tr("with --install-to server: install even when the world\n"
                                      "in the folder is for another Minecraft version\n"
                                      "(back it up first)")},
        {"--no-cache", tr("take no jar from the download cache and keep none there")},
        {"--offline", tr("with --install-to: use no network, only the release list, jar and Fabric answers earlier runs kept")},
        {"--jar PATH", tr("with --install-to: install this jar if the list names it")},
        {"--status FORMAT", tr("list every ZARNITH in the launchers found (and in --folder, read as\n"
                               "--destination), as text or json, then exit; 1 when a copy differs\n"
                               "from its release or the release list can't be read")},
        {"--uninstall-from NAME", tr("remove ZARNITH from --folder read as the destination NAME, then exit")},
        {"--instance INSTANCE", tr("with --uninstall-from prism, modrinth or curseforge: the instance's or\n"
                                   "profile's folder name; with --install-to modrinth or curseforge: update\n"
                                   "ZARNITH in that profile or instance instead of making a package")},
        {"--manifest-url URL", tr("read the release list from URL instead of the official one")},
        {"--home PATH", tr("look for the launchers in PATH instead of the user's home folder")},
        {"--destination NAME", tr("destination to pre-select in the window")},
        {"--screenshot PATH", tr("draw one screen offscreen, write it to PATH as PNG, then exit")},
        {"--screen NAME", tr("screen to show first: install, notes, options, choose,\n"
                             "installing, done, failed, manage")},
        {"--expect NAME", tr("with --screenshot: the screen that must be showing at the end")},
        {"--keys LIST", tr("with --screenshot: key presses to replay first, e.g. tab,shift+tab,enter\n"
                           "(tab, left, right, up, down, space, enter, escape; shift+ holds Shift)")},
        {"--size WxH", tr("window size in layout units, at least 860x580 (default 1000x640)")},
        {"--scale X", tr("fixed layout scale from 0.5 to 4 instead of the automatic one")},
        // TRANSLATORS: %1$s is the list of language codes ("en, de, es, ...").
        {"--language CODE", tr("the language of the window and the messages:\n"
                               "%1$s; by default the one the\n"
                               "environment names (LANGUAGE, LC_ALL, LC_MESSAGES, LANG)",
                               languageCodes())},
        {"--version", tr("print the version and exit (alone or with --language)")},
        {"--help, -h", tr("print this help and exit (alone or with --language)")},
    };

    // TRANSLATORS: the first line of --help; %1$s is the program's file name.
    std::string out = tr("Usage: %1$s [OPTION VALUE]...", "zarnith-installer") + "\n";
    appendParagraph(out, tr("Installs the ZARNITH mod into a Minecraft launcher. Without options it opens the "
                            "installer window."));
    out += "\n" + tr("Options:") + "\n";
    for (const Option& option : options)
        appendRow(out, option.term, option.meaning, kOptionColumn);
    out += "\n";
    // TRANSLATORS: %1$s to %5$s are the destination names of the command line, which stay as they are.
    appendParagraph(out, tr("Destinations: %1$s (Minecraft Launcher), %2$s (CurseForge), %3$s (Modrinth App),\n"
                            "%4$s (Prism Launcher), %5$s (any other folder),\n"
                            "%6$s (a dedicated server's folder: Fabric's server launcher,\n"
                            "ZARNITH in mods/, start.sh and start.bat).",
                            "minecraft", "curseforge", "modrinth", "prism", "folder", "server"));
    out += "\n" + tr("Exit codes:") + "\n";
    appendCodeRow(out, "0", tr("the window was closed, the screenshot was written, or the installation succeeded"));
    appendCodeRow(out, "1",
                  tr("the installer could not start, the screenshot could not be written, or the installation failed"));
    appendCodeRow(out, "2", tr("the command line is wrong, or ZARNITH_FABRIC_META_URL or\n"
                               "ZARNITH_MOJANG_META_URL is not a usable URL"));
    appendCodeRow(out, "3", tr("--expect named another screen than the one showing"));
    const InterruptionExitCodes interruption = interruptionExitCodes();
    appendCodeRow(out, interruption.codes, interruption.meaning.str());
    out += "\n" + tr("Environment:") + "\n";
    // TRANSLATORS: %1$s is the address of Fabric's metadata service.
    appendCodeRow(out, "ZARNITH_FABRIC_META_URL",
                  tr("Fabric metadata service to use instead of %1$s\n"
                     "(an http or https URL; any other value stops the program)",
                     std::string_view(kFabricMetaUrl)));
    // TRANSLATORS: %1$s is the address of Mojang's metadata service.
    appendCodeRow(out, "ZARNITH_MOJANG_META_URL",
                  tr("Mojang metadata service (the Java a server needs)\n"
                     "to use instead of %1$s\n"
                     "(an http or https URL; any other value stops\n"
                     "the program)",
                     std::string_view(kMojangMetaUrl)));
    // TRANSLATORS: the last line of --help; "How downloads are checked" is the title of a README
    // section, which stays in English.
    appendParagraph(out, tr("Release lists are signed: see \"How downloads are checked\" in README.md."));
    return out;
}

std::string parse(int argc, const char* const* argv, CommandLine& commandLine) {
    using catalog::tr;
    CommandLine& c = commandLine;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--no-profile") {
            c.noProfile = true;
            continue;
        }
        if (arg == "--accept-eula") {
            c.acceptEula = true;
            continue;
        }
        if (arg == "--allow-version-change") {
            c.allowVersionChange = true;
            continue;
        }
        if (arg == "--offline") {
            c.offline = true;
            continue;
        }
        if (arg == "--no-cache") {
            c.noCache = true;
            continue;
        }
        if (!takesValue(arg) || i + 1 >= argc)
            return tr("unknown argument: %1$s", arg);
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
        else if (arg == "--jar") c.jar = value;
        else if (arg == "--language") {
            // Read and applied by languageOption before anything else is judged.
            if (!catalog::parseLanguageCode(value))
                return tr("unknown language: %1$s", value);
        } else if (arg == "--keys") {
            if (!parseKeys(value, c.keys))
                return tr(kKeysError);
        } else if (arg == "--size") {
            if (!parseSize(value, c.width, c.height))
                return tr(kSizeError);
        } else if (arg == "--scale") {
            if (!parseScale(value, c.scale))
                return tr(kScaleError);
        }
    }

    if (!isScreenName(c.screen))
        return tr("unknown screen: %1$s", c.screen);
    if (!c.expect.empty() && !isScreenName(c.expect))
        return tr("unknown screen: %1$s", c.expect);
    // A server is a destination of the listing, never a card of the window.
    if (!c.destination.empty() && !(c.status.empty() ? destinationFromName(c.destination) : targetFromName(c.destination)))
        return tr("unknown destination: %1$s", c.destination);
    if (c.screenshot.empty() && (!c.keys.empty() || !c.expect.empty()))
        return tr(kNeedScreenshot);
    if (!c.installTo.empty() && (!targetFromName(c.installTo) || c.folder.empty()))
        return tr(kInstallToError);
    const bool server = c.installTo == "server";
    if ((c.acceptEula || c.allowVersionChange) && !server)
        return tr(kServerOnly);
    if (c.noProfile && server)
        return tr(kServerNoProfile);
    if (!c.status.empty() && c.status != "text" && c.status != "json")
        return tr(kStatusError);
    // --install-to with --screenshot keeps its old meaning: the installation, without a window.
    const int runs = !c.status.empty() + !c.uninstallFrom.empty() + !c.installTo.empty() + !c.screenshot.empty();
    if ((!c.status.empty() || !c.uninstallFrom.empty()) && runs > 1)
        return tr(kExclusiveError);
    if (!c.uninstallFrom.empty()) {
        const std::optional<Destination> from = targetFromName(c.uninstallFrom);
        if (!from || c.folder.empty())
            return tr(kUninstallError);
        if (*from != Destination::MinecraftLauncher && *from != Destination::OtherFolder && *from != Destination::Server &&
            c.instance.empty())
            return tr(kInstanceNeeded);
    }
    if (!c.jar.empty() && c.installTo.empty())
        return tr(kJarAlone);
    if (c.offline && (c.installTo.empty() || c.noCache))
        return tr(kOfflineAlone);
    const bool updates = c.installTo == "modrinth" || c.installTo == "curseforge";
    if (!c.instance.empty() && c.uninstallFrom.empty() && !updates)
        return tr(kInstanceAlone);
    return {};
}

} // namespace zarnith
