/*
 * Draws frames, shades and pictures through an ImGui draw list, inside or around rectangles the
 * caller supplies. Frames and the shade are built from filled rectangles and hand-written
 * triangles, and drawFocusRing is drawFrame on an enlarged rectangle. The two image functions emit
 * no textured geometry themselves: they work out a source and a destination rectangle and pass
 * them to addBlit as a BlitRecord. Both turn away missing textures and empty rectangles before any
 * division.
 */
#include "ui/shapes.h"

#include "host/blit.h"
#include "host/texture.h"
#include "host/palette.h"
#include "ui/text.h"

#include <SDL3/SDL_render.h>

#include <algorithm>
#include <cmath>

namespace zarnith::ui {

namespace {

bool isMissing(const Texture& texture) {
    return texture.handle == nullptr || texture.width <= 0 || texture.height <= 0;
}

} // namespace

void drawFrame(ImDrawList* drawList, const ImRect& rect, ImU32 color, float thickness) {
    const ImVec2 a = rect.Min;
    const ImVec2 b = rect.Max;
    const float t = thickness;
    drawList->AddRectFilled(ImVec2(a.x, a.y), ImVec2(b.x, a.y + t), color);
    drawList->AddRectFilled(ImVec2(a.x, b.y - t), ImVec2(b.x, b.y), color);
    // The sides run between the bands so that no pixel is painted twice, which would show with a
    // translucent colour. For a height from 0 to 10 and t = 2, they cover y 2 to 8.
    drawList->AddRectFilled(ImVec2(a.x, a.y + t), ImVec2(a.x + t, b.y - t), color);
    drawList->AddRectFilled(ImVec2(b.x - t, a.y + t), ImVec2(b.x, b.y - t), color);
}

void drawDashedFrame(ImDrawList* drawList, const ImRect& rect, ImU32 color, float thickness, float dash) {
    // A dash that is not positive would never advance.
    if (!(dash > 0.0f))
        return;
    const ImVec2 a = rect.Min;
    const ImVec2 b = rect.Max;
    const float t = thickness;
    for (float x = a.x; x < b.x; x += 2.0f * dash) {
        const float right = std::min(b.x, x + dash);
        drawList->AddRectFilled(ImVec2(x, a.y), ImVec2(right, a.y + t), color);
        drawList->AddRectFilled(ImVec2(x, b.y - t), ImVec2(right, b.y), color);
    }
    for (float y = a.y; y < b.y; y += 2.0f * dash) {
        const float bottom = std::min(b.y, y + dash);
        drawList->AddRectFilled(ImVec2(a.x, y), ImVec2(a.x + t, bottom), color);
        drawList->AddRectFilled(ImVec2(b.x - t, y), ImVec2(b.x, bottom), color);
    }
}

void drawFocusRing(ImDrawList* drawList, const ImRect& rect, const Metrics& metrics, ImU32 color, float gap) {
    const float t = metrics.px1(3);
    // drawFrame paints inwards from the edge, so the ring is grown by its own thickness as well to
    // keep the full gap free.
    const float grow = metrics.px(gap) + t;
    ImRect ring = rect;
    ring.Expand(grow);
    drawFrame(drawList, ring, color, t);
}

void drawShadeBand(ImDrawList* drawList, const ImRect& core, float feather, ImU32 color) {
    // Same colour with alpha 0, so the gradients change opacity only and do not drift towards
    // black.
    const ImU32 clear = color & ~IM_COL32_A_MASK;
    const ImVec2 a = core.Min;
    const ImVec2 b = core.Max;
    drawList->AddRectFilled(a, b, color);
    if (!(feather > 0.0f))
        return;
    const float f = feather;
    // Corner colours go clockwise from the top left: the edge touching the core gets color, the
    // outer edge clear.
    drawList->AddRectFilledMultiColor(ImVec2(a.x, a.y - f), ImVec2(b.x, a.y), clear, clear, color, color);
    drawList->AddRectFilledMultiColor(ImVec2(a.x, b.y), ImVec2(b.x, b.y + f), color, color, clear, clear);
    drawList->AddRectFilledMultiColor(ImVec2(a.x - f, a.y), ImVec2(a.x, b.y), clear, color, color, clear);
    drawList->AddRectFilledMultiColor(ImVec2(b.x, a.y), ImVec2(b.x + f, b.y), color, clear, clear, color);

    // Each corner is a quarter disc fading from the core's corner outwards.
    constexpr int kSegments = 8;
    const ImVec2 uv = drawList->_Data->TexUvWhitePixel;
    const ImVec2 corners[4] = {a, ImVec2(b.x, a.y), b, ImVec2(a.x, b.y)};
    for (int c = 0; c < 4; ++c) {
        // Angles grow clockwise on screen because y points down: corner 0 sweeps from left (pi) to
        // up (3 pi / 2), and each next corner starts a quarter turn later, matching the order of
        // corners.
        const float start = IM_PI + static_cast<float>(c) * IM_PI / 2.0f;
        // One centre, nine rim points and eight triangles: 10 vertices and 24 indices. The
        // reservation must equal what is written below.
        drawList->PrimReserve(kSegments * 3, kSegments + 2);
        // Read after PrimReserve, which may restart the index base, and before PrimWriteVtx, which
        // advances it.
        const auto first = static_cast<ImDrawIdx>(drawList->_VtxCurrentIdx);
        drawList->PrimWriteVtx(corners[c], uv, color);
        for (int i = 0; i <= kSegments; ++i) {
            const float angle = start + static_cast<float>(i) * (IM_PI / 2.0f) / kSegments;
            drawList->PrimWriteVtx(ImVec2(corners[c].x + std::cos(angle) * f, corners[c].y + std::sin(angle) * f), uv,
                                   clear);
        }
        for (int i = 0; i < kSegments; ++i) {
            drawList->PrimWriteIdx(first);
            drawList->PrimWriteIdx(static_cast<ImDrawIdx>(first + 1 + i));
            drawList->PrimWriteIdx(static_cast<ImDrawIdx>(first + 2 + i));
        }
    }
}

void drawImageCover(ImDrawList* drawList, const Texture& texture, const ImRect& rect, ImVec2 focus) {
    const float width = rect.GetWidth();
    const float height = rect.GetHeight();
    if (isMissing(texture) || !(width > 0.0f) || !(height > 0.0f)) {
        drawList->AddRectFilled(rect.Min, rect.Max, kStone);
        return;
    }
    const float aspect = width / height;
    const float tw = static_cast<float>(texture.width);
    const float th = static_cast<float>(texture.height);
    // Negative values go to 0, otherwise the smaller of value and upper bound.
    auto clampToRange = [](float value, float upper) { return value < 0.0f ? 0.0f : std::min(value, upper); };

    BlitRecord record;
    record.texture = texture.handle;
    // The rectangle is wider in proportion than the picture, so the full width is kept and the
    // height is cropped. A 1000 by 1000 picture in 400 by 200 keeps 500 rows; focus.y 0.5 gives
    // 500 - 250 = 250 as the top.
    if (aspect > tw / th) {
        const float sh = std::min(tw / aspect, th);
        record.source = SDL_FRect{0.0f, clampToRange(focus.y * th - sh / 2.0f, th - sh), tw, sh};
    } else {
        const float sw = std::min(aspect * th, tw);
        record.source = SDL_FRect{clampToRange(focus.x * tw - sw / 2.0f, tw - sw), 0.0f, sw, th};
    }
    record.destination = rect;
    addBlit(drawList, record);
}

void drawImageFit(ImDrawList* drawList, const Texture& texture, const ImRect& rect) {
    const float width = rect.GetWidth();
    const float height = rect.GetHeight();
    if (isMissing(texture) || !(width > 0.0f) || !(height > 0.0f))
        return;
    const float tw = static_cast<float>(texture.width);
    const float th = static_cast<float>(texture.height);
    // The smaller ratio makes both sides fit: 400 by 200 in 300 by 100 gives min(0.5, 0.75), so
    // 200 by 100 is drawn.
    const float k = std::min(height / th, width / tw);
    const float drawnWidth = std::round(tw * k);
    const float drawnHeight = std::round(th * k);
    const ImVec2 centre = rect.GetCenter();
    const ImVec2 min(std::round(centre.x - drawnWidth / 2.0f), std::round(centre.y - drawnHeight / 2.0f));

    BlitRecord record;
    record.texture = texture.handle;
    record.source = SDL_FRect{0.0f, 0.0f, tw, th};
    record.destination = ImRect(min, ImVec2(min.x + drawnWidth, min.y + drawnHeight));
    addBlit(drawList, record);
}

} // namespace zarnith::ui
