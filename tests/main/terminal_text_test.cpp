#include "main/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zarnith {
namespace {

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
        // The text of an escape is not one: its backslash is doubled. Other backslashes stay.
        { "zarnith-\\x1b.jar", "zarnith-\\\\x1b.jar" },
        { "a\\u202e", "a\\\\u202e" },
        { "C:\\Users\\p\\mods", "C:\\Users\\p\\mods" },
        { "C:\\users\\xbox\\u12", "C:\\users\\xbox\\u12" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(escapeControls(c.text), c.shown) << c.shown;
}

} // namespace
} // namespace zarnith
