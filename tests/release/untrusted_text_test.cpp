/*
 * Runs isSafeName and isUrlText over inputs with known verdicts, from ordinary names and URLs to
 * path steps, control bytes and non-ASCII text. Both length limits are tested on each side: the
 * longest accepted text and the same text with one byte more.
 */
#include "release/untrusted_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zarnith {
namespace {

TEST(IsSafeName, RealNamesPassAndEverythingThatCouldSteerAPathFails)
{
    const std::string longest(kMaxNameBytes, 'a');
    // The text is a std::string rather than a char pointer so that a case can hold a NUL byte; the
    // explicit length 11 keeps what follows it.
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
    // Padding fills the base up to exactly kMaxUrlBytes; the next check adds one byte.
    EXPECT_TRUE(isUrlText(base + std::string(kMaxUrlBytes - base.size(), 'b')));
    EXPECT_FALSE(isUrlText(base + std::string(kMaxUrlBytes - base.size() + 1, 'b')));
    // The NUL is built with a count, because appending the literal "\0" would add nothing.
    for (const std::string& bad : { std::string(), base + " b", base + "\r\nX: y", base + "\x7f", base + "\xc3\xa9",
                                   base + std::string(1, '\0') })
        EXPECT_FALSE(isUrlText(bad)) << bad;
}

} // namespace
} // namespace zarnith
