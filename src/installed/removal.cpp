#include "installed/removal.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <system_error>
#include <utility>

#include "files/files.h"
#include "files/folder_lock.h"
#include "installed/installed.h"
#include "launchers/launch.h"
#include "launchers/launcher_files.h"
#include "release/json_document.h"

namespace zarnith {

namespace fs = std::filesystem;

namespace {

// Long enough to ride out another run's last writes, short enough not to look stuck.
constexpr double kLockWaitSeconds = 5.0;

Removal failed(catalog::Message error)
{
    Removal removal;
    removal.error = std::move(error);
    return removal;
}

bool hasInstances(Destination destination)
{
    return destination == Destination::PrismLauncher || destination == Destination::ModrinthApp ||
           destination == Destination::CurseForge;
}

// Rounds of reading a list the launcher rewrote meanwhile; a launcher writes it now and then, not
// without pause.
constexpr int kListRounds = 5;

bool isSkipped(const Installed& installed, const fs::path& file)
{
    const std::string path = utf8FromPath(file);
    for (const Skipped& skipped : installed.skipped)
        if (skipped.path == path)
            return true;
    return false;
}

// The "zarnith" installation out of each profile list, each after its backup. A list the listing
// could not read (too large, a link out of the folder) is left as it is, like the game folder it
// may name: its line of what was left is the listing's.
catalog::Message cancelledMessage() { return catalog::msg("Removal cancelled. Nothing more was changed."); }

bool removeLauncherEntries(const fs::path& folder, const Installed& installed, const std::function<bool()>& cancelled,
                           Removal& removal)
{
    for (const char* name : {"launcher_profiles.json", "launcher_profiles_microsoft_store.json"}) {
        const fs::path file = folder / name;
        std::error_code ec;
        if (!fs::is_regular_file(file, ec) || isSkipped(installed, file))
            continue;
        bool settled = false; // removed, or nothing to remove
        for (int round = 0; round < kListRounds && !settled; ++round) {
            std::string text;
            catalog::Message error;
            if (!readFile(file, text, error)) {
                // TRANSLATORS: %1$s is the reason, e.g. "couldn't open /home/…/launcher_profiles.json".
                removal.error = catalog::msg("Couldn't remove the ZARNITH installation: %1$s.", error);
                return false;
            }
            const std::optional<std::string> without = formats::withoutLauncherProfile(text, error);
            if (!without) {
                // TRANSLATORS: a file or folder left as it was; %1$s is its path, %2$s the reason.
                removal.left.push_back(catalog::msg("%1$s: %2$s", utf8FromPath(file), error));
                settled = true;
                break;
            }
            if (*without == text) {
                settled = true;
                break;
            }
            if (cancelled && cancelled()) {
                removal.error = cancelledMessage();
                return false;
            }
            fs::path backup = file;
            backup += ".zarnith-backup";
            if (!writeAtomic(backup, text, error)) {
                removal.error = catalog::msg("Couldn't remove the ZARNITH installation: %1$s.", error);
                return false;
            }
            switch (writeAtomicUnlessChanged(file, text, *without, error)) {
            case Replaced::ChangedMeanwhile:
                continue; // read the launcher's new list
            case Replaced::Failed:
                removal.error = catalog::msg("Couldn't remove the ZARNITH installation: %1$s.", error);
                return false;
            case Replaced::Done:
                break;
            }
            // TRANSLATORS: a line of what was removed; %1$s is the launcher's list, %2$s the backup made of it.
            removal.removed.push_back(
                catalog::msg("the ZARNITH installation in %1$s (backup: %2$s)", utf8FromPath(file), utf8FromPath(backup)));
            settled = true;
        }
        if (!settled) {
            // TRANSLATORS: %1$s is the launcher's list of installations.
            removal.error = catalog::msg("Couldn't remove the ZARNITH installation: %1$s keeps changing. Close the "
                                         "Minecraft Launcher, then try again.",
                                         utf8FromPath(file));
            return false;
        }
    }
    return true;
}

} // namespace

namespace formats {

std::optional<std::string> withoutLauncherProfile(std::string_view text, catalog::Message& error)
{
    nlohmann::ordered_json root = parseOrderedJsonDocument(text);
    if (root.is_discarded() || !root.is_object()) {
        error = catalog::msg("it is not a JSON object");
        return std::nullopt;
    }
    const auto profiles = root.find("profiles");
    if (profiles == root.end() || !profiles->is_object() || !profiles->contains("zarnith"))
        return std::string(text);
    profiles->erase("zarnith");
    std::string out = dump(root);
    if (out.empty()) {
        error = catalog::msg("it holds text that is not UTF-8");
        return std::nullopt;
    }
    return out;
}

} // namespace formats

Removal removeZarnith(const Launcher& launcher, const std::string& instance, const std::function<bool()>& cancelled)
{
    const fs::path folder = pathFromUtf8(launcher.folder);
    std::error_code ec;
    if (launcher.folder.empty() || !fs::is_directory(folder, ec))
        return failed(catalog::msg("There is no folder %1$s.", launcher.folder));
    const bool byInstance = hasInstances(launcher.destination);
    if (launcher.destination == Destination::MinecraftLauncher && launch::minecraftLauncherRunning())
        return failed(catalog::msg("The Minecraft Launcher is open. Close it, then install again: it rewrites its list of "
                                   "installations when it closes, which would remove ZARNITH's."));

    // Held for the whole removal, so an installation into the same folder waits for it.
    std::optional<FolderLock> lock;
    catalog::Message lockProblem;
    switch (FolderLock::acquire(folder, kLockWaitSeconds, cancelled, lock, lockProblem)) {
    case FolderLock::Outcome::Busy:
        return failed(
            catalog::msg("Another installation is writing to %1$s. Wait for it to finish, then try again.", launcher.folder));
    case FolderLock::Outcome::Refused:
        // As for an installation: removing beside a lock we can't take would be unsafe.
        // TRANSLATORS: %1$s is the lock file's path, %2$s why.
        return failed(catalog::msg("Couldn't lock %1$s (%2$s). Remove it, then try again. Nothing was changed.",
                                   utf8FromPath(folder / FolderLock::kFileName), std::move(lockProblem)));
    case FolderLock::Outcome::Cancelled:
        return failed(cancelledMessage());
    case FolderLock::Outcome::Locked:
    case FolderLock::Outcome::Unwritable: // the removals that follow say why they fail
    case FolderLock::Outcome::NoLocks:
        break;
    }
    // The lock file is the installer's too: it leaves with the rest.
    struct LockRemover {
        std::optional<FolderLock>& lock;
        ~LockRemover()
        {
            if (lock)
                lock->releaseAndRemove();
        }
    } lockRemover{lock};

    // One instance or profile of the launchers that keep several.
    fs::path instanceDir;
    if (byInstance) {
        const fs::path parent = launcher.destination == Destination::PrismLauncher ? prismInstancesFolder(folder)
                                : launcher.destination == Destination::ModrinthApp ? folder / "profiles"
                                                                                   : folder / "Instances";
        instanceDir = parent / pathFromUtf8(instance);
        if (instance.empty() || instance == "." || instance == ".." || instanceDir.filename() != pathFromUtf8(instance) ||
            !namesEntryOf(parent, instance) || !fs::is_directory(instanceDir, ec))
            // TRANSLATORS: %1$s is an instance's or profile's folder name, %2$s the folder that holds them.
            return failed(catalog::msg("There is no instance %1$s in %2$s.", instance, utf8FromPath(parent)));
    }
    const auto inInstance = [&](const std::string& path) {
        return !byInstance || path.starts_with(utf8FromPath(instanceDir / "")); // with the system's separator
    };

    const Installed installed = listInstalled(launcher);
    Removal removal;
    // The list first: a folder that can't take the list's backup or new text keeps its jars too.
    if (launcher.destination == Destination::MinecraftLauncher && !removeLauncherEntries(folder, installed, cancelled, removal))
        return removal;
    for (const InstalledCopy& copy : installed.copies) {
        if (byInstance && copy.instance != instance)
            continue;
        if (!copy.copy.readable()) {
            // TRANSLATORS: %1$s is a jar's path, %2$s why it can't be read.
            removal.left.push_back(catalog::msg("%1$s: it can't be read (%2$s)", copy.copy.path, copy.copy.problem));
            continue;
        }
        if (cancelled && cancelled()) {
            removal.error = cancelledMessage();
            return removal;
        }
        std::error_code removeError;
        if (!fs::remove(pathFromUtf8(copy.copy.path), removeError) && removeError) {
            // TRANSLATORS: %1$s is a jar's path, %2$s the system's reason.
            removal.error = catalog::msg("Couldn't remove %1$s (%2$s).", copy.copy.path, removeError.message());
            return removal;
        }
        removal.removed.push_back(catalog::Message::verbatim(copy.copy.path));
    }
    for (const Skipped& skipped : installed.skipped)
        if (skipped.mayHoldCopies && inInstance(skipped.path))
            removal.left.push_back(catalog::msg("%1$s: %2$s", skipped.path, skipped.reason));
    removal.outcome = removal.removed.empty() ? Removal::Outcome::NothingFound : Removal::Outcome::Removed;
    return removal;
}

} // namespace zarnith
