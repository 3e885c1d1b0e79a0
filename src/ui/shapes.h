#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include "host/blit.h"

namespace zarnith {

class Texture;

namespace ui {

struct Metrics;

// A border of the given thickness inside the rectangle; the corners belong to the top and bottom bands.
void drawFrame(ImDrawList* drawList, const ImRect& rect, ImU32 color, float thickness);
// Dashes of the given length with equal gaps, starting at the top-left corner and cut at the far edges.
void drawDashedFrame(ImDrawList* drawList, const ImRect& rect, ImU32 color, float thickness, float dash);
// A px1(3) ring outside the rectangle, px(gap) away from it.
void drawFocusRing(ImDrawList* drawList, const ImRect& rect, const Metrics& metrics, ImU32 color, float gap);

// A soft shade for text laid over a picture: `color` fills `core` and fades out to nothing over
// `feather` pixels beyond each edge, with rounded corners.
void drawShadeBand(ImDrawList* drawList, const ImRect& core, float feather, ImU32 color);

// Fills the rectangle with the picture, cropping it around focus (fractions of its size).
// A missing picture paints the rectangle kStone.
void drawImageCover(ImDrawList* drawList, const Texture& texture, const ImRect& rect, ImVec2 focus);
// Draws the whole picture as large as fits, centred on whole pixels. A missing picture draws nothing.
void drawImageFit(ImDrawList* drawList, const Texture& texture, const ImRect& rect);

} // namespace ui
} // namespace zarnith
