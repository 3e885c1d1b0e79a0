/*
 * Paints the interface's controls and panels in immediate mode. An interactive widget works out
 * its rectangle, registers it with Dear ImGui, paints itself on ui.drawList from the state that
 * comes back and returns that state in the same frame. Nothing is remembered here between frames:
 * a check mark, a selection or a scroll offset belongs to the caller, who passes it in again. The
 * size functions repeat the sums of the matching drawing functions, so the two must change
 * together. Later shapes cover earlier ones, which makes the order of the drawing calls part of
 * the look.
 */
#include "ui/widgets.h"

#include "format/format.h"
#include "host/fonts.h"
#include "host/palette.h"
#include "ui/shapes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zarnith::ui {

namespace {

// Lengths are in design units and must go through ui.px, ui.px1 or iconPixel before they are used
// on screen.
struct ButtonMeasures {
    float height;
    float labelSize;
    float sideMargin;
    float iconSize;
    float iconGap;
    float topBand;
};

// The two bands are strips along the inner edges of the face, painted over it to give it relief.
struct ButtonColors {
    ImU32 shadow;
    ImU32 border;
    ImU32 face;
    ImU32 topBand;
    ImU32 bottomBand;
    ImU32 label;
};

// Indexed by the numeric value of ButtonSize, so the rows must stay in the order of its
// enumerators.
constexpr ButtonMeasures kButtonMeasures[] = {
    {44, 14, 16, 12, 8, 3}, // Small
    {52, 16, 24, 24, 12, 4}, // Medium
    {60, 17, 32, 24, 12, 5}, // Large
};

// Indexed by the numeric value of the button's kind, so a new kind needs its row at the matching
// place and a wider clamp in colorsOf.
constexpr ButtonColors kButtonColors[] = {
    {kNight, kCharcoal, kCopper, kCopperLight, kCopperDark, kCharcoal},     // Primary
    {kNight, kCharcoal, kStoneLight, kStoneEdge, kStone, kBone},            // Secondary
    {kPaperInk, kPaperInk, kPaper, kWhite, kPaperShade, kPaperInk},         // Light
};
// The Secondary colours with a dimmer label, used whatever the button's kind is.
constexpr ButtonColors kDisabledButton = {kNight, kCharcoal, kStoneLight, kStoneEdge, kStone, kMist};

// The top byte of these colours is the alpha: 0x1f is 31 of 255, so this lays about 12% white over
// the face, while the card tint's 0x0a gives about 4%.
constexpr ImU32 kHoverTint = 0x1fffffff;
constexpr ImU32 kCardHoverTint = 0x0affffff;
constexpr ImU32 kDisabledTab = 0x6ea4adb8;
constexpr ImU32 kJournalShadow = 0x73000000;
constexpr ImU32 kJournalRule = 0x242d4675;

// Clamping keeps the table access in range: a value past the last size gets the Large row. The
// reference stays valid because the table is a constant with static lifetime.
const ButtonMeasures& measuresOf(ButtonSize size) {
    const int index = std::clamp(static_cast<int>(size), 0, 2);
    return kButtonMeasures[index];
}

const ButtonColors& colorsOf(const ButtonSpec& button) {
    // Being disabled wins over the kind, so a disabled Primary button shows no copper.
    if (!button.enabled)
        return kDisabledButton;
    const int index = std::clamp(static_cast<int>(button.kind), 0, 2);
    return kButtonColors[index];
}

// The pixel size that makes a 12-cell icon about `designSize` units wide.
float iconPixel(const Metrics& metrics, float designSize) {
    // Rounds the cell, not the whole icon, so that cells stay whole pixels. A 24-unit icon at
    // scale 1 gets 2-pixel cells and is 24 wide; at scale 1.25 it gets 30 / 12 = 2.5, rounded to
    // 3, and is 36 wide rather than 30. Layouts must therefore reserve 12 × iconPixel, not the
    // scaled design size.
    return std::max(1.0f, std::round(designSize * metrics.scale / 12.0f));
}

// Shared by measuring and drawing so that both use the same face, size and tracking. Measuring
// passes 0 as the colour, since nothing is drawn with it.
TextStyle buttonLabelStyle(const Ui& ui, const ButtonMeasures& measures, ImU32 color) {
    return TextStyle{&ui.fonts->extraBold, ui.px(measures.labelSize), 0.04f, color};
}

TextStyle linkStyle(const Ui& ui, ImU32 color) {
    return TextStyle{&ui.fonts->bold, ui.px(12), 0.08f, color};
}

TextStyle tabStyle(const Ui& ui, ImU32 color) {
    return TextStyle{&ui.fonts->bold, ui.px(15), 0.07f, color};
}

TextStyle tagStyle(const Ui& ui, ImU32 color) {
    return TextStyle{&ui.fonts->bold, ui.px(12), 0.08f, color};
}

// Muted and Preview share a colour; statusTag tells them apart by the frame. The return after the
// switch covers a value outside the enumerators.
ImU32 toneColor(Tone tone) {
    switch (tone) {
    case Tone::Accent: return kCopperLight;
    case Tone::Good: return kMoss;
    case Tone::Muted:
    case Tone::Preview: return kMist;
    }
    return kMist;
}

// Takes opposite corners, not a position and a size. Widgets build borders by filling a whole
// rectangle and then a smaller one on top.
void fill(const Ui& ui, ImVec2 min, ImVec2 max, ImU32 color) {
    ui.drawList->AddRectFilled(min, max, color);
}

// Registers the widget's rectangle with Dear ImGui (hover, press, keyboard navigation) and
// reports what happened to it this frame.
Interaction interact(const char* id, const ImRect& rect, bool enabled) {
    Interaction result;
    // Dear ImGui places the next item at its cursor, so this must come before the button.
    ImGui::SetCursorScreenPos(rect.Min);
    // A disabled widget is still submitted under its id, but Dear ImGui reports neither hover nor
    // press for it.
    ImGui::BeginDisabled(!enabled);
    // InvisibleButton does not accept a zero size, so an empty rectangle still registers one
    // pixel.
    const ImVec2 size(std::max(1.0f, rect.GetWidth()), std::max(1.0f, rect.GetHeight()));
    // Without EnableNav an invisible button is skipped by keyboard navigation. The IsItem queries
    // below refer to the last item submitted, so no other item may come between.
    result.clicked = ImGui::InvisibleButton(id, size, ImGuiButtonFlags_EnableNav);
    result.hovered = ImGui::IsItemHovered();
    result.held = ImGui::IsItemActive();
    // Focus is reported only while the navigation highlight is showing, so a mouse click alone
    // does not bring up a focus ring.
    result.focused = ImGui::IsItemFocused() && ImGui::GetIO().NavVisible;
    ImGui::EndDisabled();
    if (enabled && result.hovered)
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (!enabled)
        result.clicked = false;
    return result;
}

// The empty or checked square of a check row or choice card; `inset` is the border width.
void drawMarkBox(const Ui& ui, const ImRect& box, float inset, bool checked, bool hovered) {
    // Filling the box and then this smaller rectangle leaves a border `inset` wide.
    const ImRect inner(box.Min.x + inset, box.Min.y + inset, box.Max.x - inset, box.Max.y - inset);
    if (checked) {
        fill(ui, box.Min, box.Max, kCharcoal);
        fill(ui, inner.Min, inner.Max, kCopper);
        const float band = ui.px1(2);
        fill(ui, inner.Min, ImVec2(inner.Max.x, inner.Min.y + band), kCopperLight);
        fill(ui, ImVec2(inner.Min.x, inner.Max.y - band), inner.Max, kCopperDark);
    } else {
        fill(ui, box.Min, box.Max, hovered ? kCopperLight : kSlate);
        fill(ui, inner.Min, inner.Max, kCharcoal);
        fill(ui, inner.Min, ImVec2(inner.Max.x, inner.Min.y + ui.px1(3)), kNight);
    }
}

} // namespace

// The size covers the face and border but not the shadow, which hangs below. For a Medium button
// with an icon at scale 1 the width is 2 × (2 + 24) + 12 + 24 = 88 plus the label, and the height
// is 52. The label is measured in upper case because blockButton draws it that way.
ImVec2 blockButtonSize(const Ui& ui, const ButtonSpec& button) {
    const ButtonMeasures& measures = measuresOf(button.size);
    float width = textWidth(buttonLabelStyle(ui, measures, 0), format::upper(button.label));
    if (button.icon)
        width += ui.px(measures.iconGap) + 12.0f * iconPixel(ui.metrics, measures.iconSize);
    return ImVec2(std::round(2.0f * (ui.px1(2) + ui.px(measures.sideMargin)) + width), ui.px(measures.height));
}

// The size is replaced as a whole when either side is zero or negative, so a caller cannot fix the
// width alone. A given size is used as it is: the content is centred in it and not shortened, so
// it must be wide enough for the label.
Interaction blockButton(const Ui& ui, const char* id, ImVec2 pos, const ButtonSpec& button, ImVec2 size) {
    if (size.x <= 0.0f || size.y <= 0.0f)
        size = blockButtonSize(ui, button);
    const ImRect r(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    const Interaction state = interact(id, r, button.enabled);
    const ButtonMeasures& measures = measuresOf(button.size);
    const ButtonColors& colors = colorsOf(button);

    // The face rises under the mouse and sinks while pressed; the shadow follows.
    float offset = 0.0f;
    // Offset and depth change together so that the shadow's lower edge stays put. At scale 1 it
    // lies 4 pixels below the rectangle in the three states: 0 + 4 at rest, -1 + 5 under the
    // mouse, 3 + 1 while pressed.
    float depth = ui.px(4);
    if (state.held) {
        offset = ui.px(3);
        depth = ui.px1(1);
    } else if (state.hovered) {
        offset = -ui.px1(1);
        depth = ui.px(5);
    }
    // Only the painted face moves; the rectangle registered above stays still. If it moved too, a
    // pointer at the edge could lose the button as it rose and make it flicker.
    const ImRect f(r.Min.x, r.Min.y + offset, r.Max.x, r.Max.y + offset);
    fill(ui, ImVec2(r.Min.x, f.Min.y + depth), ImVec2(r.Max.x, f.Max.y + depth), colors.shadow);
    fill(ui, f.Min, f.Max, colors.border);
    const float border = ui.px1(2);
    const ImRect inner(f.Min.x + border, f.Min.y + border, f.Max.x - border, f.Max.y - border);
    fill(ui, inner.Min, inner.Max, colors.face);
    if (state.hovered && !state.held && button.enabled)
        fill(ui, inner.Min, inner.Max, kHoverTint);
    // A pressed face gets just a dark strip at its top, in place of the light upper and dark lower
    // bands, so it reads as sunk.
    if (state.held) {
        fill(ui, inner.Min, ImVec2(inner.Max.x, inner.Min.y + ui.px(3)), colors.bottomBand);
    } else {
        const float band = ui.px1(measures.topBand);
        fill(ui, inner.Min, ImVec2(inner.Max.x, inner.Min.y + band), colors.topBand);
        // One line thicker than the top band: for a Medium button at scale 1, 5 pixels against 4.
        fill(ui, ImVec2(inner.Min.x, inner.Max.y - band - ui.px1(1)), inner.Max, colors.bottomBand);
    }

    const TextStyle style = buttonLabelStyle(ui, measures, colors.label);
    const std::string label = format::upper(button.label);
    const float labelWidth = textWidth(style, label);
    const float pixel = iconPixel(ui.metrics, measures.iconSize);
    const float gap = ui.px(measures.iconGap);
    // The same sum of label, gap and icon as in blockButtonSize; if they differ, the content no
    // longer fits the automatic width.
    const float contentWidth = button.icon ? labelWidth + gap + 12.0f * pixel : labelWidth;
    const ImVec2 centre = inner.GetCenter();
    // Rounded so that the icon and the label start on a whole pixel.
    float x = std::round(centre.x - contentWidth / 2.0f);
    if (button.icon) {
        drawIcon(ui.drawList, *button.icon, ImVec2(x, std::round(centre.y - 12.0f * pixel / 2.0f)), pixel,
                 colors.label, colors.label);
        x += 12.0f * pixel + gap;
    }
    {
        // The block ends the box right after the label, so the log ties only this text to the
        // button's face.
        const TextBox box(inner.Min, inner.Max, true);
        drawText(ui.drawList, style, ImVec2(x, inner.Min.y), inner.GetHeight(), label);
    }

    if (state.focused)
        drawFocusRing(ui.drawList, f, ui.metrics, kCopperLight, 5);
    return state;
}

float textLinkWidth(const Ui& ui, std::string_view text) {
    return std::round(textWidth(linkStyle(ui, 0), format::upper(text)));
}

// The clickable area is as wide as the text and as high as `height`, whatever the font size.
Interaction textLink(const Ui& ui, const char* id, ImVec2 pos, float height, std::string_view text) {
    const float width = textLinkWidth(ui, text);
    const ImRect r(pos, ImVec2(pos.x + width, pos.y + height));
    const Interaction state = interact(id, r, true);
    const ImU32 color = state.hovered ? kBone : kCopperLight;
    drawText(ui.drawList, linkStyle(ui, color), pos, height, format::upper(text));
    // Measured from the centre because drawText centres the line in `height`. With height 24 at y
    // 0 and scale 1 this is 12 + 6 + 3 = 21, so the 2-pixel underline ends at 23. A much smaller
    // height would put it below the clickable area.
    const float underline = std::round(r.GetCenter().y + ui.px(12) / 2.0f + ui.px(3));
    fill(ui, ImVec2(r.Min.x, underline), ImVec2(r.Max.x, underline + ui.px1(2)), color);
    if (state.focused)
        drawFocusRing(ui.drawList, r, ui.metrics, kCopperLight, 3);
    return state;
}

float choiceLinkWidth(const Ui& ui, std::string_view text) {
    return std::round(textWidth(TextStyle{&ui.fonts->bold, ui.px(15), 0.0f, 0}, text));
}

// The current choice is not registered with Dear ImGui, so it can be neither clicked nor reached
// by keyboard, and the returned state is a default one. Unlike textLink, the text keeps its case.
Interaction choiceLink(const Ui& ui, const char* id, ImVec2 pos, float height, std::string_view text, bool current) {
    const float width = choiceLinkWidth(ui, text);
    const ImRect r(pos, ImVec2(pos.x + width, pos.y + height));
    Interaction state;
    if (!current)
        state = interact(id, r, true);
    const ImU32 color = current || state.hovered ? kBone : kCopperLight;
    drawText(ui.drawList, TextStyle{&ui.fonts->bold, ui.px(15), 0.0f, color}, pos, height, text);
    const float underline = std::round(r.GetCenter().y + ui.px(15) / 2.0f + ui.px(3));
    fill(ui, ImVec2(r.Min.x, underline), ImVec2(r.Max.x, underline + (current ? ui.px1(3) : ui.px1(1))),
         current ? kCopper : color);
    if (state.focused)
        drawFocusRing(ui.drawList, r, ui.metrics, kCopperLight, 3);
    return state;
}

// Leaves 16 units on either side of the label; headerTab itself centres the label in whatever
// rectangle it is given.
float headerTabWidth(const Ui& ui, std::string_view text) {
    return std::round(2.0f * ui.px(16) + textWidth(tabStyle(ui, 0), format::upper(text)));
}

Interaction headerTab(const Ui& ui, const char* id, const ImRect& rect, std::string_view text, bool selected,
                      bool enabled) {
    const Interaction state = interact(id, rect, enabled);
    ImU32 color = kBone;
    if (!enabled)
        color = kDisabledTab;
    else if (selected || state.hovered)
        color = kCopperLight;
    const TextStyle style = tabStyle(ui, color);
    const std::string label = format::upper(text);
    const float width = textWidth(style, label);
    ImGui::BeginDisabled(!enabled); // marks the dimmed label as an inactive control's
    const TextBox box(rect.Min, rect.Max, true);
    drawText(ui.drawList, style, ImVec2(std::round(rect.GetCenter().x - width / 2.0f), rect.Min.y), rect.GetHeight(),
             label);
    ImGui::EndDisabled();

    // The marker sits 2 units above the tab's bottom and is 4 high: in a tab from y 0 to 60 at
    // scale 1 it covers 54 to 58. The light and dark lines go over its first and last pixels.
    if (selected) {
        const float left = rect.Min.x + ui.px(12);
        const float right = rect.Max.x - ui.px(12);
        const float bottom = rect.Max.y - ui.px(2);
        const float top = bottom - ui.px(4);
        fill(ui, ImVec2(left, top), ImVec2(right, bottom), kCopper);
        fill(ui, ImVec2(left, top), ImVec2(right, top + ui.px1(1)), kCopperLight);
        fill(ui, ImVec2(left, bottom - ui.px1(1)), ImVec2(right, bottom), kCopperDark);
    }
    if (state.focused) {
        ImRect ring = rect;
        // A negative amount shrinks the rectangle, so the ring starts from inside the tab instead
        // of reaching over its neighbours.
        ring.Expand(-ui.px1(3));
        drawFocusRing(ui.drawList, ring, ui.metrics, kCopperLight, 0);
    }
    return state;
}

// Draws the row, flips `checked` on a click and returns the height used, so the caller can place
// the next row. The text is wrapped before anything is registered, because the number of lines
// decides how high the clickable area is.
float checkRow(const Ui& ui, const char* id, ImVec2 pos, float width, std::string_view label,
               std::string_view detail, bool& checked) {
    const float box = ui.px(24);
    const float textX = pos.x + box + ui.px(16);
    const float detailLine = ui.px(21);
    const TextStyle labelStyle{&ui.fonts->bold, ui.px(16), 0.0f, kBone};
    const TextStyle detailStyle{&ui.fonts->regular, ui.px(14), 0.0f, kMist};

    // A label too long for the row (some translations are) wraps under itself rather than spill.
    const float labelLine = ui.px(22);
    // The text column is the row less the box and its gap: at scale 1 a row 300 wide leaves 300 -
    // 24 - 16 = 260.
    const std::vector<std::string_view> labelLines = wrapText(labelStyle, label, width - (textX - pos.x));
    // The first line takes the height of the box and later ones 22 units each. Two label lines and
    // one detail line at scale 1 need 24 + 22 + 21 = 67. This sum and front() below rely on
    // wrapText giving at least one line for the label.
    const float labelHeight = box + static_cast<float>(labelLines.size() - 1) * labelLine;
    std::vector<std::string_view> lines;
    if (!detail.empty())
        lines = wrapText(detailStyle, detail, width - (textX - pos.x));
    const float height = labelHeight + static_cast<float>(lines.size()) * detailLine;

    const Interaction state = interact(id, ImRect(pos, ImVec2(pos.x + width, pos.y + height)), true);
    // Flipped before the box is drawn, so the new mark appears in the same frame as the click.
    if (state.clicked)
        checked = !checked;

    const ImRect boxRect(pos, ImVec2(pos.x + box, pos.y + box));
    const float inset = ui.px1(2);
    drawMarkBox(ui, boxRect, inset, checked, state.hovered);
    if (checked) {
        const float pixel = iconPixel(ui.metrics, 12);
        const ImVec2 centre(boxRect.GetCenter());
        drawIcon(ui.drawList, Icon::Check, ImVec2(centre.x - 6.0f * pixel, centre.y - 6.0f * pixel), pixel, kCharcoal,
                 kCharcoal);
    }
    // The ring marks just the box, although the whole row, text included, takes the click.
    if (state.focused)
        drawFocusRing(ui.drawList, boxRect, ui.metrics, kCopperLight, 3);

    const TextBox row(ImVec2(textX, pos.y), ImVec2(pos.x + width, pos.y + height));
    // Using the box height as the line height centres the first line on the box.
    drawText(ui.drawList, labelStyle, ImVec2(textX, pos.y), box, labelLines.front());
    for (size_t i = 1; i < labelLines.size(); ++i)
        drawText(ui.drawList, labelStyle, ImVec2(textX, pos.y + box + static_cast<float>(i - 1) * labelLine),
                 labelLine, labelLines[i]);
    for (size_t i = 0; i < lines.size(); ++i)
        drawText(ui.drawList, detailStyle, ImVec2(textX, pos.y + labelHeight + static_cast<float>(i) * detailLine),
                 detailLine, lines[i]);
    return height;
}

// Where a caller's own content may start: margin 16, mark 24 and gap 16, so 56 units from the
// card's left edge. The first two must match the mark's place in choiceCard.
float choiceCardContentX(const Ui& ui, const ImRect& rect) {
    return rect.Min.x + ui.px(16) + ui.px(24) + ui.px(16);
}

// Draws the card and its mark but no text. `selected` is only read: the caller changes the
// selection when `clicked` comes back.
Interaction choiceCard(const Ui& ui, const char* id, const ImRect& rect, bool selected) {
    const Interaction state = interact(id, rect, true);
    const float t = ui.px1(2);
    if (selected) {
        fill(ui, rect.Min, rect.Max, kStoneLight);
        drawFrame(ui.drawList, rect, kCopperLight, t);
    } else {
        fill(ui, rect.Min, rect.Max, kCharcoal);
        // The tint is translucent, so it has to go over the fill and under the frame.
        if (state.hovered)
            fill(ui, rect.Min, rect.Max, kCardHoverTint);
        drawFrame(ui.drawList, rect, state.hovered ? kStoneEdge : kStoneLight, t);
    }

    const float r = ui.px(24);
    const float left = rect.Min.x + ui.px(16);
    const float top = std::round(rect.GetCenter().y - r / 2.0f);
    const ImRect radio(left, top, left + r, top + r);
    drawMarkBox(ui, radio, t, selected, state.hovered);
    if (selected) {
        const ImRect inner(radio.Min.x + t, radio.Min.y + t, radio.Max.x - t, radio.Max.y - t);
        // The dot is centred on the mark and has a whole size; rounding its corner keeps its edges
        // sharp.
        const float dot = ui.px(8);
        const ImVec2 centre = inner.GetCenter();
        const ImVec2 min(std::round(centre.x - dot / 2.0f), std::round(centre.y - dot / 2.0f));
        fill(ui, min, ImVec2(min.x + dot, min.y + dot), kCharcoal);
    }
    // Dashed and light, so that the focus never reads as a second selection (a solid copper frame).
    if (state.focused) {
        // Hides the outer `t`: the ring has its own thickness, and it is pushed out by that plus 3
        // units, 6 pixels on each side at scale 1.
        const float t = ui.px1(3);
        ImRect ring = rect;
        ring.Expand(ui.px(3) + t);
        drawDashedFrame(ui.drawList, ring, kBone, t, ui.px(6));
    }

    // Only the click and the hover are passed on; `held` and `focused` stay at their defaults, the
    // focus having been drawn here.
    Interaction result;
    result.clicked = state.clicked;
    result.hovered = state.hovered;
    return result;
}

// At scale 1 a tag without an icon is its text plus 12 + 4 + 12 = 28 wide. With an icon it is the
// text plus 12 + 4 + 12 + 16 = 44, the icon taking 12 and a gap of 8 on each side of it. The
// height is 28 in both cases.
ImVec2 statusTagSize(const Ui& ui, std::string_view text, bool hasIcon) {
    const float textW = textWidth(tagStyle(ui, 0), format::upper(text));
    const float t = ui.px1(2);
    const float content = hasIcon ? 12.0f * iconPixel(ui.metrics, 12) + 2.0f * ui.px(8) : ui.px(12);
    return ImVec2(std::round(textW + ui.px(12) + 2.0f * t + content), ui.px(28));
}

void statusTag(const Ui& ui, ImVec2 pos, std::string_view text, Tone tone, std::optional<Icon> icon, ImU32 fillColor) {
    const ImU32 color = toneColor(tone);
    const ImVec2 size = statusTagSize(ui, text, icon.has_value());
    const ImRect r(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    const float t = ui.px1(2);
    // A fill colour of 0 leaves whatever is behind the tag visible.
    if (fillColor != 0)
        fill(ui, r.Min, r.Max, fillColor);
    // The dashed frame is what sets Preview apart from Muted, as toneColor gives them the same
    // colour.
    if (tone == Tone::Preview)
        drawDashedFrame(ui.drawList, r, color, t, ui.px(6));
    else
        drawFrame(ui.drawList, r, color, t);

    float x = r.Min.x + t + ui.px(12);
    if (icon) {
        const float pixel = iconPixel(ui.metrics, 12);
        const float iconX = r.Min.x + t + ui.px(8);
        drawIcon(ui.drawList, *icon, ImVec2(iconX, std::round(r.GetCenter().y - 6.0f * pixel)), pixel, color, color);
        // With an icon the text starts after it and its second gap, which leaves the same 12 units
        // plus border on the right as in a tag without one.
        x = iconX + 12.0f * pixel + ui.px(8);
    }
    const TextBox box(r.Min, r.Max, true);
    drawText(ui.drawList, tagStyle(ui, color), ImVec2(x, r.Min.y), size.y, format::upper(text));
}

// Paints the empty track first and the filled part over it, so an early return leaves a complete
// empty bar.
void progressBar(const Ui& ui, const ImRect& rect, float fraction) {
    const float t = ui.px1(2);
    const ImRect track(rect.Min.x + t, rect.Min.y + t, rect.Max.x - t, rect.Max.y - t);
    const float band = ui.px1(3);
    fill(ui, rect.Min, rect.Max, kCharcoal);
    fill(ui, track.Min, track.Max, kNight);
    fill(ui, track.Min, ImVec2(track.Max.x, track.Min.y + band), kBlack);

    // NaN counts as nothing done.
    const float done = fraction > 0.0f ? std::min(fraction, 1.0f) : 0.0f;
    // A tiny fraction can round to no pixels: 0.002 of a 200-pixel track is 0.4, so x stays at the
    // left edge and nothing is filled.
    const float x = std::round(track.Min.x + track.GetWidth() * done);
    if (x <= track.Min.x)
        return;
    fill(ui, track.Min, ImVec2(x, track.Max.y), kCopper);
    fill(ui, track.Min, ImVec2(x, track.Min.y + band), kCopperLight);
    fill(ui, ImVec2(track.Min.x, track.Max.y - band), ImVec2(x, track.Max.y), kCopperDark);

    const float step = ui.px(20);
    const float tick = ui.px1(2);
    // At a very small scale 20 units round to 0, and the loop below would never advance.
    if (step <= 0.0f)
        return;
    // Ticks are drawn only where they end before the fill does. At scale 1 a fill of 50 pixels has
    // them at 20 and 40; one of 42 has only the first, since 40 + 2 is not less than 42.
    for (float left = track.Min.x + step; left + tick < x; left += step)
        fill(ui, ImVec2(left, track.Min.y + band), ImVec2(left + tick, track.Max.y - band), kCopperDark);
}

// The shadow reaches 6 units past the right and bottom of `rect`, so the caller must leave room
// for it there.
void stonePanel(const Ui& ui, const ImRect& rect) {
    const float shadow = ui.px(6);
    fill(ui, ImVec2(rect.Min.x + shadow, rect.Min.y + shadow), ImVec2(rect.Max.x + shadow, rect.Max.y + shadow), kNight);
    fill(ui, rect.Min, rect.Max, kStone);
    const float e = ui.px1(2);
    drawFrame(ui.drawList, rect, kCharcoal, e);
    // The light line lies directly under the top border and is as thick as it.
    fill(ui, ImVec2(rect.Min.x + e, rect.Min.y + e), ImVec2(rect.Max.x - e, rect.Min.y + 2.0f * e), kStoneEdge);
}

// Handles input only and draws nothing. `offset` counts steps, not pixels: an arrow key moves it
// by 1, a wheel notch by 3 and a page key by `pageSteps`. When there is nothing to scroll no item
// is registered, so the region cannot take the focus, and the offset returns to 0.
Interaction scrollRegion(const Ui&, const char* id, const ImRect& rect, float& offset, float maxOffset,
                         float pageSteps) {
    constexpr float kStepsPerWheelNotch = 3.0f;
    // std::clamp at the end needs an upper bound that is not below the lower one.
    maxOffset = std::max(0.0f, maxOffset);
    Interaction result;
    if (maxOffset > 0.0f) {
        ImGui::SetCursorScreenPos(rect.Min);
        const ImVec2 size(std::max(1.0f, rect.GetWidth()), std::max(1.0f, rect.GetHeight()));
        ImGui::InvisibleButton(id, size, ImGuiButtonFlags_EnableNav);
        const ImGuiID owner = ImGui::GetItemID();
        result.hovered = ImGui::IsItemHovered();
        result.focused = ImGui::IsItemFocused() && ImGui::GetIO().NavVisible;
        // The wheel value is positive when turned up, hence the subtraction: one notch down from
        // 10 gives 10 + 3 = 13.
        if (result.hovered)
            offset -= ImGui::GetIO().MouseWheel * kStepsPerWheelNotch;
        // The keys work whenever the region has the focus, even with the navigation highlight
        // hidden; `result.focused` also asks for the highlight.
        if (ImGui::IsItemFocused()) {
            // Owning the keys keeps keyboard navigation from moving focus off the region with them.
            const ImGuiKey keys[] = {ImGuiKey_UpArrow, ImGuiKey_DownArrow, ImGuiKey_PageUp,
                                     ImGuiKey_PageDown, ImGuiKey_Home,      ImGuiKey_End};
            for (ImGuiKey key : keys)
                ImGui::SetKeyOwner(key, owner);
            // Asks as the owner set just above, so the keys must be claimed first. Repeat keeps
            // the region scrolling while a key is held down.
            const auto pressed = [&](ImGuiKey key) { return ImGui::IsKeyPressed(key, ImGuiInputFlags_Repeat, owner); };
            if (pressed(ImGuiKey_UpArrow))
                offset -= 1.0f;
            if (pressed(ImGuiKey_DownArrow))
                offset += 1.0f;
            if (pressed(ImGuiKey_PageUp))
                offset -= pageSteps;
            if (pressed(ImGuiKey_PageDown))
                offset += pageSteps;
            if (pressed(ImGuiKey_Home))
                offset = 0.0f;
            if (pressed(ImGuiKey_End))
                offset = maxOffset;
        }
    }
    // The steps above may overshoot freely because they are limited here. This also pulls back an
    // old offset after the content has become shorter.
    offset = std::clamp(offset, 0.0f, maxOffset);
    return result;
}

// `offset`, `visible` and `total` must share one unit, which need not be pixels. With a 200-pixel
// track, 10 of 40 lines visible and an offset of 15 at scale 1, the thumb is 50 high and its
// travel is 15 / 30 = 0.5, so it starts 75 pixels down.
void scrollBar(const Ui& ui, const ImRect& track, float offset, float visible, float total, ImU32 trackColor,
               ImU32 thumbColor) {
    // Written as negations so that NaN returns as well. Past this point `total - visible` is
    // positive and can be divided by.
    if (!(total > visible) || !(visible > 0.0f))
        return;
    fill(ui, track.Min, track.Max, trackColor);
    const float height = track.GetHeight();
    // Long content would shrink the thumb to a sliver, so it keeps at least 24 units, yet never
    // more than the track.
    const float thumb = std::min(height, std::max(ui.px(24), std::round(height * visible / total)));
    const float travel = std::clamp(offset / (total - visible), 0.0f, 1.0f);
    // The travel is spread over the track less the thumb, so even an enlarged thumb ends at the
    // bottom of the track at the last offset.
    const float top = std::round(track.Min.y + (height - thumb) * travel);
    fill(ui, ImVec2(track.Min.x, top), ImVec2(track.Max.x, top + thumb), thumbColor);
}

// Paints beyond `rect`: the shadow goes 8 units right and down, and the ribbon starts above the
// top edge.
void journalPanel(const Ui& ui, const ImRect& rect, float ruleSpacing) {
    const float shadow = ui.px(8);
    fill(ui, ImVec2(rect.Min.x + shadow, rect.Min.y + shadow), ImVec2(rect.Max.x + shadow, rect.Max.y + shadow),
         kJournalShadow);
    fill(ui, rect.Min, rect.Max, kPaper);

    const float g = ui.px1(3);
    const float s = ruleSpacing;
    // A spacing that is not positive would never reach the bottom of the page.
    if (s > 0.0f) {
        // Keeps the rules inside the border; `true` intersects this with the clip rectangle
        // already in force, so a panel cut by its surroundings stays cut.
        ui.drawList->PushClipRect(ImVec2(rect.Min.x + g, rect.Min.y + g), ImVec2(rect.Max.x - g, rect.Max.y - g), true);
        const float rule = ui.px1(1);
        // `y` is the lower edge of a rule. With a spacing of 32 the first lies at 32 - round(6) =
        // 26 below the top, then 58, 90 and so on.
        for (float y = rect.Min.y + s - std::round(0.1875f * s); y < rect.Max.y; y += s)
            fill(ui, ImVec2(rect.Min.x, y - rule), ImVec2(rect.Max.x, y), kJournalRule);
        // Must come before the ribbon, whose top lies outside the clipped area and would be cut
        // off.
        ui.drawList->PopClipRect();
    }
    drawFrame(ui.drawList, rect, kPaperInk, g);

    // The ribbon bookmark hangs over the top border and ends in a swallow-tail.
    const float a = rect.Min.x + ui.px(24);
    const float w = ui.px(12);
    // With the panel's top at y 100 and scale 1 the border is 3, so the ribbon starts at 97, its
    // body ends at 147 and its tips reach 153.
    const float top = rect.Min.y - g;
    const float c = top + ui.px(56);
    const float notch = c - ui.px(6);
    fill(ui, ImVec2(a, top), ImVec2(a + w, notch), kCopper);
    // Each triangle hangs from half of the body's lower edge and has its tip at the outer side,
    // which leaves the V-shaped cut in the middle.
    ui.drawList->AddTriangleFilled(ImVec2(a, notch), ImVec2(a + w / 2.0f, notch), ImVec2(a, c), kCopper);
    ui.drawList->AddTriangleFilled(ImVec2(a + w / 2.0f, notch), ImVec2(a + w, notch), ImVec2(a + w, c), kCopper);
    const float stripe = ui.px1(2);
    // The edge stripes stop where the body does, as a straight stripe would stick out of the
    // slanted tips.
    fill(ui, ImVec2(a, top), ImVec2(a + stripe, notch), kCopperLight);
    fill(ui, ImVec2(a + w - stripe, top), ImVec2(a + w, notch), kCopperDark);
}

} // namespace zarnith::ui
