/*
 * Tests measuring, drawing, wrapping and shortening of text in real fonts, inside a frame that
 * SetUp opens. Expected widths are not written down as pixels: they come from the font's own
 * advances or from textWidth of a chosen piece of text, which keeps the cases independent of the
 * font's metrics. Drawing is checked through the glyph quads added since a mark. Wrapping and
 * shortening are also swept over many widths, with checks of properties that must hold at each of
 * them. The last test covers the log that records laid out lines and shortenings.
 */
#include "toolkit_fixture.h"

#include "host/palette.h"
#include "ui/text.h"

#include <gmock/gmock.h>

#include <cfloat>
#include <string>

namespace zarnith::ui::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Text is measured inside a frame, where the atlas bakes glyphs on demand.
class TextTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        // An ASSERT that fails in the base class does not leave this function, and without this
        // check a frame would begin with fonts that may not have loaded.
        if (HasFatalFailure())
            return;
        beginFrame();
    }

    // Holds a pointer to the fixture's font, so a style must not outlive the test. Tracking is a
    // fraction of the nominal size: 0.08 at size 12 adds 0.96 pixels between characters.
    TextStyle style(float tracking = 0.0f) const { return TextStyle{&fonts.regular, 14.0f, tracking, kBone}; }
};

// Checks the structure alone: a lead byte followed by the right number of continuation bytes. C3
// A9 passes, since C3 asks for two bytes and A9 has the top bits 10. Overlong forms and surrogates
// are not rejected. Empty text is valid.
bool isValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The tests run from the highest range down, so what is left at the end is 0x80 to 0xBF, a
        // continuation byte with no lead, which gives length 0.
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        // Comes before the loop below, so that a sequence cut off at the end of the text is
        // rejected without reading past it.
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

TEST_F(TextTest, WidthOfEmptyTextIsZeroWithAndWithoutTracking) {
    EXPECT_EQ(textWidth(style(), ""), 0.0f);
    EXPECT_EQ(textWidth(style(0.08f), ""), 0.0f);
}

TEST_F(TextTest, UntrackedWidthIsDearImGuisMeasureAtTheGlyphHeight) {
    const TextStyle s = style();
    // The font is measured at 1.362 times the nominal size, here 1.362 × 14 = 19.068. FLT_MAX and
    // 0 switch off the width limit and the wrapping, which leaves the plain sum of advances.
    const float expected = fonts.regular.font->CalcTextSizeA(1.362f * 14.0f, FLT_MAX, 0.0f, "Install").x;
    EXPECT_FLOAT_EQ(textWidth(s, "Install"), expected);
    // The face scale matters: the same text in a bigger nominal size is wider.
    EXPECT_GT(textWidth(TextStyle{&fonts.regular, 28.0f, 0.0f, 0}, "Install"), 1.9f * expected);
}

TEST_F(TextTest, TrackingAddsSpaceBetweenCodePointsButNotAfterTheLast) {
    const TextStyle s{&fonts.bold, 12.0f, 0.08f, kBone};
    ImFontBaked* baked = fonts.bold.font->GetFontBaked(1.362f * 12.0f, -1.0f);
    const float advances = baked->GetCharAdvance('A') + baked->GetCharAdvance('B') + baked->GetCharAdvance('C');
    // Three characters have two gaps, each 0.08 × 12 = 0.96.
    EXPECT_FLOAT_EQ(textWidth(s, "ABC"), advances + 2.0f * 0.96f);

    // Spacing counts characters, not bytes: "é" is two bytes but one character.
    const float accent = baked->GetCharAdvance(0xE9);
    // A single character has no gap, although its two bytes would give one if bytes were counted.
    EXPECT_FLOAT_EQ(textWidth(s, "\xC3\xA9"), accent);
    EXPECT_FLOAT_EQ(textWidth(s, "A\xC3\xA9"), baked->GetCharAdvance('A') + accent + 0.96f);
}

TEST_F(TextTest, TrackedTextIsDrawnCharacterByCharacterOnWholePixels) {
    const TextStyle s{&fonts.bold, 13.0f, 0.07f, kCopperLight};
    const Mark before = mark();
    // The start 10.3 is expected to round to 10 before the advances are added. The tracking here
    // is 0.07 × 13 = 0.91 pixels, so the unrounded step puts later pen positions between pixels.
    drawText(ui.drawList, s, ImVec2(10.3f, 20.0f), 30.0f, "WWWW");
    const std::vector<Quad> glyphs = glyphsSince(before);
    ASSERT_EQ(glyphs.size(), 4u);
    ImFontBaked* baked = fonts.bold.font->GetFontBaked(1.362f * 13.0f, -1.0f);
    const float step = baked->GetCharAdvance('W') + 0.07f * 13.0f;
    // Every glyph sits at the same offset from its own rounded pen position.
    const float offset = glyphs[0].rect.Min.x - 10.0f;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // The position is rounded from the exact sum for each glyph. Adding up rounded steps
        // instead would let the error grow along the line.
        EXPECT_FLOAT_EQ(glyphs[i].rect.Min.x - offset, std::round(10.0f + step * static_cast<float>(i))) << i;
        EXPECT_EQ(glyphs[i].color, kCopperLight);
    }
}

TEST_F(TextTest, TextIsCentredInItsLineBoxOnAWholePixel) {
    const TextStyle s{&fonts.regular, 15.0f, 0.0f, kBone};
    Mark before = mark();
    drawText(ui.drawList, s, ImVec2(0, 0), 40.0f, "H");
    const float top = glyphsSince(before).at(0).rect.Min.y;
    before = mark();
    drawText(ui.drawList, s, ImVec2(0.4f, 100.0f), 60.0f, "H");
    const Quad moved = glyphsSince(before).at(0);
    // 10 more pixels of line box move the glyph by 10 / 2, after rounding (100 + 22.5 - 20.43…).
    const float glyph = 1.362f * 15.0f;
    // The glyph height is 1.362 × 15 = 20.43. The first line starts at (40 - 20.43) / 2 = 9.785,
    // rounded to 10, and the second at 100 + (60 - 20.43) / 2 = 119.785, rounded to 120, so the
    // glyph moves by 110.
    EXPECT_FLOAT_EQ(moved.rect.Min.y - top,
                    std::round(100.0f + (60.0f - glyph) * 0.5f) - std::round((40.0f - glyph) * 0.5f));
}

TEST_F(TextTest, ShadowIsDrawnFirstAtTheOffsetInTheShadowColour) {
    const TextStyle s{&fonts.extraBold, 20.0f, 0.0f, kBone};
    const Mark before = mark();
    drawTextShadowed(ui.drawList, s, ImVec2(50, 50), 30.0f, "Z", kEmber, 3.0f);
    const std::vector<Quad> glyphs = glyphsSince(before);
    ASSERT_EQ(glyphs.size(), 2u);
    // Quads are painted in list order, so the shadow has to come first or it would cover the text.
    EXPECT_EQ(glyphs[0].color, kEmber);
    EXPECT_EQ(glyphs[1].color, kBone);
    EXPECT_FLOAT_EQ(glyphs[0].rect.Min.x - glyphs[1].rect.Min.x, 3.0f);
    EXPECT_FLOAT_EQ(glyphs[0].rect.Min.y - glyphs[1].rect.Min.y, 3.0f);
}

TEST_F(TextTest, WrapsAtNewlinesIntoParagraphs) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {""}},
        {"one", {"one"}},
        {"one\n", {"one", ""}},
        {"one\n\ntwo", {"one", "", "two"}},
        {"\n", {"", ""}},
    };
    for (const Case& c : cases) {
        // The width is far larger than any of the texts, so newlines alone cause breaks. N
        // newlines give N + 1 lines, which is why empty text still yields one empty line and a
        // trailing newline yields a last empty one.
        const std::vector<std::string_view> lines = wrapText(style(), c.text, 1000.0f);
        EXPECT_THAT(lines, ElementsAreArray(c.lines.begin(), c.lines.end())) << '"' << c.text << '"';
    }
}

TEST_F(TextTest, WrapsGreedilyAtSpaces) {
    const TextStyle s = style();
    // A line that fits exactly is accepted, so this width keeps three words together and one pixel
    // less sends "three" to the next line. The space at a break belongs to neither line.
    const float upToThree = textWidth(s, "one two three");
    EXPECT_THAT(wrapText(s, "one two three four", upToThree), ElementsAre("one two three", "four"));
    EXPECT_THAT(wrapText(s, "one two three four", upToThree - 1.0f), ElementsAre("one two", "three four"));
    // A width of 0 still takes one word per line.
    EXPECT_THAT(wrapText(s, "ab cd", 0.0f), ElementsAre("ab", "cd"));
    // A word wider than the line stands alone and is not broken.
    EXPECT_THAT(wrapText(s, "a incomprehensibilities b", textWidth(s, "a b")),
                ElementsAre("a", "incomprehensibilities", "b"));
    // A space that ends a paragraph makes no extra line.
    EXPECT_THAT(wrapText(s, "one two ", textWidth(s, "one two")), ElementsAre("one two"));
}

// Chinese and Japanese wrap between characters, other scripts only at spaces; closing marks stay
// with what they close and opening marks with what they open.
TEST_F(TextTest, WrapsChineseBetweenCharactersAndOtherScriptsBetweenWords) {
    const TextStyle s = style();
    // The width is that of a piece of the text, so a row says how many characters fit without
    // naming pixels. In the comma row five characters fit and the comma would be the sixth; as it
    // may not start a line, the fifth goes down with it, giving lines of four and three. In the
    // Fabric row "Fab" would fit, but the whole word moves.
    const struct {
        const char* name;
        const char* text;
        const char* widthOf; // the width is this text's
        // Views of string literals, which live as long as the program, so the table owns no text.
        std::vector<std::string_view> lines;
    } cases[] = {
        {"chinese sentence", "\u5b89\u88c5\u5b8c\u6210\u540e\uff0c\u8bf7\u6253\u5f00\u542f\u52a8\u5668\u3002",
         "\u5b89\u88c5\u5b8c\u6210\u540e\uff0c\u8bf7",
         {"\u5b89\u88c5\u5b8c\u6210\u540e\uff0c\u8bf7", "\u6253\u5f00\u542f\u52a8\u5668\u3002"}},
        {"a comma never starts a line", "\u5b89\u88c5\u5b8c\u6210\u540e\uff0c\u597d",
         "\u5b89\u88c5\u5b8c\u6210\u540e", {"\u5b89\u88c5\u5b8c\u6210", "\u540e\uff0c\u597d"}},
        {"an opening bracket never ends one", "\u6253\u5f00\u300c\u8bbe\u300d", "\u6253\u5f00\u300c",
         {"\u6253\u5f00", "\u300c\u8bbe\u300d"}},
        {"the ellipsis stays", "\u6b63\u5728\u5b89\u88c5\u2026", "\u6b63\u5728\u5b89",
         {"\u6b63\u5728\u5b89", "\u88c5\u2026"}},
        {"mixed with latin words", "\u5728 Prism Launcher \u4e2d\u5b89\u88c5ZARNITH\u6a21\u7ec4",
         "\u5728 Prism Launcher \u4e2d\u5b89\u88c5",
         {"\u5728 Prism Launcher \u4e2d\u5b89\u88c5", "ZARNITH\u6a21\u7ec4"}},
        {"a latin word after chinese is not cut", "\u5b89\u88c5Fabric", "\u5b89\u88c5Fab",
         {"\u5b89\u88c5", "Fabric"}},
        {"a long german compound is not cut", "Installationsverzeichnisberechtigungen fehlen", "Installations",
         {"Installationsverzeichnisberechtigungen", "fehlen"}},
        {"russian wraps at spaces", "\u0423\u0441\u0442\u0430\u043d\u043e\u0432\u043a\u0430 "
                                    "\u0437\u0430\u0432\u0435\u0440\u0448\u0435\u043d\u0430",
         "\u0423\u0441\u0442\u0430\u043d\u043e\u0432\u043a\u0430 \u0437\u0430",
         {"\u0423\u0441\u0442\u0430\u043d\u043e\u0432\u043a\u0430",
          "\u0437\u0430\u0432\u0435\u0440\u0448\u0435\u043d\u0430"}},
    };
    for (const auto& c : cases)
        EXPECT_THAT(wrapText(s, c.text, textWidth(s, c.widthOf)), ElementsAreArray(c.lines)) << c.name;
}

TEST_F(TextTest, WrappingNeverLosesOrRepeatsText) {
    const TextStyle s = style();
    const std::string texts[] = {
        "Fabric Loader 0.16.10 or newer is needed for Minecraft 1.21.4.",
        "  leading and  double  spaces ",
        "line one\nline two is a bit longer\n\nlast",
        "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC uber",
        "\u5b89\u88c5\u5b8c\u6210\u540e\uff0c\u8bf7\u5728 Prism Launcher \u4e2d\u6253\u5f00\u300c\u8bbe\u7f6e\u300d\u3002",
    };
    // Wrapping drops the spaces and newlines at breaks, so both sides are compared without them.
    auto letters = [](std::string_view text) {
        std::string result;
        for (char c : text)
            if (c != ' ' && c != '\n')
                result += c;
        return result;
    };
    for (const std::string& text : texts) {
        const float full = textWidth(s, text);
        // The sweep starts at 0, where almost every break is forced, and goes up to about the full
        // width in steps of 7 pixels.
        for (float width = 0.0f; width <= full; width += 7.0f) {
            std::string joined;
            // A line may start no earlier than the previous one ended. Together with the
            // comparison of letters this shows that lines keep their order, do not overlap and
            // leave out nothing but white space.
            const char* previousEnd = text.data();
            for (std::string_view line : wrapText(s, text, width)) {
                EXPECT_GE(line.data(), previousEnd) << text << " at " << width;
                previousEnd = line.data() + line.size();
                joined += line;
            }
            EXPECT_EQ(letters(joined), letters(text)) << text << " at " << width;
        }
    }
}

TEST_F(TextTest, WrappedLinesAreViewsIntoTheCallersText) {
    const std::string text = "alpha beta gamma\ndelta";
    // Pointers are compared, not contents: a line must lie within the storage of `text`. It
    // follows that the text passed to wrapText has to outlive the lines; a temporary string would
    // leave them dangling.
    for (std::string_view line : wrapText(style(), text, textWidth(style(), "alpha beta"))) {
        EXPECT_GE(line.data(), text.data());
        EXPECT_LE(line.data() + line.size(), text.data() + text.size());
    }
}

TEST_F(TextTest, DrawWrappedStacksLinesOneLineHeightApart) {
    const TextStyle s = style();
    const Mark before = mark();
    const float height = drawWrapped(ui.drawList, s, ImVec2(20.2f, 30.0f), 1000.0f, 21.0f, "H\nH\n\nH");
    // The empty third line counts towards the returned height, so four lines of 21 make 84.
    EXPECT_FLOAT_EQ(height, 4 * 21.0f);
    const std::vector<Quad> glyphs = glyphsSince(before);
    // The empty line draws no glyph but keeps its place, so the third glyph sits three line
    // heights below the first, not two.
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_FLOAT_EQ(glyphs[1].rect.Min.y - glyphs[0].rect.Min.y, 21.0f);
    EXPECT_FLOAT_EQ(glyphs[2].rect.Min.y - glyphs[0].rect.Min.y, 3 * 21.0f);
    EXPECT_FLOAT_EQ(glyphs[0].rect.Min.x, glyphs[2].rect.Min.x);
}

TEST_F(TextTest, EllipsizeLeavesFittingTextAlone) {
    // Text that fits comes back unchanged, without an ellipsis.
    EXPECT_EQ(ellipsizeMiddle(style(), "/home/player", 1000.0f), "/home/player");
}

TEST_F(TextTest, EllipsizeCutsTheHeadFirstOnATie) {
    const TextStyle s = style();
    const std::string ellipsis = "\xE2\x80\xA6";
    // Halves of five wide and five narrow letters: 5 + 5 (wider than the text itself), then 4 + 5,
    // 4 + 4, 3 + 4. Each row's width admits that candidate and none before it.
    const std::string expected[] = {
        "mmmm" + ellipsis + "iiiii",
        "mmmm" + ellipsis + "iiii",
        "mmm" + ellipsis + "iiii",
    };
    // The width is exactly that of the expected result, so a wider candidate tried earlier must be
    // refused and this one accepted. From 5 + 5 the head gives up a letter first, then the tail,
    // then the head again: 4 + 5, 4 + 4, 3 + 4.
    for (const std::string& e : expected)
        EXPECT_EQ(ellipsizeMiddle(s, "mmmmmiiiii", textWidth(s, e)), e);
}

TEST_F(TextTest, EllipsizeGivesOnlyTheEllipsisWhenNothingFits) {
    // At width 0 not even the ellipsis fits, yet it is returned, so a caller can get a result
    // wider than it asked for.
    EXPECT_EQ(ellipsizeMiddle(style(), "abcdefghij", 0.0f), "\xE2\x80\xA6");
    EXPECT_EQ(ellipsizeMiddle(style(), "\xC3\xA9", 0.0f), "\xE2\x80\xA6");
}

TEST_F(TextTest, EllipsizeNeverSplitsACharacterAndFitsWhenItCan) {
    const TextStyle s = style();
    const float ellipsis = textWidth(s, "\xE2\x80\xA6");
    // The last text is written as adjacent literals because b and c are hexadecimal digits:
    // directly after \x80 they would be read as part of the escape.
    const std::string texts[] = {
        "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",                 // five two-byte characters
        "/home/\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC/.minecraft",    // three-byte characters
        "a\xF0\x9F\x98\x80" "b\xF0\x9F\x98\x80" "c\xF0\x9F\x98\x80", // four-byte characters
    };
    for (const std::string& text : texts) {
        const float full = textWidth(s, text);
        // The sweep goes one pixel beyond the full width, so it covers the untouched text as well
        // as the shortened forms.
        for (float width = 0.0f; width <= full + 1.0f; width += 1.0f) {
            const std::string result = ellipsizeMiddle(s, text, width);
            EXPECT_TRUE(isValidUtf8(result)) << text << " at " << width;
            // Below the width of the ellipsis no result can fit, so there just the validity of the
            // UTF-8 is checked.
            if (width >= ellipsis) {
                EXPECT_LE(textWidth(s, result), width) << text << " at " << width;
            }
        }
    }
}

TEST_F(TextTest, LastBreakIsTheLastPlaceALineCouldEnd) {
    // Results are byte offsets at which the head would end, and npos means that there is no place
    // to break. In "one two three" the last space is at 7. A Chinese character takes three bytes,
    // so four of them take 12 and the last break is at 9. With "ZARNITH " before a Chinese
    // character the answer is the space at 7, not the offset 8 behind it.
    const struct {
        const char* text;
        size_t expected;
    } cases[] = {
        {"", std::string_view::npos},
        {"Installationsverzeichnis", std::string_view::npos},
        {"one two three", 7},
        {"trailing ", 8},
        {"\u5b89\u88c5\u5b8c\u6210", 9},            // before the last character
        {"\u5b89\u88c5\u3002", 3},                  // never before the full stop
        {"\u5b89\u88c5Fabric", 6},                  // never inside the latin word
        {"ZARNITH \u5b89", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lastBreak(c.text), c.expected) << c.text;
}

// At every width: the text fits (or is only "…" when no word can stay), and the cut leaves whole
// words (whole characters in Chinese) on both sides. Without a place to break, it is the middle cut.
TEST_F(TextTest, EllipsizeWordsCutsOnlyBetweenWords) {
    const TextStyle s = style();
    const std::string_view ellipsis = "\u2026";
    const std::string texts[] = {
        "W\u00e4hle einen Launcher oder einen eigenen Ordner.",
        "\u0412 \u043f\u0440\u0435\u0434\u043f\u0440\u043e\u0441\u043c\u043e\u0442\u0440\u0435 "
        "\u043d\u0438\u0447\u0435\u0433\u043e \u043d\u0435 \u043c\u0435\u043d\u044f\u0435\u0442\u0441\u044f.",
        "\u6587\u4ef6\u5939\u9009\u62e9\u5668\u6ca1\u6709\u6253\u5f00\u3002\u5728 Linux \u4e0a\u9700\u8981 zenity\u3002",
    };
    // A space or a Chinese character on one side of the cut, or nothing at all.
    const auto separates = [](unsigned int c) { return c == ' ' || c >= 0x2E80; };
    // Tells whether the text may be cut between `before` and `after`. It looks at the two
    // characters that meet there, and one of them being a separator is enough. An empty side means
    // that the cut is at an end of the text, where no word can be split.
    const auto cleanCut = [&](std::string_view before, std::string_view after) {
        if (before.empty() || after.empty())
            return true;
        // Steps back over continuation bytes to the lead byte of the last character, because
        // decoding has to start there.
        size_t last = before.size() - 1;
        while (last > 0 && (static_cast<unsigned char>(before[last]) & 0xC0) == 0x80)
            --last;
        unsigned int left = 0, right = 0;
        ImTextCharFromUtf8(&left, before.data() + last, before.data() + before.size());
        ImTextCharFromUtf8(&right, after.data(), after.data() + after.size());
        return separates(left) || separates(right);
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(ellipsizeWords(s, text, 10000.0f), text);
        const float full = textWidth(s, text);
        // Stays below the full width, so the text has to be shortened, and the sample texts
        // contain no ellipsis of their own. That is why one must be found in the result.
        for (float width = 0.0f; width < full; width += 3.0f) {
            const std::string result = ellipsizeWords(s, text, width);
            // The ASSERTs below carry no message of their own; the trace adds the text, the width
            // and the result to any that fails.
            SCOPED_TRACE(text + " at " + std::to_string(width) + ": " + result);
            ASSERT_TRUE(isValidUtf8(result));
            const size_t cut = result.find(ellipsis);
            ASSERT_NE(cut, std::string::npos);
            const std::string_view head = std::string_view(result).substr(0, cut);
            const std::string_view rest = std::string_view(result).substr(cut + ellipsis.size());
            // The head must be a prefix of the original and the rest a suffix, and their sizes
            // together may not exceed the text. Otherwise the two could overlap and repeat a part.
            ASSERT_TRUE(text.starts_with(head));
            ASSERT_TRUE(text.ends_with(rest));
            ASSERT_LE(head.size() + rest.size(), text.size());
            // Both edges of the removed part are checked, first where the head ends and then where
            // the rest begins.
            EXPECT_TRUE(cleanCut(head, std::string_view(text).substr(head.size())));
            EXPECT_TRUE(cleanCut(std::string_view(text).substr(0, text.size() - rest.size()), rest));
            // The bare ellipsis is the last resort and may be wider than the limit.
            if (result != ellipsis) {
                EXPECT_LE(textWidth(s, result), width);
            }
        }
    }
    // The name has no space and no Chinese character, so there is no place to break and the result
    // must equal that of the middle cut.
    EXPECT_EQ(ellipsizeWords(s, "zarnith-1.0.3-fabric.jar", 60.0f), ellipsizeMiddle(s, "zarnith-1.0.3-fabric.jar", 60.0f));
}

// The log gives each line the box it was laid out in, and the shortenings the toolkit made.
TEST_F(TextTest, RunLogRecordsBoxesAndShortenings) {
    const TextStyle s = style();
    TextRunLog log;
    // The log is registered by address and has to stay alive until it is unregistered below.
    setTextRunLog(&log);
    // Drawn outside any TextBox, so its box should be the clip rectangle of the draw list.
    drawText(ui.drawList, s, ImVec2(10, 10), 20, "alone");
    {
        // A box applies for the lifetime of its object, so the braces are part of the test. Once
        // `inner` is destroyed, `outer` must be in force again for the run that follows. All three
        // runs use the same position, so a difference in the recorded box comes from the nesting
        // alone.
        const TextBox outer(ImVec2(0, 0), ImVec2(100, 50), true);
        {
            const TextBox inner(ImVec2(5, 5), ImVec2(40, 30));
            drawText(ui.drawList, s, ImVec2(10, 10), 20, "inner");
        }
        drawText(ui.drawList, s, ImVec2(10, 10), 20, "outer");
    }
    // The wrapped column should supply its own box: from x 20 to 20 + 60 = 80.
    drawWrapped(ui.drawList, s, ImVec2(20, 100), 60.0f, 20, "words in a column");
    const std::string shortened = ellipsizeMiddle(s, "/home/player/.minecraft", 40.0f);
    // Unregistered before the first ASSERT, since one that fails returns at once and would leave
    // the registered pointer aimed at a destroyed log.
    setTextRunLog(nullptr);
    // A run recorded here would end up among those that the final loop checks against 20 and 80.
    drawText(ui.drawList, s, ImVec2(10, 10), 20, "unlogged");

    const auto same = [](ImVec2 a, ImVec2 b) { return a.x == b.x && a.y == b.y; };
    // Three single runs and at least two lines of the column make five. Fatal, because fixed
    // indexes are read below.
    ASSERT_GE(log.runs.size(), 5u) << "the column takes at least two lines";
    EXPECT_TRUE(same(log.runs[0].boxMin, ui.drawList->GetClipRectMin()));
    EXPECT_TRUE(same(log.runs[0].boxMax, ui.drawList->GetClipRectMax()));
    EXPECT_TRUE(same(log.runs[1].boxMax, ImVec2(40, 30)));
    EXPECT_FALSE(log.runs[1].solid);
    EXPECT_TRUE(same(log.runs[2].boxMax, ImVec2(100, 50)));
    EXPECT_TRUE(log.runs[2].solid);
    EXPECT_EQ(log.runs[2].lineMax.x - log.runs[2].lineMin.x, textWidth(s, "outer"));
    for (size_t i = 3; i < log.runs.size(); ++i) {
        EXPECT_EQ(log.runs[i].boxMin.x, 20.0f);
        EXPECT_EQ(log.runs[i].boxMax.x, 80.0f);
    }
    // The one call to ellipsizeMiddle is the only shortening expected, so drawing and wrapping
    // must not add entries here.
    ASSERT_EQ(log.shortenings.size(), 1u);
    EXPECT_EQ(log.shortenings[0].original, "/home/player/.minecraft");
    EXPECT_EQ(log.shortenings[0].shortened, shortened);
}

} // namespace
} // namespace zarnith::ui::testing
