#include "installed/update_in_place.h"

#include <map>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "format/format.h"
#include "installed/copies.h"
#include "files/files.h"
#include "release/versions.h"

namespace zarnith {

namespace fs = std::filesystem;

namespace {

// Modrinth's app.db and CurseForge's files write "fabric"; some tools write "Fabric".
bool sameLoader(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

UpdateCandidate::Fit fitOf(const PlaceVersions& versions, const ReleaseFile& release)
{
    if (versions.minecraft.empty() || versions.loader.empty())
        return UpdateCandidate::Fit::VersionsUnknown;
    if (versions.minecraft != release.minecraft)
        return UpdateCandidate::Fit::OtherMinecraft;
    if (!sameLoader(versions.loader, release.loader))
        return UpdateCandidate::Fit::OtherLoader;
    if (release.loaderRequirement.empty())
        return UpdateCandidate::Fit::Ready;
    if (versions.loaderVersion.empty())
        return UpdateCandidate::Fit::VersionsUnknown;
    return satisfies(versions.loaderVersion, release.loaderRequirement) ? UpdateCandidate::Fit::Ready
                                                                        : UpdateCandidate::Fit::LoaderTooOld;
}

// One folder name: what a launcher itself would create under its profiles folder.
bool plainFolderName(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.size() > 255)
        return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

} // namespace

std::vector<UpdateCandidate> updateCandidates(const Installed& installed, const ReleaseFile& release)
{
    std::vector<UpdateCandidate> candidates;
    std::unordered_map<std::string, std::size_t> byInstance; // thousands of profiles stay linear
    for (const InstalledCopy& copy : installed.copies) {
        if (copy.destination != Destination::ModrinthApp && copy.destination != Destination::CurseForge)
            continue;
        if (!copy.copy.readable() || copy.instance.empty())
            continue; // a jar only named like ZARNITH is no reason to touch a profile
        if (const auto known = byInstance.find(copy.instance); known != byInstance.end()) {
            UpdateCandidate& candidate = candidates[known->second];
            if (compareVersions(copy.copy.version, candidate.version) > 0)
                candidate.version = copy.copy.version;
            continue;
        }
        byInstance.emplace(copy.instance, candidates.size());
        UpdateCandidate candidate;
        candidate.instance = copy.instance;
        candidate.name = copy.versions.name.empty() ? copy.instance : copy.versions.name;
        candidate.version = copy.copy.version;
        candidate.versions = copy.versions;
        candidate.fit = fitOf(copy.versions, release);
        candidates.push_back(std::move(candidate));
    }
    return candidates;
}

std::vector<UpdateCandidate> updateCandidates(const Launcher& launcher, const ReleaseFile& release)
{
    if (launcher.destination != Destination::ModrinthApp && launcher.destination != Destination::CurseForge)
        return {};
    return updateCandidates(listInstalled(launcher), release);
}

catalog::Message notReadyReason(const UpdateCandidate& candidate, const ReleaseFile& release)
{
    const PlaceVersions& versions = candidate.versions;
    switch (candidate.fit) {
    case UpdateCandidate::Fit::Ready:
        return {};
    case UpdateCandidate::Fit::OtherMinecraft:
        // TRANSLATORS: why a profile can't be updated in place; %1$s and %2$s are Minecraft versions.
        return catalog::msg("it is for Minecraft %1$s; this release is for %2$s", versions.minecraft, release.minecraft);
    case UpdateCandidate::Fit::OtherLoader:
        // TRANSLATORS: %1$s is the profile's mod loader ("Forge"), %2$s the one this release needs ("Fabric").
        return catalog::msg("it uses %1$s; this release needs %2$s Loader", format::loaderName(versions.loader),
                            format::loaderName(release.loader));
    case UpdateCandidate::Fit::LoaderTooOld:
        // TRANSLATORS: %1$s is a mod loader ("Fabric"), %2$s its version in the profile, %3$s the requirement ("0.16.5 or newer").
        return catalog::msg("it has %1$s Loader %2$s; this release needs %3$s", format::loaderName(versions.loader),
                            versions.loaderVersion, format::requirementMessage(release.loaderRequirement));
    case UpdateCandidate::Fit::VersionsUnknown:
        break;
    }
    return catalog::msg("its Minecraft and loader versions are unknown");
}

fs::path instancesFolder(Destination destination, const fs::path& dataFolder)
{
    if (destination == Destination::ModrinthApp)
        return dataFolder / "profiles";
    if (destination == Destination::CurseForge)
        return dataFolder / "Instances";
    return {};
}

bool instanceModsFolder(Destination destination, const fs::path& dataFolder, std::string_view instance, fs::path& mods,
                        catalog::Message& error)
{
    const fs::path parent = instancesFolder(destination, dataFolder);
    const bool profile = destination == Destination::ModrinthApp;
    if (parent.empty()) {
        // TRANSLATORS: %1$s is a destination's name ("Prism Launcher").
        error = catalog::msg("%1$s has no profiles to update.", destinationMessage(destination));
        return false;
    }
    // TRANSLATORS: %1$s is a profile's or instance's folder name, %2$s the folder that holds them.
    const catalog::Message shown = profile ? catalog::msg("There is no profile %1$s in %2$s.", instance, utf8FromPath(parent))
                                           : catalog::msg("There is no instance %1$s in %2$s.", instance, utf8FromPath(parent));
    if (!plainFolderName(instance) || !namesEntryOf(parent, instance)) {
        error = shown;
        return false;
    }
    const fs::path folder = parent / pathFromUtf8(instance);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = shown;
        return false;
    }
    // A profile folder or mods folder may be a link, as long as it stays with the launcher's data.
    if (!staysUnder(parent, folder)) {
        // TRANSLATORS: %1$s is a profile's or instance's folder name, %2$s the folder that holds them.
        error = profile ? catalog::msg("The profile %1$s is a link that leads out of %2$s, so ZARNITH wasn't put there. "
                                       "Nothing was changed.",
                                       instance, utf8FromPath(parent))
                        : catalog::msg("The instance %1$s is a link that leads out of %2$s, so ZARNITH wasn't put there. "
                                       "Nothing was changed.",
                                       instance, utf8FromPath(parent));
        return false;
    }
    const fs::path candidate = folder / "mods";
    if (fs::exists(fs::symlink_status(candidate, ec)) && !staysUnder(parent, candidate)) {
        error = catalog::msg("The mods folder of %1$s leads out of %2$s, so ZARNITH wasn't put there. Nothing was changed.",
                             instance, utf8FromPath(parent));
        return false;
    }
    mods = candidate;
    return true;
}

UpdateCandidate recordedInstance(Destination destination, const fs::path& dataFolder, std::string_view instance,
                                 const ReleaseFile& release)
{
    UpdateCandidate candidate;
    candidate.instance = std::string(instance);
    if (destination == Destination::ModrinthApp) {
        std::map<std::string, PlaceVersions> profiles;
        catalog::Message error;
        const fs::path database = dataFolder / "app.db";
        if (staysUnder(dataFolder, database) && modrinthProfiles(database, profiles, error)) {
            if (const auto found = profiles.find(candidate.instance); found != profiles.end())
                candidate.versions = found->second;
        }
    } else if (destination == Destination::CurseForge) {
        const fs::path file = instancesFolder(destination, dataFolder) / pathFromUtf8(instance) / "minecraftinstance.json";
        std::error_code ec;
        std::string text;
        catalog::Message error;
        constexpr std::uintmax_t kMaxBytes = 16u << 20; // real files run to half a megabyte
        const std::uintmax_t size = fs::file_size(file, ec);
        if (!ec && size <= kMaxBytes && staysUnder(dataFolder, file) && readFile(file, text, error)) {
            if (std::optional<PlaceVersions> versions = formats::curseForgeVersions(text, error))
                candidate.versions = std::move(*versions);
        }
    }
    candidate.name = candidate.versions.name.empty() ? candidate.instance : candidate.versions.name;
    candidate.fit = fitOf(candidate.versions, release);
    return candidate;
}

catalog::Message updatedInPlaceText(Destination destination, const std::string& profile)
{
    // TRANSLATORS: %1$s is a profile's or instance's name, %2$s its launcher ("Modrinth App").
    return catalog::msg("ZARNITH is updated in %1$s. Start it from %2$s as before.", profile,
                        destinationMessage(destination));
}

catalog::Message replacedText(const std::string& replacedVersion, bool repaired, const std::string& version)
{
    if (replacedVersion.empty())
        return {};
    // TRANSLATORS: %1$s is the version of the ZARNITH copy that was there before.
    if (repaired)
        return catalog::msg("Repaired: the ZARNITH %1$s here differed from the release.", replacedVersion);
    const int order = compareVersions(replacedVersion, version);
    if (order == 0)
        return catalog::msg("The ZARNITH %1$s here was intact; it was installed again.", replacedVersion);
    if (order > 0)
        return catalog::msg("Replaced ZARNITH %1$s, which is newer than this release.", replacedVersion);
    return catalog::msg("Updated from %1$s.", replacedVersion);
}

} // namespace zarnith
