// Every screen and destination state the window can show, for tests that walk them all.
#pragma once

#include "app/app.h"
#include "host/host.h"
#include "release/deployment.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace zarnith::test {

// Host services that do nothing: the walks only draw.
class QuietServices final : public HostServices {
public:
    void pickFolder(const std::string&) override {}
    void copyToClipboard(const std::string&) override {}
    void requestQuit() override { ++quits; }
    bool openUrl(const std::string&) override { return true; }
    int quits = 0;
};

// The screenshot run's configuration for a home folder: a preview of the default release list.
inline AppConfig previewConfig(const std::filesystem::path& home) {
    AppConfig config;
    config.version = "0.1.3";
    config.home = home.string();
    config.preview = true;
    config.source.url = kReleaseListUrl;
    config.source.profileId = "zarnith-default";
    config.source.trustedHost = kDownloadHost;
    config.findDownloadsFolder = [folder = (home / "Downloads").string()] { return folder; };
    return config;
}

struct Screen {
    std::string name;
    std::function<void(App&)> show;
};

// The tabs, the chooser and each destination's panel, progress and outcomes (preview and real),
// and the Manage view of a home whose Prism Launcher holds ZARNITH. `clock` is the frame time.
inline std::vector<Screen> everyScreen(double clock) {
    std::vector<Screen> screens = {
        {"install", [](App& app) { app.showTab(Tab::Install); }},
        // The release list couldn't be read: the release is the kept list's, three days old.
        {"install (kept list)", [](App& app) {
             app.showTab(Tab::Install);
             const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch());
             app.releaseKeptAt = now.count() - 3 * 86400;
         }},
        {"notes", [](App& app) { app.showTab(Tab::Notes); }},
        {"options", [](App& app) { app.showTab(Tab::Options); }},
        {"choose", [](App& app) { app.showChooser(); }},
    };
    const char* names[] = {"minecraft", "curseforge", "modrinth", "prism", "folder"};
    for (int d = 0; d < kDestinationCount; ++d) {
        const auto destination = static_cast<Destination>(d);
        const std::string name = names[d];
        screens.push_back({"choose/" + name, [=](App& app) {
                               app.showChooser();
                               app.choose(destination);
                           }});
        screens.push_back({"installing/" + name, [=](App& app) {
                               app.choose(destination);
                               app.showInstalling(clock, 2.2);
                           }});
        // The outcome screens as the screenshot run shows them, and as a real run leaves them.
        // A failure says the same for every destination outside the preview: one is enough.
        for (const bool preview : {true, false}) {
            const std::string mode = preview ? "" : " (real)";
            screens.push_back({"done/" + name + mode, [=](App& app) {
                                   app.config.preview = preview;
                                   app.choose(destination);
                                   app.showDone();
                               }});
            if (preview || destination == Destination::MinecraftLauncher)
                screens.push_back({"failed/" + name + mode, [=](App& app) {
                                       app.config.preview = preview;
                                       app.choose(destination);
                                       app.showFailed();
                                   }});
        }
        if (destination == Destination::PrismLauncher) {
            // The home's Prism Launcher holds ZARNITH (see below): its list, and a question.
            screens.push_back({"manage/prism", [=](App& app) {
                                   app.choose(destination);
                                   app.showManage();
                               }});
            screens.push_back({"manage/prism (confirm)", [=](App& app) {
                                   app.choose(destination);
                                   app.showManage();
                                   app.askAction(ManageAction::Remove, 0);
                               }});
        }
        if (destination == Destination::ModrinthApp)
            screens.push_back({"done/modrinth (real, opened)", [=](App& app) {
                                   app.config.preview = false;
                                   app.choose(destination);
                                   app.showDone();
                                   app.outcome.opened = true;
                               }});
    }
    // Another folder that holds a server: its check row unticked and ticked, and the outcome.
    const auto serverFolder = [](App& app, bool ticked) {
        const std::filesystem::path folder = std::filesystem::path(app.config.home) / "smp";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "server.properties") << "level-name=world\n";
        app.folders[static_cast<size_t>(Destination::OtherFolder)] = inspectFolder(Destination::OtherFolder, folder.string());
        app.setUpServer = ticked;
        app.choose(Destination::OtherFolder);
    };
    for (const bool ticked : {false, true})
        screens.push_back({std::string("choose/folder (server") + (ticked ? ", ticked)" : ")"), [=](App& app) {
                               app.showChooser();
                               serverFolder(app, ticked);
                           }});
    screens.push_back({"done/folder (server, real)", [=](App& app) {
                           app.config.preview = false;
                           serverFolder(app, true);
                           app.showDone();
                       }});
    return screens;
}

} // namespace zarnith::test
