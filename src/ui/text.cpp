#include "ui/text.h"

#include "host/fonts.h"

#include <imgui_internal.h>

#include <cfloat>

namespace zarnith::ui {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6"; // U+2026

TextRunLog* gTextRunLog = nullptr;

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Decodes one code point the way Dear ImGui does; always consumes at least one byte.
int nextCodePoint(const char* text, const char* end, unsigned int& codePoint) {
    const int length = ImTextCharFromUtf8(&codePoint, text, end);
    return length > 0 ? length : 1;
}

// One run of text on one line. Letter-spaced text is placed character by character on whole
// pixels, so spaced capitals stay crisp.
void drawRun(ImDrawList* drawList, const TextStyle& style, ImVec2 pos, std::string_view text, ImU32 color) {
    if (text.empty() || style.face == nullptr || style.face->font == nullptr)
        return;
    ImFont* font = style.face->font;
    const float height = glyphHeight(style);
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (style.tracking == 0.0f) {
        drawList->AddText(font, height, pos, color, begin, end);
        return;
    }
    ImFontBaked* baked = font->GetFontBaked(height, -1.0f);
    const float spacing = style.tracking * style.size;
    float pen = pos.x;
    for (const char* p = begin; p < end;) {
        unsigned int codePoint = 0;
        const int length = nextCodePoint(p, end, codePoint);
        drawList->AddText(font, height, ImVec2(std::round(pen), pos.y), color, p, p + length);
        pen += baked->GetCharAdvance(static_cast<ImWchar>(codePoint)) + spacing;
        p += length;
    }
}

// A run in the text's own colour: the one the run log sees.
void drawForeground(ImDrawList* drawList, const TextStyle& style, ImVec2 pos, std::string_view text) {
    if (gTextRunLog != nullptr && !text.empty() && style.face != nullptr && style.face->font != nullptr) {
        const ImVec2 clipMin = drawList->GetClipRectMin();
        const ImVec2 clipMax = drawList->GetClipRectMax();
        TextRun run;
        run.text = std::string(text);
        run.face = style.face;
        run.color = style.color;
        run.inactive = GImGui != nullptr && (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0;
        run.min = ImVec2(std::max(pos.x, clipMin.x), std::max(pos.y, clipMin.y));
        run.max = ImVec2(std::min(pos.x + textWidth(style, text), clipMax.x),
                         std::min(pos.y + glyphHeight(style), clipMax.y));
        if (run.min.x < run.max.x && run.min.y < run.max.y)
            gTextRunLog->runs.push_back(run);
        if (gTextRunLog->hideText)
            return;
    }
    drawRun(drawList, style, pos, text, style.color);
}

ImVec2 linePosition(const TextStyle& style, ImVec2 pos, float lineHeight) {
    return ImVec2(std::round(pos.x), std::round(pos.y + (lineHeight - glyphHeight(style)) * 0.5f));
}

// Appends the greedy lines of one paragraph (no newline inside).
void wrapParagraph(const TextStyle& style, std::string_view paragraph, float maxWidth,
                   std::vector<std::string_view>& lines) {
    if (paragraph.empty()) {
        lines.push_back(paragraph);
        return;
    }
    const size_t end = paragraph.size();
    size_t start = 0;
    while (start <= end) {
        size_t lastBreak = start;
        size_t search = start;
        bool emitted = false;
        for (;;) {
            const size_t space = paragraph.find(' ', search);
            const size_t candidate = space == std::string_view::npos ? end : space;
            if (lastBreak != start &&
                textWidth(style, paragraph.substr(start, candidate - start)) > maxWidth) {
                lines.push_back(paragraph.substr(start, lastBreak - start));
                start = lastBreak + 1;
                emitted = true;
                break;
            }
            lastBreak = candidate;
            if (candidate == end) {
                lines.push_back(paragraph.substr(start, end - start));
                return;
            }
            search = candidate + 1;
        }
        // A paragraph ending in a space has nothing after its last break: no extra line.
        if (emitted && start >= end)
            return;
    }
}

} // namespace

void setTextRunLog(TextRunLog* log) {
    gTextRunLog = log;
}

float glyphHeight(const TextStyle& style) {
    const float faceScale = style.face != nullptr ? style.face->scale : 1.0f;
    return faceScale * style.size;
}

float textWidth(const TextStyle& style, std::string_view text) {
    if (text.empty() || style.face == nullptr || style.face->font == nullptr)
        return 0.0f;
    ImFont* font = style.face->font;
    const float height = glyphHeight(style);
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (style.tracking == 0.0f)
        return font->CalcTextSizeA(height, FLT_MAX, 0.0f, begin, end).x;

    ImFontBaked* baked = font->GetFontBaked(height, -1.0f);
    float width = 0.0f;
    int count = 0;
    for (const char* p = begin; p < end;) {
        unsigned int codePoint = 0;
        p += nextCodePoint(p, end, codePoint);
        width += baked->GetCharAdvance(static_cast<ImWchar>(codePoint));
        ++count;
    }
    return width + static_cast<float>(count - 1) * style.tracking * style.size;
}

void drawText(ImDrawList* drawList, const TextStyle& style, ImVec2 pos, float lineHeight, std::string_view text) {
    drawForeground(drawList, style, linePosition(style, pos, lineHeight), text);
}

void drawTextShadowed(ImDrawList* drawList, const TextStyle& style, ImVec2 pos, float lineHeight,
                      std::string_view text, ImU32 shadowColor, float shadowOffset) {
    const ImVec2 at = linePosition(style, pos, lineHeight);
    drawRun(drawList, style, ImVec2(at.x + shadowOffset, at.y + shadowOffset), text, shadowColor);
    drawForeground(drawList, style, at, text);
}

std::vector<std::string_view> wrapText(const TextStyle& style, std::string_view text, float maxWidth) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (;;) {
        const size_t newline = text.find('\n', start);
        if (newline == std::string_view::npos) {
            wrapParagraph(style, text.substr(start), maxWidth, lines);
            return lines;
        }
        wrapParagraph(style, text.substr(start, newline - start), maxWidth, lines);
        start = newline + 1;
    }
}

float drawWrapped(ImDrawList* drawList, const TextStyle& style, ImVec2 pos, float maxWidth, float lineHeight,
                  std::string_view text) {
    const std::vector<std::string_view> lines = wrapText(style, text, maxWidth);
    const float offset = (lineHeight - glyphHeight(style)) * 0.5f;
    for (size_t i = 0; i < lines.size(); ++i) {
        const ImVec2 at(std::round(pos.x), std::round(pos.y + static_cast<float>(i) * lineHeight + offset));
        drawForeground(drawList, style, at, lines[i]);
    }
    return static_cast<float>(lines.size()) * lineHeight;
}

std::string ellipsizeMiddle(const TextStyle& style, std::string_view text, float maxWidth) {
    if (textWidth(style, text) <= maxWidth)
        return std::string(text);
    if (text.empty())
        return std::string(kEllipsis);

    const size_t n = text.size();
    size_t head = n / 2;
    size_t tail = n - head;
    // Both cuts start on character boundaries too, not only after the first shortening.
    while (head > 0 && isContinuationByte(text[head]))
        --head;
    while (tail > 0 && isContinuationByte(text[n - tail]))
        --tail;
    if (head + tail == 0)
        return std::string(kEllipsis);
    for (;;) {
        std::string candidate;
        candidate.reserve(head + kEllipsis.size() + tail);
        candidate.append(text.substr(0, head));
        candidate.append(kEllipsis);
        candidate.append(text.substr(n - tail));
        if (textWidth(style, candidate) <= maxWidth)
            return candidate;

        if (tail > head || head == 0)
            --tail;
        else
            --head;
        while (head > 0 && isContinuationByte(text[head]))
            --head;
        while (tail > 0 && isContinuationByte(text[n - tail]))
            --tail;
        if (head + tail == 0)
            return std::string(kEllipsis);
    }
}

} // namespace zarnith::ui
