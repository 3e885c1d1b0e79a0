/*
 * Orders version strings and checks them against space-separated bounds, working on views into the
 * caller's text. compareVersions cuts off build metadata, splits at the first dash and compares
 * the cores, then the pre-releases, part by part. satisfies strips each bound's operator and lets
 * compareVersions decide, so both share one ordering.
 */
#include "release/versions.h"

#include <algorithm>
#include <cstdint>

namespace zarnith {

namespace {

constexpr std::uint64_t kMaxNumericPart = 1000000000000ull; // 10^12: longer digit runs count as text

struct Part {
    std::string_view text;
    bool numeric = false;
    std::uint64_t value = 0;
};

// Empty text stays numeric with value 0, which is what makes a missing part count as 0: "1.2"
// equals "1.2.0".
Part classify(std::string_view text)
{
    Part part{text, true, 0};
    for (char c : text) {
        if (c < '0' || c > '9') {
            part.numeric = false;
            return part;
        }
        // Checked before multiplying so that arbitrarily long runs never overflow.
        part.value = part.value * 10 + std::uint64_t(c - '0');
        if (part.value > kMaxNumericPart) {
            part.numeric = false;
            return part;
        }
    }
    return part;
}

// Takes the next dot-separated part off the front of rest.
std::string_view nextPart(std::string_view& rest)
{
    size_t dot = rest.find('.');
    if (dot == std::string_view::npos) {
        std::string_view part = rest;
        rest = {};
        return part;
    }
    std::string_view part = rest.substr(0, dot);
    rest.remove_prefix(dot + 1);
    return part;
}

int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

int compareParts(std::string_view a, std::string_view b)
{
    // Runs until both sides are used up; nextPart keeps returning empty views for the shorter one.
    while (!a.empty() || !b.empty()) {
        Part pa = classify(nextPart(a));
        Part pb = classify(nextPart(b));
        if (pa.numeric && pb.numeric) {
            if (pa.value != pb.value)
                return pa.value < pb.value ? -1 : 1;
        } else if (pa.numeric != pb.numeric) {
            // A number sorts before text, so "1.0-1" comes before "1.0-beta".
            return pa.numeric ? -1 : 1;
        } else {
            int r = sign(pa.text.compare(pb.text));
            if (r != 0)
                return r;
        }
    }
    return 0;
}

struct SplitVersion {
    std::string_view core;
    std::string_view preRelease;
    bool hasPreRelease = false;
};

SplitVersion splitVersion(std::string_view text)
{
    // Build metadata goes first, so a dash inside it, as in "1.0+a-b", does not start a
    // pre-release.
    text = text.substr(0, text.find('+'));
    size_t dash = text.find('-');
    if (dash == std::string_view::npos)
        return {text, {}, false};
    return {text.substr(0, dash), text.substr(dash + 1), true};
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

int compareVersions(std::string_view a, std::string_view b)
{
    SplitVersion va = splitVersion(a);
    SplitVersion vb = splitVersion(b);
    if (int r = compareParts(va.core, vb.core); r != 0)
        return r;
    if (va.hasPreRelease != vb.hasPreRelease)
        return va.hasPreRelease ? -1 : 1;
    if (!va.hasPreRelease)
        return 0;
    return compareParts(va.preRelease, vb.preRelease);
}

bool satisfies(std::string_view version, std::string_view requirement)
{
    size_t first = requirement.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return true;
    requirement = requirement.substr(first, requirement.find_last_not_of(' ') - first + 1);

    // The two-character operators must stand before their first characters: with ">" first,
    // ">=1.2" would leave "=1.2" and fail the digit test.
    static constexpr std::string_view kOperators[] = {">=", "<=", ">", "<", "="};
    while (!requirement.empty()) {
        size_t end = requirement.find(' ');
        std::string_view token = requirement.substr(0, end);
        requirement = end == std::string_view::npos ? std::string_view{} : requirement.substr(end);
        // After the last token requirement is empty and find_first_not_of gives npos; min lowers
        // that to 0, as removing more than the size is undefined.
        requirement.remove_prefix(std::min(requirement.size(), requirement.find_first_not_of(' ')));

        std::string_view op;
        for (std::string_view candidate : kOperators) {
            if (token.starts_with(candidate)) {
                op = candidate;
                break;
            }
        }
        // Without an operator, op is empty and the bare version must compare equal. A bound such
        // as "~1.2", or ">= 1.2" split at its space, fails the whole requirement.
        std::string_view wanted = token.substr(op.size());
        if (wanted.empty() || !isDigit(wanted.front()))
            return false;

        int r = compareVersions(version, wanted);
        bool holds = op == ">="   ? r >= 0
                     : op == "<=" ? r <= 0
                     : op == ">"  ? r > 0
                     : op == "<"  ? r < 0
                                  : r == 0;
        if (!holds)
            return false;
    }
    return true;
}

} // namespace zarnith
