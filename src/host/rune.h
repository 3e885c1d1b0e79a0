#pragma once

#include <imgui.h>

#include <array>

namespace zarnith::ui {

using RuneRows = std::array<const char*, 16>;

// The program's 16 × 16 mark; each letter names a colour (see runeColor). The window icon and the
// header both paint it.
const RuneRows& runeRows();
// The colour of a rune letter: 'c' copper, 'd' copper dark, 'e' charcoal, 'h' copper light, else stone.
ImU32 runeColor(char letter);

} // namespace zarnith::ui
