/*
 * Finds the Java major version for a Minecraft version with two dependent requests: the manifest
 * gives the address of the version's document, and the document gives the number. mojangJavaNeed
 * makes the requests, while the functions in `formats` only read text already fetched. An
 * environment variable can replace the base address, and its origin then also becomes acceptable
 * for the address the manifest names. The first step to fail sets `error` and ends the lookup.
 */
#include "release/mojang_meta.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "net/failure_text.h"
#include "net/http.h"
#include "net/urls.h"
#include "release/deployment.h"
#include "release/json_document.h"

namespace zarnith {

namespace {

// Empty counts as unset. The pointer belongs to the environment and may go stale when the variable
// changes, so callers use it at once or copy it.
const char* replacement()
{
    const char* value = std::getenv("ZARNITH_MOJANG_META_URL");
    return value != nullptr && *value != '\0' ? value : nullptr;
}

} // namespace

std::string mojangMetaUrl()
{
    std::string base = kMojangMetaUrl;
    // A value that doesn't parse is passed over silently here; unusableMojangMetaUrl is how a
    // caller learns of it.
    if (const char* value = replacement(); value && parseUrl(value))
        base = value;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

std::optional<std::string> unusableMojangMetaUrl()
{
    const char* value = replacement();
    if (value == nullptr || parseUrl(value))
        return std::nullopt;
    return std::string(value);
}

namespace formats {

std::optional<std::string> mojangVersionUrl(std::string_view manifest, std::string_view id,
                                            std::string_view replacedOrigin, catalog::Message& error)
{
    const nlohmann::json document = parseJsonDocument(manifest);
    const auto versions = document.is_object() ? document.find("versions") : document.end();
    if (!document.is_object() || versions == document.end() || !versions->is_array()) {
        error = catalog::msg("Mojang's version list could not be read");
        return std::nullopt;
    }
    for (const nlohmann::json& version : *versions) {
        if (!version.is_object())
            continue;
        const auto name = version.find("id");
        const auto url = version.find("url");
        // Entries for other versions are skipped, but the first one with this id decides: if its
        // address is absent or not accepted, the loop ends in the error below and no later
        // duplicate is tried.
        if (name == version.end() || !name->is_string() || name->get_ref<const std::string&>() != id)
            continue;
        if (url == version.end() || !url->is_string())
            break;
        const std::string& address = url->get_ref<const std::string&>();
        // The second condition lets a replaced base name documents on its own origin, plain http
        // included. An empty `replacedOrigin` switches it off.
        const bool trusted = isTrustedUrl(address, {kMojangMetaHost}, false) ||
                             (!replacedOrigin.empty() && parseUrl(address) && originOf(address) == replacedOrigin);
        if (!trusted)
            break;
        return address;
    }
    // TRANSLATORS: %1$s is a Minecraft version.
    error = catalog::msg("Mojang's version list has no usable entry for %1$s", id);
    return std::nullopt;
}

std::optional<int> mojangJavaMajor(std::string_view versionDocument, catalog::Message& error)
{
    const nlohmann::json document = parseJsonDocument(versionDocument);
    if (document.is_object()) {
        const auto java = document.find("javaVersion");
        if (java != document.end() && java->is_object()) {
            const auto major = java->find("majorVersion");
            // The unsigned test turns away negative numbers, fractions and quoted numbers. The
            // range is checked in 64 bits before narrowing, since 4294967317 could otherwise
            // become 21 as an int.
            if (major != java->end() && major->is_number_unsigned()) {
                const std::uint64_t value = major->get<std::uint64_t>();
                if (value >= 1 && value < 1000)
                    return static_cast<int>(value);
            }
        }
    }
    error = catalog::msg("Mojang's description of the version names no Java");
    return std::nullopt;
}

} // namespace formats

std::optional<int> mojangJavaNeed(std::string_view id, const std::function<bool()>& cancelled, catalog::Message& error)
{
    // Both requests share these options, so each may bring up to 4 MiB and either can be
    // cancelled.
    net::Options options;
    options.maxBytes = kMojangAnswerLimit;
    options.cancelled = cancelled;
    const std::string base = mojangMetaUrl();
    std::string manifest;
    net::Response response = net::getText(base + "/mc/game/version_manifest_v2.json", manifest, options);
    if (!response.ok) {
        error = net::failureReason(response);
        return std::nullopt;
    }
    // When the variable is set but unusable, `base` is still the public address, so the origin
    // passed on is the public one.
    const std::string replacedOrigin = replacement() ? originOf(base) : std::string();
    const std::optional<std::string> url = formats::mojangVersionUrl(manifest, id, replacedOrigin, error);
    if (!url)
        return std::nullopt;
    std::string document;
    response = net::getText(*url, document, options);
    if (!response.ok) {
        error = net::failureReason(response);
        return std::nullopt;
    }
    return formats::mojangJavaMajor(document, error);
}

} // namespace zarnith
