#include "app/app.h"

#include <algorithm>
#include <utility>

#include "format/format.h"
#include "host/fonts.h"
#include "files/files.h"
#include "install/job.h"
#include "installed/server_folder.h"
#include "release/deployment.h"
#include "release/versions.h"
#include "host/palette.h"

namespace zarnith {

namespace {

// The chooser's card a destination belongs to: a server is set up from another folder's.
Destination chosenCard(Destination destination) {
    return destination == Destination::Server ? Destination::OtherFolder : destination;
}

} // namespace


namespace {

// How long the copy feedback of the notes tab and the folder-dialog error stay up.
constexpr double kCopiedSeconds = 2.5;
constexpr double kPickErrorSeconds = 8.0;

} // namespace

App::App(HostServices& services, Assets assets, AppConfig config)
    : services(services), assets(assets), config(std::move(config)) {
    // Reads this->config, because the parameter of the same name has already been moved from.
    launchers = detectLaunchers(this->config.home);
    folders = launchers;

    // Until something is picked, choice describes the first destination, so a forced outcome
    // screen has a usable one even before the first run.
    const Launcher& first = folders[0];
    choice.destination = first.destination;
    choice.folder = first.folder;
    choice.found = first.found;
    choice.createInstallation = true;
    choice.ownGameFolder = true;
    choice.downloadsFolder.clear();

    installed = std::make_unique<InstalledCopies>(this->config.listInstalled, this->config.removeInstalled);
    // Only launchers found at start are listed here; a folder picked later is listed by
    // onFolderPicked.
    for (const Launcher& launcher : folders)
        if (launcher.found)
            installed->list(launcher);

    if (this->config.preview) {
        // Preview creates no ReleaseCheck: the sample release is also the whole list, and
        // pollReleaseCheck returns at once while the pointer is null.
        release = sampleRelease();
        releases = std::make_shared<const std::vector<ReleaseFile>>(1, *release);
    } else {
        retryReleaseCheck();
    }
}

App::~App() {
    // Workers wind down in this order; each destructor stops and joins its own thread.
    retiredRuns.clear();
    run.reset();
    releaseCheck.reset();
    installed.reset();
}

void App::frame(const ImRect& area, float scale, double time) {
    // Kept for operations that get no time of their own, such as onFolderPickFailed, which stamps
    // its error with it.
    now = time;

    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRectFilled(area.Min, area.Max, ui::kCharcoal);

    ui::Ui ui;
    ui.drawList = drawList;
    ui.fonts = assets.fonts;
    ui.metrics.scale = scale;

    // The footer grows with the lines the notice wraps into on narrow windows.
    float footerHeight = ui.px(32);
    if (assets.fonts != nullptr) {
        const ui::TextStyle notice{&assets.fonts->bold, ui.px(11), 0.06f, ui::kMist};
        const size_t lines = ui::wrapText(notice, kDisclaimer, area.GetWidth() - ui.px(32)).size();
        // One line more than the text needs leaves half a line above and below. At scale 1, one
        // line gives 2 x 16 = 32, which is also the minimum, and three lines give 4 x 16 = 64.
        footerHeight = std::max(static_cast<float>(lines + 1) * ui.px(16), ui.px(32));
    }
    const ImRect header(area.Min, ImVec2(area.Max.x, area.Min.y + ui.px(64)));
    const ImRect footer(ImVec2(area.Min.x, area.Max.y - footerHeight), area.Max);
    const ImRect body(ImVec2(area.Min.x, header.Max.y), ImVec2(area.Max.x, footer.Min.y));

    // Polling comes before the switch below, so a run that finishes now shows its outcome in this
    // same frame. pollRun precedes pollInstalled because it may ask for a fresh listing.
    pollReleaseCheck();
    pollRun();
    pollInstalled();

    drawHeader(ui, header);
    switch (view) {
    case View::Tabs:
        switch (tab) {
        case Tab::Install:
            drawInstallTab(ui, body);
            break;
        case Tab::Notes:
            drawNotesTab(ui, body, now);
            break;
        case Tab::Options:
            drawOptionsTab(ui, body);
            break;
        }
        break;
    case View::Chooser:
        drawChooser(ui, body, now);
        break;
    case View::Installing:
        drawInstalling(ui, body);
        break;
    case View::Done:
        drawOutcome(ui, body, true);
        break;
    case View::Failed:
        drawOutcome(ui, body, false);
        break;
    case View::Manage:
        drawManage(ui, body);
        break;
    }
    // Drawn after the screen, in the same body rectangle, so that it lies on top of whatever the
    // screen drew there.
    drawPickError(ui, body);
    drawFooter(ui, footer);
}

// The returns after the inner switch and at the end cover values outside the enums, so the caller
// gets a valid string literal in every case.
const char* App::viewName() const {
    switch (view) {
    case View::Tabs:
        switch (tab) {
        case Tab::Install:
            return "install";
        case Tab::Notes:
            return "notes";
        case Tab::Options:
            return "options";
        }
        return "install";
    case View::Chooser:
        return "choose";
    case View::Installing:
        return "installing";
    case View::Done:
        return "done";
    case View::Failed:
        return "failed";
    case View::Manage:
        return "manage";
    }
    return "install";
}

void App::showTab(Tab newTab) {
    if (view != View::Tabs)
        notice = {};
    view = View::Tabs;
    tab = newTab;
}

void App::showChooser() {
    notice = {};
    hasChoice = false;
    view = View::Chooser;
}

void App::choose(Destination destination) {
    chosen = destination;
    hasChoice = true;
    installed->check(destination);
}

// Both fields are set before the dialog is asked for, so onFolderPicked accepts the answer even if
// it should arrive during the call.
void App::pickFolderFor(Destination destination) {
    pickingFor = destination;
    picking = true;
    services.pickFolder(folders[static_cast<size_t>(destination)].folder);
}

// An empty path changes no folder but still ends the picking, so a later stray answer is ignored.
// An accepted folder is inspected and then listed, which brings its ZARNITH copies up to date.
void App::onFolderPicked(const std::string& path) {
    // An answer nobody asked for (no dialog open) must not change a folder.
    if (!path.empty() && picking) {
        folders[static_cast<size_t>(pickingFor)] = inspectFolder(pickingFor, path);
        installed->list(folders[static_cast<size_t>(pickingFor)]);
    }
    picking = false;
}

void App::onFolderPickFailed(const std::string& message) {
    picking = false;
    pickError = message;
    pickErrorAt = now;
}

// Clearing the error makes animating report true again while no release is known, so frames keep
// coming to poll the new check.
void App::retryReleaseCheck() {
    releaseError.clear();
    // The new check exists before the old one goes, whose destructor stops its worker.
    auto fresh = std::make_unique<ReleaseCheck>(config.source, config.updateUrl);
    releaseCheck = std::move(fresh);
}

void App::pollReleaseCheck() {
    if (!releaseCheck)
        return;
    ReleaseCheck::Result result = releaseCheck->result();
    if (result.state == ReleaseCheck::State::Ready && result.release) {
        release = std::move(result.release);
        releaseKeptAt = result.fromKeptList ? std::max<std::int64_t>(result.keptAt, 1) : 0;
    }
    if (result.releases)
        releases = std::move(result.releases);
    else if (result.state == ReleaseCheck::State::Failed && !release)
        releaseError = result.error.str();

    if (!result.updateVersion.empty() && !config.version.empty() &&
        compareVersions(result.updateVersion, config.version) > 0 && !result.updateUrl.empty()) {
        updateVersion = result.updateVersion;
        updateUrl = result.updateUrl;
    }
}

InstallChoice App::currentChoice() const {
    const Destination destination = hasChoice ? chosen : Destination::MinecraftLauncher;
    const Launcher& launcher = folders[static_cast<size_t>(destination)];
    InstallChoice result;
    result.destination = launcher.destination;
    result.folder = launcher.folder;
    result.found = launcher.found;
    result.createInstallation = createInstallation;
    result.ownGameFolder = createInstallation && ownGameFolder;
    // A server's folder picked as another folder, with its row ticked, is set up as a server.
    if (destination == Destination::OtherFolder && setUpServer && otherFolderHoldsServer())
        result.destination = Destination::Server;
    if (updateProfile) {
        for (const UpdateCandidate& candidate : updateCandidatesOf(destination))
            if (candidate.ready()) {
                result.instance = candidate.instance;
                break;
            }
    }
    return result; // the Downloads folder only once a package is built: see packageChoice
}

bool App::otherFolderHoldsServer() const {
    const std::string& folder = folders[static_cast<size_t>(Destination::OtherFolder)].folder;
    if (folder != serverCheckedFolder) {
        // Read once per folder, not every frame: the reader opens jars.
        serverCheckedFolder = folder;
        serverFolderFound = !folder.empty() && readServerFolder(pathFromUtf8(folder)).looksLikeServer;
    }
    return serverFolderFound;
}

InstallChoice App::packageChoice() {
    InstallChoice result = currentChoice();
    if (updatesInPlace(result) ||
        (result.destination != Destination::CurseForge && result.destination != Destination::ModrinthApp))
        return result;
    // The optional tells "not looked up" from "looked up, none there": an empty string counts as
    // an answer, so the lookup runs at most once per session.
    if (!downloadsFolder)
        downloadsFolder = config.findDownloadsFolder ? config.findDownloadsFolder() : std::string();
    result.downloadsFolder = *downloadsFolder;
    return result;
}

void App::startInstall(double time) {
    if (!release)
        return;
    startInstallWith(packageChoice(), time);
}

void App::startInstallWith(InstallChoice runChoice, double time) {
    if (!release)
        return;
    choice = std::move(runChoice);
    // Try again keeps where the first attempt came from.
    if (view != View::Failed && view != View::Installing)
        runFrom = view;
    notice = {};

    std::unique_ptr<InstallRun> fresh;
    if (config.preview) {
        fresh = std::make_unique<PreviewInstall>(planInstall(*release, choice), release->sizeBytes,
                                                 std::string(format::versionCore(release->version)), time);
    } else {
        InstallJob::Context context;
        context.release = *release;
        context.choice = choice;
        context.source = config.source;
        context.iconUrl = config.iconUrl;
        context.useCache = config.useCache;
        // The host outlives the App and so every job it owns.
        HostServices& host = services;
        context.openUrl = [&host](const std::string& url) { return host.openUrl(url); };
        context.openResult = true;
        fresh = std::make_unique<InstallJob>(std::move(context));
    }

    // A previous run still at work is retired rather than destroyed, so the main thread never
    // waits for its worker.
    if (run) {
        if (!run->snapshot().finished) {
            run->cancel();
            retiredRuns.push_back(std::move(run));
        }
    }
    run = std::move(fresh);
    view = View::Installing;
}

// Backdates the start: with time 10 and elapsed 3 the run is started as of 7. Without a release
// startInstall does nothing and the view stays as it is.
void App::showInstalling(double time, double elapsed) {
    if (!hasChoice)
        choose(Destination::MinecraftLauncher);
    startInstall(time - elapsed);
}

void App::pollRun() {
    // A retired preview only advances when driven, so it is updated too; a job ignores update.
    std::erase_if(retiredRuns, [this](const std::unique_ptr<InstallRun>& retired) {
        retired->update(now);
        return retired->snapshot().finished;
    });

    if (view != View::Installing || !run)
        return;
    run->update(now);
    RunSnapshot snapshot = run->snapshot();
    if (!snapshot.finished)
        return;
    const bool failed = snapshot.failed;
    outcome = std::move(snapshot);
    run.reset();
    // What the run replaced is gone from the folder: its copies are listed afresh.
    if (!config.preview)
        installed->list(folders[static_cast<size_t>(chosenCard(choice.destination))]);
    view = failed ? View::Failed : View::Done;
}

void App::cancelInstall() {
    if (run) {
        run->cancel();
        retiredRuns.push_back(std::move(run));
    }
    const catalog::Message said = catalog::msg("Installation cancelled. Nothing more was changed.");
    tab = Tab::Install;
    if (runFrom == View::Manage) {
        // An update from Manage goes back to its list, listed again in case the run got far.
        view = View::Manage;
        confirming = ManageAction::None;
        manageNote = said;
        if (!config.preview)
            installed->list(folders[static_cast<size_t>(choice.destination)]);
        return;
    }
    view = View::Tabs;
    notice = said;
}

void App::showDone() {
    if (hasChoice)
        choice = packageChoice();
    outcome = RunSnapshot{};
    outcome.finished = true;
    if (release) {
        outcome.version = std::string(format::versionCore(release->version));
        // Only these two destinations get a package file, so only they name one in the sample
        // outcome.
        if (choice.destination == Destination::CurseForge || choice.destination == Destination::ModrinthApp)
            outcome.packFile = packPath(choice, *release);
    }
    view = View::Done;
}

void App::showFailed() {
    if (hasChoice)
        choice = currentChoice();
    outcome = RunSnapshot{};
    outcome.finished = true;
    outcome.failed = true;
    if (release)
        outcome.version = std::string(format::versionCore(release->version));
    outcome.error = catalog::msg("%1$s: %2$s.", catalog::msg("Couldn't download ZARNITH"),
                                 catalog::msg("couldn't find %1$s (check your internet connection or DNS)", kDownloadHost));
    view = View::Failed;
}

bool App::animating(double time) const {
    // A check is waited for only until it yields a release or an error; after that it alone no
    // longer keeps the loop drawing.
    if (releaseCheck && !release && releaseError.empty())
        return true;
    if (view == View::Installing)
        return true;
    if (!retiredRuns.empty())
        return true;
    // The frame after the worker stops takes in its last result (the loop draws one more).
    if (installed && installed->busy())
        return true;
    // The sign test comes first because a negative copiedAt means no copy yet. A copy at 10.0
    // keeps frames coming until just before 12.5.
    if (copiedAt >= 0.0 && time - copiedAt < kCopiedSeconds)
        return true;
    if (!pickError.empty() && time - pickErrorAt <= kPickErrorSeconds)
        return true;
    return false;
}

} // namespace zarnith
