#include "format/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zarnith::format {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` (0 when there is none), and
// its code point.
size_t decodeUtf8(std::string_view text, char32_t& codePoint)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.empty())
        return 0;
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return length;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Unicode's simple upper-case mapping for Latin, Greek and Cyrillic; other code points unchanged.
// In the blocks where capitals and small letters alternate, `lowerOdd` says which of a pair is small.
char32_t upperCodePoint(char32_t c)
{
    const auto pair = [&](char32_t first, char32_t last, bool lowerOdd) -> char32_t {
        return c >= first && c <= last && ((c & 1) == 1) == lowerOdd ? c - 1 : c;
    };
    if (c >= 'a' && c <= 'z')
        return c - 0x20;
    if (c < 0x80)
        return c;
    switch (c) {
    case 0x00B5: return 0x039C; // µ
    case 0x00FF: return 0x0178; // ÿ
    case 0x0131: return 0x0049; // dotless ı
    case 0x017F: return 0x0053; // long ſ
    case 0x03C2: return 0x03A3; // final ς
    case 0x03AC: return 0x0386;
    case 0x03CC: return 0x038C;
    case 0x04CF: return 0x04C0;
    default: break;
    }
    if ((c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) || (c >= 0x03B1 && c <= 0x03CB) || (c >= 0x0430 && c <= 0x044F))
        return c - 0x20;
    if (c >= 0x03AD && c <= 0x03AF)
        return c - 0x25;
    if (c >= 0x03CD && c <= 0x03CE)
        return c - 0x3F;
    if (c >= 0x0450 && c <= 0x045F)
        return c - 0x50;
    if (c >= 0xFF41 && c <= 0xFF5A) // fullwidth Latin
        return c - 0x20;
    if (c >= 0x0100 && c <= 0x0137)
        return pair(0x0100, 0x0137, true);
    if (c >= 0x0139 && c <= 0x0148)
        return pair(0x0139, 0x0148, false);
    if (c >= 0x014A && c <= 0x0177)
        return pair(0x014A, 0x0177, true);
    if (c >= 0x0179 && c <= 0x017E)
        return pair(0x0179, 0x017E, false);
    if (c >= 0x0200 && c <= 0x021F)
        return pair(0x0200, 0x021F, true);
    if (c >= 0x0460 && c <= 0x0481)
        return pair(0x0460, 0x0481, true);
    if (c >= 0x048A && c <= 0x04BF)
        return pair(0x048A, 0x04BF, true);
    if (c >= 0x04C1 && c <= 0x04CE)
        return pair(0x04C1, 0x04CE, false);
    if (c >= 0x04D0 && c <= 0x052F)
        return pair(0x04D0, 0x052F, true);
    if ((c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF))
        return pair(0x1E00, 0x1EFF, true);
    return c;
}

std::string_view trimSpaces(std::string_view text)
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Parses a whole field as a decimal integer, as a standard signed parse would.
bool parseField(std::string_view field, int& value)
{
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    return ec == std::errc() && end == field.data() + field.size();
}

// A number with one decimal: the whole part, the separator, the tenth. Not a catalog text.
constexpr const char* kDecimal = "%1$s%2$s%3$s";

// Each name is its own message: some languages write a month differently inside a date.
catalog::Message monthName(int month)
{
    switch (month) {
    case 1:
        return catalog::msgc("month", "January");
    case 2:
        return catalog::msgc("month", "February");
    case 3:
        return catalog::msgc("month", "March");
    case 4:
        return catalog::msgc("month", "April");
    case 5:
        return catalog::msgc("month", "May");
    case 6:
        return catalog::msgc("month", "June");
    case 7:
        return catalog::msgc("month", "July");
    case 8:
        return catalog::msgc("month", "August");
    case 9:
        return catalog::msgc("month", "September");
    case 10:
        return catalog::msgc("month", "October");
    case 11:
        return catalog::msgc("month", "November");
    default:
        return catalog::msgc("month", "December");
    }
}

} // namespace

catalog::Message bytesMessage(std::uint64_t count)
{
    if (count < 1000)
        // TRANSLATORS: a size in bytes; %1$s is the number.
        return catalog::msgc("size", "%1$s B", count);

    double d = double(count) / 1000.0;
    int unit = 1;
    while (std::round(d * 10.0) / 10.0 >= 1000.0 && unit < 3) {
        d /= 1000.0;
        ++unit;
    }
    // In tenths, so that the separator between the whole part and the tenth follows the language.
    const auto tenths = static_cast<std::uint64_t>(std::llround(d * 10.0));
    catalog::Message number = tenths % 10 == 0
        ? catalog::Message::verbatim(std::to_string(tenths / 10))
        : catalog::Message::make(nullptr, kDecimal, nullptr, 0,
                                 {catalog::Message::verbatim(std::to_string(tenths / 10)),
                                  catalog::msgc("decimal separator", "."),
                                  catalog::Message::verbatim(std::to_string(tenths % 10))});
    switch (unit) {
    case 1:
        // TRANSLATORS: a size in kilobytes (1000 bytes); %1$s is the number, e.g. "4.1".
        return catalog::msgc("size", "%1$s KB", std::move(number));
    case 2:
        // TRANSLATORS: a size in megabytes; %1$s is the number, e.g. "4.1".
        return catalog::msgc("size", "%1$s MB", std::move(number));
    default:
        // TRANSLATORS: a size in gigabytes; %1$s is the number, e.g. "4.1".
        return catalog::msgc("size", "%1$s GB", std::move(number));
    }
}

std::string bytes(std::uint64_t count) { return bytesMessage(count).str(); }

std::string loaderName(std::string_view loader)
{
    if (loader == "fabric")
        return "Fabric";
    if (loader == "quilt")
        return "Quilt";
    if (loader == "forge")
        return "Forge";
    if (loader == "neoforge")
        return "NeoForge";
    return std::string(loader);
}

std::string channelName(std::string_view channel)
{
    if (channel == "stable")
        return catalog::trc("channel", "Stable");
    if (channel == "beta")
        return catalog::trc("channel", "Beta");
    if (channel == "alpha")
        return catalog::trc("channel", "Alpha");
    return std::string(channel);
}

std::string_view versionCore(std::string_view version) { return version.substr(0, version.find('+')); }

std::string upper(std::string_view text) { return upper(text, catalog::language()); }

std::string upper(std::string_view text, catalog::Language language)
{
    std::string out(text);
    if (language == catalog::Language::English) {
        for (char& c : out) {
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        }
        return out;
    }
    out.clear();
    out.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const size_t length = decodeUtf8(text.substr(i), c);
        if (length == 0) { // not UTF-8: the byte as it is
            out += text[i++];
            continue;
        }
        i += length;
        if (c == 0x00DF) { // ß has no one-letter capital in common use
            out += "SS";
            continue;
        }
        appendUtf8(out, upperCodePoint(c));
    }
    return out;
}

std::string requirement(std::string_view text) { return requirementMessage(text).str(); }

catalog::Message requirementMessage(std::string_view text)
{
    text = trimSpaces(text);
    if (text.empty())
        return {};

    // A single bound reads as words; anything else (ranges, strict bounds, plain versions) stays as written.
    auto bound = [&](size_t operatorLength) -> std::string_view {
        std::string_view rest = text.substr(operatorLength);
        rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(' ')));
        if (rest.empty() || !isDigit(rest.front()) || rest.find_first_of(" <>=*,^~") != std::string_view::npos)
            return {};
        return rest;
    };

    if (text.starts_with(">=")) {
        if (std::string_view rest = bound(2); !rest.empty())
            // TRANSLATORS: a version requirement; %1$s is a version such as "0.16.5".
            return catalog::msg("%1$s or newer", rest);
    } else if (text.starts_with("<=")) {
        if (std::string_view rest = bound(2); !rest.empty())
            // TRANSLATORS: a version requirement; %1$s is a version such as "0.16.5".
            return catalog::msg("%1$s or older", rest);
    } else if (text.starts_with("=")) {
        if (std::string_view rest = bound(1); !rest.empty())
            return catalog::Message::verbatim(std::string(rest));
    }
    return catalog::Message::verbatim(std::string(text));
}

std::string longDate(std::string_view text)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return {};
    int year = 0, month = 0, day = 0;
    if (!parseField(text.substr(0, 4), year) || !parseField(text.substr(5, 2), month) ||
        !parseField(text.substr(8, 2), day))
        return {};
    if (month < 1 || month > 12)
        return {};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int length = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day < 1 || day > length)
        return {};
    if (day == 1)
        // TRANSLATORS: a date on the first of a month, "March 1, 2025": %1$s the month's name, %2$s the year.
        // Languages that write the first day otherwise ("1er mars") say so here.
        return catalog::tr("%1$s 1, %2$s", monthName(month), year);
    // TRANSLATORS: a date such as "March 7, 2025": %1$s the month's name, %2$s the day, %3$s the year.
    return catalog::tr("%1$s %2$s, %3$s", monthName(month), day, year);
}

bool naturalLess(std::string_view a, std::string_view b) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            // Leading zeros don't change a number's value; the longer run of what is left is larger.
            std::size_t ia = i, jb = j;
            while (ia < a.size() && a[ia] == '0')
                ++ia;
            while (jb < b.size() && b[jb] == '0')
                ++jb;
            std::size_t ea = ia, eb = jb;
            while (ea < a.size() && digit(a[ea]))
                ++ea;
            while (eb < b.size() && digit(b[eb]))
                ++eb;
            if (ea - ia != eb - jb)
                return ea - ia < eb - jb;
            const int order = a.substr(ia, ea - ia).compare(b.substr(jb, eb - jb));
            if (order != 0)
                return order < 0;
            i = ea;
            j = eb;
            continue;
        }
        const char x = fold(a[i]), y = fold(b[j]);
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return j < b.size() && i >= a.size();
    return a < b; // equal under the rules above ("a01" and "A1"): still one order
}

catalog::Message daysAgo(std::int64_t then, std::int64_t now)
{
    const std::int64_t days = then < now ? (now - then) / 86400 : 0;
    if (days == 0)
        return catalog::msg("today");
    // TRANSLATORS: how long ago something was kept, in whole days.
    return catalog::msgn("%1$s day ago", "%1$s days ago", static_cast<std::uint64_t>(days), days);
}

} // namespace zarnith::format
