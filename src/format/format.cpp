#include "format/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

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

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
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
    // TRANSLATORS: a date such as "March 7, 2025": %1$s the month's name, %2$s the day, %3$s the year.
    return catalog::tr("%1$s %2$s, %3$s", monthName(month), day, year);
}

} // namespace zarnith::format
