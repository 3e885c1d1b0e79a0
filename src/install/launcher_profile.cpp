#include "install/launcher_profile.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "files/files.h"
#include "install/job.h"
#include "release/json_document.h"

namespace zarnith {

namespace {


std::string utcTimestamp()
{
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss time(now - day);
    char text[32] = {};
    std::snprintf(text, sizeof(text), "%04d-%02u-%02uT%02d:%02d:%02d.000Z", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    return text;
}

} // namespace

bool InstallJob::launcherProfile(catalog::Message& stepError)
{
    formats::LauncherProfile profile;
    profile.key = "zarnith";
    profile.name = "ZARNITH";
    profile.lastVersionId = fabricProfileId;
    if (context.choice.ownGameFolder)
        profile.gameDir = joinPath(context.choice.folder, { "zarnith" });
    profile.icon = context.iconUrl;
    profile.time = utcTimestamp(); // one time for every file

    // Both lists are read and merged before anything is written, so that a list we cannot
    // merge leaves both as they were.
    struct ListFile {
        std::filesystem::path path;
        std::string original;
        std::string merged;
    };
    std::vector<ListFile> lists;
    for (const char* name : { "launcher_profiles.json", "launcher_profiles_microsoft_store.json" }) {
        ListFile list{ pathFromUtf8(context.choice.folder) / name, {}, {} };
        std::error_code ec;
        if (!std::filesystem::is_regular_file(list.path, ec))
            continue;
        if (!readFile(list.path, list.original, stepError))
            return false;
        catalog::Message mergeError;
        std::optional<std::string> merged = formats::upsertLauncherProfile(list.original, name, profile, mergeError);
        if (!merged) {
            // TRANSLATORS: %1$s is the reason, e.g. "launcher_profiles.json could not be read".
            stepError = catalog::msg("%1$s. Nothing was changed.", std::move(mergeError));
            return false;
        }
        list.merged = std::move(*merged);
        lists.push_back(std::move(list));
    }
    if (lists.empty()) {
        stepError = catalog::msg("The Minecraft Launcher hasn't created its list of installations in this folder yet. Open "
                                 "the launcher once, close it, and install again. Nothing was changed.");
        return false;
    }

    for (const ListFile& list : lists) {
        std::filesystem::path backup = list.path;
        backup += ".zarnith-backup"; // an earlier backup is replaced
        if (!writeAtomic(backup, list.original, stepError))
            return false;
    }
    for (std::size_t i = 0; i < lists.size(); ++i) {
        // Players share these files between folders by a link: the link's target is replaced.
        if (writeAtomicThroughLink(lists[i].path, lists[i].merged, stepError))
            continue;
        // The lists written so far go back to what they were, so that one failure never
        // leaves the two telling the launcher different things.
        for (std::size_t done = 0; done < i; ++done) {
            catalog::Message restoreError;
            if (!writeAtomicThroughLink(lists[done].path, lists[done].original, restoreError))
                // TRANSLATORS: %1$s is why a launcher list couldn't be written, %2$s why an earlier one couldn't
                // be put back, %3$s that list's backup file.
                stepError = catalog::msg("%1$s; %2$s, so it keeps the new entry (its backup is %3$s)", std::move(stepError),
                                         std::move(restoreError), utf8FromPath(lists[done].path) + ".zarnith-backup");
        }
        return false;
    }
    return true;
}

} // namespace zarnith

namespace zarnith::formats {

using Json = nlohmann::ordered_json;

std::optional<std::string> upsertLauncherProfile(std::string_view text, std::string_view fileName,
                                                 const LauncherProfile& profile, catalog::Message& error)
{
    Json root = parseOrderedJsonDocument(text);
    if (!root.is_object()) {
        // TRANSLATORS: %1$s is a launcher's file name ("launcher_profiles.json").
        error = catalog::msg("%1$s could not be read", fileName);
        return std::nullopt;
    }

    Json& profiles = root["profiles"]; // appended at the end when missing
    if (profiles.is_null())
        profiles = Json::object();
    if (!profiles.is_object()) {
        error = catalog::msg("%1$s has an unexpected layout", fileName);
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
        error = catalog::msg("the launcher folder's path isn't valid UTF-8 text, so %1$s can't name ZARNITH's game folder in it",
                             fileName);
        return std::nullopt;
    }
    return merged;
}

} // namespace zarnith::formats
