#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "installed/installed.h"
#include "launchers/launchers.h"
#include "release/release_list.h"

// Updating ZARNITH inside an existing Modrinth App profile or CurseForge instance, instead of
// building a package that the launcher imports as a second profile.
namespace zarnith {

// A profile or instance that holds a readable ZARNITH copy, and whether the release fits it.
struct UpdateCandidate {
    enum class Fit {
        Ready,          // same Minecraft version, and its Fabric Loader meets the release's requirement
        OtherMinecraft, // its Minecraft version is another than the release's
        OtherLoader,    // its mod loader is not the release's
        LoaderTooOld,   // its Fabric Loader is older than the release needs
        VersionsUnknown // its launcher's records could not be read
    };

    std::string instance;  // UTF-8 folder name under profiles/ or Instances/: InstallChoice::instance
    std::string name;      // what the launcher shows; the folder name when that is unknown
    std::string version;   // the newest readable ZARNITH version in its mods folder
    PlaceVersions versions;
    Fit fit = Fit::VersionsUnknown;

    bool ready() const { return fit == Fit::Ready; }
};

// The update candidates of a listing for `release`, one per profile or instance, in the
// listing's order. Only the Modrinth App's and CurseForge's copies count; any other listing
// gives none.
std::vector<UpdateCandidate> updateCandidates(const Installed& installed, const ReleaseFile& release);

// listInstalled, then the above. Reads only; no network.
std::vector<UpdateCandidate> updateCandidates(const Launcher& launcher, const ReleaseFile& release);

// Why a candidate can't be updated, as a plain lower-case clause after its name ("it is for
// Minecraft 1.20.1"); empty when it is Ready.
catalog::Message notReadyReason(const UpdateCandidate& candidate, const ReleaseFile& release);

// The folder that holds the profiles or instances: profiles/ (Modrinth App) or Instances/
// (CurseForge) in the launcher's data folder; empty for other destinations.
std::filesystem::path instancesFolder(Destination destination, const std::filesystem::path& dataFolder);

// The mods folder of the profile `instance` in `dataFolder`. False, with a finished sentence,
// when the name is not one plain folder name (separators, "." and "..", NUL are refused), when
// there is no such folder, or when it or its mods folder is a link that leads out of the
// profiles folder. A profile without a mods folder gets the path of the one to make.
bool instanceModsFolder(Destination destination, const std::filesystem::path& dataFolder, std::string_view instance,
                        std::filesystem::path& mods, catalog::Message& error);

// The profile `instance` as its launcher records it (app.db, or minecraftinstance.json): its
// versions, and its fit for `release`; `name` is the folder name when the launcher's can't be
// read. Reads only; whether the profile holds ZARNITH is not looked at (`version` stays empty).
UpdateCandidate recordedInstance(Destination destination, const std::filesystem::path& dataFolder,
                                 std::string_view instance, const ReleaseFile& release);

// The outcome of an update in place: "ZARNITH is updated in <profile>. Start it from <launcher>
// as before."
catalog::Message updatedInPlaceText(Destination destination, const std::string& profile);

// What a finished run replaced, as one sentence: "Updated from 1.0.2.", "Repaired: the ZARNITH
// 1.0.3 here differed from the release.", and the like; empty when it replaced nothing (or
// nothing it could read). `version` is the version core of the release installed.
catalog::Message replacedText(const std::string& replacedVersion, bool repaired, const std::string& version);

} // namespace zarnith
