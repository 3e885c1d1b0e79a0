/*
 * Works out from a server folder's files which versions it runs, whether its EULA is accepted and
 * whether it has a world. The parsers in formats work on text alone; settingsFile and jarMember
 * fetch that text, within a size limit and only from under the folder, and readServerFolder brings
 * the two together. Settings texts go through propertyValue, which joins continued lines and hands
 * them to splitLine. Something missing or unreadable becomes an empty optional or a default, not
 * an error.
 */
#include "installed/server_folder.h"

#include <nlohmann/json.hpp>

#include <system_error>

#include "catalog/catalog.h"
#include "installed/copies.h"
#include "files/files.h"
#include "files/zip_reader.h"
#include "release/json_document.h"
#include "release/untrusted_text.h"

namespace zarnith {

namespace fs = std::filesystem;

namespace formats {

namespace {

// The settings files are a few KiB; a member or file far larger is not one of them.
constexpr std::size_t kMaxSettingsBytes = 1u << 20;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }

// One logical line's key and value, with its escapes resolved.
void splitLine(std::string_view line, std::string& key, std::string& value)
{
    key.clear();
    value.clear();
    std::size_t i = 0;
    bool inKey = true;
    bool separated = false;
    while (i < line.size()) {
        char c = line[i++];
        // The first unescaped separator ends the key. In "level-name = w" the blank ends it, the
        // '=' after it belongs to the same separator, and the value is "w". In "a==b" only the
        // first '=' is taken, so the value is "=b".
        if (inKey && (c == '=' || c == ':' || isBlank(c))) {
            inKey = false;
            // Blanks around one '=' or ':' belong to neither side.
            while (i < line.size() && isBlank(line[i]))
                ++i;
            if (!separated && isBlank(c) && i < line.size() && (line[i] == '=' || line[i] == ':')) {
                ++i;
                while (i < line.size() && isBlank(line[i]))
                    ++i;
            }
            separated = true;
            continue;
        }
        // An escaped character is added without the separator test, so an escaped '=' or ':' can
        // be part of a key.
        if (c == '\\' && i < line.size()) {
            c = line[i++];
            switch (c) {
            case 't': c = '\t'; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case 'f': c = '\f'; break;
            case 'u':
                if (i + 4 <= line.size()) {
                    unsigned code = 0;
                    bool hex = true;
                    for (std::size_t k = i; k < i + 4; ++k) {
                        const char h = line[k];
                        const int digit = h >= '0' && h <= '9' ? h - '0'
                                        : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                        : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
                        hex = hex && digit >= 0;
                        code = code * 16 + static_cast<unsigned>(digit < 0 ? 0 : digit);
                    }
                    if (hex && code > 0 && code < 0x80) {
                        c = static_cast<char>(code);
                        i += 4;
                    } else {
                        (inKey ? key : value) += '\\';
                    }
                }
                break;
            default: break;
            }
        }
        (inKey ? key : value) += c;
    }
}

} // namespace

// The last line with the key wins, since each match overwrites found. A key with nothing after it
// gives an empty string, not nullopt, so callers that need a value test for both.
std::optional<std::string> propertyValue(std::string_view text, std::string_view key)
{
    std::optional<std::string> found;
    std::string logical;
    std::string name;
    std::string value;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // "\r\n" is one line break. Taken as two, the empty line between them would end a
        // continued line before its next part was read.
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
        std::size_t lead = 0;
        while (lead < line.size() && isBlank(line[lead]))
            ++lead;
        line.remove_prefix(lead);
        // Only the start of a logical line can be empty or a comment; after a continuation, a '#'
        // belongs to the value.
        if (logical.empty() && (line.empty() || line.front() == '#' || line.front() == '!'))
            continue;
        // An odd number of backslashes at the end continues the line on the next one.
        std::size_t slashes = 0;
        // Backslashes pair up as escapes, so only an odd one out continues the line. "motd=a\"
        // followed by "  b" gives "motd=ab", while two backslashes at the end are one escaped
        // backslash and the line ends there.
        while (slashes < line.size() && line[line.size() - 1 - slashes] == '\\')
            ++slashes;
        if (slashes % 2 == 1) {
            logical.append(line.substr(0, line.size() - 1));
            if (end < text.size())
                continue;
        } else {
            logical.append(line);
        }
        splitLine(logical, name, value);
        logical.clear();
        if (name == key)
            found = value;
        if (end >= text.size())
            break;
    }
    return found;
}

std::string levelName(std::string_view serverProperties)
{
    std::optional<std::string> name = propertyValue(serverProperties, "level-name");
    if (!name || name->empty())
        return "world";
    return *name;
}

// Both versions or none: without the pair, readServerFolder turns to the vanilla jar for the game
// version.
std::optional<LauncherVersions> launcherVersions(std::string_view installProperties)
{
    std::optional<std::string> game = propertyValue(installProperties, "game-version");
    std::optional<std::string> loader = propertyValue(installProperties, "fabric-loader-version");
    if (!game || !loader || game->empty() || loader->empty())
        return std::nullopt;
    return LauncherVersions{std::move(*game), std::move(*loader)};
}

std::optional<std::string> serverJarVersion(std::string_view versionJson)
{
    const nlohmann::json document = parseJsonDocument(versionJson);
    if (!document.is_object())
        return std::nullopt;
    const auto id = document.find("id");
    if (id == document.end() || !id->is_string() || id->get_ref<const std::string&>().empty())
        return std::nullopt;
    return id->get<std::string>();
}

// Only an environment of exactly "client" rules a mod out; broken JSON and a missing or non-string
// environment count as running on a server.
bool runsOnServer(std::string_view modJson)
{
    const nlohmann::json document = parseJsonDocument(modJson);
    if (!document.is_object())
        return true;
    const auto environment = document.find("environment");
    return environment == document.end() || !environment->is_string() ||
           environment->get_ref<const std::string&>() != "client";
}

bool eulaAccepted(std::string_view eulaText)
{
    std::optional<std::string> value = propertyValue(eulaText, "eula");
    if (!value)
        return false;
    // Only ASCII letters are folded, so "TRUE" counts whatever the locale. Blanks at the end
    // belong to the value, so "true " does not count.
    std::string lower;
    for (char c : *value)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "true";
}

} // namespace formats

namespace {

bool isFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// A small settings file of the folder, when it is a regular file inside it.
std::optional<std::string> settingsFile(const fs::path& folder, const fs::path& path)
{
    std::error_code ec;
    // A failed file_size returns the largest uintmax_t, so the size test already refuses it before
    // ec is looked at.
    if (!isFile(path) || !staysUnder(folder, path) || fs::file_size(path, ec) > formats::kMaxSettingsBytes || ec)
        return std::nullopt;
    std::string text;
    catalog::Message error;
    if (!readFile(path, text, error))
        return std::nullopt;
    return text;
}

std::optional<std::string> jarMember(const fs::path& folder, const fs::path& jar, std::string_view member)
{
    if (!isFile(jar) || !staysUnder(folder, jar))
        return std::nullopt;
    std::string text;
    catalog::Message error;
    if (formats::zipFileMember(jar, member, formats::kMaxSettingsBytes, text, error) != formats::ZipOutcome::Found)
        return std::nullopt;
    return text;
}

} // namespace

ServerFolder readServerFolder(const fs::path& folder)
{
    ServerFolder server;
    std::error_code ec;
    server.exists = fs::is_directory(folder, ec);
    if (!server.exists)
        return server;

    const std::optional<std::string> properties = settingsFile(folder, folder / "server.properties");
    const std::optional<std::string> eula = settingsFile(folder, folder / "eula.txt");
    server.eulaAccepted = eula && formats::eulaAccepted(*eula);

    // The vanilla jar the Fabric launcher starts may be named in its properties.
    std::string vanillaName = "server.jar";
    if (const std::optional<std::string> launcherSettings = settingsFile(folder, folder / "fabric-server-launcher.properties")) {
        const std::optional<std::string> named = formats::propertyValue(*launcherSettings, "serverJar");
        // The name comes out of a file, so it is joined to the folder only if isSafeName accepts
        // it; otherwise "server.jar" stands.
        if (named && isSafeName(*named))
            vanillaName = *named;
    }
    const fs::path launcherJar = folder / kServerLauncherName;
    const fs::path vanillaJar = folder / pathFromUtf8(vanillaName);
    server.looksLikeServer = properties || eula || isFile(launcherJar) || isFile(vanillaJar);

    if (const std::optional<std::string> install = jarMember(folder, launcherJar, "install.properties"))
        server.launcher = formats::launcherVersions(*install);
    if (server.launcher)
        server.minecraft = server.launcher->minecraft;
    else if (const std::optional<std::string> version = jarMember(folder, vanillaJar, "version.json"))
        server.minecraft = formats::serverJarVersion(*version);

    server.worldName = properties ? formats::levelName(*properties) : std::string("world");
    const fs::path world = folder / pathFromUtf8(server.worldName);
    catalog::Message outside;
    // symlink_status looks at the entry itself, so a world that is a link with a missing target
    // still counts as present and has to pass staysUnder. A world not made yet skips that test and
    // ends up without a level.dat, so hasWorld is false.
    if (!staysInside(folder, world, outside) || (fs::exists(fs::symlink_status(world, ec)) && !staysUnder(folder, world)))
        server.hasWorld = true; // never looked into, and never taken for no world
    else
        server.hasWorld = isFile(world / "level.dat");
    return server;
}

} // namespace zarnith
