#include "format/format.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cmath>
#include <cstdio>

namespace zarnith::format {

namespace {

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

std::string printf2(const char* pattern, double value, const char* unit)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value, unit);
    return buffer;
}

} // namespace

std::string bytes(std::uint64_t count)
{
    static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB"};
    if (count < 1000)
        return printf2("%.0f %s", double(count), kUnits[0]);

    double d = double(count) / 1000.0;
    size_t unit = 1;
    while (std::round(d * 10.0) / 10.0 >= 1000.0 && unit + 1 < std::size(kUnits)) {
        d /= 1000.0;
        ++unit;
    }
    double shown = std::round(d * 10.0) / 10.0;
    return printf2(shown == std::floor(shown) ? "%.0f %s" : "%.1f %s", shown, kUnits[unit]);
}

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
        return "Stable";
    if (channel == "beta")
        return "Beta";
    if (channel == "alpha")
        return "Alpha";
    return std::string(channel);
}

std::string_view versionCore(std::string_view version) { return version.substr(0, version.find('+')); }

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return out;
}

std::string requirement(std::string_view text)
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
            return std::string(rest) + " or newer";
    } else if (text.starts_with("<=")) {
        if (std::string_view rest = bound(2); !rest.empty())
            return std::string(rest) + " or older";
    } else if (text.starts_with("=")) {
        if (std::string_view rest = bound(1); !rest.empty())
            return std::string(rest);
    }
    return std::string(text);
}

std::string longDate(std::string_view text)
{
    static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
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
    return std::string(kMonths[month - 1]) + " " + std::to_string(day) + ", " + std::to_string(year);
}

} // namespace zarnith::format
