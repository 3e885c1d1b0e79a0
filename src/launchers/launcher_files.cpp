/*
 * Pulls a few facts out of files that game launchers write: where Prism keeps its instances, and
 * which game version, loader and name an instance or profile has. The JSON readers share one path:
 * parseObject parses the text and sets the error, stringMember fetches members without failing on
 * a wrong type, and plain or plainDisplayName empties versions and names that don't pass their
 * checks. A result can thus come back with empty fields for what is unknown, while nullopt means
 * the document as a whole gave nothing. No state is kept between calls.
 */
#include "launchers/launcher_files.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>

#include "release/json_document.h"
#include "release/untrusted_text.h"

namespace zarnith {

namespace {

// A version from a launcher's file, kept only when it is plain text; otherwise unknown.
std::string plain(std::string text)
{
    return isSafeName(text) ? std::move(text) : std::string();
}

std::string stringMember(const nlohmann::json& object, const char* name)
{
    // A missing member and one of another type, such as a number, look the same to callers: both
    // give an empty string.
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The error is written only on failure. The null value returned then fails the caller's own
// is_object() test, which is how each reader knows to stop.
nlohmann::json parseObject(std::string_view text, catalog::Message& error)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    nlohmann::json root = parseJsonDocument(text);
    if (root.is_discarded() || !root.is_object()) {
        // TRANSLATORS: why a launcher's file was skipped, as are the next ones; "it" is the file.
        error = catalog::msg("it is not a JSON object");
        return nlohmann::json();
    }
    return root;
}

} // namespace

std::filesystem::path prismInstancesFolder(const std::filesystem::path& dataFolder)
{
    const std::string_view kKey = "InstanceDir=";
    std::string value;
    std::ifstream config(dataFolder / "prismlauncher.cfg", std::ios::binary);
    std::string line;
    // A config that can't be opened skips the loop, leaving the value empty and so choosing the
    // default folder below.
    while (config && std::getline(config, line)) {
        // Binary mode leaves the carriage return of a Windows line ending in place, and it would
        // otherwise become part of the path.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with(kKey)) { // an empty value still decides
            value = line.substr(kKey.size());
            break;
        }
    }
    // Prism quotes values that need it.
    if (value.size() > 1 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);

    // Also reached by a value of just two quotes, which the unquoting above has emptied.
    if (value.empty())
        return dataFolder / "instances";
    return dataFolder / std::filesystem::path(value); // an absolute value replaces the data folder
}

// Decodes the text one code point at a time and gives up on the first bad one, so a name is
// returned whole or not at all. For example, the bytes C3 A9 give a length of 2 and a starting
// code of 3, then (3 << 6) | 0x29 = 0xE9, which is accepted.
std::string plainDisplayName(std::string_view text)
{
    if (text.empty() || text.size() > kMaxNameBytes)
        return {};
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        std::uint32_t code = lead;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07u;
        } else if (lead >= 0xE0) {
            length = 3;
            code = lead & 0x0Fu;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1Fu;
        } else if (lead >= 0x80) {
            // Stray continuation bytes (80 to BF) end here, and so do C0 and C1, which could only
            // begin an overlong two-byte form. That is why the overlong test below covers just
            // three and four bytes.
            return {};
        }
        // Leads from F5 up were taken for three-byte ones above and are refused here. The length
        // test must come before the loop, which reads the continuation bytes without checking
        // bounds.
        if (lead >= 0xF5 || i + length > text.size())
            return {};
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u)
                return {};
            code = (code << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and what lies beyond Unicode are not UTF-8.
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        // For example, E0 80 AF decodes to 0x2F, which is below 0x800 and so overlong.
        if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return {};
        // C0, DEL and C1 controls could steer a terminal; line and paragraph separators break lines.
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029)
            return {};
        i += length;
    }
    return std::string(text);
}

namespace formats {

std::optional<PlaceVersions> prismPackVersions(std::string_view text, catalog::Message& error)
{
    const nlohmann::json root = parseObject(text, error);
    if (!root.is_object())
        return std::nullopt;
    const auto components = root.find("components");
    if (components == root.end() || !components->is_array()) {
        error = catalog::msg("it has no list of components");
        return std::nullopt;
    }
    // Components that aren't objects are passed over, and a pack with neither known uid still
    // succeeds with empty fields.
    PlaceVersions versions;
    for (const nlohmann::json& component : *components) {
        if (!component.is_object())
            continue;
        const std::string uid = stringMember(component, "uid");
        // The first of each kind counts, as when Prism's install updates them.
        if (uid == "net.minecraft" && versions.minecraft.empty())
            versions.minecraft = plain(stringMember(component, "version"));
        else if (uid == "net.fabricmc.fabric-loader" && versions.loaderVersion.empty()) {
            // The loader is set even when its version turns out unusable. The version then stays
            // empty, so a later component with the same uid can still supply it.
            versions.loader = "fabric";
            versions.loaderVersion = plain(stringMember(component, "version"));
        }
    }
    return versions;
}

std::optional<PlaceVersions> curseForgeVersions(std::string_view text, catalog::Message& error)
{
    const nlohmann::json root = parseObject(text, error);
    if (!root.is_object())
        return std::nullopt;
    PlaceVersions versions;
    versions.name = plainDisplayName(stringMember(root, "name"));
    // Kept unfiltered until the end, because it is first compared with the tail of the loader's
    // name.
    versions.minecraft = stringMember(root, "gameVersion");
    const auto loader = root.find("baseModLoader");
    if (loader != root.end() && loader->is_object()) {
        if (versions.minecraft.empty())
            versions.minecraft = stringMember(*loader, "minecraftVersion");
        const std::string name = stringMember(*loader, "name");
        const auto type = loader->find("type");
        // The type is consulted only when the name lacks the "fabric-" prefix. It is checked to be
        // an integer first, since get would throw on a string.
        const bool fabricType = type != loader->end() && type->is_number_integer() && type->get<std::int64_t>() == 4;
        if (name.starts_with("fabric-")) {
            versions.loader = "fabric";
            // With "fabric-0.15.7-1.20.1" and game 1.20.1, the rest is 13 characters, less 6 for
            // the game and 1 for the dash, leaving "0.15.7". With no known game version, the cut
            // is made at the first dash instead. If the known version doesn't match the tail,
            // nothing is cut.
            std::string rest = name.substr(7);
            // "fabric-<loader>-<game>": the game's version is the known one at the end.
            if (!versions.minecraft.empty() && rest.ends_with("-" + versions.minecraft))
                rest.resize(rest.size() - versions.minecraft.size() - 1);
            else if (const std::size_t dash = rest.find('-'); dash != std::string::npos && versions.minecraft.empty())
                rest.resize(dash);
            versions.loaderVersion = plain(rest);
        } else if (fabricType) {
            versions.loader = "fabric";
        } else if (const std::size_t dash = name.find('-'); dash != std::string::npos) {
            // A name such as "forge-47.2.0" gives just "forge"; the version of a loader other than
            // Fabric is not recorded.
            versions.loader = plain(name.substr(0, dash));
        }
    }
    versions.minecraft = plain(versions.minecraft);
    return versions;
}

// Callers tell the two kinds of nullopt apart by the error: set when the text is no JSON object,
// untouched when the entry is absent.
std::optional<LauncherEntry> zarnithLauncherEntry(std::string_view text, catalog::Message& error)
{
    const nlohmann::json root = parseObject(text, error);
    if (!root.is_object())
        return std::nullopt;
    const auto profiles = root.find("profiles");
    if (profiles == root.end() || !profiles->is_object())
        return std::nullopt;
    const auto entry = profiles->find("zarnith");
    if (entry == profiles->end() || !entry->is_object())
        return std::nullopt;
    // The folder is passed on exactly as the file has it; only the version id goes through plain.
    return LauncherEntry{plain(stringMember(*entry, "lastVersionId")), stringMember(*entry, "gameDir")};
}

} // namespace formats

} // namespace zarnith
