#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ImFont;

namespace zarnith {

// A usable font: the toolkit multiplies every nominal text size by `scale` before asking
// Dear ImGui for glyphs.
struct Face {
    ImFont* font = nullptr;
    float scale = 1.0f;
};

// The five faces, in this order. Each maps Latin (Latin Extended-A included) and Cyrillic itself and
// has the Chinese subset merged in, for the Simplified Chinese catalog.
struct Fonts {
    Face pixel;       // Pixelify Sans Regular
    Face pixelMedium; // Pixelify Sans Medium
    Face regular;     // Noto Sans Regular + system fallbacks
    Face bold;        // Noto Sans Bold + system fallbacks
    Face extraBold;   // Noto Sans ExtraBold
};

// A font file on the system; faceIndex is the face inside a collection.
struct SystemFont {
    std::string path;
    int faceIndex = 0;
};

// True when the UTF-8 text holds a code point from U+0800 up outside General Punctuation,
// which the embedded subsets do not cover.
bool needsCjkFallback(std::string_view text);

// The system fonts to merge into the lighter Noto faces: one general font, then a CJK font
// when `wantCjk`; at most two entries, only files that exist.
std::vector<SystemFont> fallbackFonts(bool wantCjk);
// The same search with every fixed path prefixed by `root` (a folder tree standing in for /).
std::vector<SystemFont> fallbackFontsUnder(const std::string& root, bool wantCjk);

} // namespace zarnith
