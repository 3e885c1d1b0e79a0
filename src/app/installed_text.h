#pragma once

// What the screens say about the ZARNITH already in a destination. Pure functions of the
// listing, the release on offer and the release list, so each sentence can be checked alone.

#include "app/installed_copies.h"
#include "install/plan.h"
#include "release/release_list.h"

#include <optional>
#include <string>
#include <vector>

namespace zarnith {

// What the window knows of the release list when it compares a copy with it.
struct ReleaseKnowledge {
    const ReleaseFile* offered = nullptr;            // the release that would be installed
    const std::vector<ReleaseFile>* list = nullptr;  // the whole list, once read
    bool failed = false;                             // the list could not be read
    std::string profileId;
};

// The state of one row: Unverified while the list is unknown or failed (see `pending`).
CopyState rowState(const CopyRow& row, const ReleaseKnowledge& releases);
// True while a row's state can't be told yet: its digest or the release list is still coming.
bool rowPending(const CopyRow& row, const ReleaseKnowledge& releases);

// Where a copy is, as a row names it: the instance or profile, else its folder relative to the
// launcher's folder ("mods", "zarnith/mods"), else the whole folder.
std::string copyPlace(const InstalledCopy& copy, const std::string& launcherFolder);

// A Manage row's name: copyPlace, except that the Minecraft Launcher's shared game folder and the
// ZARNITH installation's own say what they are ("Default game folder (mods)").
std::string copyTitle(const InstalledCopy& copy, const std::string& launcherFolder);

// What the launcher records for a copy's place: "Minecraft 1.21.11 · Fabric Loader 0.16.9",
// "Versions unknown", the ZARNITH installation's version; empty where a place has none.
std::string copyVersionsText(const InstalledCopy& copy, const std::string& launcherFolder);

// The second line of a Manage row: "ZARNITH 1.0.2 · intact", "unreadable: <why>" and the like.
std::string copyStateText(const CopyRow& row, const ReleaseKnowledge& releases);

// True when an installation with `choice` would put its jar where this copy is, replacing it:
// every ZARNITH of that folder, whatever its name; a jar that can't be read only when it has the
// release's own file name (`releaseFileName`, empty when unknown).
bool installReplaces(const InstallChoice& choice, const CopyRow& row, std::string_view releaseFileName = {});

// The details panel's line about the chosen destination.
struct StateLine {
    enum class Tone {
        None,     // no ZARNITH here: nothing is drawn
        Checking, // waiting for a digest or the release list
        Good,     // intact, the release on offer
        Replace,  // another version, or copies the installation leaves alone
        Warning,  // differs from its release, or can't be read or checked
    };
    Tone tone = Tone::None;
    std::string text;
};

// One line for the copies of a destination, about those the installation would replace
// (`choice`); the others are only counted.
StateLine stateLine(const DestinationCopies& copies, const InstallChoice& choice, const ReleaseKnowledge& releases);

} // namespace zarnith
