/*
 * Lists the launcher instances that hold a readable copy, judges whether a release suits each, and
 * resolves a chosen instance to its mods folder. updateCandidates folds the copies of one instance
 * into one candidate and stores the verdict of fitOf, which notReadyReason later turns into a
 * sentence. instanceModsFolder checks the given name and the links on the way before it hands back
 * a path. The remaining functions word the result for the user.
 */
#include "install/update_in_place.h"

#include <map>
#include <optional>
#include <system_error>

#include "format/format.h"
#include "install/copies.h"
#include "install/files.h"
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
        // Folds ASCII letters only, whatever the locale; other bytes must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The first test that fails decides, so an instance with both another Minecraft and another loader
// is reported as OtherMinecraft. Minecraft versions must be equal as text, while the loader
// version only has to satisfy the release's requirement.
UpdateCandidate::Fit fitOf(const PlaceVersions& versions, const ReleaseFile& release)
{
    if (versions.minecraft.empty() || versions.loader.empty())
        return UpdateCandidate::Fit::VersionsUnknown;
    if (versions.minecraft != release.minecraft)
        return UpdateCandidate::Fit::OtherMinecraft;
    if (!sameLoader(versions.loader, release.loader))
        return UpdateCandidate::Fit::OtherLoader;
    // Tested before loaderVersion: a release without a requirement fits even where the loader
    // version is unknown.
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
    // "." and ".." would name the profiles folder itself or its parent. The limit counts bytes,
    // not characters.
    if (name.empty() || name == "." || name == ".." || name.size() > 255)
        return false;
    // The explicit length 3 keeps the NUL in the set; without it the view would end just before
    // that byte.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

} // namespace

std::vector<UpdateCandidate> updateCandidates(const Installed& installed, const ReleaseFile& release)
{
    std::vector<UpdateCandidate> candidates;
    for (const InstalledCopy& copy : installed.copies) {
        if (copy.destination != Destination::ModrinthApp && copy.destination != Destination::CurseForge)
            continue;
        // An empty instance means there is no folder name to group by or to update later.
        if (!copy.copy.readable() || copy.instance.empty())
            continue; // a jar only named like ZARNITH is no reason to touch a profile
        // Points into candidates, so it is used only before the push_back below, which may move
        // the elements.
        UpdateCandidate* known = nullptr;
        for (UpdateCandidate& candidate : candidates)
            if (candidate.instance == copy.instance)
                known = &candidate;
        if (known) {
            // With several copies in one instance the newest version is shown; name, versions and
            // fit stay those of the first copy met.
            if (compareVersions(copy.copy.version, known->version) > 0)
                known->version = copy.copy.version;
            continue;
        }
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

std::string notReadyReason(const UpdateCandidate& candidate, const ReleaseFile& release)
{
    const PlaceVersions& versions = candidate.versions;
    switch (candidate.fit) {
    case UpdateCandidate::Fit::Ready:
        return {};
    case UpdateCandidate::Fit::OtherMinecraft:
        return "it is for Minecraft " + versions.minecraft + "; this release is for " + release.minecraft;
    case UpdateCandidate::Fit::OtherLoader:
        return "it uses " + format::loaderName(versions.loader) + "; this release needs " +
               format::loaderName(release.loader) + " Loader";
    case UpdateCandidate::Fit::LoaderTooOld:
        return "it has " + format::loaderName(versions.loader) + " Loader " + versions.loaderVersion +
               "; this release needs " + format::requirement(release.loaderRequirement);
    case UpdateCandidate::Fit::VersionsUnknown:
        // Leaves the switch instead of returning, so the function still ends in a return for a
        // value outside the enum.
        break;
    }
    return "its Minecraft and loader versions are unknown";
}

// An empty path stands for a destination without instance folders; instanceModsFolder tests for it
// before joining anything.
fs::path instancesFolder(Destination destination, const fs::path& dataFolder)
{
    if (destination == Destination::ModrinthApp)
        return dataFolder / "profiles";
    if (destination == Destination::CurseForge)
        return dataFolder / "Instances";
    return {};
}

// Checks the name, then the folder, then its mods entry, each relying on the one before. `mods` is
// assigned only on success; on failure `error` holds a full sentence for the user.
bool instanceModsFolder(Destination destination, const fs::path& dataFolder, std::string_view instance, fs::path& mods,
                        std::string& error)
{
    const fs::path parent = instancesFolder(destination, dataFolder);
    const std::string kind = destination == Destination::ModrinthApp ? "profile" : "instance";
    if (parent.empty()) {
        error = std::string(destinationName(destination)) + " has no profiles to update.";
        return false;
    }
    // Shared by two checks, so a name that can't be a folder and a folder that isn't there read
    // the same to the user.
    const std::string shown = "There is no " + kind + " " + std::string(instance) + " in " + utf8FromPath(parent) + ".";
    // Has to come before the join: an absolute name would replace `parent` altogether, and one
    // with ".." would climb out of it.
    if (!plainFolderName(instance)) {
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
        error = "The " + kind + " " + std::string(instance) + " is a link that leads out of " + utf8FromPath(parent) +
                ", so ZARNITH wasn't put there. Nothing was changed.";
        return false;
    }
    const fs::path candidate = folder / "mods";
    // symlink_status looks at the link itself, so a dangling link counts as present and is then
    // refused, because staysUnder can't resolve it. When there is no mods entry at all the check
    // is passed over and the path is returned, though no folder exists there yet.
    if (fs::exists(fs::symlink_status(candidate, ec)) && !staysUnder(parent, candidate)) {
        error = "The mods folder of " + std::string(instance) + " leads out of " + utf8FromPath(parent) +
                ", so ZARNITH wasn't put there. Nothing was changed.";
        return false;
    }
    mods = candidate;
    return true;
}

// The lookup is best effort: a failed read or parse drops its error text, and the folder name is
// returned in place of the display name.
std::string instanceDisplayName(Destination destination, const fs::path& dataFolder, std::string_view instance)
{
    const std::string folderName(instance);
    std::string name;
    if (destination == Destination::ModrinthApp) {
        std::map<std::string, PlaceVersions> profiles;
        std::string error;
        const fs::path database = dataFolder / "app.db";
        // The link check runs first, so a database that leads out of the data folder is not
        // opened.
        if (staysUnder(dataFolder, database) && modrinthProfiles(database, profiles, error)) {
            if (const auto found = profiles.find(folderName); found != profiles.end())
                name = found->second.name;
        }
    } else if (destination == Destination::CurseForge) {
        const fs::path file = instancesFolder(destination, dataFolder) / pathFromUtf8(instance) / "minecraftinstance.json";
        std::error_code ec;
        std::string text;
        std::string error;
        constexpr std::uintmax_t kMaxBytes = 16u << 20; // real files run to half a megabyte
        const std::uintmax_t size = fs::file_size(file, ec);
        // Order matters: `size` means something only when `ec` is clear, and the file is read only
        // once its size and location have passed. A file of exactly 16 MiB is still accepted.
        if (!ec && size <= kMaxBytes && staysUnder(dataFolder, file) && readFile(file, text, error)) {
            if (const std::optional<PlaceVersions> versions = formats::curseForgeVersions(text, error))
                name = versions->name;
        }
    }
    return name.empty() ? folderName : name;
}

std::string updatedInPlaceText(Destination destination, const std::string& profile)
{
    return "ZARNITH is updated in " + profile + ". Start it from " + destinationName(destination) + " as before.";
}

std::string replacedText(const std::string& replacedVersion, bool repaired, const std::string& version)
{
    // No replaced version means no earlier copy to speak of, so there is no sentence to show.
    if (replacedVersion.empty())
        return {};
    // Takes precedence over the comparison below; a repaired copy of the same version would
    // otherwise be called intact.
    if (repaired)
        return "Repaired: the ZARNITH " + replacedVersion + " here differed from the release.";
    // Positive when the copy that was there is the newer one: 1.4.0 replaced by 1.3.0 gives the
    // "newer than this release" sentence.
    const int order = compareVersions(replacedVersion, version);
    if (order == 0)
        return "The ZARNITH " + replacedVersion + " here was intact; it was installed again.";
    if (order > 0)
        return "Replaced ZARNITH " + replacedVersion + ", which is newer than this release.";
    return "Updated from " + replacedVersion + ".";
}

} // namespace zarnith
