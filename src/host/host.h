#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <SDL3/SDL_rect.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "host/art_decoder.h"
#include "host/fonts.h"
#include "host/texture.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
union SDL_Event;

namespace zarnith {

class App;

// Start options of the host.
struct HostOptions {
    int width = 1000;       // base window size in layout units
    int height = 640;
    bool offscreen = false; // screenshot run: offscreen video driver, software renderer
    float scale = 0.0f;     // fixed layout scale; 0 = automatic
};

// What the App may ask of the platform.
class HostServices {
public:
    virtual ~HostServices() = default;
    // Opens the folder dialog (in `startFolder` when not empty); the answer arrives later
    // through the host's queues.
    virtual void pickFolder(const std::string& startFolder) = 0;
    virtual void copyToClipboard(const std::string& text) = 0;
    virtual void requestQuit() = 0;
    // Opens an https or file URL with the desktop's default handler.
    virtual bool openUrl(const std::string& url) = 0;
};

// The platform layer of the windowed and screenshot runs: SDL window and renderer, Dear ImGui
// with its SDL3 and SDL_Renderer backends, the fonts and the pictures. Must outlive the App.
class Host final : public HostServices {
public:
    // Builds and initialises a host; null with `error` set on failure.
    static std::unique_ptr<Host> create(const HostOptions& options, std::string& error);
    ~Host() override;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Draws one frame of the App (anything with `frame(ImRect, float scale, double time)`);
    // saves it as PNG when `screenshotPath` is not empty. False only when a requested
    // screenshot could not be saved. A template, so that the host needs no App header.
    template <typename AppT>
    bool frame(AppT& app, double time, const std::string& screenshotPath) {
        return frameWith([&](const ImRect& area, float layout) { app.frame(area, layout, time); },
                         screenshotPath);
    }
    // The same frame with any body: it is called inside the full-window Dear ImGui window with
    // the window's rectangle and the layout scale.
    bool frameWith(const std::function<void(const ImRect& area, float scale)>& body,
                   const std::string& screenshotPath);
    // Runs a frame of the App as `frame` does, texture changes included, but renders and
    // presents nothing: for frames nobody sees, like the scripted run's frames before its last,
    // which only settle Dear ImGui's state.
    template <typename AppT>
    void unseenFrame(AppT& app, double time) {
        unseenFrameWith([&](const ImRect& area, float layout) { app.frame(area, layout, time); });
    }
    void unseenFrameWith(const std::function<void(const ImRect& area, float scale)>& body);
    // Handles pending events, first waiting up to 500 ms for one when `wait`. True when at
    // least one event was handled.
    bool processEvents(bool wait);
    bool minimized() const;
    double seconds() const;
    float layoutScale() const;
    // Redraws `app` while the user resizes the window (once; later calls do nothing).
    template <typename AppT>
    void enableLiveRedraw(AppT& app) {
        if (liveApp)
            return;
        if (addLiveRedraw([this, &app] { frame(app, seconds(), std::string()); }))
            liveApp = &app;
    }
    std::vector<std::string> takePickedFolders();
    std::vector<std::string> takePickErrors();
    Assets assets() const;

    // HostServices
    void pickFolder(const std::string& startFolder) override;
    void copyToClipboard(const std::string& text) override;
    void requestQuit() override;
    bool openUrl(const std::string& url) override;

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool imguiReady = false;
    bool sdlReady = false;
    bool offscreen = false;
    float scale = 0.0f;        // fixed layout scale, 0 = automatic
    float appliedScale = 1.0f; // the scale the window size was last computed for
    int baseWidth = 1000;
    int baseHeight = 640;
    bool quit = false;         // only ever goes from false to true
    std::uint32_t folderEvent = 0;
    std::vector<std::string> pickedFolders;
    std::vector<std::string> pickErrors;
    App* liveApp = nullptr; // the App redrawn during live resizing (through liveRedraw)
    bool inFrame = false;
    Fonts fonts;
    Texture home;
    Texture done;
    Texture marks[4][3];
    std::function<void()> liveRedraw;

    // Handed to SDL. The folder-dialog callback may run on any thread: it only posts an event
    // of type `folderEvent` (passed as the user data) and touches no Host state.
    static void onFolderChosen(void* userdata, const char* const* filelist, int filter);
    static bool onEventWatch(void* userdata, SDL_Event* event);

private:
    // A picture with a blank texture of its size, decoded when a frame first draws it: most
    // screens show one piece of art, and decoding the others would only delay the first frame.
    struct PendingPicture {
        Texture* texture = nullptr;
        std::span<const unsigned char> bytes;
        int art = -1; // the picture's index in artDecoder, or -1 when decoded here
    };

    Host() = default;
    bool addLiveRedraw(std::function<void()> redraw);
    bool init(const HostOptions& options, std::string& error);
    bool loadFonts(std::string& error);
    SDL_Renderer* createRenderer();
    void paceFrame();
    void loadPictures();
    void fillDrawnPictures(const ImDrawData& drawData);
    bool checkPixelSize(int width, int height, std::string& error) const;
    void noteFirstPresent();
    // Dear ImGui's part of a frame: new frame, the full-window window with `body`, Render.
    void buildFrame(const std::function<void(const ImRect& area, float scale)>& body);

    std::unique_ptr<ArtDecoder> artDecoder; // the two pieces of art, decoded while SDL starts
    std::vector<PendingPicture> pendingPictures;
    bool logFirstPresent = false; // ZARNITH_LOG_FIRST_FRAME is set and nothing was presented yet
    bool paced = false;           // the window has no vsync: paceFrame holds frames to the display's rate
    Uint64 nextFrameAt = 0;       // SDL ticks (ns) before which the next paced frame waits
    // The window size for layout scale s: the base size on the first call, else the current
    // size rescaled; within the display, and at least the layout's minimum.
    SDL_Point windowSizeFor(bool first, float s) const;
    void applyWindowScale(bool first);
};

// The 64 x 64 window icon painted from the rune, 4 x 4 pixels per cell, RGBA32; null if SDL
// cannot make the surface. The caller frees it.
SDL_Surface* createRuneIcon();

} // namespace zarnith
