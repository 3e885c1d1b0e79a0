// The App's state machine against a recording HostServices: release check polling against a
// loopback server, the install choice, preview runs, real jobs (finished, failed, cancelled and
// retired), forced outcome screens, folder-dialog answers and what counts as animation.
#include "app/app.h"
#include "cache/download_cache.h"
#include "app/draw_helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "format/format.h"
#include "install/job.h"
#include "release/deployment.h"
#include "support/http_server.h"
#include "support/list_signing.h"
#include "support/temp_folder.h"

namespace zarnith {
namespace {

using test::HttpReply;
using test::HttpServer;
using test::ServedRelease;
using test::TempFolder;

// Stands in for the window's host by noting each call for a test to compare. pickFolder returns
// without an answer, so a test plays the dialog's part itself by calling onFolderPicked or
// onFolderPickFailed on the App.
class RecordingServices final : public HostServices {
public:
    void pickFolder(const std::string& startFolder) override { pickedFrom.push_back(startFolder); }
    void copyToClipboard(const std::string& text) override { copied.push_back(text); }
    void requestQuit() override { ++quitRequests; }
    // Reports success without opening anything, so the caller carries on as if the link had
    // opened.
    bool openUrl(const std::string& url) override {
        opened.push_back(url);
        return true;
    }

    // Calls are kept in order and with repeats, so comparing the whole vector also catches an
    // extra dialog. The entries are the folders the dialogs started from, not the ones picked.
    std::vector<std::string> pickedFrom;
    std::vector<std::string> copied;
    int quitRequests = 0;
    std::vector<std::string> opened;
};

// Polls `done` until it holds; the deadline only guards against a hang.
bool eventually(const std::function<bool()>& done) {
    // A steady clock keeps a change of the system time from cutting the wait short or stretching
    // it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The condition comes before the deadline, so one that already holds returns without sleeping.
    // done runs once per round and may do work of its own, such as app.pollRun(), so it must bear
    // being called many times.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The base configuration of these tests. home is the fixture's temporary folder, and every path
// made here lies below it.
AppConfig previewConfig(const std::string& home) {
    AppConfig config;
    // The update cases are measured against this version: 9.9.9 is newer, 0.1.3 is equal and 0.0.9
    // is older. Changing it means going through those rows again.
    config.version = "0.1.3";
    config.home = home;
    config.preview = true;
    config.source.url = kReleaseListUrl;
    config.source.profileId = "zarnith-default";
    config.source.trustedHost = kDownloadHost;
    // The init-capture stores the finished path in the closure, which outlives the home parameter.
    // Nothing here creates the folder.
    config.findDownloadsFolder = [folder = home + "/Downloads"] { return folder; };
    return config;
}

// A windowed configuration whose release list (and optionally update list) is on the server.
AppConfig liveConfig(const std::string& home, const std::string& listUrl, const std::string& updateUrl = "") {
    // Only the fields that differ from a preview are replaced. trustedHost stays kDownloadHost
    // although the list comes from the loopback server, so the update test has to offer its
    // download on that host.
    AppConfig config = previewConfig(home);
    config.preview = false;
    config.source.url = listUrl;
    config.source.custom = true;
    config.updateUrl = updateUrl;
    return config;
}

// Polls the check the way frames do, until it has published something.
void settleReleaseCheck(App& app) {
    // A result reaches app.release or app.releaseError only through pollReleaseCheck, so each
    // round polls before it looks. Either one ends the wait, and the caller must check which it
    // got. With a release already held this returns after the first poll, so it can't wait for the
    // result of a later retry. A failed ASSERT leaves only this helper, not the test that called
    // it.
    ASSERT_TRUE(eventually([&] {
        app.pollReleaseCheck();
        return app.release.has_value() || !app.releaseError.empty();
    }));
}

// GoogleTest builds a new fixture for each test, so recorded calls, files and routes never carry
// over. An App declared in a test body is destroyed before these members, so the services and the
// server outlive it.
class AppTest : public ::testing::Test {
protected:
    RecordingServices services;
    TempFolder home;
    HttpServer server;
};

// A preview has its release as soon as it is constructed: no check object exists and nothing has
// to be polled first.
TEST_F(AppTest, PreviewStartsWithTheSampleReleaseAndNoCheck) {
    App app(services, Assets{}, previewConfig(home.string()));

    ASSERT_TRUE(app.release.has_value());
    EXPECT_EQ(app.release->sha256, sampleRelease().sha256);
    EXPECT_EQ(app.releaseCheck, nullptr);
    EXPECT_FALSE(app.animating(0.0));
    EXPECT_STREQ(app.viewName(), "install");
    // The starting choice is the Minecraft Launcher entry, both options on, no Downloads folder.
    EXPECT_EQ(app.choice.destination, Destination::MinecraftLauncher);
    // Both options are on in app.choice itself, before anything has been chosen or started.
    EXPECT_TRUE(app.choice.createInstallation && app.choice.ownGameFolder);
    EXPECT_TRUE(app.choice.downloadsFolder.empty());
}

TEST_F(AppTest, ViewNamesFollowNavigation) {
    App app(services, Assets{}, previewConfig(home.string()));
    const struct {
        std::function<void(App&)> act;
        const char* name;
    } cases[] = {
        {[](App& a) { a.showTab(Tab::Notes); }, "notes"},
        {[](App& a) { a.showTab(Tab::Options); }, "options"},
        {[](App& a) { a.showChooser(); }, "choose"},
        {[](App& a) { a.showTab(Tab::Install); }, "install"},
        {[](App& a) { a.showInstalling(50.0, 2.2); }, "installing"},
        {[](App& a) { a.cancelInstall(); }, "install"},
        {[](App& a) { a.showDone(); }, "done"},
        {[](App& a) { a.showFailed(); }, "failed"},
        {[](App& a) { a.showManage(); }, "manage"},
    };
    // One App walks through all rows, so their order matters: each step starts in the view the
    // last one left. The cancelInstall row needs the run that showInstalling started just before
    // it.
    for (const auto& step : cases) {
        step.act(app);
        EXPECT_STREQ(app.viewName(), step.name);
    }
}

TEST_F(AppTest, ChooserOpensEmptyAndChoosingKeepsTheView) {
    App app(services, Assets{}, previewConfig(home.string()));
    // Choosing before the chooser opens gives showChooser something to clear; without this the
    // check on hasChoice would pass even if it cleared nothing.
    app.choose(Destination::PrismLauncher);
    app.showChooser();
    EXPECT_FALSE(app.hasChoice);
    app.choose(Destination::ModrinthApp);
    EXPECT_TRUE(app.hasChoice);
    EXPECT_EQ(app.chosen, Destination::ModrinthApp);
    // Choosing only marks an entry. Leaving the chooser takes a separate call such as
    // startInstall.
    EXPECT_EQ(app.view, View::Chooser);
}

TEST_F(AppTest, CurrentChoiceComesFromTheChosenFolderAndOptions) {
    App app(services, Assets{}, previewConfig(home.string()));
    // The slots of folders follow the Destination values: 0 is the Minecraft Launcher, 3 Prism
    // Launcher and 4 another folder. Overwriting them makes the test independent of what was
    // detected, and the differing found flags show which slot an answer came from.
    app.folders[3] = Launcher{Destination::PrismLauncher, "/srv/prism", true};
    app.folders[0] = Launcher{Destination::MinecraftLauncher, "/srv/minecraft", false};

    const struct {
        bool hasChoice;
        Destination chosen;
        bool createInstallation, ownGameFolder;
        Destination destination;
        const char* folder;
        bool found, wantOwnFolder;
    } cases[] = {
        // Nothing chosen means the Minecraft Launcher.
        {false, Destination::PrismLauncher, true, true, Destination::MinecraftLauncher, "/srv/minecraft", false, true},
        {true, Destination::PrismLauncher, true, true, Destination::PrismLauncher, "/srv/prism", true, true},
        // Its own game folder only counts together with an installation.
        {true, Destination::MinecraftLauncher, false, true, Destination::MinecraftLauncher, "/srv/minecraft", false, false},
        {true, Destination::MinecraftLauncher, true, false, Destination::MinecraftLauncher, "/srv/minecraft", false, false},
    };
    // Every input is set anew in each round, so the rows don't depend on their order. In the
    // first, chosen names Prism Launcher but hasChoice is false, so the answer is slot 0:
    // /srv/minecraft, not found.
    for (const auto& c : cases) {
        app.hasChoice = c.hasChoice;
        app.chosen = c.chosen;
        app.createInstallation = c.createInstallation;
        app.ownGameFolder = c.ownGameFolder;
        const InstallChoice choice = app.currentChoice();
        EXPECT_EQ(choice.destination, c.destination);
        EXPECT_EQ(choice.folder, c.folder);
        EXPECT_EQ(choice.found, c.found);
        EXPECT_EQ(choice.createInstallation, c.createInstallation);
        EXPECT_EQ(choice.ownGameFolder, c.wantOwnFolder);
        // currentChoice leaves the Downloads folder empty; startInstall fills it in when the
        // destination is a package.
        EXPECT_EQ(choice.downloadsFolder, "");
    }
}

// Another folder that holds a server is set up as one only once its row is ticked; a folder with
// no server in it stays another folder whatever the row says.
TEST_F(AppTest, AnotherFolderBecomesAServerOnlyWhenTicked) {
    App app(services, Assets{}, previewConfig(home.string()));
    // The eula.txt is what makes smp count as a server, even though it doesn't accept the EULA.
    // The file in jars gives that folder content without making it a server.
    ASSERT_TRUE(test::writeTestFile(home / "smp" / "eula.txt", "eula=false\n"));
    ASSERT_TRUE(test::writeTestFile(home / "jars" / "notes.txt", "no server here"));
    const struct {
        const char* folder;
        bool ticked;
        Destination destination;
    } cases[] = {
        {"smp", false, Destination::OtherFolder},
        {"smp", true, Destination::Server},
        {"jars", true, Destination::OtherFolder},
        {"smp", true, Destination::Server}, // read again once the folder changes back
    };
    for (const auto& c : cases) {
        // Slot 4 is inspected again in each round, as whether the folder holds a server is learned
        // from the folder itself. The tick alone can't turn jars into a server.
        app.folders[4] = inspectFolder(Destination::OtherFolder, (home / c.folder).string());
        app.setUpServer = c.ticked;
        app.choose(Destination::OtherFolder);
        EXPECT_EQ(app.currentChoice().destination, c.destination) << c.folder << " " << c.ticked;
        // Becoming a server changes the destination only; the folder stays the one picked.
        EXPECT_EQ(app.currentChoice().folder, (home / c.folder).string());
    }
    app.showDone();
    // The loop's last row left smp in the slot with its row ticked, so the choice that showDone
    // fixes is the server.
    EXPECT_EQ(app.choice.destination, Destination::Server);
    EXPECT_EQ(howToPlay(app.choice, *app.release), "The server is ready. Once its eula.txt accepts Minecraft's EULA, start it from its "
                                                    "folder with ./start.sh.");
}

// The Downloads folder is looked up once, and only when a package is about to be built: the
// lookup reads the user's settings, which may be anything.
TEST_F(AppTest, DownloadsFolderIsLookedUpOnlyForAPackage) {
    AppConfig config = previewConfig(home.string());
    // The closure counts through a reference to this local, so it has to be declared before the
    // App that keeps the closure.
    int lookups = 0;
    config.findDownloadsFolder = [&lookups] {
        ++lookups;
        return std::string("/srv/dl");
    };
    App app(services, Assets{}, std::move(config));
    // Prism Launcher isn't a package, so neither starting the run nor forcing its outcome may
    // trigger the lookup.
    app.choose(Destination::PrismLauncher);
    app.startInstall(1.0);
    app.showDone();
    EXPECT_EQ(lookups, 0);
    EXPECT_EQ(app.choice.downloadsFolder, "");

    for (const Destination package : {Destination::CurseForge, Destination::ModrinthApp}) {
        app.choose(package);
        app.startInstall(2.0);
        EXPECT_EQ(app.choice.downloadsFolder, "/srv/dl");
        app.showDone();
        EXPECT_TRUE(app.outcome.packFile.starts_with("/srv/dl/")) << app.outcome.packFile;
    }
    // Two packages were started but only one lookup made, so the second used the remembered
    // answer.
    EXPECT_EQ(lookups, 1);
}

TEST_F(AppTest, PreviewRunWalksThePlanToTheSuccessScreen) {
    App app(services, Assets{}, previewConfig(home.string()));
    // The first argument is the frame time and the second how far into the plan the run already
    // is, so at 100.0 it stands at 2.2 s.
    app.showInstalling(100.0, 2.2);
    ASSERT_EQ(app.view, View::Installing);
    ASSERT_NE(app.run, nullptr);
    EXPECT_EQ(app.choice.destination, Destination::MinecraftLauncher);
    EXPECT_TRUE(app.animating(100.0));

    // 2.2 s in: past the release list (0.8 s), inside the download.
    app.now = 100.0;
    // pollRun takes no time argument and reads app.now, so now has to be set before each poll.
    app.pollRun();
    ASSERT_NE(app.run, nullptr);
    const RunSnapshot during = app.run->snapshot();
    ASSERT_GE(during.steps.size(), 2u);
    EXPECT_EQ(during.steps[0].state, InstallStep::Done);
    EXPECT_EQ(during.steps[1].state, InstallStep::Running);
    EXPECT_FALSE(during.finished);

    // A hundred seconds on, the run stands at 102.2 s, past the end of its plan. This one poll
    // takes the outcome, lets go of the run and switches the view.
    app.now = 200.0;
    app.pollRun();
    EXPECT_EQ(app.run, nullptr);
    EXPECT_EQ(app.view, View::Done);
    EXPECT_TRUE(app.outcome.finished);
    EXPECT_FALSE(app.outcome.failed);
    // The outcome carries only the core of the version, so the sample's version is cut down the
    // same way before comparing.
    EXPECT_EQ(app.outcome.version, format::versionCore(sampleRelease().version));
    EXPECT_FALSE(app.animating(200.0));
}

TEST_F(AppTest, CancelledPreviewIsRetiredUntilItsClockRunsOut) {
    App app(services, Assets{}, previewConfig(home.string()));
    app.showInstalling(10.0, 0.0);
    // Cancelling moves the run from app.run to retiredRuns and returns to the install view in the
    // same call. The retired run still counts as animation, which keeps frames coming, and with
    // them the polls that remove it.
    app.cancelInstall();
    EXPECT_EQ(app.run, nullptr);
    EXPECT_STREQ(app.viewName(), "install");
    ASSERT_EQ(app.retiredRuns.size(), 1u);
    EXPECT_TRUE(app.animating(10.0));

    // One second in, the plan is still going, so the poll must keep the retired run. At 60.0 it is
    // 50 s in and can be dropped.
    app.now = 11.0;
    app.pollRun();
    EXPECT_EQ(app.retiredRuns.size(), 1u);
    app.now = 60.0;
    app.pollRun();
    EXPECT_TRUE(app.retiredRuns.empty());
    EXPECT_FALSE(app.animating(60.0));
    // The cancelled run's result is never shown.
    EXPECT_STREQ(app.viewName(), "install");
}

TEST_F(AppTest, ForcedOutcomesDescribeTheChosenDestination) {
    const ReleaseFile sample = sampleRelease();
    const struct {
        bool choose;
        Destination destination;
        bool hasPackFile;
    } cases[] = {
        {false, Destination::MinecraftLauncher, false},
        {true, Destination::MinecraftLauncher, false},
        {true, Destination::CurseForge, true},
        {true, Destination::ModrinthApp, true},
        {true, Destination::OtherFolder, false},
    };
    // Each row gets its own App, so a destination chosen in one can't leak into the next. The
    // first row chooses nothing and falls back to the Minecraft Launcher.
    for (const auto& c : cases) {
        App app(services, Assets{}, previewConfig(home.string()));
        if (c.choose)
            app.choose(c.destination);
        app.showDone();
        EXPECT_EQ(app.view, View::Done);
        EXPECT_EQ(app.choice.destination, c.destination);
        EXPECT_TRUE(app.outcome.finished);
        EXPECT_FALSE(app.outcome.failed);
        EXPECT_EQ(app.outcome.version, format::versionCore(sample.version));
        // showDone has just filled app.choice, so packPath works from the same choice as the
        // outcome. Destinations that aren't packages must leave packFile empty.
        EXPECT_EQ(app.outcome.packFile, c.hasPackFile ? packPath(app.choice, sample) : std::string());
        if (c.destination == Destination::ModrinthApp) {
            EXPECT_TRUE(app.outcome.packFile.ends_with(".mrpack")) << app.outcome.packFile;
        }
    }

    App app(services, Assets{}, previewConfig(home.string()));
    app.choose(Destination::PrismLauncher);
    app.showFailed();
    EXPECT_EQ(app.view, View::Failed);
    EXPECT_EQ(app.choice.destination, Destination::PrismLauncher);
    // finished says that the run is over and failed how it ended, so a failure sets both.
    EXPECT_TRUE(app.outcome.finished && app.outcome.failed);
    EXPECT_EQ(app.outcome.error.str(), "Couldn't download ZARNITH: couldn't find downloads.zarnith.dev (check your "
                                 "internet connection or DNS).");
}

TEST_F(AppTest, FolderDialogAnswersOnlyCountForAnOpenDialog) {
    App app(services, Assets{}, previewConfig(home.string()));
    const std::filesystem::path picked = home / "picked";
    std::filesystem::create_directories(picked);

    // The dialog opens at the folder the slot holds at that moment, so a recognisable one is
    // planted first.
    app.folders[3].folder = "/start/here";
    app.pickFolderFor(Destination::PrismLauncher);
    ASSERT_EQ(services.pickedFrom, std::vector<std::string>{"/start/here"});
    EXPECT_TRUE(app.picking);

    // The answer carries no destination. The App has to remember which slot it asked for, and that
    // memory counts only while picking is set.
    app.onFolderPicked(picked.string());
    EXPECT_FALSE(app.picking);
    EXPECT_EQ(app.folders[3].destination, Destination::PrismLauncher);
    EXPECT_EQ(app.folders[3].folder, picked.string());
    EXPECT_TRUE(app.folders[3].found);
    // The detected folders stay as they were, for "Use default".
    EXPECT_NE(app.launchers[3].folder, picked.string());

    // Nobody asked: ignored.
    app.onFolderPicked((home / "elsewhere").string());
    // The previous answer closed the dialog, so this one belongs to no request and slot 3 keeps
    // its folder.
    EXPECT_EQ(app.folders[3].folder, picked.string());

    // An empty answer changes nothing but closes the dialog.
    app.pickFolderFor(Destination::OtherFolder);
    app.onFolderPicked("");
    EXPECT_FALSE(app.picking);
    EXPECT_TRUE(app.folders[4].folder.empty());
}

TEST_F(AppTest, FolderDialogErrorAndCopyFeedbackAnimateForTheirTime) {
    App app(services, Assets{}, previewConfig(home.string()));
    app.pickFolderFor(Destination::MinecraftLauncher);
    // The failure is stamped with app.now, so the time has to be set before it is reported.
    app.now = 20.0;
    app.onFolderPickFailed("no folder dialog is available");
    EXPECT_FALSE(app.picking);
    EXPECT_EQ(app.pickError, "no folder dialog is available");
    EXPECT_EQ(app.pickErrorAt, 20.0);
    // The error is shown for 8 s with the end included: 20 + 8 = 28.0 still animates and 28.01
    // doesn't.
    EXPECT_TRUE(app.animating(28.0));
    EXPECT_FALSE(app.animating(28.01));

    // Clearing the error leaves the copy feedback as the only thing that can animate.
    app.pickError.clear();
    app.copiedAt = 40.0;
    // Copy feedback lasts 2.5 s with the end left out: 40 + 2.5 = 42.5, so 42.49 still animates
    // and 42.5 no longer does. The folder error's limit, in contrast, is inclusive.
    EXPECT_TRUE(app.animating(42.49));
    EXPECT_FALSE(app.animating(42.5));
}

TEST_F(AppTest, ReleaseCheckDeliversTheReleaseAndANewerInstaller) {
    const std::string listUrl = server.serveReleaseList("/v1/downloads.json", {ServedRelease{}});
    // Only an https address on the trusted host may be announced; the row with plain http on the
    // same host is turned down.
    const std::string trusted = std::string("https://") + kDownloadHost + "/installer/zarnith-installer-9.9.9";
    const struct {
        const char* document;
        bool announced;
    } cases[] = {
        {R"({"version":"9.9.9","files":{"linux":{"url":"URL"}}})", true},
        // Without a usable URL, or not newer, nothing is announced.
        {R"({"version":"9.9.9"})", false},
        {R"({"version":"9.9.9","files":{"linux":{"url":"http://downloads.zarnith.dev/x"}}})", false},
        {R"({"version":"0.1.3","files":{"linux":{"url":"URL"}}})", false},
        {R"({"version":"0.0.9","files":{"linux":{"url":"URL"}}})", false},
    };
    for (const auto& c : cases) {
        std::string document = c.document;
        // The search is case-sensitive, so it skips the "url" key and finds the placeholder value.
        // Rows without a placeholder are served as written.
        if (const size_t at = document.find("URL"); at != std::string::npos)
            document.replace(at, 3, trusted);
        test::serveSigned(server, "/installer/latest.json", document);

        App app(services, Assets{}, liveConfig(home.string(), listUrl, server.url("/installer/latest.json")));
        // The constructor starts the check itself, so it is already pending, and animating, before
        // the first poll.
        ASSERT_NE(app.releaseCheck, nullptr);
        EXPECT_TRUE(app.animating(0.0));
        // Every document here names a version, so the check's last publication carries one.
        ASSERT_TRUE(eventually([&] { return !app.releaseCheck->result().updateVersion.empty(); })) << document;
        // The wait above looked at the check itself, as settleReleaseCheck could stop at the
        // release before the update list has been read. With both published, one poll delivers
        // everything.
        app.pollReleaseCheck();
        ASSERT_TRUE(app.release.has_value()) << app.releaseError;
        EXPECT_EQ(app.release->version, "1.0.3");
        EXPECT_FALSE(app.animating(0.0));
        // Version and address are announced together or not at all: a newer version without a
        // usable address leaves both empty.
        EXPECT_EQ(app.updateVersion, c.announced ? "9.9.9" : "") << document;
        EXPECT_EQ(app.updateUrl, c.announced ? trusted : "") << document;
    }
}

// The window refuses what the terminal refuses, in the same words.
TEST_F(AppTest, AListWhoseSignatureFailsIsTheChecksError) {
    const std::string listUrl = server.serveReleaseList("/v1/downloads.json", {ServedRelease{}});
    // The list stays as served, but its signature is replaced by one made over "{}". The signature
    // is therefore present and fails on its content, rather than being absent.
    server.route("/v1/downloads.json.minisig", HttpReply::text(test::signList("{}", "downloads.json")));
    App app(services, Assets{}, liveConfig(home.string(), listUrl));
    settleReleaseCheck(app);
    EXPECT_FALSE(app.release.has_value());
    EXPECT_EQ(app.releaseError, "the release list's signature doesn't match ZARNITH's keys, so it may have been "
                                "changed on the way");
}

// A list that can't be read now is stood in for by the one kept when it last passed its checks,
// and the window knows it came from there.
TEST_F(AppTest, AKeptListStandsInForAListThatCantBeRead) {
    const std::string listUrl = server.serveReleaseList("/v1/downloads.json", {ServedRelease{}});
    test::serveSigned(server, "/v1/downloads.json", server.releaseList({ServedRelease{}}).dump());
    AppConfig config = liveConfig(home.string(), listUrl);
    // Both Apps below get a copy of this configuration and share one cache through the pointer,
    // which is how the second finds what the first kept.
    config.source.kept = std::make_shared<const DownloadCache>(home.path() / "cache");
    {
        // The first App reads the list from the server, which fills the cache, and its
        // releaseKeptAt of 0 marks a list that was not a kept one. The inner scope ends this App
        // before the server starts to refuse.
        App app(services, Assets{}, config);
        settleReleaseCheck(app);
        ASSERT_TRUE(app.release.has_value()) << app.releaseError;
        EXPECT_EQ(app.releaseKeptAt, 0);
    }
    server.route("/v1/downloads.json", HttpReply::withStatus(503));
    App app(services, Assets{}, config);
    settleReleaseCheck(app);
    ASSERT_TRUE(app.release.has_value()) << app.releaseError;
    EXPECT_EQ(app.release->version, "1.0.3");
    // Any value but 0 says that the release came from the kept list. The failed read isn't
    // reported as an error, since there is a release to show.
    EXPECT_NE(app.releaseKeptAt, 0);
    EXPECT_TRUE(app.releaseError.empty());
}

TEST_F(AppTest, ReleaseCheckFailureShowsUntilARetrySucceeds) {
    server.route("/v1/downloads.json", HttpReply::withStatus(503));
    App app(services, Assets{}, liveConfig(home.string(), server.url("/v1/downloads.json")));
    EXPECT_STREQ(app.viewName(), "install");
    // Forcing the progress screen before a release is known only picks the Minecraft Launcher.
    app.showInstalling(0.0, 2.2);
    // This can't race with the check: its result reaches the App only through pollReleaseCheck,
    // which hasn't been called yet, so no release is known here however fast the server answers.
    EXPECT_STREQ(app.viewName(), "install");
    EXPECT_TRUE(app.hasChoice);
    EXPECT_EQ(app.chosen, Destination::MinecraftLauncher);
    EXPECT_EQ(app.run, nullptr);
    settleReleaseCheck(app);
    EXPECT_FALSE(app.release.has_value());
    EXPECT_NE(app.releaseError.find("503"), std::string::npos) << app.releaseError;
    EXPECT_FALSE(app.animating(0.0));

    // Without a release nothing starts, and the chooser stays.
    app.showChooser();
    app.choose(Destination::OtherFolder);
    app.startInstall(1.0);
    EXPECT_EQ(app.run, nullptr);
    EXPECT_STREQ(app.viewName(), "choose");

    // The good list has to be in place before the retry, which sends a new request.
    server.serveReleaseList("/v1/downloads.json", {ServedRelease{}});
    app.retryReleaseCheck();
    // The old error goes away with the retry itself, not with its result, and the window animates
    // again while the check is pending.
    EXPECT_TRUE(app.releaseError.empty());
    EXPECT_TRUE(app.animating(0.0));
    settleReleaseCheck(app);
    ASSERT_TRUE(app.release.has_value());

    // A later failure keeps the release and shows no error.
    server.route("/v1/downloads.json", HttpReply::withStatus(500));
    app.retryReleaseCheck();
    // settleReleaseCheck would return at once here, as the App still holds the release from
    // before. The check's own state is what shows that the retry has failed.
    ASSERT_TRUE(eventually([&] { return app.releaseCheck->result().state == ReleaseCheck::State::Failed; }));
    app.pollReleaseCheck();
    EXPECT_TRUE(app.release.has_value());
    EXPECT_TRUE(app.releaseError.empty());
}

// Real jobs into a picked folder: each ends on the screen its outcome calls for.
TEST_F(AppTest, RealRunEndsOnTheOutcomeScreen) {
    ServedRelease served;
    const std::string listUrl = server.serveReleaseList("/v1/downloads.json", {served});
    // Routes are registered by path, so the server's origin is cut off the front of the artifact's
    // full address.
    const std::string artifactPath = server.artifactUrl(served).substr(server.origin().size());

    const struct {
        bool artifactMissing;
        View view;
    } cases[] = {{false, View::Done}, {true, View::Failed}};
    for (const auto& c : cases) {
        // A new folder for each case keeps the file installed by the first from being found by the
        // second, which expects none.
        TempFolder target;
        if (c.artifactMissing)
            server.route(artifactPath, HttpReply::withStatus(404));
        else
            server.route(artifactPath, HttpReply::text(served.bytes, "application/java-archive"));

        App app(services, Assets{}, liveConfig(home.string(), listUrl));
        settleReleaseCheck(app);
        ASSERT_TRUE(app.release.has_value()) << app.releaseError;
        app.showChooser();
        app.choose(Destination::OtherFolder);
        // The folder goes in through the dialog's request and answer, as an answer without an open
        // request would be ignored.
        app.pickFolderFor(Destination::OtherFolder);
        app.onFolderPicked(target.string());
        app.startInstall(0.0);
        ASSERT_EQ(app.view, View::Installing);
        EXPECT_EQ(app.choice.folder, target.string());

        ASSERT_TRUE(eventually([&] {
            // The job works in the background, and only pollRun brings its outcome into the App,
            // so the view can't change unless each round polls.
            app.pollRun();
            return app.view != View::Installing;
        }));
        EXPECT_EQ(app.view, c.view) << app.outcome.error.str();
        EXPECT_EQ(app.run, nullptr);
        EXPECT_TRUE(app.outcome.finished);
        EXPECT_EQ(app.outcome.failed, c.artifactMissing);
        // After a failed download nothing may stand under the final file name.
        EXPECT_EQ(std::filesystem::exists(target / served.fileName), !c.artifactMissing);
        if (c.artifactMissing) {
            EXPECT_FALSE(app.outcome.error.empty());
        }
    }
}

TEST_F(AppTest, CancelledJobReturnsAtOnceAndWindsDownInTheBackground) {
    ServedRelease served;
    const std::string listUrl = server.serveReleaseList("/v1/downloads.json", {served});
    const std::string artifactPath = server.artifactUrl(served).substr(server.origin().size());
    // The artifact's reply stalls, so the job can't finish before the test cancels it.
    server.route(artifactPath, HttpReply::stall(served.bytes, 100));
    TempFolder target;

    App app(services, Assets{}, liveConfig(home.string(), listUrl));
    settleReleaseCheck(app);
    ASSERT_TRUE(app.release.has_value()) << app.releaseError;
    app.choose(Destination::OtherFolder);
    app.pickFolderFor(Destination::OtherFolder);
    app.onFolderPicked(target.string());
    app.startInstall(0.0);
    // Waits until the server reports the stalled reply, so that the cancellation falls in the
    // middle of the download and not before the request.
    ASSERT_TRUE(server.waitForStalls(1));

    // Cancelling doesn't wait for the job: the App is back on the install view while the job is
    // still winding down in retiredRuns.
    app.cancelInstall();
    EXPECT_STREQ(app.viewName(), "install");
    EXPECT_EQ(app.run, nullptr);
    // No poll has happened since the cancellation, so the run is still listed even if its job has
    // already ended.
    ASSERT_EQ(app.retiredRuns.size(), 1u);
    EXPECT_TRUE(app.animating(0.0));

    ASSERT_TRUE(eventually([&] {
        app.pollRun();
        return app.retiredRuns.empty();
    }));
    EXPECT_FALSE(app.animating(0.0));
    EXPECT_STREQ(app.viewName(), "install");
    // Looked at only after the retired run is gone, since until then the job could still be
    // writing.
    EXPECT_FALSE(std::filesystem::exists(target / served.fileName));
}

} // namespace
} // namespace zarnith
