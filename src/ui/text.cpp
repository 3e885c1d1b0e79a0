#include "ui/text.h"

#include "host/fonts.h"

#include <imgui_internal.h>

#include <cfloat>

namespace zarnith::ui {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6"; // U+2026

TextRunLog* gTextRunLog = nullptr;
const TextBox* gTextBox = nullptr;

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

// A run in the text's own colour: the one the run log sees. A wrapped column passes its width
// as the box, unless a TextBox is in place.
void drawForeground(ImDrawList* drawList, const TextStyle& style, ImVec2 pos, std::string_view text,
                    const float* columnEnd = nullptr) {
    if (gTextRunLog != nullptr && !text.empty() && style.face != nullptr && style.face->font != nullptr) {
        const ImVec2 clipMin = drawList->GetClipRectMin();
        const ImVec2 clipMax = drawList->GetClipRectMax();
        TextRun run;
        run.text = std::string(text);
        run.face = style.face;
        run.color = style.color;
        run.inactive = GImGui != nullptr && (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0;
        run.lineMin = pos;
        run.lineMax = ImVec2(pos.x + textWidth(style, text), pos.y + glyphHeight(style));
        run.min = ImVec2(std::max(pos.x, clipMin.x), std::max(pos.y, clipMin.y));
        run.max = ImVec2(std::min(run.lineMax.x, clipMax.x), std::min(run.lineMax.y, clipMax.y));
        if (gTextBox != nullptr) {
            run.boxMin = gTextBox->min();
            run.boxMax = gTextBox->max();
            run.solid = gTextBox->solid();
        } else if (columnEnd != nullptr) {
            run.boxMin = ImVec2(pos.x, clipMin.y);
            run.boxMax = ImVec2(*columnEnd, clipMax.y);
        } else {
            run.boxMin = clipMin;
            run.boxMax = clipMax;
        }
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

// Chinese, Japanese and their punctuation: written without spaces, so a line may end between any
// two of these characters. Hangul is left out: Korean puts spaces between its words.
bool breaksAround(unsigned int c) {
    return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3100 && c <= 0x312F) ||
           (c >= 0x31A0 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

// Closing marks and the like that must not begin a line.
bool staysWithPrevious(unsigned int c) {
    switch (c) {
    case ')': case ']': case '}': case ',': case '.': case ':': case ';': case '!': case '?': case '%':
    case 0x2019: case 0x201D: case 0x2025: case 0x2026:
    case 0x3001: case 0x3002: case 0x3005: case 0x3009: case 0x300B: case 0x300D: case 0x300F: case 0x3011:
    case 0x3015: case 0x3017: case 0x3019: case 0x301B: case 0x30FB: case 0x30FC:
    case 0xFF01: case 0xFF09: case 0xFF0C: case 0xFF0E: case 0xFF1A: case 0xFF1B: case 0xFF1F: case 0xFF3D:
    case 0xFF5D:
        return true;
    default:
        return false;
    }
}

// Opening marks that must not end a line.
bool staysWithNext(unsigned int c) {
    switch (c) {
    case '(': case '[': case '{': case 0x2018: case 0x201C:
    case 0x3008: case 0x300A: case 0x300C: case 0x300E: case 0x3010: case 0x3014: case 0x3016: case 0x3018:
    case 0x301A: case 0xFF08: case 0xFF3B: case 0xFF5B:
        return true;
    default:
        return false;
    }
}

// A place where a line may end: the line runs to `end`, the next one starts at `next` (after the
// space, which is dropped, or at the same place between two characters).
struct Break {
    size_t end;
    size_t next;
};

// The first break at or after `from`: a space, a place between two characters where one of them is
// Chinese or Japanese (never inside a word of another script), or the paragraph's end.
Break nextBreak(std::string_view paragraph, size_t from) {
    const char* text = paragraph.data();
    const char* end = text + paragraph.size();
    size_t at = from;
    unsigned int previous = 0;
    bool havePrevious = false;
    while (at < paragraph.size()) {
        if (paragraph[at] == ' ')
            return {at, at + 1};
        unsigned int c = 0;
        const size_t length = static_cast<size_t>(nextCodePoint(text + at, end, c));
        if (havePrevious && (breaksAround(previous) || breaksAround(c)) && !staysWithNext(previous) &&
            !staysWithPrevious(c))
            return {at, at};
        previous = c;
        havePrevious = true;
        at += length;
    }
    return {paragraph.size(), paragraph.size()};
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
        Break last{start, start};
        size_t search = start;
        bool emitted = false;
        for (;;) {
            const Break candidate = nextBreak(paragraph, search);
            if (last.end != start &&
                textWidth(style, paragraph.substr(start, candidate.end - start)) > maxWidth) {
                lines.push_back(paragraph.substr(start, last.end - start));
                start = last.next;
                emitted = true;
                break;
            }
            last = candidate;
            if (candidate.end == end) {
                lines.push_back(paragraph.substr(start, end - start));
                return;
            }
            search = candidate.next;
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

TextBox::TextBox(ImVec2 min, ImVec2 max, bool solid) : outer_(gTextBox), min_(min), max_(max), solid_(solid) {
    gTextBox = this;
}

TextBox::~TextBox() {
    gTextBox = outer_;
}

void noteShortening(std::string_view original, std::string_view shortened) {
    if (gTextRunLog != nullptr && original != shortened)
        gTextRunLog->shortenings.push_back({std::string(original), std::string(shortened)});
}

size_t lastBreak(std::string_view text) {
    size_t last = std::string_view::npos;
    for (size_t from = 0;;) {
        const Break at = nextBreak(text, from);
        if (at.end >= text.size())
            return last;
        last = at.end;
        from = at.next;
    }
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
    const float columnEnd = std::round(pos.x) + maxWidth;
    for (size_t i = 0; i < lines.size(); ++i) {
        const ImVec2 at(std::round(pos.x), std::round(pos.y + static_cast<float>(i) * lineHeight + offset));
        drawForeground(drawList, style, at, lines[i], &columnEnd);
    }
    return static_cast<float>(lines.size()) * lineHeight;
}

std::string ellipsizeMiddle(const TextStyle& style, std::string_view text, float maxWidth) {
    if (textWidth(style, text) <= maxWidth)
        return std::string(text);
    if (text.empty()) {
        noteShortening(text, kEllipsis);
        return std::string(kEllipsis);
    }

    const size_t n = text.size();
    size_t head = n / 2;
    size_t tail = n - head;
    // Both cuts start on character boundaries too, not only after the first shortening.
    while (head > 0 && isContinuationByte(text[head]))
        --head;
    while (tail > 0 && isContinuationByte(text[n - tail]))
        --tail;
    if (head + tail == 0) {
        noteShortening(text, kEllipsis);
        return std::string(kEllipsis);
    }
    for (;;) {
        std::string candidate;
        candidate.reserve(head + kEllipsis.size() + tail);
        candidate.append(text.substr(0, head));
        candidate.append(kEllipsis);
        candidate.append(text.substr(n - tail));
        if (textWidth(style, candidate) <= maxWidth) {
            noteShortening(text, candidate);
            return candidate;
        }

        if (tail > head || head == 0)
            --tail;
        else
            --head;
        while (head > 0 && isContinuationByte(text[head]))
            --head;
        while (tail > 0 && isContinuationByte(text[n - tail]))
            --tail;
        if (head + tail == 0) {
            noteShortening(text, kEllipsis);
            return std::string(kEllipsis);
        }
    }
}

std::string ellipsizeWords(const TextStyle& style, std::string_view text, float maxWidth) {
    if (textWidth(style, text) <= maxWidth)
        return std::string(text);
    // Where a head may end and a tail may start; an empty head and an empty tail are always possible.
    std::vector<size_t> ends = {0};
    std::vector<size_t> starts;
    for (size_t from = 0;;) {
        const Break at = nextBreak(text, from);
        if (at.end >= text.size())
            break;
        ends.push_back(at.end);
        starts.push_back(at.next);
        from = at.next;
    }
    if (starts.empty())
        return ellipsizeMiddle(style, text, maxWidth);
    starts.push_back(text.size());

    // From the middle outwards: the last head end before it and the first tail start after it.
    const size_t middle = text.size() / 2;
    size_t head = 0;
    while (head + 1 < ends.size() && ends[head + 1] <= middle)
        ++head;
    size_t tail = 0;
    while (tail + 1 < starts.size() && (starts[tail] < middle || starts[tail] < ends[head]))
        ++tail;
    for (;;) {
        std::string candidate(text.substr(0, ends[head]));
        candidate.append(kEllipsis);
        candidate.append(text.substr(starts[tail]));
        if (textWidth(style, candidate) <= maxWidth || (head == 0 && tail + 1 == starts.size())) {
            noteShortening(text, candidate);
            return candidate;
        }
        // The longer side gives up a word, the head on a tie.
        const size_t headLength = ends[head];
        const size_t tailLength = text.size() - starts[tail];
        if (tail + 1 < starts.size() && (tailLength > headLength || head == 0))
            ++tail;
        else
            --head;
    }
}

} // namespace zarnith::ui
