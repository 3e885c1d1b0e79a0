#pragma once

#include <imgui.h>

// The installer's fixed palette, as Dear ImGui packed colours (0xAABBGGRR).
namespace zarnith::ui {

inline constexpr ImU32 kNight = 0xff0c0d0e;       // drop shadows, inner shadows, progress track
inline constexpr ImU32 kCharcoal = 0xff151617;    // window background, outer borders, text on copper
inline constexpr ImU32 kStone = 0xff232426;       // panel face, missing-picture placeholder
inline constexpr ImU32 kStoneLight = 0xff38393d;  // raised faces
inline constexpr ImU32 kStoneEdge = 0xff4d5057;   // top highlight on stone
inline constexpr ImU32 kSlate = 0xff7d818a;       // border of an empty check or radio box
inline constexpr ImU32 kMist = 0xffa4adb8;        // secondary and disabled text
inline constexpr ImU32 kBone = 0xffe7edf4;        // primary text
inline constexpr ImU32 kPaper = 0xfff1f5fc;       // journal page, light button face
inline constexpr ImU32 kPaperShade = 0xffb5c8dc;  // lower band of light buttons
inline constexpr ImU32 kPaperInk = 0xff1e2125;    // text and borders on paper
inline constexpr ImU32 kPaperMuted = 0xff4b525c;  // secondary text and marks on paper
inline constexpr ImU32 kCopper = 0xff4b7bb9;      // primary faces, progress fill, selected marks
inline constexpr ImU32 kCopperLight = 0xff6ba6e7; // links, focus rings, highlights, hover
inline constexpr ImU32 kCopperDark = 0xff2d4675;  // shade bands, segment ticks
inline constexpr ImU32 kMoss = 0xff7fb4a3;        // success marks
inline constexpr ImU32 kEmber = 0xff1d2e4f;       // shadow under headline text

inline constexpr ImU32 kBlack = 0xff000000;
inline constexpr ImU32 kWhite = 0xffffffff;

} // namespace zarnith::ui
