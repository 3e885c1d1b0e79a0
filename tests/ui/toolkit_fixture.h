#pragma once

// A real Dear ImGui context with the embedded fonts, drawn by the SDL_Renderer backend into an
// offscreen software renderer, plus a reader that turns a draw list back into rectangles.

#include "host/fonts.h"
#include "host/resources.h"
#include "ui/text.h"

#include <imgui.h>
#include <imgui_impl_sdlrenderer3.h>
#include <imgui_internal.h>

#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Rectangles compare and print by their corners (global, where the test framework finds them).
inline bool operator==(const ImRect& a, const ImRect& b) {
    return a.Min.x == b.Min.x && a.Min.y == b.Min.y && a.Max.x == b.Max.x && a.Max.y == b.Max.y;
}

inline std::ostream& operator<<(std::ostream& out, const ImRect& r) {
    return out << "(" << r.Min.x << "," << r.Min.y << ")-(" << r.Max.x << "," << r.Max.y << ")";
}

namespace zarnith::ui::testing {

// One quad of the draw list: a filled rectangle (solid) or a glyph (textured).
struct Quad {
    ImRect rect;
    ImU32 color = 0;
    bool glyph = false;
    ImVec4 clip;
};

// Where a draw list stood before something was drawn.
struct Mark {
    int indices = 0;
};

class ToolkitTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    void SetUp() override {
        surface = SDL_CreateSurface(kWidth, kHeight, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();

        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        io.DisplaySize = ImVec2(kWidth, kHeight);
        io.DeltaTime = 1.0f / 60.0f;
        ImGuiStyle& style = ImGui::GetStyle();
        style.WindowPadding = ImVec2(0, 0);
        style.WindowRounding = 0;
        style.WindowBorderSize = 0;

        fonts.regular = addFont(res::kNotoRegular, res::kNotoRegularSize, false);
        fonts.bold = addFont(res::kNotoBold, res::kNotoBoldSize, false);
        fonts.extraBold = addFont(res::kNotoExtraBold, res::kNotoExtraBoldSize, false);
        fonts.pixel = addFont(res::kPixelifyRegular, res::kPixelifyRegularSize, true);
        fonts.pixelMedium = addFont(res::kPixelifyMedium, res::kPixelifyMediumSize, true);
        ASSERT_TRUE(ImGui_ImplSDLRenderer3_Init(renderer));
        backendReady = true;

        ui.fonts = &fonts;
        ui.metrics.scale = 1.0f;
    }

    void TearDown() override {
        if (inFrame)
            endFrame();
        releaseTextures();
        if (backendReady)
            ImGui_ImplSDLRenderer3_Shutdown();
        if (context != nullptr)
            ImGui::DestroyContext(context);
        if (renderer != nullptr)
            SDL_DestroyRenderer(renderer);
        if (surface != nullptr)
            SDL_DestroySurface(surface);
    }

    // Textures made by the test, released before the renderer.
    virtual void releaseTextures() {}

    Face addFont(const unsigned char* data, size_t size, bool pixelFont) {
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;
        if (pixelFont) {
            config.PixelSnapH = true;
            config.PixelSnapV = true;
            config.OversampleH = 1;
        }
        ImFont* font = ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(data),
                                                                  static_cast<int>(size), 0.0f, &config);
        EXPECT_NE(font, nullptr);
        // The Chinese subset, merged as the host merges it.
        ImFontConfig cjk;
        cjk.MergeMode = true;
        cjk.DstFont = font;
        cjk.FontDataOwnedByAtlas = false;
        ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(res::kCjkSubset),
                                                   static_cast<int>(res::kCjkSubsetSize), 0.0f, &cjk);
        return Face{font, pixelFont ? 1.2f : 1.362f};
    }

    // Starts a frame with the one full-window window the application draws into.
    void beginFrame() {
        ImGui_ImplSDLRenderer3_NewFrame();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
        ImGui::Begin("##installer", nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
        ui.drawList = ImGui::GetWindowDrawList();
        inFrame = true;
    }

    // Ends the frame and renders it into the offscreen surface.
    void endFrame() {
        ImGui::End();
        ImGui::Render();
        SDL_SetRenderDrawColor(renderer, 0x17, 0x16, 0x15, 0xff);
        SDL_RenderClear(renderer);
        ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer);
        SDL_FlushRenderer(renderer);
        inFrame = false;
        ui.drawList = nullptr;
    }

    Mark mark() const { return Mark{ui.drawList->IdxBuffer.Size}; }

    // The quads and triangles added since the mark, read back from the index buffer.
    std::vector<Quad> quadsSince(Mark from) const {
        std::vector<Quad> quads;
        const ImDrawList* list = ui.drawList;
        const ImVec2 white = list->_Data->TexUvWhitePixel;
        const ImDrawIdx* idx = list->IdxBuffer.Data;
        const ImDrawVert* vtx = list->VtxBuffer.Data;
        int i = from.indices;
        while (i < list->IdxBuffer.Size) {
            const unsigned a = idx[i];
            const bool isQuad = i + 6 <= list->IdxBuffer.Size && idx[i + 1] == a + 1 && idx[i + 2] == a + 2 &&
                                idx[i + 3] == a && idx[i + 4] == a + 2 && idx[i + 5] == a + 3;
            if (!isQuad) {
                i += 3; // a triangle: not a rectangle
                continue;
            }
            Quad quad;
            quad.rect = ImRect(vtx[a].pos, vtx[a + 2].pos);
            quad.color = vtx[a].col;
            quad.glyph = vtx[a].uv.x != white.x || vtx[a].uv.y != white.y;
            quad.clip = clipOfIndex(i);
            quads.push_back(quad);
            i += 6;
        }
        return quads;
    }

    std::vector<Quad> solidSince(Mark from) const {
        std::vector<Quad> result;
        for (const Quad& q : quadsSince(from))
            if (!q.glyph)
                result.push_back(q);
        return result;
    }

    std::vector<Quad> glyphsSince(Mark from) const {
        std::vector<Quad> result;
        for (const Quad& q : quadsSince(from))
            if (q.glyph)
                result.push_back(q);
        return result;
    }

    static std::vector<ImRect> rectsOfColor(const std::vector<Quad>& quads, ImU32 color) {
        std::vector<ImRect> rects;
        for (const Quad& q : quads)
            if (q.color == color)
                rects.push_back(q.rect);
        return rects;
    }

    // Dear ImGui's input queue: one event per frame, so each call is followed by a frame.
    void moveMouse(float x, float y) { ImGui::GetIO().AddMousePosEvent(x, y); }
    void mouseButton(bool down) { ImGui::GetIO().AddMouseButtonEvent(ImGuiMouseButton_Left, down); }
    void key(ImGuiKey k, bool down) { ImGui::GetIO().AddKeyEvent(k, down); }

    // The colour of one pixel of the last rendered frame, as 0xAABBGGRR.
    ImU32 pixelAt(int x, int y) {
        SDL_Surface* shot = SDL_RenderReadPixels(renderer, nullptr);
        EXPECT_NE(shot, nullptr) << SDL_GetError();
        if (shot == nullptr)
            return 0;
        Uint8 r = 0, g = 0, b = 0, a = 0;
        SDL_ReadSurfacePixel(shot, x, y, &r, &g, &b, &a);
        SDL_DestroySurface(shot);
        return IM_COL32(r, g, b, a);
    }

    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    ImGuiContext* context = nullptr;
    bool backendReady = false;
    bool inFrame = false;
    Fonts fonts;
    Ui ui;

private:
    ImVec4 clipOfIndex(int index) const {
        for (const ImDrawCmd& cmd : ui.drawList->CmdBuffer)
            if (index >= static_cast<int>(cmd.IdxOffset) && index < static_cast<int>(cmd.IdxOffset + cmd.ElemCount))
                return cmd.ClipRect;
        return ui.drawList->_ClipRectStack.Size > 0 ? ui.drawList->_ClipRectStack.back() : ImVec4();
    }
};

} // namespace zarnith::ui::testing
