#include "install/fabric.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>

#include "format/ascii.h"
#include "files/files.h"
#include "install/job.h"
#include "release/deployment.h"
#include "net/failure_text.h"
#include "net/http.h"
#include "net/urls.h"
#include "release/json_document.h"
#include "release/untrusted_text.h"
#include "release/versions.h"

namespace zarnith {

// Versions come from the release list and from Fabric's own answer.
std::string fabricPathSegment(std::string_view text)
{
    const bool onlyDots = text.find_first_not_of('.') == std::string_view::npos;
    std::string out;
    ascii::appendPercentEncoded(out, text, [onlyDots](unsigned char byte) {
        return ascii::isAlnum(byte) || byte == '-' || byte == '_' || byte == '~' || (byte == '.' && !onlyDots);
    });
    return out;
}

namespace {

// 16 MiB, given as maxBytes with both requests below.
constexpr std::uint64_t kFabricAnswerLimit = 16777216;

// Like the jar's download, Fabric's answers stop at the run's cancel: a stalled service must
// not keep a closed window or a cancelled run waiting for the stall cut-off.
net::Options fabricOptions(const std::atomic<bool>& cancelRequested)
{
    net::Options options;
    options.maxBytes = kFabricAnswerLimit;
    // Holds a reference, not a copy, so the request sees a cancel set while it runs. The flag must
    // outlive the options.
    options.cancelled = [&cancelRequested] { return cancelRequested.load(); };
    return options;
}

// Fabric answered nothing: no connection, no name, a stall, a broken secure connection. An
// answer it gave (an error status, too much data) is no reason to use an older one.
bool unreachable(const net::Response& response)
{
    switch (response.failure) {
    case net::Failure::HttpStatus:
    case net::Failure::TooMuchData:
    case net::Failure::Cancelled:
    case net::Failure::NotSaved:
    case net::Failure::InvalidAddress:
    case net::Failure::None:
        return false;
    default:
        return true;
    }
}

catalog::Message notKeptForOffline(const std::string& minecraft)
{
    // TRANSLATORS: %1$s is a Minecraft version; "offline" is the --offline option's way of installing.
    return catalog::msg("Fabric's answers for Minecraft %1$s aren't kept, so this can't be installed offline. "
                        "Install once with a network first.",
                        minecraft);
}

} // namespace

bool InstallJob::askFabric(const std::string& path, const std::string& keptName, std::string& body,
                           net::Response& response)
{
    if (context.offline) {
        std::optional<std::string> kept = cache ? cache->answer(keptName) : std::nullopt;
        if (kept)
            body = std::move(*kept);
        return kept.has_value();
    }
    response = net::getText(fabricMetaUrl() + path, body, fabricOptions(cancelRequested));
    if (response.ok) {
        if (cache)
            cache->keepAnswer(keptName, body);
        return true;
    }
    // A kept answer stands in for a Fabric that can't be reached (an offline LAN party, a blocked host).
    if (cache && unreachable(response) && !cancelRequested.load()) {
        if (std::optional<std::string> kept = cache->answer(keptName)) {
            body = std::move(*kept);
            return true;
        }
    }
    return false;
}

std::string fabricMetaUrl()
{
    std::string base = kFabricMetaUrl;
    // A value that parseUrl rejects leaves the default in place; unusableFabricMetaUrl exists to
    // report that case.
    if (const char* override = std::getenv("ZARNITH_FABRIC_META_URL"); override && parseUrl(override))
        base = override;
    // Callers append "/v2/...", so a trailing slash would be doubled.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

std::optional<std::string> unusableFabricMetaUrl()
{
    const char* value = std::getenv("ZARNITH_FABRIC_META_URL");
    // An unset or empty variable counts as no override, not as a bad one.
    if (value == nullptr || *value == '\0' || parseUrl(value))
        return std::nullopt;
    return std::string(value);
}

bool InstallJob::chooseLoader(catalog::Message& stepError)
{
    if (!loaderVersion.empty())
        return true; // one request per job

    const std::string minecraft = fabricPathSegment(context.release.minecraft);
    std::string body;
    net::Response response;
    if (!askFabric("/v2/versions/loader/" + minecraft, "loader-" + minecraft + ".json", body, response)) {
        if (context.offline) {
            stepError = notKeptForOffline(context.release.minecraft);
            return false;
        }
        stepError = net::withDetail(net::failureMessage(catalog::msg("Couldn't read Fabric's versions"), response),
                                    net::failureDetail(response));
        return false;
    }

    catalog::Message pickError;
    std::optional<std::string> version = formats::pickFabricLoader(body, context.release.loaderRequirement, pickError);
    if (!version) {
        stepError = catalog::msg("%1$s.", std::move(pickError));
        return false;
    }
    loaderVersion = std::move(*version);
    return true;
}

bool InstallJob::fetchFabricProfile(catalog::Message& stepError)
{
    const std::string minecraft = fabricPathSegment(context.release.minecraft);
    const std::string loader = fabricPathSegment(loaderVersion);
    net::Response response;
    if (!askFabric("/v2/versions/loader/" + minecraft + "/" + loader + "/profile/json",
                   "profile-" + minecraft + "-" + loader + ".json", fabricProfile, response)) {
        fabricProfile.clear();
        if (context.offline) {
            stepError = notKeptForOffline(context.release.minecraft);
            return false;
        }
        stepError = net::withDetail(net::failureMessage(catalog::msg("Couldn't download Fabric Loader's profile"), response),
                                    net::failureDetail(response));
        return false;
    }
    return true;
}

bool InstallJob::fabricVersion(catalog::Message& stepError)
{
    if (!loaderResolved(stepError)) // resolved, with the profile, while the jar downloaded
        return false;
    if (!fabricProfileError.empty()) {
        stepError = fabricProfileError;
        return false;
    }
    if (fabricProfile.empty() && !fetchFabricProfile(stepError))
        return false;
    const std::string& body = fabricProfile;

    catalog::Message idError;
    std::optional<std::string> id = formats::fabricProfileId(body, idError);
    if (!id) {
        stepError = catalog::msg("%1$s.", std::move(idError));
        return false;
    }
    fabricProfileId = *id;

    const std::filesystem::path versions = pathFromUtf8(context.choice.folder) / "versions";
    return writeAtomicInside(versions, versions / *id / (*id + ".json"), body, stepError);
}

namespace formats {

std::optional<std::string> pickFabricLoader(std::string_view text, std::string_view requirement, catalog::Message& error)
{
    const nlohmann::json list = parseJsonDocument(text);
    if (!list.is_array()) {
        error = catalog::msg("Fabric's version list could not be read");
        return std::nullopt;
    }

    // Tracks the highest match overall and the highest stable one. With 0.16.9 stable and 0.17.0
    // not, both matching, the result is 0.16.9; 0.17.0 would win only if no stable version
    // matched. The order of the list doesn't matter.
    std::string best;
    std::string bestStable;
    for (const nlohmann::json& element : list) {
        // A malformed element is skipped here and below, so it doesn't spoil the rest of the list.
        if (!element.is_object())
            continue;
        const auto loader = element.find("loader");
        if (loader == element.end() || !loader->is_object())
            continue;
        const auto version = loader->find("version");
        if (version == loader->end() || !version->is_string())
            continue;
        // get_ref throws on any other type, hence the is_string test above.
        const std::string& name = version->get_ref<const std::string&>();
        // The version goes into a URL and the launchers' files; one that is no plain name is no loader of ours.
        if (!isSafeName(name) || !satisfies(name, requirement))
            continue;
        const auto stableMember = loader->find("stable");
        // A missing or non-boolean "stable" counts as not stable.
        const bool stable = stableMember != loader->end() && stableMember->is_boolean() && stableMember->get<bool>();

        if (best.empty() || compareVersions(name, best) > 0)
            best = name;
        if (stable && (bestStable.empty() || compareVersions(name, bestStable) > 0))
            bestStable = name;
    }

    if (!bestStable.empty())
        return bestStable;
    if (!best.empty())
        return best;
    // TRANSLATORS: %1$s is a version requirement as the release list writes it (">=0.16.5").
    error = catalog::msg("Fabric has no loader version that matches %1$s", requirement);
    return std::nullopt;
}

std::optional<std::string> stableFabricInstaller(std::string_view text)
{
    const nlohmann::json list = parseJsonDocument(text);
    if (!list.is_array())
        return std::nullopt;
    for (const nlohmann::json& entry : list) {
        if (!entry.is_object())
            continue;
        const auto version = entry.find("version");
        const auto stable = entry.find("stable");
        if (version == entry.end() || !version->is_string() || stable == entry.end() || !stable->is_boolean() ||
            !stable->get<bool>())
            continue;
        // It goes into the launcher's URL.
        if (const std::string& name = version->get_ref<const std::string&>(); isSafeName(name))
            return name;
    }
    return std::nullopt;
}

std::optional<std::string> fabricProfileId(std::string_view text, catalog::Message& error)
{
    const nlohmann::json profile = parseJsonDocument(text);
    // For anything but an object, id is end(), and the next test returns before id is
    // dereferenced.
    const auto id = profile.is_object() ? profile.find("id") : profile.end();
    if (!profile.is_object() || id == profile.end() || !id->is_string()) {
        error = catalog::msg("Fabric's launcher profile could not be read");
        return std::nullopt;
    }
    const std::string& value = id->get_ref<const std::string&>();
    // The id becomes one folder and one file name under "versions".
    if (!isSafeName(value)) {
        error = catalog::msg("Fabric's launcher profile has an unexpected id");
        return std::nullopt;
    }
    // `value` refers into `profile`, which ends with this function; the return makes a copy.
    return value;
}

} // namespace formats

} // namespace zarnith
