#include "app/draw_helpers.h"

#include "app/format.h"
#include "host/fonts.h"
#include "host/texture.h"
#include "ui/palette.h"
#include "ui/shapes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zarnith {

namespace {

constexpr ImU32 kTagFill = 0xe0151617; // kCharcoal, mostly opaque

} // namespace

PixelTitle pixelTitle(const ui::Ui& ui, float designSize) {
    const int k = static_cast<int>(std::round(designSize * ui.metrics.scale / 11.0f));
    PixelTitle title;
    if (11 * k > 11) {
        const float size = 11.0f * static_cast<float>(k);
        title.style = ui::TextStyle{size <= 22.0f ? &ui.fonts->pixel : &ui.fonts->pixelMedium, size, 0.0f,
                                    ui::kBone};
        title.shadow = static_cast<float>(k);
        title.multiple = k;
    } else {
        title.style = ui::TextStyle{&ui.fonts->pixel, 11.0f, 0.0f, ui::kBone};
        title.shadow = 1.0f;
        title.multiple = 1;
    }
    return title;
}

void drawTitleLine(const ui::Ui& ui, const PixelTitle& title, ImVec2 pos, float lineHeight,
                   std::string_view text) {
    ui::drawTextShadowed(ui.drawList, title.style, pos, lineHeight, text, ui::kEmber, title.shadow);
}

float iconPixel(const ui::Ui& ui, float designSize) {
    return std::max(1.0f, std::round(designSize * ui.metrics.scale / 12.0f));
}

void drawArtTag(const ui::Ui& ui, const ImRect& art) {
    const ui::TextStyle style{&ui.fonts->bold, ui.px(12), 0.08f, ui::kBone};
    const char* text = "CONCEPT ART";
    const float border = ui.px1(2);
    const float width = std::round(ui::textWidth(style, text) + 2.0f * ui.px(12) + 2.0f * border);
    const float height = ui.px(28);
    const float right = art.Max.x - ui.px(16);
    const float top = art.Min.y + ui.px(16);
    const ImRect tag(right - width, top, right, top + height);
    ui.drawList->AddRectFilled(tag.Min, tag.Max, kTagFill);
    ui::drawFrame(ui.drawList, tag, ui::kCharcoal, border);
    ui::drawText(ui.drawList, style, ImVec2(tag.Min.x + border + ui.px(12), tag.Min.y), height, text);
}

void drawEyebrow(const ui::Ui& ui, ImVec2 pos, std::string_view text) {
    const float line = ui.px(21);
    const ui::TextStyle brand{&ui.fonts->extraBold, ui.px(14), 0.08f, ui::kCopperLight};
    ui::drawText(ui.drawList, brand, pos, line, "ZARNITH");
    float x = pos.x + ui::textWidth(brand, "ZARNITH") + ui.px(10);
    const float square = ui.px(6);
    const float squareTop = std::round(pos.y + line / 2.0f - square / 2.0f);
    x = std::round(x);
    ui.drawList->AddRectFilled(ImVec2(x, squareTop), ImVec2(x + square, squareTop + square), ui::kCopper);
    x += square + ui.px(8);
    const ui::TextStyle rest{&ui.fonts->bold, ui.px(14), 0.08f, ui::kBone};
    ui::drawText(ui.drawList, rest, ImVec2(x, pos.y), line, format::upper(text));
}

float drawField(const ui::Ui& ui, ImVec2 pos, float maxWidth, std::string_view label, std::string_view value) {
    const ui::TextStyle labelStyle{&ui.fonts->bold, ui.px(12), 0.08f, ui::kMist};
    ui::drawText(ui.drawList, labelStyle, pos, ui.px(18), format::upper(label));
    const ui::TextStyle valueStyle{&ui.fonts->bold, ui.px(18), 0.0f, ui::kBone};
    const float valueLine = std::round(ui.px(18) * 1.45f);
    ui::drawText(ui.drawList, valueStyle, ImVec2(pos.x, pos.y + ui.px(20)), valueLine,
                 ui::ellipsizeMiddle(valueStyle, value, maxWidth));
    return ui.px(20) + valueLine;
}

void drawPlatformTile(const ui::Ui& ui, const Assets& assets, Destination destination, const ImRect& tile) {
    const float t = ui.px1(2);
    ImDrawList* list = ui.drawList;
    list->AddRectFilled(tile.Min, tile.Max, ui::kCharcoal);
    const ImRect inner(tile.Min.x + t, tile.Min.y + t, tile.Max.x - t, tile.Max.y - t);
    list->AddRectFilled(inner.Min, inner.Max, ui::kStone);
    list->AddRectFilled(inner.Min, ImVec2(inner.Max.x, inner.Min.y + t), ui::kStoneEdge);
    list->AddRectFilled(ImVec2(inner.Min.x, inner.Max.y - t), inner.Max, ui::kNight);

    const float inset = ui.px(3);
    const ImRect picture(inner.Min.x + inset, inner.Min.y + inset, inner.Max.x - inset, inner.Max.y - inset);
    const int row = std::clamp(static_cast<int>(destination), 0, kDestinationCount - 1);
    if (const Texture* mark = chooseMark(assets.marks[row], picture.GetWidth())) {
        ui::drawImageFit(list, *mark, picture);
        return;
    }

    if (destination == Destination::OtherFolder) {
        const float w = picture.GetWidth();
        const float k = std::floor(w / 12.0f) > 1.0f ? std::floor(w / 12.0f) : 1.0f;
        const ImVec2 centre = inner.GetCenter();
        ui::drawIcon(list, ui::Icon::Folder, ImVec2(centre.x - 6.0f * k, centre.y - 6.0f * k), k, ui::kCopperLight,
                     ui::kCopper);
        return;
    }

    static constexpr const char* kCodes[] = {"MC", "CF", "MR", "PL"};
    const ui::TextStyle style{&ui.fonts->extraBold, ui.px(13), 0.04f, ui::kCopperLight};
    const char* code = kCodes[row];
    const float width = ui::textWidth(style, code);
    ui::drawText(list, style, ImVec2(inner.GetCenter().x - width / 2.0f, inner.Min.y), inner.GetHeight(), code);
}

} // namespace zarnith
