#include "install/launcher_profile.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <filesystem>
#include <system_error>

#include "install/files.h"
#include "install/job.h"
#include "install/packs.h"
#include "release/json_document.h"

namespace zarnith {

namespace {

constexpr const char* kNoProfileList = "The Minecraft Launcher hasn't created its list of installations in this folder "
                                       "yet. Open the launcher once, close it, and install again. Nothing was changed.";

std::string utcTimestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32] = {};
    std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S.000Z", &utc);
    return text;
}

} // namespace

bool InstallJob::launcherProfile(std::string& stepError)
{
    formats::LauncherProfile profile;
    profile.key = "zarnith";
    profile.name = "ZARNITH";
    profile.lastVersionId = fabricProfileId;
    if (context.choice.ownGameFolder)
        profile.gameDir = joinPath(context.choice.folder, { "zarnith" });
    profile.icon = context.iconUrl;
    profile.time = utcTimestamp(); // one time for every file

    bool wroteAny = false;
    for (const char* name : { "launcher_profiles.json", "launcher_profiles_microsoft_store.json" }) {
        const std::filesystem::path path = pathFromUtf8(context.choice.folder) / name;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec))
            continue;

        std::string text;
        if (!readFile(path, text, stepError))
            return false;
        std::filesystem::path backup = path;
        backup += ".zarnith-backup";
        if (!writeAtomic(backup, text, stepError))
            return false;

        std::string mergeError;
        std::optional<std::string> merged = formats::upsertLauncherProfile(text, profile, mergeError);
        if (!merged) {
            stepError = mergeError + ". It was left as it was.";
            return false;
        }
        if (!writeAtomicThroughLink(path, *merged, stepError)) // players share this file by a link
            return false;
        wroteAny = true;
    }

    if (!wroteAny) {
        stepError = kNoProfileList;
        return false;
    }
    return true;
}

} // namespace zarnith

namespace zarnith::formats {

using Json = nlohmann::ordered_json;

std::optional<std::string> upsertLauncherProfile(std::string_view text, const LauncherProfile& profile,
                                                 std::string& error)
{
    Json root = parseOrderedJsonDocument(text);
    if (!root.is_object()) {
        error = "launcher_profiles.json could not be read";
        return std::nullopt;
    }

    Json& profiles = root["profiles"]; // appended at the end when missing
    if (profiles.is_null())
        profiles = Json::object();
    if (!profiles.is_object()) {
        error = "launcher_profiles.json has an unexpected layout";
        return std::nullopt;
    }

    Json& entry = profiles[profile.key];
    if (!entry.is_object())
        entry = Json::object();
    if (!entry.contains("created"))
        entry["created"] = profile.time;
    // Existing members keep their place; new ones are appended in this order.
    entry["icon"] = profile.icon;
    entry["lastUsed"] = profile.time;
    entry["lastVersionId"] = profile.lastVersionId;
    entry["name"] = profile.name;
    entry["type"] = "custom";
    if (!profile.gameDir.empty())
        entry["gameDir"] = profile.gameDir;
    else
        entry.erase("gameDir");

    std::string merged = dump(root);
    if (merged.empty()) {
        // The parser only accepts UTF-8, so the offending bytes are ours: in practice the game
        // folder, a path Linux allows to be any bytes.
        error = "the launcher folder's path isn't valid UTF-8 text, so launcher_profiles.json can't name "
                "ZARNITH's game folder in it";
        return std::nullopt;
    }
    return merged;
}

} // namespace zarnith::formats
