#include "main/terminal_text.h"

#include <cstdint>

#include "format/ascii.h"

namespace zarnith {

namespace {

// Code points a terminal or a text layout acts on instead of showing.
bool isHiddenCodePoint(std::uint32_t c)
{
    return (c >= 0x80 && c <= 0x9F)            // C1 controls (0x9B starts an escape sequence)
        || c == 0x061C                         // Arabic letter mark
        || c == 0x200E || c == 0x200F          // left-to-right and right-to-left marks
        || c == 0x2028 || c == 0x2029          // line and paragraph separators
        || (c >= 0x202A && c <= 0x202E)        // embeddings and overrides
        || (c >= 0x2066 && c <= 0x2069);       // isolates
}

// Length of the well-formed UTF-8 sequence at the start of text and its code point, or 0.
std::size_t decodeUtf8(std::string_view text, std::uint32_t& codePoint)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

// "\x" and two hex digits or "\u" and four, as escapeControls writes them; a Windows path's
// "\users" is none.
bool looksLikeEscape(std::string_view text)
{
    const std::size_t digits = text.size() > 1 && text[1] == 'x' ? 2 : text.size() > 1 && text[1] == 'u' ? 4 : 0;
    if (digits == 0 || text.size() < 2 + digits)
        return false;
    for (std::size_t i = 2; i < 2 + digits; ++i)
        if (std::string_view(ascii::kLowerHexDigits).find(text[i]) == std::string_view::npos)
            return false;
    return true;
}

} // namespace

std::string escapeControls(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text.front());
        if (lead == '\\' && looksLikeEscape(text)) {
            out += "\\\\"; // a name's own "\x1b" must not read like one of the escapes below
            text.remove_prefix(1);
            continue;
        }
        if (lead >= 0x20 && lead < 0x7F) {
            out.push_back(text.front());
            text.remove_prefix(1);
            continue;
        }
        std::uint32_t codePoint = 0;
        const std::size_t length = lead >= 0x80 ? decodeUtf8(text, codePoint) : 0;
        if (length == 0) { // a C0 control, DEL or a byte that starts no UTF-8 character
            out += "\\x";
            out.push_back(ascii::kLowerHexDigits[lead >> 4]);
            out.push_back(ascii::kLowerHexDigits[lead & 0x0F]);
            text.remove_prefix(1);
        } else if (isHiddenCodePoint(codePoint)) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out.push_back(ascii::kLowerHexDigits[(codePoint >> shift) & 0x0F]);
            text.remove_prefix(length);
        } else {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return out;
}

} // namespace zarnith
