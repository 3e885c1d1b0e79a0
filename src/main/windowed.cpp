#include "main/windowed.h"

#include <SDL3/SDL_log.h>
#include <SDL3/SDL_messagebox.h>

#include <algorithm>
#include <memory>
#include <string>

#include <imgui.h>

#include "app/app.h"
#include "catalog/catalog.h"
#include "host/host.h"
#include "main/config.h"

namespace zarnith {

namespace {

// Frames drawn after each batch of events, so that hover and press states settle.
constexpr int kFramesAfterInput = 3;

// The first screen asked for on the command line. The steps are independent and ordered:
// the chooser clears the choice before --destination picks one, and the forced run and
// outcome screens use whatever destination is picked by then.
void forceFirstScreen(App& app, const CommandLine& commandLine, double t0) {
    const std::string& screen = commandLine.screen;
    if (screen == "choose")
        app.showChooser();
    if (const std::optional<Destination> destination = destinationFromName(commandLine.destination))
        app.choose(*destination);
    if (screen == "notes")
        app.showTab(Tab::Notes);
    if (screen == "options")
        app.showTab(Tab::Options);
    if (screen == "installing")
        app.showInstalling(t0, 2.2);
    if (screen == "done")
        app.showDone();
    if (screen == "failed")
        app.showFailed();
    if (screen == "manage")
        app.showManage();
}

// Draws only while something changes: a few frames after each batch of input, every frame
// while the App animates and one more once it stops, so that the last state (a feedback that
// has timed out, a finished check) is not left on screen. Otherwise the loop sleeps in the
// event wait and draws nothing, even when a wait ends without an event.
int frameLoop(Host& host, App& app) {
    int pending = kFramesAfterInput;
    bool wasAnimating = false;
    while (!host.quit) {
        const bool animating = app.animating(host.seconds());
        if (animating || wasAnimating)
            pending = std::max(pending, 1);
        wasAnimating = animating;

        if (host.processEvents(pending <= 0 || host.minimized()))
            pending = kFramesAfterInput;
        if (host.quit)
            break;
        if (host.minimized() || pending <= 0)
            continue;
        for (const std::string& folder : host.takePickedFolders())
            app.onFolderPicked(folder);
        for (const std::string& message : host.takePickErrors())
            app.onFolderPickFailed(message);
        host.frame(app, host.seconds(), std::string());
        --pending;
    }
    return 0;
}

// Replays the key presses on a frozen clock, saves the last frame and checks the screen. Only
// the last frame is seen, so only it is rendered; the ones before settle Dear ImGui's state.
// The clock is the one the first screen was forced at, so a preview run shows the same progress
// however long the start took.
int scriptedRun(Host& host, App& app, const CommandLine& commandLine, double t) {
    for (int i = 0; i < 3; ++i)
        host.unseenFrame(app, t);

    ImGuiIO& io = ImGui::GetIO();
    for (const KeyPress& press : commandLine.keys) {
        if (press.shift)
            io.AddKeyEvent(ImGuiMod_Shift, true);
        io.AddKeyEvent(press.key, true);
        host.unseenFrame(app, t);
        io.AddKeyEvent(press.key, false);
        if (press.shift)
            io.AddKeyEvent(ImGuiMod_Shift, false);
        host.unseenFrame(app, t);
    }

    if (!host.frame(app, t, commandLine.screenshot))
        return 1;
    const std::string showing = app.viewName();
    if (!commandLine.expect.empty() && commandLine.expect != showing) {
        // TRANSLATORS: %1$s and %2$s are screen names of the command line (install, notes, ...).
        SDL_Log("%s", catalog::tr("Expected the %1$s screen, but %2$s is showing", commandLine.expect, showing).c_str());
        return 3;
    }
    return 0;
}

} // namespace

int runWindowed(const CommandLine& commandLine) {
    const bool screenshotRun = !commandLine.screenshot.empty();

    HostOptions options;
    options.width = commandLine.width;
    options.height = commandLine.height;
    options.offscreen = screenshotRun;
    options.scale = commandLine.scale;

    std::string error;
    std::unique_ptr<Host> host = Host::create(options, error);
    if (!host) {
        SDL_Log("%s", catalog::tr("Cannot start: %1$s", error).c_str());
        if (!screenshotRun) {
            // Without a display this fails too; the log line and the exit code still tell.
            // TRANSLATORS: a message box; %1$s is the reason, in the system's or the library's words.
            const std::string text = catalog::tr("The installer could not start.\n\n%1$s", error);
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "ZARNITH Installer", text.c_str(), nullptr);
        }
        return 1;
    }

    int exitCode = 0;
    {
        // The App holds references into the host, so it goes first.
        App app(*host, host->assets(), makeConfig(commandLine, screenshotRun));
        if (!screenshotRun)
            host->enableLiveRedraw(app);
        const double t0 = host->seconds();
        forceFirstScreen(app, commandLine, t0);
        exitCode = screenshotRun ? scriptedRun(*host, app, commandLine, t0) : frameLoop(*host, app);
    }
    host.reset();
    return exitCode;
}

} // namespace zarnith
