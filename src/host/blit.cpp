/*
 * Pictures travel through the draw list as callback commands carrying a BlitRecord. addBlit queues
 * one, and blitOf recognises it by its callback and data size. While the backend renders, runBlit
 * converts the record to renderer coordinates and copies the texture within the command's clip
 * rectangle.
 */
#include "host/blit.h"

#include <imgui_impl_sdlrenderer3.h>

namespace zarnith::ui {

namespace {

// Renders one picture straight through the SDL renderer, during Dear ImGui's SDL_Renderer backend
// pass; the backend restores the clip rectangle for its next command.
void runBlit(const ImDrawList*, const ImDrawCmd* command) {
    const auto* state = static_cast<const ImGui_ImplSDLRenderer3_RenderState*>(
        ImGui::GetPlatformIO().Renderer_RenderState);
    const ImDrawData* drawData = ImGui::GetDrawData();
    if (state == nullptr || state->Renderer == nullptr || drawData == nullptr)
        return;
    SDL_Renderer* renderer = state->Renderer;
    const auto* record = static_cast<const BlitRecord*>(command->UserCallbackData);

    float rendererScaleX = 1.0f;
    float rendererScaleY = 1.0f;
    SDL_GetRenderScale(renderer, &rendererScaleX, &rendererScaleY);
    // Scale is applied once: if the renderer already scales by 2, the factor here is 1; if its
    // scale is 1, FramebufferScale is used.
    const float scaleX = rendererScaleX == 1.0f ? drawData->FramebufferScale.x : 1.0f;
    const float scaleY = rendererScaleY == 1.0f ? drawData->FramebufferScale.y : 1.0f;

    const ImVec2 origin = drawData->DisplayPos;
    const ImVec4 clip = command->ClipRect;
    // With origin 100 and factor 2, a clip from 110 to 150 starts at 20 and is 80 wide.
    const SDL_Rect clipRect{
        static_cast<int>((clip.x - origin.x) * scaleX),
        static_cast<int>((clip.y - origin.y) * scaleY),
        static_cast<int>((clip.z - clip.x) * scaleX),
        static_cast<int>((clip.w - clip.y) * scaleY),
    };
    if (clipRect.w <= 0 || clipRect.h <= 0)
        return;
    SDL_SetRenderClipRect(renderer, &clipRect);

    const ImRect& to = record->destination;
    const SDL_FRect destination{
        (to.Min.x - origin.x) * scaleX,
        (to.Min.y - origin.y) * scaleY,
        to.GetWidth() * scaleX,
        to.GetHeight() * scaleY,
    };
    SDL_RenderTexture(renderer, record->texture, &record->source, &destination);
}

} // namespace

void addBlit(ImDrawList* drawList, const BlitRecord& record) {
    // The nonzero size makes Dear ImGui copy the record, so the caller's may be temporary.
    drawList->AddCallback(runBlit, const_cast<BlitRecord*>(&record), sizeof(BlitRecord));
}

const BlitRecord* blitOf(const ImDrawCmd& command) {
    if (command.UserCallback != runBlit || command.UserCallbackDataSize != sizeof(BlitRecord))
        return nullptr;
    // This pointer is resolved by ImGui::Render(), so read it only afterwards.
    return static_cast<const BlitRecord*>(command.UserCallbackData);
}

} // namespace zarnith::ui
