#pragma once

// install: the installation itself, planned as steps and run by the job.

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "launchers/launchers.h"
#include "release/release_list.h"

namespace zarnith {

// What the user chose to install into.
struct InstallChoice {
    Destination destination = Destination::OtherFolder;
    std::string folder;          // UTF-8: the launcher's data folder or the picked folder
    bool found = false;          // the folder is an absolute path to an existing directory
    bool createInstallation = true; // Minecraft Launcher: add a ZARNITH installation
    bool ownGameFolder = true;      // Minecraft Launcher: that installation gets its own game folder
    std::string downloadsFolder; // UTF-8; where profile packages go; may be empty
    // Modrinth App and CurseForge: the UTF-8 folder name of an existing profile (under profiles/)
    // or instance (under Instances/) whose mods folder gets the jar instead of a package being
    // built; empty builds the package.
    std::string instance;
    // Dedicated server: write eula=true (the owner's explicit word), and install even when the
    // folder's world belongs to another Minecraft version.
    bool acceptEula = false;
    bool allowVersionChange = false;
};

// One planned step with its live state.
struct InstallStep {
    // Stored and switched on: the numbers are fixed.
    enum Kind : std::uint32_t {
        ReadManifest = 0,
        Download = 1,
        Verify = 2,
        FabricVersion = 3,
        PlaceJar = 4,
        LauncherProfile = 5,
        PrismInstance = 6,
        BuildPack = 7,
        HandOff = 8,
        CopyToFolder = 9,
        // A dedicated server's folder.
        ServerWorld = 10,    // the world's Minecraft version against the release's, before any write
        ServerLauncher = 11, // Fabric's executable server launcher
        StartScripts = 12,   // start.sh and start.bat
        AcceptEula = 13,     // eula.txt, only on the owner's word
        CheckJava = 14,      // the Java the scripts start against what Minecraft needs
    };
    enum State : std::uint32_t {
        Pending = 0,
        Running = 1,
        Done = 2,
    };

    Kind kind = ReadManifest;
    catalog::Message label;
    catalog::Message detail; // shown under the label; the status text while the step runs
    double weight = 0.0;  // relative duration; seconds in the preview
    bool showsBytes = false; // the download: its status is a byte count
    State state = Pending;
};

// The steps that install `release` for `choice`, all Pending. Never empty.
std::vector<InstallStep> planInstall(const ReleaseFile& release, const InstallChoice& choice);

// True when the choice updates an existing Modrinth App profile or CurseForge instance.
bool updatesInPlace(const InstallChoice& choice);

// The folder the jar goes into for this choice (UTF-8).
std::string modsFolder(const InstallChoice& choice);

// Where the Modrinth or CurseForge package is written (UTF-8).
std::string packPath(const InstallChoice& choice, const ReleaseFile& release);

// Overall progress in [0, 1]: Done weights plus the Running weight times `fraction`, over the total.
float weightedProgress(const std::vector<InstallStep>& steps, float fraction);

} // namespace zarnith
