#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app_config.h"
#include "app/installed_copies.h"
#include "app/installed_text.h"
#include "catalog/catalog.h"
#include "host/host.h"
#include "host/texture.h"
#include "launchers/launchers.h"
#include "install/plan.h"
#include "install/run.h"
#include "installed/update_in_place.h"
#include "release/release_check.h"
#include "release/release_list.h"
#include "ui/text.h"

namespace zarnith {

// The header's tabs.
enum class Tab : int { Install = 0, Notes = 1, Options = 2 };

// The screen showing in the body.
enum class View : int { Tabs = 0, Chooser = 1, Installing = 2, Done = 3, Failed = 4, Manage = 5 };

// What the Manage view asks to confirm.
enum class ManageAction : int { None = 0, Update = 1, Remove = 2 };

// What Update on a Manage row would do, or why it is not offered.
struct RowUpdate {
    std::optional<InstallChoice> choice; // the installation that replaces the row's jar
    // Minecraft Launcher: the ZARNITH installation that uses the row's folder is written again (its
    // loader version); its game folder stays.
    bool changesEntry = false;
    std::string reason; // why there is no Update; empty where the row's state says it
};

// The legal notice of the footer; App::frame sizes the footer from it.
inline constexpr const char* kDisclaimer =
    "NOT AN OFFICIAL MINECRAFT PRODUCT. NOT APPROVED BY OR ASSOCIATED WITH MOJANG OR MICROSOFT.";

// The installer's user interface state: the screen showing, the user's choices, the release to
// install, the background release check and the installation run. Every operation runs on the
// main thread. Holds references into the Host, which must outlive it.
class App {
public:
    App(HostServices& services, Assets assets, AppConfig config);
    // Destroys the retired runs, then the current run, the release check and the listing of
    // installed copies; each joins its own worker.
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // One frame: polls the workers, lays out header, body and footer, draws the current screen.
    void frame(const ImRect& area, float scale, double time);
    // The showing screen's name: "install", "notes", "options", "choose", "installing", "done",
    // "failed" or "manage" (the names --screen and --expect use).
    const char* viewName() const;

    void showTab(Tab newTab);
    // Opens the chooser with nothing picked.
    void showChooser();
    void choose(Destination destination);
    void pickFolderFor(Destination destination);
    void onFolderPicked(const std::string& path);
    void onFolderPickFailed(const std::string& message);

    // The ZARNITH copies of the chosen destination (the Minecraft Launcher when none is chosen),
    // each with Update and Remove.
    void showManage();
    // Asks to confirm an action on row `row` of the Manage view; confirmAction then does it.
    void askAction(ManageAction action, std::size_t row);
    void confirmAction();
    // The choice that installs over the copy in `row` of the chosen destination, or nothing when
    // an installation can't replace it.
    std::optional<InstallChoice> updateChoice(std::size_t row) const;
    RowUpdate rowUpdate(std::size_t row) const;
    // Takes in what the listing worker has found since the last frame.
    void pollInstalled();
    // The Modrinth App profiles or CurseForge instances of a destination that hold ZARNITH, for
    // the release on offer; none for other destinations or without a release.
    // Made once per change of the copies or of the release, however often a frame asks.
    const std::vector<UpdateCandidate>& updateCandidatesOf(Destination destination) const;
    // What the window knows of the release list, for comparing copies with it.
    ReleaseKnowledge releaseKnowledge() const;

    void retryReleaseCheck();
    void pollReleaseCheck();

    // The choice an installation started now would use, without the Downloads folder.
    InstallChoice currentChoice() const;
    // currentChoice with the Downloads folder when the destination is a package, looked up
    // the first time one is needed.
    InstallChoice packageChoice();
    // Starts a run (a preview in preview mode) for the current choice; nothing without a release.
    void startInstall(double time);
    // Starts a run for a given choice (preview mode: a preview), as startInstall does.
    void startInstallWith(InstallChoice runChoice, double time);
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
    void drawManage(const ui::Ui& ui, const ImRect& rect);
    // The Manage view's answers to its question, beside Back.
    void drawManageMessage(const ui::Ui& ui, const ImRect& rect);
    // The question the Manage view asks before an action, and its answer's label; empty when none.
    std::string manageQuestion(std::string& yesLabel) const;
    // The details panel's line about the ZARNITH already in the chosen destination, from `y`;
    // returns the height used (0 when there is none).
    float drawStateLine(const ui::Ui& ui, float x, float y, float width);
    // The Install tab's line about the ZARNITH already found; returns its text (empty: none).
    std::string returningLine() const;
    // The Install tab's notice bar along the bottom of its art.
    void drawNotice(const ui::Ui& ui, const ImRect& art);
    // True when the folder chosen as another folder holds a server.
    bool otherFolderHoldsServer() const;

    HostServices& services;
    Assets assets;
    AppConfig config;
    std::optional<ReleaseFile> release;         // the release that will be installed
    std::unique_ptr<ReleaseCheck> releaseCheck; // the background fetch of the release lists
    std::shared_ptr<const std::vector<ReleaseFile>> releases; // the whole list, once read
    std::int64_t releaseKeptAt = 0; // the release came from the list kept then: the list couldn't be read
    std::string releaseError;  // the check's failure, kept only while no release is known
    std::string updateVersion; // a newer installer, when one is announced
    std::string updateUrl;     // where that installer is offered
    std::array<Launcher, kDestinationCount> launchers; // as detected at start
    std::array<Launcher, kDestinationCount> folders;   // in use; the folder dialog replaces entries
    bool createInstallation = true;
    bool ownGameFolder = true; // effective only together with createInstallation
    // Modrinth App and CurseForge: update the first profile that can be updated rather than
    // build a package; effective only when there is one.
    bool updateProfile = true;
    // Another folder that holds a server (server.properties, eula.txt, a server jar): set it up
    // as a Fabric server instead of copying the jar into it. Off until the player ticks it.
    bool setUpServer = false;
    mutable std::string serverCheckedFolder; // the folder otherFolderHoldsServer last read
    mutable bool serverFolderFound = false;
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
    std::unique_ptr<InstalledCopies> installed; // the listing worker
    InstalledCopies::State copies;              // its last published state
    struct CandidateCache {
        bool valid = false;
        std::uint64_t generation = 0; // of `copies`
        std::uint64_t sequence = 0;   // of the release
        std::string sha256;
        std::array<std::optional<std::vector<UpdateCandidate>>, 5> lists; // by destination
    };
    mutable CandidateCache candidateCache;
    ManageAction confirming = ManageAction::None;
    std::size_t confirmRow = 0;  // the row `confirming` is about
    float manageScroll = 0.0f;   // rows the Manage list is scrolled by
    ImGuiID manageFocus = 0;     // the item that had keyboard focus in the last frame
    View runFrom = View::Tabs;   // where the current run was started: a cancel returns there
    catalog::Message manageNote; // a line above the Manage list: a preview's removal, a cancelled run
    catalog::Message notice;     // a line the Install tab shows until the player moves on
};

} // namespace zarnith
