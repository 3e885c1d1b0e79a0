#include "host/host.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include <SDL3/SDL.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>

#include "catalog/catalog.h"
#include "host/png_writer.h"
#include "host/process_clock.h"
#include "host/resources.h"
#include "host/rune.h"
#include "host/blit.h"

namespace zarnith {

namespace {

constexpr float kMinimumWidth = 860.0f;  // design minimum of the layout, in units
constexpr float kMinimumHeight = 580.0f;
constexpr Sint32 kWaitMilliseconds = 500;

int roundToInt(float value) {
    return static_cast<int>(std::lround(value)); // halves away from zero
}

// The most pixels a frame may have: the largest window the command line allows at scale 1.
// Beyond it the frame buffers (window, read-back, PNG) run into gigabytes.
constexpr long long kPixelBudget = 8192LL * 8192LL;

// SDL 3.2 has no PNG writer. The read-back frame is converted to RGBA a row at a time as the
// encoder asks for it, so no converted copy of the whole frame is made.
bool savePng(SDL_Surface* surface, const std::string& path, std::string& error) {
    const auto* pixels = static_cast<const unsigned char*>(surface->pixels);
    bool converted = true;
    const PngRowSource row = [&](int y, unsigned char* out) {
        if (!SDL_ConvertPixels(surface->w, 1, surface->format, pixels + std::ptrdiff_t(y) * surface->pitch,
                               surface->pitch, SDL_PIXELFORMAT_RGBA32, out, surface->w * 4))
            converted = false;
    };
    EncodedPng png;
    catalog::Message reason;
    if (!encodePng(surface->w, surface->h, row, png, reason)) {
        // TRANSLATORS: after "Screenshot failed: "; %1$s is why.
        error = catalog::tr("PNG encoding failed: %1$s", reason);
        return false;
    }
    // SDL_ConvertPixels and SDL_SaveFile leave their own words; SDL_SaveFile takes the path as UTF-8.
    if (!converted || !SDL_SaveFile(path.c_str(), png.bytes.get(), png.size)) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

} // namespace

SDL_Surface* createRuneIcon() {
    constexpr int kCells = 16;
    constexpr int kCellPixels = 4;
    SDL_Surface* icon = SDL_CreateSurface(kCells * kCellPixels, kCells * kCellPixels, SDL_PIXELFORMAT_RGBA32);
    if (!icon)
        return nullptr;
    const ui::RuneRows& rows = ui::runeRows();
    auto* pixels = static_cast<std::uint8_t*>(icon->pixels);
    for (int y = 0; y < icon->h; ++y) {
        std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * icon->pitch;
        for (int x = 0; x < icon->w; ++x) {
            const ImU32 colour = ui::runeColor(rows[y / kCellPixels][x / kCellPixels]);
            row[x * 4 + 0] = static_cast<std::uint8_t>(colour >> IM_COL32_R_SHIFT);
            row[x * 4 + 1] = static_cast<std::uint8_t>(colour >> IM_COL32_G_SHIFT);
            row[x * 4 + 2] = static_cast<std::uint8_t>(colour >> IM_COL32_B_SHIFT);
            row[x * 4 + 3] = 0xFF; // the rune is an opaque square
        }
    }
    return icon;
}

std::unique_ptr<Host> Host::create(const HostOptions& options, std::string& error) {
    std::unique_ptr<Host> host(new Host());
    if (!host->init(options, error))
        return nullptr; // the destructor undoes whatever was set up
    return host;
}

bool Host::init(const HostOptions& options, std::string& error) {
    scale = options.scale;
    offscreen = options.offscreen;
    baseWidth = options.width;
    baseHeight = options.height;

    // Started first: the art decodes on another core while SDL, the window system and the
    // renderer start, which keeps the largest decoding out of the first frame.
    artDecoder = std::make_unique<ArtDecoder>(std::vector<std::span<const unsigned char>>{
        {res::kArtHome, res::kArtHomeSize}, {res::kArtDone, res::kArtDoneSize}});
    if (offscreen) {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        // Keep the window surface in plain memory: otherwise SDL would load EGL to accelerate
        // it, which a headless render neither needs nor always has.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        error = std::string("SDL_Init: ") + SDL_GetError();
        return false;
    }
    sdlReady = true;
    folderEvent = SDL_RegisterEvents(1);
    logFirstPresent = SDL_getenv("ZARNITH_LOG_FIRST_FRAME") != nullptr;

    // Offscreen with a fixed scale, the final size is known now: making the window that size at
    // once spares the offscreen driver a frame buffer of the base size that would be thrown away.
    SDL_Point initial{baseWidth, baseHeight};
    if (offscreen && scale > 0.0f) {
        initial = {roundToInt(static_cast<float>(baseWidth) * scale), roundToInt(static_cast<float>(baseHeight) * scale)};
        if (!checkPixelSize(initial.x, initial.y, error))
            return false;
    }
    window = SDL_CreateWindow("ZARNITH Installer", initial.x, initial.y,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_HIGH_PIXEL_DENSITY);
    if (!window) {
        error = std::string("SDL_CreateWindow: ") + SDL_GetError();
        return false;
    }
    renderer = createRenderer();
    if (!renderer) {
        error = std::string("SDL_CreateRenderer: ") + SDL_GetError();
        return false;
    }
    SDL_SetRenderVSync(renderer, 1);
    paced = !offscreen && SDL_GetNumberProperty(SDL_GetRendererProperties(renderer), SDL_PROP_RENDERER_VSYNC_NUMBER, 0) == 0;

    const SDL_Point size = windowSizeFor(true, layoutScale());
    const float density = offscreen ? 1.0f : std::max(1.0f, SDL_GetWindowPixelDensity(window));
    if (!checkPixelSize(roundToInt(static_cast<float>(size.x) * density),
                        roundToInt(static_cast<float>(size.y) * density), error))
        return false;
    applyWindowScale(true);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);

    if (SDL_Surface* icon = createRuneIcon()) {
        SDL_SetWindowIcon(window, icon);
        SDL_DestroySurface(icon);
    }

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    imguiReady = true;
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    io.IniFilename = nullptr; // nothing is written to disk
    io.LogFilename = nullptr;
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(0.0f, 0.0f);
    style.WindowRounding = 0.0f;
    style.WindowBorderSize = 0.0f;
    style.Colors[ImGuiCol_NavCursor] = ImVec4(0.0f, 0.0f, 0.0f, 0.0f); // the toolkit draws focus rings

    if (!ImGui_ImplSDL3_InitForSDLRenderer(window, renderer) || !ImGui_ImplSDLRenderer3_Init(renderer)) {
        // TRANSLATORS: after "Cannot start: ".
        error = catalog::tr("Dear ImGui backend initialisation failed");
        return false;
    }
    if (!loadFonts(error))
        return false;
    loadPictures();

    SDL_ShowWindow(window);
    return true;
}

// The window draws with SDL's software renderer: everything here is flat 2D pixel art that the
// processor draws in well under a frame, while an OpenGL renderer first loads the graphics driver
// (with Mesa, a compiler as well), which took more than half of the time to the first frame.
// It is also the renderer the screenshots are made with, so the window shows what they check.
// A renderer named in SDL_RENDER_DRIVER is still honoured, and SDL's own choice is the fallback.
SDL_Renderer* Host::createRenderer() {
    if (offscreen || SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr)
        return SDL_CreateRenderer(window, nullptr);
    // Otherwise SDL would again load OpenGL to show the software-drawn window surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Renderer* software = SDL_CreateRenderer(window, SDL_SOFTWARE_RENDERER))
        return software;
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    return SDL_CreateRenderer(window, nullptr);
}

// Without vsync nothing holds an animating loop to the display's pace: wait here for the
// display's next refresh instead of drawing frames nobody sees.
void Host::paceFrame() {
    if (!paced)
        return;
    const Uint64 now = SDL_GetTicksNS();
    if (nextFrameAt > now)
        SDL_DelayPrecise(nextFrameAt - now);
    float hertz = 0.0f;
    if (const SDL_DisplayMode* mode = SDL_GetCurrentDisplayMode(SDL_GetDisplayForWindow(window)))
        hertz = mode->refresh_rate;
    const Uint64 interval = static_cast<Uint64>(1e9 / (hertz >= 24.0f && hertz <= 500.0f ? hertz : 60.0f));
    nextFrameAt = std::max(now, nextFrameAt) + interval;
}

void Host::loadPictures() {
    std::string error;
    const auto prepare = [&](Texture& texture, std::span<const unsigned char> bytes, int art = -1) {
        texture = Texture::prepare(renderer, bytes, error);
        if (!texture.empty())
            pendingPictures.push_back({&texture, bytes, art});
    };
    prepare(home, {res::kArtHome, res::kArtHomeSize}, 0);
    prepare(done, {res::kArtDone, res::kArtDoneSize}, 1);
    for (int platform = 0; platform < res::kMarkPlatforms; ++platform)
        for (int size = 0; size < res::kMarkSizes; ++size)
            prepare(marks[platform][size], res::platformMark(platform, size));
    if (!error.empty())
        SDL_Log("Artwork: %s", error.c_str());
}

// The toolkit draws pictures as blit records in draw callbacks; Dear ImGui's own image calls
// name them as the command's texture. Any picture a frame names that is still blank is decoded
// now, before the frame is rendered.
void Host::fillDrawnPictures(const ImDrawData& drawData) {
    if (pendingPictures.empty())
        return;
    std::string error;
    for (const ImDrawList* list : drawData.CmdLists) {
        for (const ImDrawCmd& command : list->CmdBuffer) {
            const SDL_Texture* named = nullptr;
            if (command.UserCallback == nullptr) {
                if (command.TexRef._TexData == nullptr) // a font atlas texture otherwise
                    named = reinterpret_cast<const SDL_Texture*>(static_cast<std::uintptr_t>(command.TexRef._TexID));
            } else if (const ui::BlitRecord* record = ui::blitOf(command)) {
                named = record->texture;
            }
            const auto pending = std::find_if(pendingPictures.begin(), pendingPictures.end(),
                                              [&](const PendingPicture& p) { return named && p.texture->handle == named; });
            if (pending == pendingPictures.end())
                continue;
            const bool filled = pending->art >= 0
                                    ? pending->texture->fill(artDecoder->take(static_cast<std::size_t>(pending->art)), error)
                                    : pending->texture->fill(pending->bytes, error);
            if (!filled)
                SDL_Log("Artwork: %s", error.c_str());
            pendingPictures.erase(pending);
            if (pendingPictures.empty())
                return;
        }
    }
}

bool Host::checkPixelSize(int width, int height, std::string& error) const {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (static_cast<long long>(width) * height > kPixelBudget) {
        // TRANSLATORS: after "Cannot start: "; %1$s is a size such as "9000x9000", %2$s a number of pixels.
        error = catalog::tr("the window would be %1$s pixels, more than the %2$s (8192x8192) a frame may have", size,
                            kPixelBudget);
        return false;
    }
    const long long side = renderer ? SDL_GetNumberProperty(SDL_GetRendererProperties(renderer),
                                                           SDL_PROP_RENDERER_MAX_TEXTURE_SIZE_NUMBER, 0)
                                    : 0;
    if (side > 0 && (width > side || height > side)) {
        // TRANSLATORS: after "Cannot start: "; %1$s is a size such as "9000x9000", %2$s a number of pixels.
        error = catalog::tr("the window would be %1$s pixels, more than the renderer's %2$s a side", size, side);
        return false;
    }
    return true;
}

void Host::noteFirstPresent() {
    logFirstPresent = false;
    const MonotonicReading now = readMonotonicClock();
    const std::optional<double> sinceStart = secondsSinceProcessStart();
    SDL_Log("First frame presented %.3f s after the process started (monotonic clock %lld.%09ld s)",
            sinceStart.value_or(-1.0), now.seconds, now.nanoseconds);
}

Host::~Host() {
    if (liveApp)
        SDL_RemoveEventWatch(onEventWatch, this);
    if (imguiReady) {
        ImGuiIO& io = ImGui::GetIO();
        if (io.BackendRendererUserData)
            ImGui_ImplSDLRenderer3_Shutdown();
        if (io.BackendPlatformUserData)
            ImGui_ImplSDL3_Shutdown();
        ImGui::DestroyContext();
    }
    // Textures belong to the renderer: release them while it still exists.
    home.reset();
    done.reset();
    for (auto& row : marks)
        for (Texture& mark : row)
            mark.reset();
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    if (sdlReady) {
        // Dialog answers nobody took still own their strings; SDL would drop them unfreed.
        SDL_Event event;
        while (folderEvent != 0 && SDL_PeepEvents(&event, 1, SDL_GETEVENT, folderEvent, folderEvent) == 1)
            delete static_cast<std::string*>(event.user.data1);
        SDL_Quit();
    }
}

float Host::layoutScale() const {
    if (scale > 0.0f)
        return scale;
    float s = 1.0f;
    const float display = SDL_GetWindowDisplayScale(window);
    const float density = SDL_GetWindowPixelDensity(window);
    if (display > 0.0f && density > 0.0f)
        s = display / density;
    if (!offscreen) {
        SDL_Rect usable;
        const SDL_DisplayID display_id = SDL_GetDisplayForWindow(window);
        if (display_id != 0 && SDL_GetDisplayUsableBounds(display_id, &usable)) {
            const float fit = std::min(static_cast<float>(usable.h) * 0.9f / kMinimumHeight,
                                       static_cast<float>(usable.w) * 0.95f / kMinimumWidth);
            if (fit > 0.0f)
                s = std::min(s, fit);
        }
    }
    return std::clamp(s, 0.75f, 4.0f);
}

SDL_Point Host::windowSizeFor(bool first, float s) const {
    int width = 0, height = 0;
    if (first) {
        width = roundToInt(static_cast<float>(baseWidth) * s);
        height = roundToInt(static_cast<float>(baseHeight) * s);
    } else {
        int current_width = 0, current_height = 0;
        SDL_GetWindowSize(window, &current_width, &current_height);
        // A window the user resized keeps its proportion.
        width = roundToInt(static_cast<float>(current_width) * s / appliedScale);
        height = roundToInt(static_cast<float>(current_height) * s / appliedScale);
    }
    if (!offscreen) {
        SDL_Rect usable;
        const SDL_DisplayID display_id = SDL_GetDisplayForWindow(window);
        if (display_id != 0 && SDL_GetDisplayUsableBounds(display_id, &usable)) {
            width = std::min(width, usable.w * 95 / 100);
            height = std::min(height, usable.h * 90 / 100);
        }
    }
    return {std::max(width, roundToInt(kMinimumWidth * s)), std::max(height, roundToInt(kMinimumHeight * s))};
}

void Host::applyWindowScale(bool first) {
    const float s = layoutScale(); // the fixed scale when one was given
    if (!first && std::fabs(s - appliedScale) < 0.01f)
        return;
    const SDL_Point size = windowSizeFor(first, s);
    SDL_SetWindowMinimumSize(window, roundToInt(kMinimumWidth * s), roundToInt(kMinimumHeight * s));
    SDL_SetWindowSize(window, size.x, size.y);
    appliedScale = s;
}

void Host::buildFrame(const std::function<void(const ImRect& area, float scale)>& body) {
    ImGui_ImplSDLRenderer3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    ImGui::NewFrame();

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    constexpr ImGuiWindowFlags kFlags =
        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
        ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
        ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin("##installer", nullptr, kFlags);
    body(ImRect(viewport->Pos, ImVec2(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y)),
         layoutScale());
    ImGui::End();
    ImGui::Render();
}

void Host::unseenFrameWith(const std::function<void(const ImRect& area, float scale)>& body) {
    inFrame = true;
    buildFrame(body);
    // Applies the font atlas changes as the renderer pass would, so that the next drawn
    // frame finds the textures as they would be after a drawn frame.
    if (const ImDrawData* drawData = ImGui::GetDrawData(); drawData && drawData->Textures)
        for (ImTextureData* texture : *drawData->Textures)
            if (texture->Status != ImTextureStatus_OK)
                ImGui_ImplSDLRenderer3_UpdateTexture(texture);
    inFrame = false;
}

bool Host::frameWith(const std::function<void(const ImRect& area, float scale)>& body,
                     const std::string& screenshotPath) {
    paceFrame();
    inFrame = true;
    buildFrame(body);
    fillDrawnPictures(*ImGui::GetDrawData());

    const ImGuiIO& io = ImGui::GetIO();
    SDL_SetRenderScale(renderer, io.DisplayFramebufferScale.x, io.DisplayFramebufferScale.y);
    SDL_SetRenderDrawColor(renderer, 0x17, 0x16, 0x15, 0xFF);
    SDL_RenderClear(renderer);
    ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer);

    bool ok = true;
    if (!screenshotPath.empty()) {
        // Read before presenting: this is the frame just rendered.
        SDL_Surface* surface = SDL_RenderReadPixels(renderer, nullptr);
        std::string error;
        if (!surface)
            error = SDL_GetError();
        if (!surface || !savePng(surface, screenshotPath, error)) {
            // TRANSLATORS: %1$s is why, in the program's or SDL's own words.
            SDL_Log("%s", catalog::tr("Screenshot failed: %1$s", error).c_str());
            ok = false;
        }
        if (surface)
            SDL_DestroySurface(surface);
    }
    SDL_RenderPresent(renderer);
    if (logFirstPresent)
        noteFirstPresent();
    inFrame = false;
    return ok;
}

bool Host::processEvents(bool wait) {
    bool handled = false;
    SDL_Event event;
    const auto handle = [&](const SDL_Event& e) {
        handled = true;
        ImGui_ImplSDL3_ProcessEvent(&e);
        const SDL_WindowID id = SDL_GetWindowID(window);
        if (e.type == SDL_EVENT_QUIT) {
            quit = true;
        } else if (e.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED && e.window.windowID == id) {
            quit = true;
        } else if ((e.type == SDL_EVENT_WINDOW_DISPLAY_CHANGED ||
                    e.type == SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED) &&
                   e.window.windowID == id) {
            applyWindowScale(false);
        } else if (folderEvent != 0 && e.type == folderEvent) {
            auto* text = static_cast<std::string*>(e.user.data1);
            if (text) {
                if (e.user.data2 == nullptr)
                    pickedFolders.push_back(std::move(*text));
                else
                    pickErrors.push_back(std::move(*text));
                delete text;
            }
        }
    };
    if (wait && SDL_WaitEventTimeout(&event, kWaitMilliseconds))
        handle(event);
    while (SDL_PollEvent(&event))
        handle(event);
    return handled;
}

bool Host::minimized() const {
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
}

double Host::seconds() const {
    return static_cast<double>(SDL_GetTicksNS()) / 1e9;
}

std::vector<std::string> Host::takePickedFolders() {
    return std::exchange(pickedFolders, {});
}

std::vector<std::string> Host::takePickErrors() {
    return std::exchange(pickErrors, {});
}

Assets Host::assets() const {
    Assets result;
    result.fonts = &fonts;
    result.home = &home;
    result.done = &done;
    for (int platform = 0; platform < 4; ++platform)
        for (int size = 0; size < 3; ++size)
            result.marks[platform][size] = &marks[platform][size];
    return result; // row 4, another folder, stays null
}

// May run on any thread: it only allocates the answer and posts it.
void Host::onFolderChosen(void* userdata, const char* const* filelist, int /*filter*/) {
    const auto type = static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(userdata));
    std::string* text = nullptr;
    bool failed = false;
    if (!filelist) {
        const char* message = SDL_GetError();
        // TRANSLATORS: shown inside "The folder picker didn't open (…)".
        text = new std::string(message && *message ? message : catalog::tr("no folder dialog is available"));
        failed = true;
    } else if (filelist[0] && filelist[0][0] != '\0') {
        text = new std::string(filelist[0]);
    } else {
        return; // cancelled
    }
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.user.data1 = text;
    event.user.data2 = failed ? reinterpret_cast<void*>(std::uintptr_t{1}) : nullptr;
    if (!SDL_PushEvent(&event))
        delete text;
}

void Host::pickFolder(const std::string& startFolder) {
    SDL_ShowOpenFolderDialog(onFolderChosen, reinterpret_cast<void*>(static_cast<std::uintptr_t>(folderEvent)),
                             window, startFolder.empty() ? nullptr : startFolder.c_str(), false);
}

void Host::copyToClipboard(const std::string& text) {
    if (!SDL_SetClipboardText(text.c_str()))
        SDL_Log("Clipboard: %s", SDL_GetError());
}

void Host::requestQuit() {
    quit = true;
}

bool Host::openUrl(const std::string& url) {
    if (SDL_OpenURL(url.c_str()))
        return true;
    SDL_Log("Couldn't open %s: %s", url.c_str(), SDL_GetError());
    return false;
}

bool Host::addLiveRedraw(std::function<void()> redraw) {
    liveRedraw = std::move(redraw);
    if (SDL_AddEventWatch(onEventWatch, this))
        return true;
    liveRedraw = nullptr;
    return false;
}

// Called where SDL queues events; during a live resize that is inside the window system's
// resize loop, where the frame loop cannot run.
bool Host::onEventWatch(void* userdata, SDL_Event* event) {
    auto* host = static_cast<Host*>(userdata);
    if (event->type == SDL_EVENT_WINDOW_EXPOSED && event->window.data1 == 1 && host->liveRedraw &&
        !host->inFrame)
        host->liveRedraw();
    return true;
}

} // namespace zarnith
