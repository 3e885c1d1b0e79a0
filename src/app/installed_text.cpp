#include "app/installed_text.h"

#include "format/format.h"
#include "install/files.h"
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
        return "This folder";
    if (*relative.begin() == "..")
        return utf8FromPath(parent);
    return utf8FromPath(relative);
}

std::string copyStateText(const CopyRow& row, const ReleaseKnowledge& releases) {
    const ModCopy& copy = row.copy.copy;
    if (!copy.readable())
        return "Can't be read: " + copy.problem;
    std::string text = "ZARNITH " + copy.version + " \u00b7 ";
    if (rowPending(row, releases))
        return text + "checking\u2026";
    switch (rowState(row, releases)) {
    case CopyState::Intact:
        return text + "intact";
    case CopyState::Changed:
        return text + "differs from its release";
    case CopyState::Unlisted:
        return text + "not in the release list";
    case CopyState::Unverified:
        return text + "not checked: the release list can't be read";
    case CopyState::Unreadable:
        break;
    }
    return text;
}

bool installReplaces(const InstallChoice& choice, const CopyRow& row) {
    // A package is imported as a new profile: nothing on disk is replaced. An update in place
    // replaces the copies of its one profile.
    if (isPackDestination(choice.destination) && (!updatesInPlace(choice) || row.copy.instance != choice.instance))
        return false;
    const fs::path file = pathFromUtf8(row.copy.copy.path);
    // The installation removes only jars of its own name; a copy renamed otherwise stays.
    if (!hasCopyName(utf8FromPath(file.filename())))
        return false;
    return file.parent_path().lexically_normal() == normalFolder(modsFolder(choice));
}

StateLine stateLine(const DestinationCopies& copies, const InstallChoice& choice, const ReleaseKnowledge& releases) {
    if (copies.copies.empty())
        return {};
    const std::string offered = offeredCore(releases);
    std::vector<const CopyRow*> targets;
    std::size_t unreadableTargets = 0;
    for (const CopyRow& row : copies.copies) {
        if (!installReplaces(choice, row))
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
                return {StateLine::Tone::Warning,
                        "ZARNITH " + first + " is here. Without the release list it can't be checked."};
            return {StateLine::Tone::Checking, "Checking the ZARNITH " + first + " here\u2026"};
        }
        for (const CopyRow* row : targets)
            if (compareVersions(row->copy.copy.version, releases.offered->version) != 0)
                return {StateLine::Tone::Replace,
                        "ZARNITH " + row->copy.copy.version + " is here: installing replaces it with " + offered};
        bool changed = false;
        for (const CopyRow* row : targets) {
            if (rowPending(*row, releases))
                return {StateLine::Tone::Checking, "Checking the ZARNITH " + offered + " here\u2026"};
            changed = changed || rowState(*row, releases) != CopyState::Intact;
        }
        if (changed)
            return {StateLine::Tone::Warning,
                    "The ZARNITH here differs from release " + offered + ": installing repairs it"};
        return {StateLine::Tone::Good, "ZARNITH " + offered + " is here and intact"};
    }
    if (unreadableTargets > 0)
        return {StateLine::Tone::Warning, "A jar named like ZARNITH here can't be read: installing replaces it"};

    const std::size_t others = copies.copies.size();
    const CopyRow& only = copies.copies.front();
    if (others == 1) {
        const std::string what =
            only.copy.copy.readable() ? "ZARNITH " + only.copy.copy.version : std::string("A jar named like ZARNITH");
        return {StateLine::Tone::Replace,
                what + " is in " + copyPlace(only.copy, copies.folder) + ": installing leaves it as it is"};
    }
    return {StateLine::Tone::Replace,
            "ZARNITH is in " + std::to_string(others) + " places here: installing leaves them as they are"};
}

} // namespace zarnith
