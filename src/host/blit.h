#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <SDL3/SDL_rect.h>
#include <SDL3/SDL_render.h>

// Pictures bypass Dear ImGui's vertex path: a draw callback copies the texture straight through
// the SDL renderer, so the host both renders these records and reads them to decode pictures late.
namespace zarnith::ui {

// What a picture draw leaves in the draw list for the renderer to copy the texture directly.
struct BlitRecord {
    SDL_Texture* texture = nullptr;
    SDL_FRect source{};  // in texture pixels
    ImRect destination;  // in Dear ImGui screen coordinates
};
static_assert(sizeof(BlitRecord) == 40);

// Queues the copy in the draw list; the record is copied into the list.
void addBlit(ImDrawList* drawList, const BlitRecord& record);
// The record of a command queued by addBlit, or null for any other command.
const BlitRecord* blitOf(const ImDrawCmd& command);

} // namespace zarnith::ui
