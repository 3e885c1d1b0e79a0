#include "main/progress_line.h"

#include <gtest/gtest.h>

#include <string>

namespace zarnith {
namespace {

// The live line is cut to the terminal's width in columns, between characters: a byte count
// would cut Cyrillic or Chinese in half and let a wide line wrap.
TEST(ProgressLine, FitsTheTerminalInColumnsBetweenCharacters)
{
    struct Case {
        std::string text;
        std::size_t columns;
        std::string fitted;
    };
    const Case cases[] = {
        {"Downloading ZARNITH", 40, "Downloading ZARNITH"},
        {"Downloading ZARNITH", 11, "Downloading"},
        {"Downloading ZARNITH", 0, ""},
        {"", 5, ""},
        // Two bytes, one column each.
        {"\xd0\x97\xd0\xb0\xd0\xb3\xd1\x80\xd1\x83\xd0\xb7\xd0\xba\xd0\xb0", 3, "\xd0\x97\xd0\xb0\xd0\xb3"},
        // Three bytes, two columns each: an odd width leaves the last column empty.
        {"\xe4\xb8\x8b\xe8\xbd\xbd\xe4\xb8\xad", 5, "\xe4\xb8\x8b\xe8\xbd\xbd"},
        {"\xe4\xb8\x8b\xe8\xbd\xbd\xe4\xb8\xad", 6, "\xe4\xb8\x8b\xe8\xbd\xbd\xe4\xb8\xad"},
        {"ab\xe4\xb8\x8b", 3, "ab"},
        // Full-width punctuation is wide as well.
        {"\xe4\xb8\x8b\xef\xbc\x9a" "1", 4, "\xe4\xb8\x8b\xef\xbc\x9a"},
        // A stray continuation byte or a cut sequence counts as one column and is never split further.
        {"a\x80" "b", 2, "a\x80"},
        {"ab\xe4\xb8", 3, "ab\xe4\xb8"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(fitColumns(test.text, test.columns), test.fitted) << test.text << " " << test.columns;
}

} // namespace
} // namespace zarnith
