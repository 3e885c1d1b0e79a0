#include "app/installed_text.h"

#include "catalog/catalog.h"
#include "format/format.h"
#include "files/files.h"
#include "release/versions.h"

#include <filesystem>

namespace zarnith {

namespace {

namespace fs = std::filesystem;

bool isPackDestination(Destination destination) {
    return destination == Destination::CurseForge || destination == Destination::ModrinthApp;
}

fs::path normalFolder(const std::string& folder) {
    fs::path path = pathFromUtf8(folder).lexically_normal();
    if (!path.has_filename() && path.has_parent_path() && path != path.root_path())
        path = path.parent_path(); // "a/b/" and "a/b" are one folder
    return path;
}

std::string offeredCore(const ReleaseKnowledge& releases) {
    return releases.offered ? std::string(format::versionCore(releases.offered->version)) : std::string();
}

} // namespace

bool rowPending(const CopyRow& row, const ReleaseKnowledge& releases) {
    if (!row.copy.copy.readable())
        return false;
    return !row.checked || (releases.list == nullptr && !releases.failed);
}

CopyState rowState(const CopyRow& row, const ReleaseKnowledge& releases) {
    if (!row.copy.copy.readable())
        return CopyState::Unreadable;
    if (releases.failed || releases.list == nullptr)
        return CopyState::Unverified;
    return copyState(row.copy.copy, row.sha256, releases.list, releases.profileId);
}

std::string copyPlace(const InstalledCopy& copy, const std::string& launcherFolder) {
    if (!copy.instance.empty())
        return copy.instance;
    const fs::path parent = pathFromUtf8(copy.copy.path).parent_path().lexically_normal();
    const fs::path base = normalFolder(launcherFolder);
    const fs::path relative = parent.lexically_relative(base);
    if (relative.empty() || relative == ".")
        // TRANSLATORS: where a copy is, when it lies in the launcher's folder itself.
        return catalog::tr("This folder");
    if (*relative.begin() == "..")
        return utf8FromPath(parent);
    return utf8FromPath(relative);
}

std::string copyTitle(const InstalledCopy& copy, const std::string& launcherFolder) {
    const std::string place = copyPlace(copy, launcherFolder);
    if (copy.destination != Destination::MinecraftLauncher || !copy.instance.empty())
        return place;
    const fs::path parent = pathFromUtf8(copy.copy.path).parent_path().lexically_normal();
    const fs::path base = normalFolder(launcherFolder);
    if (parent == (base / "mods").lexically_normal())
        // TRANSLATORS: a row of the Manage view: the Minecraft Launcher's shared game folder; %1$s is its mods folder ("mods").
        return catalog::tr("Default game folder (%1$s)", place);
    if (!copy.versionId.empty())
        // TRANSLATORS: a row of the Manage view: the game folder of the launcher's ZARNITH installation; %1$s is its mods folder ("zarnith/mods").
        return catalog::tr("ZARNITH installation (%1$s)", place);
    return place;
}

std::string copyVersionsText(const InstalledCopy& copy, const std::string& launcherFolder) {
    if (copy.destination == Destination::MinecraftLauncher) {
        if (copy.versionId.empty())
            return {};
        const fs::path parent = pathFromUtf8(copy.copy.path).parent_path().lexically_normal();
        if (parent == (normalFolder(launcherFolder) / "mods").lexically_normal())
            // TRANSLATORS: %1$s is the version the ZARNITH installation starts ("fabric-loader-0.17.3-1.21.11").
            return catalog::tr("Used by the ZARNITH installation (%1$s)", copy.versionId);
        // TRANSLATORS: %1$s is the version the ZARNITH installation starts ("fabric-loader-0.17.3-1.21.11").
        return catalog::tr("Starts %1$s", copy.versionId);
    }
    if (copy.instance.empty())
        return {};
    const PlaceVersions& versions = copy.versions;
    if (versions.minecraft.empty())
        return catalog::tr("Versions unknown");
    if (versions.loader.empty())
        // TRANSLATORS: %1$s is a Minecraft version.
        return catalog::tr("Minecraft %1$s", versions.minecraft);
    // TRANSLATORS: %1$s is a Minecraft version, %2$s a mod loader ("Fabric"), %3$s its version (may be empty).
    std::string text = catalog::tr("Minecraft %1$s \u00b7 %2$s Loader %3$s", versions.minecraft,
                                   format::loaderName(versions.loader), versions.loaderVersion);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string copyStateText(const CopyRow& row, const ReleaseKnowledge& releases) {
    const ModCopy& copy = row.copy.copy;
    if (!copy.readable())
        // TRANSLATORS: %1$s is why the jar can't be read.
        return catalog::tr("Can't be read: %1$s", copy.problem);
    if (rowPending(row, releases))
        // TRANSLATORS: a row's state in the Manage view, as are the next four; %1$s is the version.
        return catalog::tr("ZARNITH %1$s \u00b7 checking\u2026", copy.version);
    switch (rowState(row, releases)) {
    case CopyState::Intact:
        return catalog::tr("ZARNITH %1$s \u00b7 intact", copy.version);
    case CopyState::Changed:
        return catalog::tr("ZARNITH %1$s \u00b7 differs from its release", copy.version);
    case CopyState::Unlisted:
        return catalog::tr("ZARNITH %1$s \u00b7 not in the release list", copy.version);
    case CopyState::Unverified:
        return catalog::tr("ZARNITH %1$s \u00b7 not checked: the release list can't be read", copy.version);
    case CopyState::Unreadable:
        break;
    }
    return "ZARNITH " + copy.version + " \u00b7 ";
}

bool installReplaces(const InstallChoice& choice, const CopyRow& row, std::string_view releaseFileName) {
    // A package is imported as a new profile: nothing on disk is replaced. An update in place
    // replaces the copies of its one profile.
    if (isPackDestination(choice.destination) && (!updatesInPlace(choice) || row.copy.instance != choice.instance))
        return false;
    const fs::path file = pathFromUtf8(row.copy.copy.path);
    if (file.parent_path().lexically_normal() != normalFolder(modsFolder(choice)))
        return false;
    // A jar that can't be read may be another mod's: only the new jar's own name replaces it.
    const auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return text;
    };
    return row.copy.copy.readable() ||
           (!releaseFileName.empty() && lower(utf8FromPath(file.filename())) == lower(std::string(releaseFileName)));
}

StateLine stateLine(const DestinationCopies& copies, const InstallChoice& choice, const ReleaseKnowledge& releases) {
    if (copies.copies.empty())
        return {};
    const std::string offered = offeredCore(releases);
    std::vector<const CopyRow*> targets;
    std::size_t unreadableTargets = 0;
    for (const CopyRow& row : copies.copies) {
        if (!installReplaces(choice, row, releases.offered ? std::string_view(releases.offered->fileName) : std::string_view()))
            continue;
        if (row.copy.copy.readable())
            targets.push_back(&row);
        else
            ++unreadableTargets;
    }

    if (!targets.empty()) {
        const std::string& first = targets.front()->copy.copy.version;
        if (releases.offered == nullptr) {
            if (releases.failed)
                // TRANSLATORS: %1$s is a version.
                return {StateLine::Tone::Warning,
                        catalog::tr("ZARNITH %1$s is here. Without the release list it can't be checked.", first)};
            // TRANSLATORS: %1$s is a version.
            return {StateLine::Tone::Checking, catalog::tr("Checking the ZARNITH %1$s here\u2026", first)};
        }
        for (const CopyRow* row : targets)
            if (compareVersions(row->copy.copy.version, releases.offered->version) != 0)
                // TRANSLATORS: %1$s is the version there, %2$s the version on offer.
                return {StateLine::Tone::Replace,
                        catalog::tr("ZARNITH %1$s is here: installing replaces it with %2$s", row->copy.copy.version,
                                    offered)};
        bool changed = false;
        for (const CopyRow* row : targets) {
            if (rowPending(*row, releases))
                return {StateLine::Tone::Checking, catalog::tr("Checking the ZARNITH %1$s here\u2026", offered)};
            changed = changed || rowState(*row, releases) != CopyState::Intact;
        }
        if (changed)
            // TRANSLATORS: %1$s is a version.
            return {StateLine::Tone::Warning,
                    catalog::tr("The ZARNITH here differs from release %1$s: installing repairs it", offered)};
        // TRANSLATORS: %1$s is a version.
        return {StateLine::Tone::Good, catalog::tr("ZARNITH %1$s is here and intact", offered)};
    }
    if (unreadableTargets > 0)
        return {StateLine::Tone::Warning,
                catalog::tr("A jar named like ZARNITH here can't be read: installing replaces it")};

    const std::size_t others = copies.copies.size();
    const CopyRow& only = copies.copies.front();
    if (others == 1) {
        const std::string place = copyPlace(only.copy, copies.folder);
        return {StateLine::Tone::Replace,
                only.copy.copy.readable()
                    // TRANSLATORS: %1$s is a version, %2$s where the copy is (an instance or a folder).
                    ? catalog::tr("ZARNITH %1$s is in %2$s: installing leaves it as it is", only.copy.copy.version,
                                  place)
                    // TRANSLATORS: %1$s is where the jar is (an instance or a folder).
                    : catalog::tr("A jar named like ZARNITH is in %1$s: installing leaves it as it is", place)};
    }
    // TRANSLATORS: %1$s is how many places (two or more).
    return {StateLine::Tone::Replace,
            catalog::trn("ZARNITH is in %1$s places here: installing leaves them as they are",
                         "ZARNITH is in %1$s places here: installing leaves them as they are", others, others)};
}

} // namespace zarnith
