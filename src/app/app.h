#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app_config.h"
#include "host/host.h"
#include "host/texture.h"
#include "install/launchers.h"
#include "install/plan.h"
#include "install/run.h"
#include "release/release_check.h"
#include "release/release_list.h"
#include "ui/text.h"

namespace zarnith {

// The header's tabs.
enum class Tab : int { Install = 0, Notes = 1, Options = 2 };

// The screen showing in the body.
enum class View : int { Tabs = 0, Chooser = 1, Installing = 2, Done = 3, Failed = 4 };

// The legal notice of the footer; App::frame sizes the footer from it.
inline constexpr const char* kDisclaimer =
    "NOT AN OFFICIAL MINECRAFT PRODUCT. NOT APPROVED BY OR ASSOCIATED WITH MOJANG OR MICROSOFT.";

// The installer's user interface state: the screen showing, the user's choices, the release to
// install, the background release check and the installation run. Every operation runs on the
// main thread. Holds references into the Host, which must outlive it.
class App {
public:
    App(HostServices& services, Assets assets, AppConfig config);
    // Destroys the retired runs, then the current run, then the release check; each joins its
    // own worker.
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // One frame: polls the workers, lays out header, body and footer, draws the current screen.
    void frame(const ImRect& area, float scale, double time);
    // The showing screen's name: "install", "notes", "options", "choose", "installing", "done"
    // or "failed" (the names --screen and --expect use).
    const char* viewName() const;

    void showTab(Tab newTab);
    // Opens the chooser with nothing picked.
    void showChooser();
    void choose(Destination destination);
    void pickFolderFor(Destination destination);
    void onFolderPicked(const std::string& path);
    void onFolderPickFailed(const std::string& message);

    void retryReleaseCheck();
    void pollReleaseCheck();

    // The choice an installation started now would use, without the Downloads folder.
    InstallChoice currentChoice() const;
    // currentChoice with the Downloads folder when the destination is a package, looked up
    // the first time one is needed.
    InstallChoice packageChoice();
    // Starts a run (a preview in preview mode) for the current choice; nothing without a release.
    void startInstall(double time);
    // Forces the progress screen as it looks `elapsed` seconds after the start.
    void showInstalling(double time, double elapsed);
    void pollRun();
    void cancelInstall();
    // Forced outcome screens with sample outcomes.
    void showDone();
    void showFailed();

    // True while something changes without input: the frame loop keeps drawing.
    bool animating(double time) const;

    // Screens. Each draws the current state into its rectangle and acts through the operations
    // above.
    void drawHeader(const ui::Ui& ui, const ImRect& rect);
    void drawFooter(const ui::Ui& ui, const ImRect& rect);
    void drawInstallTab(const ui::Ui& ui, const ImRect& rect);
    void drawNotesTab(const ui::Ui& ui, const ImRect& rect, double time);
    void drawOptionsTab(const ui::Ui& ui, const ImRect& rect);
    void drawChooser(const ui::Ui& ui, const ImRect& rect, double time);
    void drawChoiceDetails(const ui::Ui& ui, const ImRect& rect);
    void drawInstalling(const ui::Ui& ui, const ImRect& rect);
    void drawOutcome(const ui::Ui& ui, const ImRect& rect, bool success);
    void drawPickError(const ui::Ui& ui, const ImRect& rect);

    HostServices& services;
    Assets assets;
    AppConfig config;
    std::optional<ReleaseFile> release;         // the release that will be installed
    std::unique_ptr<ReleaseCheck> releaseCheck; // the background fetch of the release lists
    std::string releaseError;  // the check's failure, kept only while no release is known
    std::string updateVersion; // a newer installer, when one is announced
    std::string updateUrl;     // where that installer is offered
    std::array<Launcher, kDestinationCount> launchers; // as detected at start
    std::array<Launcher, kDestinationCount> folders;   // in use; the folder dialog replaces entries
    bool createInstallation = true;
    bool ownGameFolder = true; // effective only together with createInstallation
    Destination chosen = Destination::MinecraftLauncher;
    bool hasChoice = false;
    Destination pickingFor = Destination::MinecraftLauncher;
    bool picking = false; // a folder dialog is open
    Tab tab = Tab::Install;
    View view = View::Tabs;
    std::unique_ptr<InstallRun> run;                     // a PreviewInstall or an InstallJob
    std::vector<std::unique_ptr<InstallRun>> retiredRuns; // cancelled, kept until finished
    RunSnapshot outcome;  // the final snapshot of the last run, or a forced sample
    InstallChoice choice; // the choice of the current or last run
    std::optional<std::string> downloadsFolder; // once looked up; empty when there is none
    double copiedAt = -1.0; // last copy to the clipboard; negative: never
    float notesScroll = 0.0f; // rules the release notes page is scrolled by
    double now = 0.0;       // the current frame's time in seconds
    std::string pickError;  // the last folder-dialog failure
    double pickErrorAt = 0.0;
};

} // namespace zarnith
