#pragma once

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace zarnith {

struct Face;
struct Fonts;

namespace ui {

// Layout scale: screen pixels per design unit, set once per frame.
struct Metrics {
    float scale = 1.0f;

    // A design length in whole pixels, possibly 0.
    float px(float length) const { return std::round(length * scale); }
    // A design length in whole pixels, at least 1: for lines that must stay visible.
    float px1(float length) const { return std::max(1.0f, std::round(length * scale)); }
};

// What every widget and screen draws with during one frame.
struct Ui {
    ImDrawList* drawList = nullptr;
    const Fonts* fonts = nullptr;
    Metrics metrics;

    float px(float length) const { return metrics.px(length); }
    float px1(float length) const { return metrics.px1(length); }
};

struct TextStyle {
    const Face* face = nullptr;
    float size = 0.0f;     // nominal size in pixels, already scaled and whole
    float tracking = 0.0f; // extra space between characters, as a fraction of size
    ImU32 color = 0;
};

// One line of text as drawn: its face, colour and the rectangle of its line, cut to the clip rectangle.
struct TextRun {
    std::string text;
    const Face* face = nullptr;
    ImU32 color = 0;
    ImVec2 min, max;
    ImVec2 lineMin, lineMax; // the whole line, before the clip rectangle cut it
    // What the layout gave the line to fit in: the innermost TextBox, a wrapped column's width,
    // or else the clip rectangle.
    ImVec2 boxMin, boxMax;
    bool solid = false;    // the box is a control's face or a tag, which no other text may cover
    bool inactive = false; // the label of a disabled control (drawn inside ImGui::BeginDisabled)
};

// A text the layout shortened to fit, and what it drew instead.
struct Shortening {
    std::string original;
    std::string shortened;
};

// Instrumentation for legibility and fit tests, never installed by the program: while a log is set, every
// text run (title shadows excepted, they belong to the backing) is appended to it, and with
// `hideText` left undrawn, so that a second render shows exactly what lies behind the text.
struct TextRunLog {
    bool hideText = false;
    std::vector<TextRun> runs;
    std::vector<Shortening> shortenings;
};
void setTextRunLog(TextRunLog* log);

// While it lives, the text drawn is logged as having to fit in [min, max]; nested boxes hide
// the outer one. Changes nothing on screen.
class TextBox {
public:
    TextBox(ImVec2 min, ImVec2 max, bool solid = false);
    ~TextBox();
    TextBox(const TextBox&) = delete;
    TextBox& operator=(const TextBox&) = delete;

    ImVec2 min() const { return min_; }
    ImVec2 max() const { return max_; }
    bool solid() const { return solid_; }

private:
    const TextBox* outer_;
    ImVec2 min_, max_;
    bool solid_;
};

// Logs that `original` was drawn as `shortened`, for layouts that shorten text themselves.
void noteShortening(std::string_view original, std::string_view shortened);

// The font size handed to Dear ImGui: the face's scale times the nominal size.
float glyphHeight(const TextStyle& style);

float textWidth(const TextStyle& style, std::string_view text);

// Draws one line of text vertically centred in a line box whose top is pos.y.
void drawText(ImDrawList* drawList, const TextStyle& style, ImVec2 pos, float lineHeight, std::string_view text);
void drawTextShadowed(ImDrawList* drawList, const TextStyle& style, ImVec2 pos, float lineHeight,
                      std::string_view text, ImU32 shadowColor, float shadowOffset);

// Breaks text at newlines and at spaces to fit maxWidth, and between characters where Chinese or
// Japanese is written (never before a closing mark or after an opening one); a word of another
// script is never cut. The lines are views into text.
std::vector<std::string_view> wrapText(const TextStyle& style, std::string_view text, float maxWidth);
// Draws wrapped text and returns the height it used (lines × lineHeight).
float drawWrapped(ImDrawList* drawList, const TextStyle& style, ImVec2 pos, float maxWidth, float lineHeight,
                  std::string_view text);

// Where the last line break in text could go: the start of its last space, or the place between
// two characters where Chinese or Japanese is written; npos when there is none.
size_t lastBreak(std::string_view text);

// Shortens text by replacing its middle with "…" until it fits maxWidth; never splits a UTF-8 sequence.
std::string ellipsizeMiddle(const TextStyle& style, std::string_view text, float maxWidth);
// Shortens a sentence by replacing its middle with "…", cutting only where a line could break
// (between words, or between Chinese or Japanese characters); a text without such a place is
// shortened as ellipsizeMiddle does.
std::string ellipsizeWords(const TextStyle& style, std::string_view text, float maxWidth);

} // namespace ui
} // namespace zarnith
