/*
 * Checks the two text parsers behind the Java check on literal strings, without running a program:
 * one reads what java prints, the other a version requirement. Both give a major version or no
 * value.
 */
#include "launchers/java_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zarnith {
namespace {

TEST(JavaVersion, ReadsBothVersionForms)
{
    struct Case {
        const char* output;
        std::optional<int> major;
    };
    // The old form 1.8.0_401 means 8, but 1.9.0 is refused. A line that doesn't parse is passed
    // over, so 1.x is skipped and 11 read from the next line; 99999999999 doesn't fit an int.
    const Case cases[] = {
        {"openjdk version \"17.0.12\" 2024-07-16\nOpenJDK Runtime Environment", 17},
        {"java version \"1.8.0_401\"\nJava(TM) SE Runtime Environment", 8},
        {"openjdk version \"21\" 2023-09-19", 21},
        {"openjdk version \"18.0.2.1\" 2022-08-18", 18},
        {"openjdk version \"17-ea\" 2021-09-14", 17},
        {"openjdk version \"1.7.0_80\"", 7},
        {"Picked up _JAVA_OPTIONS: -Xmx1g\nopenjdk version \"25\" 2025-09-16", 25},
        {"java version \"1.x\"\nopenjdk version \"11.0.2\"", 11},
        {"", std::nullopt},
        {"garbage \x01\x02 no version here", std::nullopt},
        {"openjdk version \"", std::nullopt},
        {"openjdk version \"abc\"", std::nullopt},
        {"openjdk version \"99999999999\"", std::nullopt},
        {"java version \"1.9.0\"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formats::javaMajorVersion(c.output), c.major) << c.output;
}

TEST(JavaVersion, RequirementsNameTheLeastMajorVersion)
{
    struct Case {
        const char* requirement;
        std::optional<int> major;
    };
    // Only the major number is kept: >= 17.0.1 gives 17 and >=1.8 gives 8. Zero is no version.
    const Case cases[] = {
        {">=21", 21}, {"21", 21}, {">= 17.0.1", 17}, {"^17", 17}, {"1.8", 8}, {">=1.8", 8},
        {"", std::nullopt}, {"any", std::nullopt}, {">=", std::nullopt}, {"0", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formats::javaRequirementMajor(c.requirement), c.major) << c.requirement;
}

} // namespace
} // namespace zarnith
