// The Minecraft Launcher's launcher_profiles.json as found on disk, merged with our entry: the
// result must hold our entry, keep every other member, and a second merge must change nothing.
#include "install/launcher_profile.h"

#include "fuzz_check.h"
#include "release/json_document.h"

#include <nlohmann/json.hpp>

using namespace zarnith;
using Json = nlohmann::ordered_json;

namespace {

// The order of the checks matters: root is const, and indexing a const object with a missing key
// is undefined in the library. Each contains test therefore comes before the lookup that relies on
// it, and require aborts before a later line can run.
void checkEntry(const Json& root, const formats::LauncherProfile& profile)
{
    fuzz::require(root.is_object() && root.contains("profiles") && root["profiles"].is_object(),
                  "the merged file has a profile list");
    const Json& profiles = root["profiles"];
    fuzz::require(profiles.contains(profile.key) && profiles[profile.key].is_object(), "our entry is an object");
    const Json& entry = profiles[profile.key];
    fuzz::require(entry.contains("created"), "our entry has a creation time");
    // A missing member reads as an empty string, so it fails against any value that isn't empty.
    fuzz::require(entry.value("icon", "") == profile.icon && entry.value("lastUsed", "") == profile.time
                      && entry.value("lastVersionId", "") == profile.lastVersionId
                      && entry.value("name", "") == profile.name && entry.value("type", "") == "custom",
                  "our entry's members hold our values");
    // This also covers a game folder that the input's own entry already named: with none in the
    // profile, it must be gone after the merge.
    if (profile.gameDir.empty())
        fuzz::require(!entry.contains("gameDir"), "no game folder of our own: none named");
    else
        fuzz::require(entry.value("gameDir", "") == profile.gameDir, "our game folder is named");
}

// Merges once, compares the result with the input, then merges the result again. A refusal is a
// valid outcome as long as it gives a reason.
void run(std::string_view text, const formats::LauncherProfile& profile)
{
    catalog::Message error;
    const std::optional<std::string> merged = formats::upsertLauncherProfile(text, "launcher_profiles.json", profile, error);
    if (!merged) {
        fuzz::require(!error.empty(), "a refusal names its reason");
        return;
    }

    // Read as the program reads them, so that numbers beyond the library's own reach compare
    // by their text.
    const Json before = parseOrderedJsonDocument(text);
    const Json after = parseOrderedJsonDocument(*merged);
    fuzz::require(before.is_object(), "only an object is merged into");
    checkEntry(after, profile);
    for (const auto& [key, value] : before.items()) {
        if (key != "profiles")
            fuzz::require(after.contains(key) && formats::dump(after[key]) == formats::dump(value),
                          "other members are kept");
    }
    // Without a profile object in the input there is nothing to keep. Indexing the merged side is
    // fine because checkEntry has already required its "profiles" to be an object.
    if (before.contains("profiles") && before["profiles"].is_object()) {
        for (const auto& [key, value] : before["profiles"].items()) {
            if (key != profile.key)
                fuzz::require(after["profiles"].contains(key)
                                  && formats::dump(after["profiles"][key]) == formats::dump(value),
                              "other profiles are kept");
        }
    }

    catalog::Message againError;
    const std::optional<std::string> again = formats::upsertLauncherProfile(*merged, "launcher_profiles.json", profile, againError);
    // The profile, including its time, is the same in both merges, so the texts must match byte
    // for byte.
    fuzz::require(again && *again == *merged, "merging twice changes nothing");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    // The time is fixed, not read from the clock, so a saved input replays with the same result.
    formats::LauncherProfile profile{ "zarnith", "ZARNITH", "fabric-loader-0.17.3-1.21.11", "/home/p/.minecraft/zarnith",
                                      "data:image/png;base64,AAAA", "2026-12-15T08:00:00.000Z" };
    run(text, profile);
    // The second run starts from the original text again and takes the branch without a game
    // folder.
    profile.gameDir.clear();
    run(text, profile);
    return 0;
}
