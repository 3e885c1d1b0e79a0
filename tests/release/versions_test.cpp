#include "release/versions.h"

#include <gtest/gtest.h>

#include <string>

namespace zarnith {
namespace {

struct OrderCase {
    const char* a;
    const char* b;
    int expected;
};

TEST(CompareVersions, OrdersByTheRules)
{
    const OrderCase cases[] = {
        // Missing parts count as 0, leading zeros do not matter.
        {"1.2", "1.2.0", 0},
        {"1.2.0", "1.2.0.0", 0},
        {"1.2", "01.02", 0},
        {"", "0", 0},
        {"", "0.0", 0},
        {"1.", "1", 0},
        // Numeric parts compare numerically, not by bytes.
        {"1.10", "1.9", 1},
        {"1.2.1", "1.2", 1},
        {"0.16.5", "0.16.10", -1},
        // Pre-releases sort before their release and compare part by part.
        {"1.0.0-beta", "1.0.0", -1},
        {"1.0.0-alpha", "1.0.0-beta", -1},
        {"1.0.0-beta.2", "1.0.0-beta.11", -1},
        {"1.0.0-rc", "1.0.0-rc.1", -1},
        {"1.0.0-", "1.0.0", -1},
        {"1.0.1-alpha", "1.0.0", 1},
        // Build metadata is ignored, also after a pre-release.
        {"1.0.0+build.7", "1.0.0+other", 0},
        {"1.0.0+build.7", "1.0.0", 0},
        {"1.0.0-rc+build", "1.0.0-rc", 0},
        {"1.0.0+build-7", "1.0.0", 0},
        // Text sorts after any number; text against text by bytes.
        {"1.2a", "1.2", 1},
        {"1.2a", "1.3", 1},
        {"1.x", "1.y", -1},
        {"1.ab", "1.abc", -1},
        // Digit runs above 10^12 are text.
        {"1000000000000", "999999999999", 1},
        {"1000000000000", "01000000000000", 0},
        {"1000000000001", "1000000000000", 1},
        {"999999999999999", "1000000000001", 1}, // both text: by bytes
        {"1000000000001", "1000000000002", -1},
        {"99999999999999999999999999", "5", 1},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(compareVersions(c.a, c.b), c.expected);
        EXPECT_EQ(compareVersions(c.b, c.a), -c.expected); // the order is antisymmetric
    }
}

TEST(CompareVersions, WorksOnBytesWithoutTerminator)
{
    // Views into a larger buffer and embedded NUL bytes must not read past the view.
    const std::string buffer = "1.2.3garbage";
    EXPECT_EQ(compareVersions(std::string_view(buffer).substr(0, 5), "1.2.3"), 0);
    EXPECT_EQ(compareVersions(std::string_view("1.\0", 3), "1.0"), 1);
}

struct RequirementCase {
    const char* version;
    const char* requirement;
    bool expected;
};

TEST(Satisfies, ChecksEveryBound)
{
    const RequirementCase cases[] = {
        {"0.16.5", ">=0.16.5", true},
        {"0.16.4", ">=0.16.5", false},
        {"0.16.10", ">=0.16.5", true},
        {"0.16.9", ">=0.16 <0.17", true},
        {"0.17.0", ">=0.16 <0.17", false},
        {"0.16.9", "  >=0.16   <0.17  ", true},
        {"1.0", "", true},
        {"anything", "   ", true},
        {"1.0", "1.0", true},
        {"1.0", "=1.0.0", true},
        {"1.0", "<=1.0", true},
        {"1.0.1", "<=1.0", false},
        {"1.0", ">1.0", false},
        {"1.0.1", ">1.0", true},
        {"1.0", "<1.0", false},
        {"1.0-rc", "<1.0", true},
        {"1.0", "2.0", false},
        // Malformed tokens never hold.
        {"1.0", "==1.0", false},
        {"1.0", ">=", false},
        {"1.0", ">=latest", false},
        {"1.0", ">= 1.0", false},
        {"1.0", "^1.0", false},
        {"1.0", "1.0 || 2.0", false},
    };
    for (const RequirementCase& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " against '" + c.requirement + "'");
        EXPECT_EQ(satisfies(c.version, c.requirement), c.expected);
    }
}

} // namespace
} // namespace zarnith
