/*
 * Checks the install plan as plain data: which steps a choice leads to, with their texts and
 * weights, where the jar and the pack go, and how step states turn into one progress number. The
 * helpers supply one fixed release and a choice that varies by destination and options, so a
 * difference in the result comes from those alone. Expected plans are put together from three
 * shared steps and a tail for the destination. No job runs here.
 */
#include "install/plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"
#include "support/message_text.h"

namespace zarnith {
namespace {

// A path written the Linux way, as this system spells it: "\data\launcher" on Windows.
std::string at(std::string_view path)
{
    return utf8FromPath(std::filesystem::path(path).make_preferred());
}

// One release for the whole file; the expected labels and details are derived from these values.
ReleaseFile release()
{
    ReleaseFile r;
    r.profileId = "zarnith-default";
    r.channel = "stable";
    r.minecraft = "1.21.11";
    r.loader = "fabric";
    // The part from "+" on is dropped for display: labels and pack names say 1.0.3.
    r.version = "1.0.3+build.7";
    r.fileName = "zarnith-1.0.3.jar";
    r.sizeBytes = 4096;
    // 64 hex digits, of which the Verify step shows the first 16 and an ellipsis.
    r.sha256 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    r.sequence = 3;
    // Shown to users as "0.16.5 or newer".
    r.loaderRequirement = ">=0.16.5";
    return r;
}

// Destinations share the same base folder, so the paths expected below differ just by the rule for
// each destination.
InstallChoice choice(Destination destination, bool createInstallation = true, bool ownGameFolder = true)
{
    InstallChoice c;
    c.destination = destination;
    c.folder = at("/data/launcher");
    c.found = true;
    c.createInstallation = createInstallation;
    c.ownGameFolder = ownGameFolder;
    c.downloadsFolder = at("/home/u/Downloads");
    return c;
}

// Holds what differs from step to step. The byte display and the starting state follow one rule
// for the whole plan and are checked in the loop instead.
struct ExpectedStep {
    InstallStep::Kind kind;
    std::string label;
    std::string detail;
    // A share relative to the plan's total, not a fraction of 1.
    double weight;
};

// The steps that open each plan in the table below. Their weights come to 0.8 + 2.6 + 0.7 = 4.1. A
// server plan uses them too, but puts its world check between the first and the second.
std::vector<ExpectedStep> common()
{
    return {
        {InstallStep::ReadManifest, "Read the release list", "downloads.zarnith.dev/v1/downloads.json", 0.8},
        {InstallStep::Download, "Download ZARNITH 1.0.3", "zarnith-1.0.3.jar", 2.6},
        {InstallStep::Verify, "Check the file", "SHA-256 0123456789abcdef\u2026", 0.7},
    };
}

// The pack hand-offs and the Prism instance share this detail line.
const std::string kSummary = "Minecraft 1.21.11 with Fabric Loader 0.16.5 or newer";

struct PlanCase {
    const char* name;
    InstallChoice choice;
    // What follows the common() steps.
    std::vector<ExpectedStep> tail;
    // Written out by hand as a second check on the weights, for example 4.1 + 1.4 + 0.6 + 0.6 =
    // 6.7 for the launcher with its own installation.
    double total;
};

TEST(PlanTest, EveryDestinationGetsItsStepsInOrder)
{
    // Turning createInstallation off removes the LauncherProfile step and its 0.6. The last row
    // casts a number outside the tested destinations and expects the shared steps alone, with no
    // crash and no made-up tail.
    const PlanCase cases[] = {
        {"minecraft with installation", choice(Destination::MinecraftLauncher),
         {{InstallStep::FabricVersion, "Set up Fabric Loader", "0.16.5 or newer for Minecraft 1.21.11", 1.4},
          {InstallStep::PlaceJar, "Add ZARNITH to the mods folder", at("/data/launcher/zarnith/mods"), 0.6},
          {InstallStep::LauncherProfile, "Create the ZARNITH installation", "Minecraft Launcher", 0.6}},
         6.7},
        {"minecraft without installation", choice(Destination::MinecraftLauncher, false, false),
         {{InstallStep::FabricVersion, "Set up Fabric Loader", "0.16.5 or newer for Minecraft 1.21.11", 1.4},
          {InstallStep::PlaceJar, "Add ZARNITH to the mods folder", at("/data/launcher/mods"), 0.6}},
         6.1},
        {"curseforge", choice(Destination::CurseForge),
         {{InstallStep::BuildPack, "Prepare the ZARNITH profile", at("/home/u/Downloads/ZARNITH-1.0.3-curseforge.zip"), 1.4},
          {InstallStep::HandOff, "Show it for import in CurseForge", kSummary, 0.6}},
         6.1},
        {"modrinth", choice(Destination::ModrinthApp),
         {{InstallStep::BuildPack, "Prepare the ZARNITH profile", at("/home/u/Downloads/ZARNITH-1.0.3.mrpack"), 1.4},
          {InstallStep::HandOff, "Open it in the Modrinth App", kSummary, 0.6}},
         6.1},
        {"prism", choice(Destination::PrismLauncher),
         {{InstallStep::PrismInstance, "Create the ZARNITH instance in Prism Launcher", kSummary, 1.4},
          {InstallStep::PlaceJar, "Add ZARNITH to the instance", at("/data/launcher/instances/ZARNITH/minecraft/mods"), 0.6}},
         6.1},
        {"folder", choice(Destination::OtherFolder),
         {{InstallStep::CopyToFolder, "Copy ZARNITH into the folder", at("/data/launcher"), 0.6}},
         4.7},
        {"unknown destination", choice(static_cast<Destination>(9)), {}, 4.1},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ExpectedStep> expected = common();
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        const std::vector<InstallStep> steps = planInstall(release(), c.choice);
        // Has to be an ASSERT: the loop indexes both vectors by the same i and would run past the
        // end of the shorter one.
        ASSERT_EQ(steps.size(), expected.size());
        double total = 0.0;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(steps[i].kind, expected[i].kind);
            EXPECT_EQ(steps[i].label, expected[i].label);
            EXPECT_EQ(steps[i].detail, expected[i].detail);
            EXPECT_DOUBLE_EQ(steps[i].weight, expected[i].weight);
            // Download is the one step that counts bytes.
            EXPECT_EQ(steps[i].showsBytes, steps[i].kind == InstallStep::Download);
            EXPECT_EQ(steps[i].state, InstallStep::Pending);
            total += steps[i].weight;
        }
        // Adding decimals such as 0.6 gathers rounding errors, so the sum gets a small tolerance.
        EXPECT_NEAR(total, c.total, 1e-9);
    }
}

// A server checks its world before anything is fetched, and accepts the EULA only when asked to.
TEST(PlanTest, AServerChecksItsWorldFirstAndItsJavaLast)
{
    for (const bool eula : {false, true}) {
        SCOPED_TRACE(eula);
        InstallChoice server = choice(Destination::Server);
        server.acceptEula = eula;
        const std::vector<ExpectedStep> shared = common();
        // The shared steps are taken apart here: the list must be read first to know the Minecraft
        // version, then the world is checked before the download.
        std::vector<ExpectedStep> expected = {shared[0],
                                              {InstallStep::ServerWorld, "Check the server's world", "Minecraft 1.21.11", 0.3},
                                              shared[1],
                                              shared[2],
                                              {InstallStep::ServerLauncher, "Set up Fabric's server launcher",
                                               "0.16.5 or newer for Minecraft 1.21.11", 1.4},
                                              {InstallStep::PlaceJar, "Add ZARNITH to the mods folder", at("/data/launcher/mods"), 0.6},
                                              {InstallStep::StartScripts, "Write the start scripts", "start.sh, start.bat", 0.3}};
        // The EULA step sits between the start scripts and the Java check, making nine steps
        // instead of eight.
        if (eula)
            expected.push_back({InstallStep::AcceptEula, "Accept Minecraft's EULA", "eula.txt", 0.2});
        expected.push_back({InstallStep::CheckJava, "Check Java", "The Java for Minecraft 1.21.11", 0.5});
        const std::vector<InstallStep> steps = planInstall(release(), server);
        ASSERT_EQ(steps.size(), expected.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(steps[i].kind, expected[i].kind);
            EXPECT_EQ(steps[i].label, expected[i].label);
            EXPECT_EQ(steps[i].detail, expected[i].detail);
            EXPECT_DOUBLE_EQ(steps[i].weight, expected[i].weight);
        }
        // ownGameFolder is still true from choice(), yet a server's jar goes straight into its
        // mods folder.
        EXPECT_EQ(modsFolder(server), at("/data/launcher/mods"));
    }
}

TEST(PlanTest, ShortDigestIsShownWhole)
{
    ReleaseFile r = release();
    // Fewer than the 16 digits normally shown. The cut must cope with that, and the ellipsis is
    // added all the same. Index 2 is the Verify step.
    r.sha256 = "abc";
    EXPECT_EQ(planInstall(r, choice(Destination::OtherFolder))[2].detail, "SHA-256 abc\u2026");
}

TEST(PlanTest, ModsFolderFollowsDestinationAndOptions)
{
    struct Case {
        InstallChoice choice;
        std::string expected;
    };
    InstallChoice relative = choice(Destination::OtherFolder);
    // Tidying this path would give "dir/", so any normalising shows up.
    relative.folder = "some/../dir/";
    // A game folder of its own needs both options. With just one of createInstallation and
    // ownGameFolder set, the jar goes to the launcher's shared mods folder, since no separate
    // installation would point at another one.
    const Case cases[] = {
        {choice(Destination::MinecraftLauncher, true, true), at("/data/launcher/zarnith/mods")},
        {choice(Destination::MinecraftLauncher, true, false), at("/data/launcher/mods")},
        {choice(Destination::MinecraftLauncher, false, true), at("/data/launcher/mods")},
        {choice(Destination::MinecraftLauncher, false, false), at("/data/launcher/mods")},
        {choice(Destination::CurseForge), at("/data/launcher/Instances/ZARNITH/mods")},
        {choice(Destination::ModrinthApp), at("/data/launcher/profiles/ZARNITH/mods")},
        {choice(Destination::PrismLauncher), at("/data/launcher/instances/ZARNITH/minecraft/mods")},
        {choice(Destination::OtherFolder), at("/data/launcher")},
        {relative, "some/../dir/"}, // the chosen folder exactly as given
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(modsFolder(c.choice), c.expected);
    }
}

TEST(PlanTest, PackPathNamesTheFileByDestinationAndVersionCore)
{
    EXPECT_EQ(packPath(choice(Destination::ModrinthApp), release()), at("/home/u/Downloads/ZARNITH-1.0.3.mrpack"));
    EXPECT_EQ(packPath(choice(Destination::CurseForge), release()), at("/home/u/Downloads/ZARNITH-1.0.3-curseforge.zip"));
    // This destination's plan has no pack step, but packPath still answers, with the CurseForge
    // form of the name.
    EXPECT_EQ(packPath(choice(Destination::OtherFolder), release()), at("/home/u/Downloads/ZARNITH-1.0.3-curseforge.zip"));
    InstallChoice noDownloads = choice(Destination::ModrinthApp);
    noDownloads.downloadsFolder.clear();
    // Without a folder the result is the bare file name, with no separator in front.
    EXPECT_EQ(packPath(noDownloads, release()), "ZARNITH-1.0.3.mrpack");
}

TEST(PlanTest, WeightedProgress)
{
    // The launcher plan has six steps with a total weight of 6.7, the divisor in the checks below.
    std::vector<InstallStep> steps = planInstall(release(), choice(Destination::MinecraftLauncher));
    // An empty plan has no weight to divide by and counts as 0.
    EXPECT_EQ(weightedProgress({}, 0.5f), 0.0f);
    EXPECT_EQ(weightedProgress(steps, 0.5f), 0.0f); // all pending

    steps[0].state = InstallStep::Running;
    // Half of the first step's 0.8 is 0.4, about 6% of the whole.
    EXPECT_NEAR(weightedProgress(steps, 0.5f), 0.4 / 6.7, 1e-6);
    // The limit applies to the overall result: 0.8 * 50 / 6.7 is about 5.97 and becomes 1.
    // Limiting the fraction itself would give 0.8 / 6.7 instead.
    EXPECT_EQ(weightedProgress(steps, 50.0f), 1.0f); // a runaway fraction is clamped
    EXPECT_EQ(weightedProgress(steps, -50.0f), 0.0f);

    steps[0].state = InstallStep::Done;
    steps[1].state = InstallStep::Running;
    // A finished step counts in full and the running one by its fraction: 0.8 + 0.65 = 1.45 of
    // 6.7.
    EXPECT_NEAR(weightedProgress(steps, 0.25f), (0.8 + 2.6 * 0.25) / 6.7, 1e-6);

    for (InstallStep& step : steps)
        step.state = InstallStep::Done;
    // With no step running the fraction has no effect, and a finished plan must reach exactly 1.
    EXPECT_EQ(weightedProgress(steps, 0.0f), 1.0f);

    // The steps are still Done, but their weights now add up to 0, which would make the division 0
    // / 0.
    for (InstallStep& step : steps)
        step.weight = 0.0;
    EXPECT_EQ(weightedProgress(steps, 1.0f), 0.0f); // no positive total
}

} // namespace
} // namespace zarnith
