/*
 * Turns a release and the user's choice into the ordered list of install steps, and derives the
 * folders and package path those steps display. Planning begins with the steps shared by every
 * destination, then either ends early for an update in place or appends what the chosen
 * destination needs. It works on values alone and changes nothing on disk. Once steps are running,
 * their weights and states are combined into a single progress fraction.
 */
#include "install/plan.h"

#include "format/format.h"
#include "release/deployment.h"

namespace zarnith {

namespace {

// "Minecraft 1.21.11 with Fabric Loader 0.16.5 or newer"
catalog::Message summary(const ReleaseFile& release)
{
    // TRANSLATORS: %1$s is a Minecraft version, %2$s a mod loader's name ("Fabric"), %3$s its version requirement ("0.16.5 or newer").
    return catalog::msg("Minecraft %1$s with %2$s Loader %3$s", release.minecraft, format::loaderName(release.loader),
                        format::requirementMessage(release.loaderRequirement));
}

// For paths, file names and hashes, which are displayed as they are and not offered to
// translators.
catalog::Message shown(std::string text) { return catalog::Message::verbatim(std::move(text)); }

// The weight is a relative share, not a percentage, so a plan's weights need not add up to any
// fixed sum. The state keeps the default that InstallStep gives it.
InstallStep step(InstallStep::Kind kind, catalog::Message label, catalog::Message detail, double weight)
{
    InstallStep result;
    result.kind = kind;
    result.label = std::move(label);
    result.detail = std::move(detail);
    result.weight = weight;
    return result;
}

} // namespace

// The kinds chosen here matter beyond display: InstallJob::needsLoader looks for FabricVersion,
// PrismInstance or BuildPack among its steps to tell whether a loader version is required.
std::vector<InstallStep> planInstall(const ReleaseFile& release, const InstallChoice& choice)
{
    std::vector<InstallStep> steps;
    // Always names the default list, even when another one was given on the command line.
    steps.push_back(step(InstallStep::ReadManifest, catalog::msg("Read the release list"),
                         shown(std::string(kDownloadHost) + "/v1/downloads.json"), 0.8));
    // TRANSLATORS: an install step; %1$s is ZARNITH's version.
    InstallStep download = step(InstallStep::Download, catalog::msg("Download ZARNITH %1$s", format::versionCore(release.version)),
                                shown(release.fileName), 2.6);
    // Set on this step alone, since it is the one that transfers the jar.
    download.showsBytes = true;
    steps.push_back(std::move(download));
    // Only the first 16 hex digits are shown, to keep the line short. A shorter hash is shown
    // whole, because substr from position 0 does not throw.
    steps.push_back(step(InstallStep::Verify, catalog::msg("Check the file"),
                         shown("SHA-256 " + release.sha256.substr(0, 16) + "\u2026"), 0.7));

    // The profile or instance already exists, so placing the jar is all that remains: no loader
    // step, package or hand-off is planned. The weights then total 0.8 + 2.6 + 0.7 + 0.6 = 4.7, of
    // which the download is about 55%.
    if (updatesInPlace(choice)) {
        // TRANSLATORS: an install step; %1$s is the folder name of a Modrinth App profile or a CurseForge instance.
        catalog::Message label = choice.destination == Destination::ModrinthApp
            ? catalog::msg("Add ZARNITH to the profile %1$s", choice.instance)
            : catalog::msg("Add ZARNITH to the instance %1$s", choice.instance);
        steps.push_back(step(InstallStep::PlaceJar, std::move(label), shown(modsFolder(choice)), 0.6));
        return steps;
    }

    switch (choice.destination) {
    case Destination::MinecraftLauncher:
        // TRANSLATORS: an install step; %1$s is a mod loader's name ("Fabric").
        steps.push_back(step(InstallStep::FabricVersion, catalog::msg("Set up %1$s Loader", format::loaderName(release.loader)),
                             // TRANSLATORS: %1$s is a version requirement ("0.16.5 or newer"), %2$s a Minecraft version.
                             catalog::msg("%1$s for Minecraft %2$s", format::requirementMessage(release.loaderRequirement),
                                          release.minecraft),
                             1.4));
        steps.push_back(step(InstallStep::PlaceJar, catalog::msg("Add ZARNITH to the mods folder"), shown(modsFolder(choice)), 0.6));
        // Without this choice the plan ends with the jar in the folder's own "mods", and the
        // launcher's profile list is left alone.
        if (choice.createInstallation)
            steps.push_back(step(InstallStep::LauncherProfile, catalog::msg("Create the ZARNITH installation"),
                                 shown("Minecraft Launcher"), 0.6));
        break;
    case Destination::CurseForge:
        // There is no PlaceJar step for a package, because the jar travels inside it under
        // overrides/mods. The path shown comes from the same packPath call that
        // InstallJob::buildPack uses for the finished file.
        steps.push_back(step(InstallStep::BuildPack, catalog::msg("Prepare the ZARNITH profile"), shown(packPath(choice, release)), 1.4));
        steps.push_back(step(InstallStep::HandOff, catalog::msg("Show it for import in CurseForge"), summary(release), 0.6));
        break;
    case Destination::ModrinthApp:
        steps.push_back(step(InstallStep::BuildPack, catalog::msg("Prepare the ZARNITH profile"), shown(packPath(choice, release)), 1.4));
        steps.push_back(step(InstallStep::HandOff, catalog::msg("Open it in the Modrinth App"), summary(release), 0.6));
        break;
    case Destination::PrismLauncher:
        // Comes before PlaceJar because the mods folder lies inside the instance this step
        // creates.
        steps.push_back(step(InstallStep::PrismInstance, catalog::msg("Create the ZARNITH instance in Prism Launcher"),
                             summary(release), 1.4));
        steps.push_back(step(InstallStep::PlaceJar, catalog::msg("Add ZARNITH to the instance"), shown(modsFolder(choice)), 0.6));
        break;
    case Destination::OtherFolder:
        steps.push_back(step(InstallStep::CopyToFolder, catalog::msg("Copy ZARNITH into the folder"), shown(modsFolder(choice)), 0.6));
        break;
    // The world check goes in at index 1, which relies on ReadManifest being the first step. The
    // order becomes ReadManifest, ServerWorld, Download, Verify, and then the steps appended
    // below.
    case Destination::Server:
        // Read before the download: a world that would be converted stops the run with nothing fetched.
        steps.insert(steps.begin() + 1, step(InstallStep::ServerWorld, catalog::msg("Check the server's world"),
                                             // TRANSLATORS: %1$s is a Minecraft version.
                                             catalog::msg("Minecraft %1$s", release.minecraft), 0.3));
        steps.push_back(step(InstallStep::ServerLauncher, catalog::msg("Set up Fabric's server launcher"),
                             catalog::msg("%1$s for Minecraft %2$s", format::requirementMessage(release.loaderRequirement),
                                          release.minecraft),
                             1.4));
        steps.push_back(step(InstallStep::PlaceJar, catalog::msg("Add ZARNITH to the mods folder"), shown(modsFolder(choice)), 0.6));
        steps.push_back(step(InstallStep::StartScripts, catalog::msg("Write the start scripts"),
                             shown("start.sh, start.bat"), 0.3));
        // Planned only when the user has accepted the EULA; otherwise the list has no step for it.
        if (choice.acceptEula)
            steps.push_back(step(InstallStep::AcceptEula, catalog::msg("Accept Minecraft's EULA"),
                                 shown("eula.txt"), 0.2));
        steps.push_back(step(InstallStep::CheckJava, catalog::msg("Check Java"),
                             // TRANSLATORS: %1$s is a Minecraft version.
                             catalog::msg("The Java for Minecraft %1$s", release.minecraft), 0.5));
        break;
    }
    return steps;
}

// An empty instance name means a new profile is to be made. For destinations other than these two,
// a name left in the choice has no effect.
bool updatesInPlace(const InstallChoice& choice)
{
    return !choice.instance.empty() &&
           (choice.destination == Destination::ModrinthApp || choice.destination == Destination::CurseForge);
}

// For example, folder "/d" with instance "Foo" gives "/d/profiles/Foo/mods" for the Modrinth App
// and "/d/Instances/Foo/mods" for CurseForge.
std::string modsFolder(const InstallChoice& choice)
{
    // Shown only: the job checks that the name stays one folder inside the profiles before writing.
    if (updatesInPlace(choice))
        return joinPath(choice.folder, {choice.destination == Destination::ModrinthApp ? "profiles" : "Instances",
                                        choice.instance, "mods"});
    switch (choice.destination) {
    case Destination::MinecraftLauncher:
        // The separate game folder needs both flags, since it is the launcher entry that points
        // the game to it. InstallJob::launcherProfile writes the same "zarnith" folder as gameDir,
        // so the two names must change together or the game would not find the jar.
        if (choice.createInstallation && choice.ownGameFolder)
            return joinPath(choice.folder, {"zarnith", "mods"});
        return joinPath(choice.folder, {"mods"});
    case Destination::CurseForge:
        // Case matters on Linux: CurseForge's folder is "Instances", while Prism Launcher's below
        // is "instances".
        return joinPath(choice.folder, {"Instances", "ZARNITH", "mods"});
    case Destination::ModrinthApp:
        return joinPath(choice.folder, {"profiles", "ZARNITH", "mods"});
    case Destination::PrismLauncher:
        return joinPath(choice.folder, {"instances", "ZARNITH", "minecraft", "mods"});
    case Destination::Server:
        return joinPath(choice.folder, {"mods"});
    // The chosen folder is used as it stands, with no "mods" added.
    case Destination::OtherFolder:
        break;
    }
    return choice.folder;
}

// With a core version of "1.2.0" the name is "ZARNITH-1.2.0.mrpack" for the Modrinth App and
// "ZARNITH-1.2.0-curseforge.zip" otherwise. An empty downloadsFolder would leave a bare file name,
// so buildPack rejects that before asking for the path.
std::string packPath(const InstallChoice& choice, const ReleaseFile& release)
{
    const std::string core(format::versionCore(release.version));
    const std::string name = choice.destination == Destination::ModrinthApp ? "ZARNITH-" + core + ".mrpack"
                                                                            : "ZARNITH-" + core + "-curseforge.zip";
    return joinPath(choice.downloadsFolder, {name});
}

// The fraction is how far the running step has got. With 0.8 done, a 2.6 step half finished and a
// total of 4.7, the result is (0.8 + 1.3) / 4.7, about 0.45.
float weightedProgress(const std::vector<InstallStep>& steps, float fraction)
{
    if (steps.empty())
        return 0.0f;
    double total = 0.0;
    double done = 0.0;
    for (const InstallStep& step : steps) {
        total += step.weight;
        // Steps in other states add to the total but not to the done part, so the bar reaches 1
        // only when they finish too.
        if (step.state == InstallStep::Done)
            done += step.weight;
        else if (step.state == InstallStep::Running)
            done += step.weight * static_cast<double>(fraction);
    }
    // Guards the division against weights that sum to zero; written as a negation, it also catches
    // a NaN total.
    if (!(total > 0.0))
        return 0.0f;
    const double ratio = done / total;
    // A fraction outside 0 to 1 could push the ratio past either end, so it is clamped here.
    if (ratio < 0.0)
        return 0.0f;
    if (ratio > 1.0)
        return 1.0f;
    return static_cast<float>(ratio);
}

} // namespace zarnith
