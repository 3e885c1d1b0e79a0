#include "release/untrusted_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zarnith {
namespace {

TEST(IsSafeName, RealNamesPassAndEverythingThatCouldSteerAPathFails)
{
    const std::string longest(kMaxNameBytes, 'a');
    const struct {
        std::string text;
        bool safe;
    } cases[] = {
        { "1.0.3", true },
        { "1.0.3+mc1.21.11", true },
        { "1.1.0-beta.1", true },
        { "0.17.3", true },
        { "24w14a", true },
        { "fabric-loader-0.17.3-1.21.11", true },
        { "zarnith-1.0.3.jar", true },
        { "ZARNITH_X.JAR", true },
        { longest, true },
        { longest + "a", false },
        { "", false },
        { ".hidden", false },
        { "..", false },
        { "-rf", false },
        { "+1", false },
        { "_x", false },
        { "1..2", false },
        { "1/../../outside/pwned", false },
        { "/../../../tmp/x", false },
        { "a\\b", false },
        { "C:x", false },
        { "a b", false },
        { std::string("1.0\0.mrpack", 11), false },
        { "1.0\x1b]0;PWNED\x07", false },
        { "1.0\n", false },
        { "1.0\x7f", false },
        { "1.0\xe2\x80\xae", false }, // right-to-left override
        { "caf\xc3\xa9", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSafeName(c.text), c.safe) << c.text;
}

TEST(IsUrlText, PrintableAsciiWithoutSpacesUpToTheLimit)
{
    const std::string base = "https://h.example/a";
    EXPECT_TRUE(isUrlText(base + "?q=1&r=%20#x"));
    EXPECT_TRUE(isUrlText(base + std::string(kMaxUrlBytes - base.size(), 'b')));
    EXPECT_FALSE(isUrlText(base + std::string(kMaxUrlBytes - base.size() + 1, 'b')));
    for (const std::string& bad : { std::string(), base + " b", base + "\r\nX: y", base + "\x7f", base + "\xc3\xa9",
                                   base + std::string(1, '\0') })
        EXPECT_FALSE(isUrlText(bad)) << bad;
}

TEST(EscapeControls, ShowsWhatATerminalWouldActOn)
{
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        { "Installing ZARNITH 1.0.3 into /home/p/mods", "Installing ZARNITH 1.0.3 into /home/p/mods" },
        { "Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93 \xf0\x9f\x98\x80", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93 \xf0\x9f\x98\x80" },
        { "1.0\x1b]0;PWNED\x07", "1.0\\x1b]0;PWNED\\x07" },
        { "a\nb\rc\td", "a\\x0ab\\x0dc\\x09d" },
        { std::string("a\0b", 3), "a\\x00b" },
        { "\x7f", "\\x7f" },
        { "\xc2\x9b" "31m", "\\u009b31m" },                 // C1 escape sequence start
        { "abc\xe2\x80\xae" "gpj.exe", "abc\\u202egpj.exe" }, // right-to-left override
        { "\xe2\x81\xa6x\xe2\x81\xa9", "\\u2066x\\u2069" },  // isolates
        { "\xe2\x80\xa8", "\\u2028" },
        { "\xff\xfe", "\\xff\\xfe" },
        { "\xe2\x80", "\\xe2\\x80" },             // cut short
        { "\xc0\xaf", "\\xc0\\xaf" },             // overlong "/"
        { "\xed\xa0\x80", "\\xed\\xa0\\x80" },    // surrogate
        { "\xe2\x80\x1b", "\\xe2\\x80\\x1b" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(escapeControls(c.text), c.shown) << c.shown;
}

} // namespace
} // namespace zarnith
