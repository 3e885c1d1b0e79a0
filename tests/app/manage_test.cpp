// What the window knows of the ZARNITH already installed: the state line of the choice details,
// the Manage view with its removal, the update of a CurseForge instance in place, and the
// listing worker that the frames never wait for. Real jars in a temporary home, drawn by the real
// App into a real offscreen Host; the texts are read from the drawn-text log.

#include "app/app.h"
#include "app/every_screen.h"
#include "app/installed_text.h"
#include "host/host.h"
#include "support/destination_rig.h"
#include "install/plan.h"
#include "net/sha256.h"
#include "release/deployment.h"
#include "support/temp_folder.h"
#include "support/test_jar.h"
#include "ui/text.h"

#include <SDL3/SDL.h>
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zarnith {
namespace {

namespace fs = std::filesystem;

// A release of `version` whose digest and size are those of `jar` (or of nothing like it).
ReleaseFile releaseOf(const std::string& version, const std::string& jar) {
    ReleaseFile release = sampleRelease();
    release.version = version;
    release.fileName = "zarnith-" + version + ".jar";
    release.sha256 = Sha256::hex(jar);
    release.sizeBytes = jar.size();
    return release;
}

class ManageTest : public ::testing::Test {
protected:
    void TearDown() override {
        app.reset();
        host.reset();
    }

    void start(int width = 1000, int height = 640, float scale = 1.0f, bool preview = true,
               std::function<Installed(const Launcher&)> list = {},
               std::function<Removal(const Launcher&, const std::string&)> remove = {}) {
        std::string error;
        host = Host::create(HostOptions{width, height, true, scale}, error);
        ASSERT_NE(host, nullptr) << error;
        AppConfig config;
        config.version = "0.1.3";
        config.home = home.string();
        config.preview = preview;
        config.source.url = preview ? kReleaseListUrl : "http://127.0.0.1:9/v1/downloads.json";
        config.source.custom = !preview;
        config.source.profileId = "zarnith-default";
        config.source.trustedHost = kDownloadHost;
        config.findDownloadsFolder = [folder = (home / "Downloads").string()] { return folder; };
        config.listInstalled = std::move(list);
        config.removeInstalled = std::move(remove);
        app = std::make_unique<App>(services, host->assets(), std::move(config));
    }

    // Offers `offered` from a list holding `listed` too.
    void offer(const ReleaseFile& offered, std::vector<ReleaseFile> listed = {}) {
        listed.push_back(offered);
        app->release = offered;
        app->releases = std::make_shared<const std::vector<ReleaseFile>>(std::move(listed));
    }

    std::vector<ui::TextRun> drawn() {
        ui::TextRunLog log;
        ui::setTextRunLog(&log);
        EXPECT_TRUE(host->frame(*app, clock, std::string()));
        ui::setTextRunLog(nullptr);
        return log.runs;
    }

    // Every line of one frame, joined with spaces (wrapped sentences read whole).
    std::string text() {
        std::string all;
        for (const ui::TextRun& run : drawn())
            all += run.text + " ";
        return all;
    }

    void press(ImGuiKey key) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddKeyEvent(key, true);
        ASSERT_TRUE(host->frame(*app, clock, std::string()));
        io.AddKeyEvent(key, false);
        ASSERT_TRUE(host->frame(*app, clock, std::string()));
    }

    test::TempFolder home;
    test::QuietServices services;
    std::unique_ptr<Host> host;
    std::unique_ptr<App> app;
    double clock = 100.0;
};

// The line about the Minecraft Launcher's copy in the game folder the installation writes to,
// for each state a copy can be in; no copy leaves the panel as it was.
TEST_F(ManageTest, StateLineInEachState) {
    const std::string older = test::modJar("zarnith", "1.0.2");
    const std::string same = test::modJar("zarnith", "1.0.3");
    const fs::path mods = home / ".minecraft/zarnith/mods";
    const struct {
        const char* name;
        std::string jar;   // written as zarnith-<version>.jar; empty: none
        std::string file;
        bool matches;      // the listed 1.0.3 has this jar's digest
        bool listRead;     // the release list could be read
        std::string line;  // expected in the panel; empty: "Found on this computer" instead
    } cases[] = {
        {"none", "", "", true, true, ""},
        {"older", older, "zarnith-1.0.2.jar", true, true, "ZARNITH 1.0.2 is here: installing replaces it with 1.0.3"},
        {"intact", same, "zarnith-1.0.3.jar", true, true, "ZARNITH 1.0.3 is here and intact"},
        {"changed", same, "zarnith-1.0.3.jar", false, true,
         "The ZARNITH here differs from release 1.0.3: installing repairs it"},
        {"unverified", same, "zarnith-1.0.3.jar", true, false,
         "ZARNITH 1.0.3 is here. Without the release list it can't be checked."},
        // Only the new jar's own name replaces a jar that can't be read: it may be another mod.
        {"unreadable", "not a jar", "zarnith-1.0.3.jar", true, true,
         "A jar named like ZARNITH here can't be read: installing replaces it"},
        {"unreadable, another name", "not a jar", "zarnith-old.jar", true, true,
         "A jar named like ZARNITH is in zarnith/mods: installing leaves it as it is"},
        // A ZARNITH is replaced whatever its name.
        {"renamed", older, "my-copy.jar", true, true, "ZARNITH 1.0.2 is here: installing replaces it with 1.0.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home / ".minecraft");
        fs::create_directories(mods);
        ASSERT_TRUE(test::writeTestFile(home / ".minecraft/launcher_profiles.json",
                                        R"({"profiles":{"zarnith":{"lastVersionId":"fabric","gameDir":")" +
                                            (home / ".minecraft/zarnith").string() + R"("}}})"));
        if (!c.jar.empty()) {
            ASSERT_TRUE(test::writeTestFile(mods / c.file, c.jar));
        }
        start();
        if (c.listRead) {
            offer(releaseOf("1.0.3", c.matches ? same : older), {releaseOf("1.0.2", older)});
        } else {
            app->release.reset();
            app->releases.reset();
            app->releaseError = "couldn't find the host";
        }
        app->showChooser();
        app->choose(Destination::MinecraftLauncher);
        const std::string shown = text();
        if (c.line.empty()) {
            EXPECT_NE(shown.find("Found on this computer"), std::string::npos) << shown;
            EXPECT_EQ(shown.find("MANAGE"), std::string::npos) << shown;
        } else {
            EXPECT_NE(shown.find(c.line), std::string::npos) << shown;
            EXPECT_EQ(shown.find("Found on this computer"), std::string::npos) << shown;
            EXPECT_NE(shown.find("MANAGE"), std::string::npos) << shown;
        }
        app.reset();
        host.reset();
    }
}

// While the digest or the release list is still coming, the line says it is checking.
TEST(StateLineTest, ChecksBeforeItJudges) {
    DestinationCopies copies;
    copies.folder = "/games/mods";
    CopyRow row;
    row.copy.destination = Destination::OtherFolder;
    row.copy.copy.path = "/games/mods/zarnith-1.0.3.jar";
    row.copy.copy.version = "1.0.3";
    copies.copies.push_back(row);
    InstallChoice choice;
    choice.destination = Destination::OtherFolder;
    choice.folder = "/games/mods/";
    const ReleaseFile offered = releaseOf("1.0.3", "jar");
    const std::vector<ReleaseFile> list{offered};

    ReleaseKnowledge noList{&offered, nullptr, false, "zarnith-default"};
    copies.copies[0].checked = true;
    EXPECT_EQ(stateLine(copies, choice, noList).tone, StateLine::Tone::Checking);
    ReleaseKnowledge known{&offered, &list, false, "zarnith-default"};
    copies.copies[0].checked = false;
    const StateLine waiting = stateLine(copies, choice, known);
    EXPECT_EQ(waiting.tone, StateLine::Tone::Checking);
    EXPECT_EQ(waiting.text, "Checking the ZARNITH 1.0.3 here\u2026");
    copies.copies[0].checked = true;
    copies.copies[0].sha256 = Sha256::hex("jar");
    copies.copies[0].copy.copy.size = 3;
    EXPECT_EQ(stateLine(copies, choice, known).tone, StateLine::Tone::Good);
}

// A listing that never ends does not stop the frames, runs off the main thread, and its result
// shows once it is there.
TEST_F(ManageTest, ListingNeverHoldsUpTheFrames) {
    const std::string older = test::modJar("zarnith", "1.0.2");
    ASSERT_TRUE(test::writeTestFile(home / ".minecraft/mods/zarnith-1.0.2.jar", older));
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    std::atomic<bool> entered{false};
    std::thread::id listedOn;
    auto blockingList = [&](const Launcher& launcher) {
        std::unique_lock lock(mutex);
        listedOn = std::this_thread::get_id();
        entered = true;
        released.wait(lock, [&] { return open; });
        return listInstalled(launcher);
    };
    start(1000, 640, 1.0f, false, blockingList);
    offer(releaseOf("1.0.3", "other"), {releaseOf("1.0.2", older)});
    app->ownGameFolder = false; // the installation writes to the launcher's own mods
    app->showChooser();
    app->choose(Destination::MinecraftLauncher);

    for (int i = 0; i < 3; ++i) {
        const std::string shown = text();
        EXPECT_NE(shown.find("Found on this computer"), std::string::npos);
    }
    EXPECT_TRUE(app->animating(clock));
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(entered);
        EXPECT_NE(listedOn, std::this_thread::get_id());
        open = true;
    }
    released.notify_all();

    bool shown = false;
    for (int i = 0; i < 500 && !shown; ++i) {
        shown = text().find("ZARNITH 1.0.2 is here: installing replaces it with 1.0.3") != std::string::npos;
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(shown);
}

// Two Prism instances hold ZARNITH beside a world and another mod. At the smallest window the
// Manage view keeps every text inside the window's body and column; the keyboard alone
// removes the first instance's copy, and only that file goes.
TEST_F(ManageTest, RemovalThroughTheViewAtTheSmallestWindow) {
    const fs::path instances = home / ".local/share/PrismLauncher/instances";
    const std::string jar = test::modJar("zarnith", "1.0.2");
    for (const char* name : {"Alpha", "Beta"}) {
        ASSERT_TRUE(test::writeTestFile(instances / name / "minecraft/mods/zarnith-1.0.2.jar", jar));
        ASSERT_TRUE(test::writeTestFile(instances / name / "minecraft/mods/other-mod.jar", "other"));
        ASSERT_TRUE(test::writeTestFile(instances / name / "minecraft/saves/World/level.dat", "world"));
    }
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        start(860, 580, scale, false);
        app->choose(Destination::PrismLauncher);
        app->showManage();
        // The listing runs on its worker: wait for it, drawing as the window would.
        std::string shown;
        for (int i = 0; i < 500 && shown.find("Beta") == std::string::npos; ++i) {
            shown = text();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_NE(shown.find("Alpha"), std::string::npos) << shown;
        ASSERT_NE(shown.find("ZARNITH 1.0.2"), std::string::npos) << shown;

        const float px40 = std::round(40.0f * host->layoutScale());
        const float header = std::round(64.0f * host->layoutScale());
        int width = 0, height = 0;
        SDL_GetWindowSize(host->window, &width, &height);
        for (const ui::TextRun& run : drawn()) {
            if (run.min.y < header || std::string_view(kDisclaimer).find(run.text) != std::string_view::npos)
                continue; // header and footer
            EXPECT_GE(run.min.x, px40 - 1) << run.text;
            EXPECT_LE(run.max.x, width - px40 + 1) << run.text;
            EXPECT_LE(run.max.y, height) << run.text;
        }
        app.reset();
        host.reset();
    }

    // As a player comes to it: the chooser, Prism Launcher, then the view once its copies are known.
    start(860, 580, 1.0f, false);
    app->showChooser();
    app->choose(Destination::PrismLauncher);
    for (int i = 0; i < 500 && app->copies.destinations[3].copies.size() < 2; ++i) {
        text();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(app->copies.destinations[3].copies.size(), 2u);
    app->showManage();
    text();
    // No release is known here, so each row has Remove only: Remove, Remove, Back, then the
    // question's Cancel and Remove.
    press(ImGuiKey_Tab);
    press(ImGuiKey_Enter);
    EXPECT_EQ(app->confirming, ManageAction::Remove);
    EXPECT_EQ(app->confirmRow, 0u);
    EXPECT_NE(text().find("Remove ZARNITH from Alpha? Worlds, settings and other mods stay."), std::string::npos);
    for (int i = 0; i < 4; ++i)
        press(ImGuiKey_Tab);
    press(ImGuiKey_Enter);
    std::string shown;
    for (int i = 0; i < 500 && shown.find("Worlds, settings and other mods are as they were.") == std::string::npos;
         ++i) {
        shown = text();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(shown.find("Removed instances/Alpha/minecraft/mods/zarnith-1.0.2.jar"), std::string::npos) << shown;
    EXPECT_FALSE(fs::exists(instances / "Alpha/minecraft/mods/zarnith-1.0.2.jar"));
    EXPECT_TRUE(fs::exists(instances / "Alpha/minecraft/mods/other-mod.jar"));
    EXPECT_TRUE(fs::exists(instances / "Alpha/minecraft/saves/World/level.dat"));
    EXPECT_TRUE(fs::exists(instances / "Beta/minecraft/mods/zarnith-1.0.2.jar"));
    for (int i = 0; i < 500 && app->copies.destinations[3].copies.size() != 1; ++i) {
        text();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(app->copies.destinations[3].copies.size(), 1u);
    EXPECT_EQ(app->copies.destinations[3].copies[0].copy.instance, "Beta");

    press(ImGuiKey_Escape);
    EXPECT_STREQ(app->viewName(), "choose");
}

// A refused removal shows its sentence whole, even at the smallest window, and changes nothing.
TEST_F(ManageTest, RefusedRemovalSaysWhy) {
    const fs::path jar = home / ".minecraft/mods/zarnith-1.0.2.jar";
    ASSERT_TRUE(test::writeTestFile(jar, test::modJar("zarnith", "1.0.2")));
    const std::string refusal = "The Minecraft Launcher is open. Close it, then install again: it rewrites its list of "
                                "installations when it closes, which would remove ZARNITH's.";
    std::atomic<int> asked{0};
    auto refuse = [&](const Launcher&, const std::string&) {
        ++asked;
        Removal removal;
        removal.error = catalog::Message::verbatim(refusal);
        return removal;
    };
    start(860, 580, 1.0f, false, {}, refuse);
    app->choose(Destination::MinecraftLauncher);
    app->showManage();
    for (int i = 0; i < 500 && app->copies.destinations[0].copies.empty(); ++i) {
        text();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    app->askAction(ManageAction::Remove, 0);
    EXPECT_NE(text().find("Remove every ZARNITH here and the ZARNITH installation?"), std::string::npos);
    app->confirmAction();
    std::string shown;
    for (int i = 0; i < 500 && shown.find("which would remove ZARNITH's.") == std::string::npos; ++i) {
        shown = text();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(shown.find(refusal), std::string::npos) << shown; // wrapped, not shortened
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(fs::exists(jar));
}

// A CurseForge instance that holds an older ZARNITH for the release's game and loader is
// updated in place by default; unticking builds the package again; one for another game says why.
TEST_F(ManageTest, CurseForgeInstanceIsUpdatedInPlaceByDefault) {
    const fs::path instance = home / "Documents/curseforge/minecraft/Instances/My Pack";
    ASSERT_TRUE(test::writeTestFile(instance / "mods/zarnith-1.0.2.jar", test::modJar("zarnith", "1.0.2")));
    const auto describe = [&](const char* game) {
        return std::string(R"({"gameVersion":")") + game + R"(","baseModLoader":{"name":"fabric-0.17.3"}})";
    };
    ASSERT_TRUE(test::writeTestFile(instance / "minecraftinstance.json", describe("1.21.11")));
    start();
    app->showChooser();
    app->choose(Destination::CurseForge);
    std::string shown = text();
    EXPECT_EQ(app->currentChoice().instance, "My Pack");
    EXPECT_NE(shown.find("Update My Pack"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Updates ZARNITH in My Pack, the instance that already has it."), std::string::npos);
    EXPECT_NE(shown.find("ZARNITH 1.0.2 is here: installing replaces it with 1.0.3"), std::string::npos) << shown;
    app->updateProfile = false;
    shown = text();
    EXPECT_TRUE(app->currentChoice().instance.empty());
    EXPECT_NE(shown.find("for CurseForge to import"), std::string::npos) << shown;
    app.reset();
    host.reset();

    ASSERT_TRUE(test::writeTestFile(instance / "minecraftinstance.json", describe("1.20.1")));
    start();
    app->showChooser();
    app->choose(Destination::CurseForge);
    shown = text();
    EXPECT_TRUE(app->currentChoice().instance.empty());
    EXPECT_NE(shown.find("My Pack can't be updated: it is for Minecraft 1.20.1"), std::string::npos) << shown;
}

// The outcome screen of a real run says what it replaced, and an update in place says where.
TEST_F(ManageTest, OutcomeSaysWhatWasReplaced) {
    start();
    app->config.preview = false;
    app->choose(Destination::CurseForge);
    app->showDone();
    app->outcome.replacedVersion = "1.0.2";
    app->outcome.updatedProfile = "My Pack";
    std::string shown = text();
    EXPECT_NE(shown.find("Updated from 1.0.2."), std::string::npos) << shown;
    EXPECT_NE(shown.find("ZARNITH is updated in My Pack. Start it from CurseForge as before."), std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("ALMOST THERE"), std::string::npos) << shown;

    app->outcome.updatedProfile.clear();
    app->outcome.replacedVersion.clear();
    shown = text();
    EXPECT_EQ(shown.find("Updated from"), std::string::npos) << shown;
    EXPECT_NE(shown.find("ALMOST THERE."), std::string::npos) << shown;

    // The preview's failure names the version it was about.
    app->config.preview = true;
    app->showFailed();
    shown = text();
    EXPECT_NE(shown.find("VERSION 1.0.3"), std::string::npos) << shown;
}

// Twelve Prism instances are more rows than the smallest window shows. The keyboard alone walks
// the list to the last row (the list follows the focus), pages up and down through it, and
// removes that instance's copy; the rows come in natural order.
TEST_F(ManageTest, KeyboardReachesAndRemovesTheLastOfManyRows) {
    const fs::path instances = home / ".local/share/PrismLauncher/instances";
    const std::string jar = test::modJar("zarnith", "1.0.2");
    for (int i = 1; i <= 12; ++i)
        ASSERT_TRUE(test::writeTestFile(instances / ("Instance " + std::to_string(i)) / "minecraft/mods/zarnith-1.0.2.jar",
                                        jar));
    start(860, 580, 1.0f, false);
    app->showChooser();
    app->choose(Destination::PrismLauncher);
    for (int i = 0; i < 500 && app->copies.destinations[3].copies.size() < 12; ++i) {
        text();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::vector<CopyRow>& rows = app->copies.destinations[3].copies;
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[1].copy.instance, "Instance 2");
    EXPECT_EQ(rows[11].copy.instance, "Instance 12");
    app->showManage();
    std::string shown = text();
    EXPECT_EQ(shown.find("Instance 12"), std::string::npos) << "the list should not fit: " << shown;

    // The first row's Remove; Down walks every row.
    press(ImGuiKey_Tab);
    for (int i = 0; i < 11; ++i)
        press(ImGuiKey_DownArrow);
    shown = text();
    EXPECT_NE(shown.find("Instance 12"), std::string::npos) << shown;
    const float last = app->manageScroll;
    EXPECT_GT(last, 0.0f);

    press(ImGuiKey_PageUp);
    press(ImGuiKey_PageUp);
    press(ImGuiKey_PageUp);
    EXPECT_EQ(app->manageScroll, 0.0f);
    EXPECT_EQ(text().find("Instance 12"), std::string::npos);
    press(ImGuiKey_PageDown);
    EXPECT_GT(app->manageScroll, 0.0f);
    for (int i = 0; i < 4; ++i)
        press(ImGuiKey_PageDown);
    EXPECT_EQ(app->manageScroll, last);

    press(ImGuiKey_Enter);
    ASSERT_EQ(app->confirming, ManageAction::Remove);
    EXPECT_EQ(app->confirmRow, 11u);
    EXPECT_NE(text().find("Remove ZARNITH from Instance 12?"), std::string::npos);
    // Back, the question's Cancel, then its Remove.
    for (int i = 0; i < 3; ++i)
        press(ImGuiKey_Tab);
    press(ImGuiKey_Enter);
    for (int i = 0; i < 500 && fs::exists(instances / "Instance 12/minecraft/mods/zarnith-1.0.2.jar"); ++i) {
        text();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(fs::exists(instances / "Instance 12/minecraft/mods/zarnith-1.0.2.jar"));
    for (int i = 1; i <= 11; ++i)
        EXPECT_TRUE(fs::exists(instances / ("Instance " + std::to_string(i)) / "minecraft/mods/zarnith-1.0.2.jar")) << i;
}

// The ZARNITH installation has its own game folder and a copy sits in the shared mods too.
// Updating the shared copy replaces that jar alone: the launcher's list stays byte for byte. The
// installation's own copy is updated with the loader it needs, keeping its game folder, and the
// question says so first. Rows are named as a player knows them.
TEST_F(ManageTest, MinecraftUpdateReplacesTheRowsJarAndKeepsTheGameFolder) {
    test::DestinationRig rig;
    const fs::path minecraft = home / ".minecraft";
    const std::string older = test::modJar("zarnith", "1.0.2");
    const std::string profiles = R"({"profiles":{"zarnith":{"name":"ZARNITH","type":"custom",)"
                                 R"("lastVersionId":"fabric-loader-0.16.9-1.21.11","gameDir":")" +
                                 (minecraft / "zarnith").string() + R"("}},"version":3})";
    const struct {
        std::size_t row;
        const char* title;
        const char* question;
        bool listChanges;
    } cases[] = {
        {0, "Default game folder (mods)", "Replace ZARNITH 1.0.2 in mods with 1.0.3? Worlds, settings and other mods stay.",
         false},
        {1, "ZARNITH installation (zarnith/mods)",
         "Replace ZARNITH 1.0.2 in zarnith/mods with 1.0.3? The ZARNITH installation keeps its game folder and is set to "
         "the Fabric Loader the new version needs.",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove_all(minecraft);
        ASSERT_TRUE(test::writeTestFile(minecraft / "launcher_profiles.json", profiles));
        ASSERT_TRUE(test::writeTestFile(minecraft / "mods/zarnith-1.0.2.jar", older));
        ASSERT_TRUE(test::writeTestFile(minecraft / "zarnith/mods/zarnith-1.0.2.jar", older));
        start(1000, 640, 1.0f, false);
        app->config.source.url = rig.listUrl;
        app->retryReleaseCheck();
        app->showChooser();
        app->choose(Destination::MinecraftLauncher);
        for (int i = 0; i < 1000 && (!app->release || app->copies.destinations[0].copies.size() < 2); ++i) {
            text();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(app->release.has_value()) << app->releaseError;
        ASSERT_EQ(app->copies.destinations[0].copies.size(), 2u);
        app->showManage();
        std::string shown = text();
        EXPECT_NE(shown.find("Default game folder (mods)"), std::string::npos) << shown;
        EXPECT_NE(shown.find("ZARNITH installation (zarnith/mods)"), std::string::npos) << shown;
        EXPECT_NE(shown.find("Starts fabric-loader-0.16.9-1.21.11"), std::string::npos) << shown;
        EXPECT_NE(shown.find("ZARNITH IN THE MINECRAFT LAUNCHER"), std::string::npos) << shown;

        app->askAction(ManageAction::Update, c.row);
        shown = text();
        EXPECT_NE(shown.find(c.question), std::string::npos) << shown;
        app->confirmAction();
        ASSERT_STREQ(app->viewName(), "installing");
        for (int i = 0; i < 3000 && app->view == View::Installing; ++i) {
            text();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_STREQ(app->viewName(), "done") << app->outcome.error.str();

        const fs::path updated = c.row == 0 ? minecraft / "mods" : minecraft / "zarnith/mods";
        const fs::path other = c.row == 0 ? minecraft / "zarnith/mods" : minecraft / "mods";
        EXPECT_TRUE(fs::exists(updated / "zarnith-1.0.3.jar"));
        EXPECT_FALSE(fs::exists(updated / "zarnith-1.0.2.jar"));
        EXPECT_TRUE(fs::exists(other / "zarnith-1.0.2.jar"));
        const std::string list = test::readTestFile(minecraft / "launcher_profiles.json").value_or("");
        if (!c.listChanges) {
            EXPECT_EQ(list, profiles);
        } else {
            const nlohmann::json entry = nlohmann::json::parse(list)["profiles"]["zarnith"];
            EXPECT_EQ(entry.value("gameDir", ""), (minecraft / "zarnith").string());
            EXPECT_EQ(entry.value("lastVersionId", ""), "fabric-loader-0.17.3-1.21.11");
        }
        app.reset();
        host.reset();
    }
}

// A cancelled update from Manage says so on the Manage view it returns to; one from the chooser
// says it on the Install tab, until the player moves on.
TEST_F(ManageTest, CancelSaysNothingMoreWasChangedWhereItReturns) {
    ASSERT_TRUE(test::writeTestFile(home / ".minecraft/mods/zarnith-1.0.2.jar", test::modJar("zarnith", "1.0.2")));
    ASSERT_TRUE(test::writeTestFile(home / ".minecraft/launcher_profiles.json", R"({"profiles":{}})"));
    start();
    app->showChooser();
    app->choose(Destination::MinecraftLauncher);
    app->showManage();
    text();
    ASSERT_EQ(app->copies.destinations[0].copies.size(), 1u);
    app->askAction(ManageAction::Update, 0);
    app->confirmAction();
    ASSERT_STREQ(app->viewName(), "installing");
    app->cancelInstall();
    EXPECT_STREQ(app->viewName(), "manage");
    EXPECT_NE(text().find("Installation cancelled. Nothing more was changed."), std::string::npos);

    app->showChooser();
    app->choose(Destination::MinecraftLauncher);
    app->startInstall(clock);
    app->cancelInstall();
    EXPECT_STREQ(app->viewName(), "install");
    EXPECT_NE(text().find("Installation cancelled. Nothing more was changed."), std::string::npos);
    app->showChooser();
    app->showTab(Tab::Install);
    EXPECT_EQ(text().find("Installation cancelled."), std::string::npos);
}

// Enter takes each screen's primary button before anything has focus; in the chooser the arrow
// keys stay in the list of destinations.
TEST_F(ManageTest, KeyboardFindsThePrimaryButtonsAndStaysInTheList) {
    ASSERT_TRUE(test::writeTestFile(home / ".minecraft/launcher_profiles.json", R"({"profiles":{}})"));
    start();
    text();
    press(ImGuiKey_Enter);
    ASSERT_STREQ(app->viewName(), "choose");

    // Tab reaches the first card; Down walks the five and stops at the last, never the details.
    press(ImGuiKey_Tab);
    for (int i = 0; i < 6; ++i)
        press(ImGuiKey_DownArrow);
    press(ImGuiKey_Space);
    EXPECT_TRUE(app->hasChoice);
    EXPECT_EQ(app->chosen, Destination::OtherFolder);
    for (int i = 0; i < 3; ++i)
        press(ImGuiKey_UpArrow);
    press(ImGuiKey_Space);
    EXPECT_EQ(app->chosen, Destination::CurseForge);
    EXPECT_STREQ(app->viewName(), "choose");

    // With nothing focused, Enter is Install here; on the outcome, Close; Escape goes back.
    app.reset();
    host.reset();
    start();
    app->showChooser();
    app->choose(Destination::MinecraftLauncher);
    text();
    press(ImGuiKey_Enter);
    EXPECT_STREQ(app->viewName(), "installing");
    app->showDone();
    text();
    press(ImGuiKey_Enter);
    EXPECT_EQ(services.quits, 1);
    press(ImGuiKey_Escape);
    EXPECT_STREQ(app->viewName(), "install");
}

// Each row without Update says why, and shows the versions its launcher records.
TEST_F(ManageTest, RowsSayWhyThereIsNoUpdate) {
    const fs::path instances = home / ".local/share/PrismLauncher/instances";
    const auto pack = [](const char* minecraft) {
        return std::string(R"({"formatVersion":1,"components":[{"uid":"net.minecraft","version":")") + minecraft +
               R"("},{"uid":"net.fabricmc.fabric-loader","version":"0.16.9"}]})";
    };
    ASSERT_TRUE(test::writeTestFile(instances / "ZARNITH/minecraft/mods/zarnith-1.0.2.jar", test::modJar("zarnith", "1.0.2")));
    ASSERT_TRUE(test::writeTestFile(instances / "ZARNITH/mmc-pack.json", pack("1.21.11")));
    ASSERT_TRUE(test::writeTestFile(instances / "Friends/minecraft/mods/zarnith-1.0.2.jar", test::modJar("zarnith", "1.0.2")));
    ASSERT_TRUE(test::writeTestFile(instances / "Friends/mmc-pack.json", pack("1.20.1")));
    ASSERT_TRUE(test::writeTestFile(instances / "ZARNITH/minecraft/mods/zarnith-9.0.0.jar", test::modJar("zarnith", "9.0.0")));
    start();
    offer(releaseOf("1.0.3", "new"), {releaseOf("1.0.2", test::modJar("zarnith", "1.0.2"))});
    app->choose(Destination::PrismLauncher);
    app->showManage();
    std::string shown = text();
    const std::vector<CopyRow>& rows = app->copies.destinations[3].copies;
    ASSERT_EQ(rows.size(), 3u) << shown;
    const struct {
        const char* instance;
        const char* version;
        bool update;
        const char* reason;
    } cases[] = {
        {"Friends", "1.0.2", false, "No update: installing updates only the ZARNITH instance"},
        {"ZARNITH", "1.0.2", true, ""},
        {"ZARNITH", "9.0.0", false, "No update: newer than 1.0.3, the release on offer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.instance) + " " + c.version);
        std::size_t row = rows.size();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].copy.instance == c.instance && rows[i].copy.copy.version == c.version)
                row = i;
        ASSERT_LT(row, rows.size());
        const RowUpdate update = app->rowUpdate(row);
        EXPECT_EQ(update.choice.has_value(), c.update);
        EXPECT_EQ(update.reason, c.reason);
        if (*c.reason) {
            EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
        }
    }
    EXPECT_NE(shown.find("Minecraft 1.20.1 \u00b7 Fabric Loader 0.16.9"), std::string::npos) << shown;

    // Without a release there is nothing to compare with, and the rows say so.
    app->release.reset();
    app->releases.reset();
    shown = text();
    EXPECT_EQ(app->rowUpdate(0).reason, "No update without the release list");
    EXPECT_NE(shown.find("No update without the release list"), std::string::npos) << shown;
}

// A returning player's start screen says where ZARNITH already is; a new player's says nothing.
TEST_F(ManageTest, StartScreenTellsAReturningPlayer) {
    start();
    EXPECT_EQ(text().find("ZARNITH 1.0.2 is in"), std::string::npos);
    app.reset();
    host.reset();
    const std::string older = test::modJar("zarnith", "1.0.2");
    ASSERT_TRUE(test::writeTestFile(home / ".minecraft/mods/zarnith-1.0.2.jar", older));
    ASSERT_TRUE(test::writeTestFile(home / ".local/share/PrismLauncher/instances/A/minecraft/mods/zarnith-1.0.2.jar", older));
    start();
    EXPECT_NE(text().find("ZARNITH 1.0.2 is in 2 places; installing updates the one you choose"), std::string::npos);
}

} // namespace
} // namespace zarnith
