#pragma once

#include <imgui.h>

#include <array>

namespace zarnith::ui {

enum class Icon {
    Download,
    Check,
    Hourglass,
    Outline,
    Blocked,
    Copy,
    File,
    Journal,
    Windows,
    Linux,
    ArrowRight,
    ArrowLeft,
    External,
    Close,
    Signpost,
    Relic,
    Memory,
    Folder,
};

inline constexpr int kIconCount = 18;

using IconRows = std::array<const char*, 12>;

// The icon's 12 rows of 12 characters: '#' ink, '+' accent, '.' empty. Unknown values give Outline.
const IconRows& iconRows(Icon icon);

// Draws the icon 12 × pixel square at pos (rounded to whole pixels), one rectangle per run.
void drawIcon(ImDrawList* drawList, Icon icon, ImVec2 pos, float pixel, ImU32 ink, ImU32 accent);
// Draws the rune as an opaque square 16 × pixel wide.
void drawRune(ImDrawList* drawList, ImVec2 pos, float pixel);

} // namespace zarnith::ui
