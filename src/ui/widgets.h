#pragma once

#include "ui/icons.h"
#include "ui/text.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <string_view>

namespace zarnith::ui {

// What the mouse and keyboard did to an interactive widget this frame.
struct Interaction {
    bool clicked = false; // activated (never for a disabled widget)
    bool hovered = false;
    bool held = false;
    bool focused = false; // keyboard focus while the navigation cursor is visible
};

enum class ButtonKind { Primary, Secondary, Light };
enum class ButtonSize { Small, Medium, Large };

struct ButtonSpec {
    std::string label; // drawn upper-cased; owned, as labels are translated where they are drawn
    ButtonKind kind = ButtonKind::Primary;
    ButtonSize size = ButtonSize::Medium;
    std::optional<Icon> icon;
    bool enabled = true;
};

// Colour family of a status tag.
enum class Tone { Accent, Good, Muted, Preview };

ImVec2 blockButtonSize(const Ui& ui, const ButtonSpec& button);
// A size component <= 0 means the natural size (then both components are the natural ones).
Interaction blockButton(const Ui& ui, const char* id, ImVec2 pos, const ButtonSpec& button, ImVec2 size = ImVec2(0, 0));

float textLinkWidth(const Ui& ui, std::string_view text);
Interaction textLink(const Ui& ui, const char* id, ImVec2 pos, float height, std::string_view text);

// A name to pick from a short list, drawn as given (names in their own scripts are never
// upper-cased): copper and underlined while it can be picked, bone with a copper bar when it is
// the one in use, which is no control.
float choiceLinkWidth(const Ui& ui, std::string_view text);
Interaction choiceLink(const Ui& ui, const char* id, ImVec2 pos, float height, std::string_view text, bool current);

float headerTabWidth(const Ui& ui, std::string_view text);
Interaction headerTab(const Ui& ui, const char* id, const ImRect& rect, std::string_view text, bool selected,
                      bool enabled);

// A check box with a label and optional wrapped detail; a click anywhere on the row inverts checked
// before it is drawn. A label wider than the row wraps too. Returns the row height.
float checkRow(const Ui& ui, const char* id, ImVec2 pos, float width, std::string_view label,
               std::string_view detail, bool& checked);

// Where the caller's content of a choice card starts, right of its radio box.
float choiceCardContentX(const Ui& ui, const ImRect& rect);
// A selectable card; only clicked and hovered are reported.
Interaction choiceCard(const Ui& ui, const char* id, const ImRect& rect, bool selected);

ImVec2 statusTagSize(const Ui& ui, std::string_view text, bool hasIcon);
// A framed, non-interactive label; a fill of 0 leaves the tag transparent.
void statusTag(const Ui& ui, ImVec2 pos, std::string_view text, Tone tone, std::optional<Icon> icon,
               ImU32 fill = 0);

// A sunken track with a segmented copper fill; fraction is clamped to 0…1.
void progressBar(const Ui& ui, const ImRect& rect, float fraction);
void stonePanel(const Ui& ui, const ImRect& rect);

// A region whose content scrolls in whole steps (lines): `offset` moves with the mouse wheel while
// the pointer is over it, and with the arrow keys (one step), Page Up and Page Down (`pageSteps`)
// and Home and End while it has keyboard focus. It takes part in keyboard navigation only while
// there is something to scroll (maxOffset > 0). offset is kept within 0…maxOffset; a touchpad may
// leave it between steps, so draw at its rounded value.
Interaction scrollRegion(const Ui& ui, const char* id, const ImRect& rect, float& offset, float maxOffset,
                         float pageSteps);
// A thin vertical scroll bar in `track`: the thumb shows `visible` of `total` steps at `offset`.
void scrollBar(const Ui& ui, const ImRect& track, float offset, float visible, float total, ImU32 trackColor,
               ImU32 thumbColor);
// Ruled paper with a ribbon bookmark; ruleSpacing is the line height of the text on the page.
void journalPanel(const Ui& ui, const ImRect& rect, float ruleSpacing);

} // namespace zarnith::ui
