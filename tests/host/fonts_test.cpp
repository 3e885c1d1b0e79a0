// The home-folder check, the system font search (against a stand-in folder tree) and the
// embedded subsets' coverage, down to every character of the catalogs.

#include "host/fonts.h"
#include "host/resources.h"

#include <gtest/gtest.h>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <imstb_truetype.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zarnith {
namespace {

namespace fs = std::filesystem;

// Pins the border between text the embedded fonts or a general font can show and text that needs a
// CJK font. Two-byte characters, Greek among them, give false. Three-byte ones give true, apart
// from general punctuation: E2 81 AF is U+206F and gives false, E2 81 B0 is U+2070 and gives true.
// The last three cases cut a character short: a four-byte one cut after three bytes still gives
// true, while an incomplete three-byte one gives false.
TEST(NeedsCjkFallback, WantsAFontOnlyBeyondTheEmbeddedCoverage) {
    struct Case {
        const char* name;
        std::string text;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"empty", "", false},
        {"ascii", "/home/alex/", false},
        {"latin-1", "/home/Jos\xC3\xA9 M\xC3\xBCller/", false},
        {"greek", "/home/\xCE\x9D\xCE\xAF\xCE\xBA\xCE\xBF\xCF\x82/", false},
        {"cyrillic", "/home/\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD/", false},
        {"general punctuation only", "/home/O\xE2\x80\x99Neil\xE2\x80\x94x/", false},
        {"last of general punctuation", "\xE2\x81\xAF", false},            // U+206F
        {"first above general punctuation", "\xE2\x81\xB0", true},         // U+2070
        {"first three-byte code point", "\xE0\xA0\x80", true},             // U+0800
        {"japanese", "/home/\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89/", true},
        {"chinese", "/home/\xE7\x8E\x8B/", true},
        {"korean", "/home/\xED\x95\x9C/", true},
        {"euro sign", "/home/\xE2\x82\xAC/", true},
        {"four-byte emoji", "/home/\xF0\x9F\x98\x80/", true},
        {"four-byte cut after three bytes", "x\xF0\x9F\x98", true},
        {"three-byte cut after two bytes", "/home/\xE7\x8E", false},
        {"lone lead byte at the end", "/home/\xE7", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(needsCjkFallback(c.text), c.expected) << c.name;
}

// Gives each test an empty folder that stands for the file system's root, so results depend on the
// files the test creates and not on the fonts of the machine it runs on.
class FallbackFonts : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("zarnith-fonts-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The same name can come up again in a later run, so whatever a run that broke off has
        // left behind is cleared first.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    std::string file(const std::string& path) {
        // The leading slash is cut because joining an absolute path with / would drop root and
        // point at the real system folder.
        const fs::path full = root / path.substr(1);
        fs::create_directories(full.parent_path());
        std::ofstream(full) << "font";
        return full.string();
    }
    // Runs the search below the test root and keeps the paths in the order found, since that order
    // is part of what the tests compare. The face index must be 0 even for a .ttc collection.
    std::vector<std::string> paths(bool wantCjk) {
        std::vector<std::string> result;
        for (const SystemFont& font : fallbackFontsUnder(root.string(), wantCjk)) {
            EXPECT_EQ(font.faceIndex, 0);
            result.push_back(font.path);
        }
        return result;
    }

    fs::path root;
};

TEST_F(FallbackFonts, NothingInstalledGivesNothing) {
    EXPECT_TRUE(paths(false).empty());
    EXPECT_TRUE(paths(true).empty());
}

// Both fonts are present, yet the search ends at the first general one; DejaVu comes before Noto
// in its order.
TEST_F(FallbackFonts, TakesTheFirstGeneralFontOnly) {
    const std::string dejavu = file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    file("/usr/share/fonts/noto/NotoSans-Regular.ttf");
    EXPECT_EQ(paths(false), std::vector<std::string>{dejavu});
}

// No DejaVu file exists here, so the search goes on to Noto. The CJK font is added after the
// general font and doesn't take its place.
TEST_F(FallbackFonts, FallsThroughToLaterPaths) {
    const std::string noto = file("/usr/share/fonts/noto/NotoSans-Regular.ttf");
    const std::string cjk = file("/usr/share/fonts/opentype/noto/NotoSansCJKsc-Regular.otf");
    EXPECT_EQ(paths(false), std::vector<std::string>{noto});
    EXPECT_EQ(paths(true), (std::vector<std::string>{noto, cjk}));
}

TEST_F(FallbackFonts, CjkOnlyWhenWantedAndPresent) {
    const std::string dejavu = file("/usr/share/fonts/TTF/DejaVuSans.ttf");
    EXPECT_EQ(paths(true), std::vector<std::string>{dejavu}); // wanted, none there
    const std::string cjk = file("/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc");
    // A second CJK font further down the search order; the last check shows that it isn't added
    // once the first has been found.
    file("/usr/share/fonts/google-noto-cjk/NotoSansCJK-Regular.ttc");
    EXPECT_EQ(paths(false), std::vector<std::string>{dejavu});
    EXPECT_EQ(paths(true), (std::vector<std::string>{dejavu, cjk}));
}

// Three places for the same font are filled with a folder, a dangling link and a link to a real
// file. The first two must be passed over without ending the search. The third counts, and is
// reported by the link's own path, not by its target.
TEST_F(FallbackFonts, OnlyRegularFilesCount) {
    fs::create_directories(root / "usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"); // a folder
    fs::create_directories(root / "usr/share/fonts/dejavu");
    fs::create_symlink(root / "missing.ttf", root / "usr/share/fonts/dejavu/DejaVuSans.ttf"); // dangling
    const std::string target = file("/elsewhere/real.ttf");
    fs::create_directories(root / "usr/share/fonts/TTF");
    fs::create_symlink(target, root / "usr/share/fonts/TTF/DejaVuSans.ttf");
    EXPECT_EQ(paths(false), std::vector<std::string>{(root / "usr/share/fonts/TTF/DejaVuSans.ttf").string()});
}

// The code points an embedded font maps, read from its own cmap.
std::vector<char32_t> mappedCodePoints(const unsigned char* data, std::size_t size) {
    stbtt_fontinfo info;
    // Exactly one font means the data is no collection, so index 0 below reaches the whole of it.
    EXPECT_EQ(stbtt_GetNumberOfFonts(data), 1);
    EXPECT_NE(stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0)), 0);
    EXPECT_GT(size, 0u);
    std::vector<char32_t> result;
    // Glyph 0 stands for a missing character, so it marks a code point as not mapped. Walking
    // upwards leaves the result sorted, which covers() relies on. Code points above U+FFFF are not
    // looked at.
    for (char32_t c = 0; c <= 0xFFFF; ++c)
        if (stbtt_FindGlyphIndex(&info, static_cast<int>(c)) != 0)
            result.push_back(c);
    return result;
}

// Tells whether the whole range, both ends included, is mapped. The list must be sorted in
// ascending order for the binary search, as mappedCodePoints returns it. A single character is
// asked for by passing it as both ends.
bool covers(const std::vector<char32_t>& mapped, char32_t first, char32_t last) {
    for (char32_t c = first; c <= last; ++c)
        if (!std::binary_search(mapped.begin(), mapped.end(), c))
            return false;
    return true;
}

// A view of a font built into the program: the pointer refers to the resource's bytes and owns
// nothing. The name is there for failure messages.
struct EmbeddedFont {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

const EmbeddedFont kNoto[] = {
    {"regular", res::kNotoRegular, res::kNotoRegularSize},
    {"bold", res::kNotoBold, res::kNotoBoldSize},
    {"extra bold", res::kNotoExtraBold, res::kNotoExtraBoldSize},
};
const EmbeddedFont kPixel[] = {
    {"pixel", res::kPixelifyRegular, res::kPixelifyRegularSize},
    {"pixel medium", res::kPixelifyMedium, res::kPixelifyMediumSize},
};

TEST(EmbeddedFonts, NotoSubsetsMapLatinAndCyrillic) {
    for (const EmbeddedFont& font : kNoto) {
        const std::vector<char32_t> mapped = mappedCodePoints(font.data, font.size);
        EXPECT_TRUE(covers(mapped, 0x20, 0x7E)) << font.name;
        EXPECT_TRUE(covers(mapped, 0xA0, 0xFF)) << font.name;
        EXPECT_TRUE(covers(mapped, 0x0100, 0x017F)) << font.name; // Latin Extended-A
        EXPECT_TRUE(covers(mapped, 0x0400, 0x045F)) << font.name; // Cyrillic
        // Together with the next range this is the general punctuation block without U+2065, which
        // Unicode leaves unassigned. needsCjkFallback asks for no extra font for this block, so
        // the subsets have to hold it.
        EXPECT_TRUE(covers(mapped, 0x2000, 0x2064)) << font.name;
        EXPECT_TRUE(covers(mapped, 0x2066, 0x206F)) << font.name;
        for (char32_t c : {0x0218, 0x021B, 0x0490, 0x0491, 0x1E9E, 0x20AC, 0x2116, 0x2122, 0x2212, 0xFFFD})
            EXPECT_TRUE(covers(mapped, c, c)) << font.name << " U+" << std::hex << unsigned(c);
        EXPECT_FALSE(covers(mapped, 0x03A9, 0x03A9)) << font.name; // Greek comes from the system
    }
}

TEST(EmbeddedFonts, PixelFontsMapLatinCyrillicAndTypographicSigns) {
    for (const EmbeddedFont& font : kPixel) {
        const std::vector<char32_t> mapped = mappedCodePoints(font.data, font.size);
        EXPECT_TRUE(covers(mapped, 0x20, 0x7E)) << font.name;
        // The two Latin Extended-A ranges leave out U+0138 between them and U+017F at the end, so
        // these fonts are held to less than the Noto subsets.
        EXPECT_TRUE(covers(mapped, 0x0100, 0x0137)) << font.name;
        EXPECT_TRUE(covers(mapped, 0x0139, 0x017E)) << font.name;
        EXPECT_TRUE(covers(mapped, 0x0400, 0x040C)) << font.name;
        EXPECT_TRUE(covers(mapped, 0x040E, 0x045C)) << font.name; // Ѝ and ѝ are Bulgarian only
        // Latin-1 letters are sampled here, not demanded as a full range as for Noto.
        for (char32_t c : {0xC9, 0xE9, 0xFC, 0xDF, 0x1E9E, 0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x201E,
                           0x2022, 0x2026, 0x20AC, 0x2116, 0x2122})
            EXPECT_TRUE(covers(mapped, c, c)) << font.name << " U+" << std::hex << unsigned(c);
    }
}

// The pixel font's Cyrillic П is drawn at build time from its Н: the same stems, the bar on top.
TEST(EmbeddedFonts, PixelCyrillicPeIsDrawnLikeEn) {
    for (const EmbeddedFont& font : kPixel) {
        stbtt_fontinfo info;
        ASSERT_NE(stbtt_InitFont(&info, font.data, stbtt_GetFontOffsetForIndex(font.data, 0)), 0);
        const int pe = stbtt_FindGlyphIndex(&info, 0x041F);
        const int en = stbtt_FindGlyphIndex(&info, 0x041D);
        ASSERT_NE(pe, 0) << font.name;
        // The boxes hold left, bottom, right and top in the font's own unscaled units. They are
        // whole numbers, so they can be compared exactly without any rounding.
        int peBox[4], enBox[4], peAdvance, enAdvance, bearing;
        stbtt_GetGlyphBox(&info, pe, &peBox[0], &peBox[1], &peBox[2], &peBox[3]);
        stbtt_GetGlyphBox(&info, en, &enBox[0], &enBox[1], &enBox[2], &enBox[3]);
        stbtt_GetGlyphHMetrics(&info, pe, &peAdvance, &bearing);
        stbtt_GetGlyphHMetrics(&info, en, &enAdvance, &bearing);
        EXPECT_TRUE(std::equal(peBox, peBox + 4, enBox)) << font.name;
        EXPECT_EQ(peAdvance, enAdvance) << font.name;
        // Its К has no accent (the source font swaps К and Ќ): as tall as Н.
        int kaBox[4];
        stbtt_GetGlyphBox(&info, stbtt_FindGlyphIndex(&info, 0x041A), &kaBox[0], &kaBox[1], &kaBox[2], &kaBox[3]);
        // Index 3 is the top edge. An accent above the letter would push it higher than the top of
        // Н.
        EXPECT_EQ(kaBox[3], enBox[3]) << font.name;
        // О is the Latin O.
        EXPECT_EQ(stbtt_FindGlyphIndex(&info, 0x041E), stbtt_FindGlyphIndex(&info, 'O')) << font.name;
    }
}

// The pixel font's У is not its Latin Y (which it copied, so Russian titles read "YCTAHOBKA"):
// drawn from Ч, it keeps Ч's box and advance and reaches as low, with its tail in a second contour.
TEST(EmbeddedFonts, PixelCyrillicUIsNotTheLatinY) {
    for (const EmbeddedFont& font : kPixel) {
        stbtt_fontinfo info;
        ASSERT_NE(stbtt_InitFont(&info, font.data, stbtt_GetFontOffsetForIndex(font.data, 0)), 0);
        const int u = stbtt_FindGlyphIndex(&info, 0x0423);
        const int che = stbtt_FindGlyphIndex(&info, 0x0427);
        ASSERT_NE(u, 0) << font.name;
        // Same layout as in the test above: left, bottom, right, top, in font units. Equal boxes
        // therefore also mean an equal depth at index 1.
        int uBox[4], cheBox[4], uAdvance, cheAdvance, bearing;
        stbtt_GetGlyphBox(&info, u, &uBox[0], &uBox[1], &uBox[2], &uBox[3]);
        stbtt_GetGlyphBox(&info, che, &cheBox[0], &cheBox[1], &cheBox[2], &cheBox[3]);
        stbtt_GetGlyphHMetrics(&info, u, &uAdvance, &bearing);
        stbtt_GetGlyphHMetrics(&info, che, &cheAdvance, &bearing);
        EXPECT_TRUE(std::equal(uBox, uBox + 4, cheBox)) << font.name;
        EXPECT_EQ(uAdvance, cheAdvance) << font.name;
        stbtt_vertex* vertices = nullptr;
        // stb_truetype allocates the outline, which has to be given back with stbtt_FreeShape once
        // the contours are counted. Each contour opens with one move, so counting the moves counts
        // the contours.
        const int count = stbtt_GetGlyphShape(&info, u, &vertices);
        int contours = 0;
        for (int i = 0; i < count; ++i)
            contours += vertices[i].type == STBTT_vmove ? 1 : 0;
        stbtt_FreeShape(&info, vertices);
        EXPECT_EQ(contours, 2) << font.name;
        // Different glyph numbers show that the character map doesn't send both letters to one
        // glyph.
        EXPECT_NE(u, stbtt_FindGlyphIndex(&info, 'Y')) << font.name;
    }
}

// The translated texts (msgstr) of a PO file, escapes undone.
std::string translatedText(const fs::path& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::string text, line;
    // Set while the lines read belong to a translation. A line starting with msgstr sets it,
    // plural forms such as msgstr[1] included. A line starting with a quote continues the current
    // text and leaves it alone. Anything else, such as a msgid, a comment or a blank line, clears
    // it.
    bool inMsgstr = false;
    while (std::getline(in, line)) {
        if (line.rfind("msgstr", 0) == 0)
            inMsgstr = true;
        else if (line.empty() || line[0] != '"')
            inMsgstr = false;
        const std::size_t open = line.find('"');
        if (!inMsgstr || open == std::string::npos)
            continue;
        // Copies up to the closing quote. For an escape the backslash is dropped and the next byte
        // kept, so an escaped quote doesn't end the text. An escaped line break becomes the letter
        // n, which asks no more of a font than plain ASCII does.
        for (std::size_t i = open + 1; i < line.size() && line[i] != '"'; ++i)
            text += line[i] == '\\' && i + 1 < line.size() ? line[++i] : line[i];
    }
    return text;
}

// Decodes UTF-8 into code points, repeats included. It takes the lengths from the lead bytes
// without validating them, which suffices for the catalogs and the literals in this test. A
// character cut off by the end of the text yields what its present bytes give.
std::vector<char32_t> codePoints(std::string_view text) {
    std::vector<char32_t> result;
    for (std::size_t i = 0; i < text.size();) {
        int c = 0;
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The shift leaves the lead byte's payload bits. For П, the bytes D0 9F: length 2 gives
        // the mask 1F, D0 becomes 10, and adding the six bits 1F of the second byte gives U+041F.
        c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        // Control characters need no glyph.
        if (c >= 0x20)
            result.push_back(static_cast<char32_t>(c));
        i += length;
    }
    return result;
}

// Every character of the catalogs, and of the alphabets of their languages, has a glyph in every
// face: Latin and Cyrillic in the face's own font, Chinese in the subset merged into each.
TEST(EmbeddedFonts, EveryFaceDrawsEveryCatalogCharacter) {
    const fs::path po = fs::path(ZARNITH_SOURCE_DIR) / "po";
    // The alphabets are written out by hand so that a letter no translation happens to use yet is
    // still checked. A later change to a catalog then can't bring in a common letter the fonts
    // lack.
    std::string european =
        "\u0105\u0107\u0119\u0142\u0144\u00f3\u015b\u017a\u017c\u0104\u0106\u0118\u0141\u0143\u00d3\u015a\u0179\u017b"
        "\u00e0\u00e2\u00e7\u00e9\u00e8\u00ea\u00eb\u00ee\u00ef\u00f4\u00fb\u00f9\u00fc\u00ff\u0153\u00e6\u0178\u0152"
        "\u00c6\u00f1\u00e1\u00e9\u00ed\u00fa\u00bf\u00a1\u00e3\u00f5\u00e4\u00f6\u00df\u1e9e\u00c4\u00d6\u00dc\u00ab"
        "\u00bb\u201e\u201c\u201d\u2014\u2013\u2026\u2116";
    // Encodes each letter as two UTF-8 bytes. U+0410 gives D0 90, and U+0440 gives D1 80, as its
    // upper bits are 11 instead of 10.
    for (char32_t c = 0x0410; c <= 0x044F; ++c) // А…я
        european += std::string{char(0xD0 | (c >> 6)), char(0x80 | (c & 0x3F))};
    // Ё and ё lie outside the range above.
    european += "\u0401\u0451";
    for (const char* code : {"de", "es", "fr", "pl", "ru", "pt_BR"})
        european += translatedText(po / (std::string(code) + ".po"));
    const std::string chinese = translatedText(po / "zh_CN.po") + "\u7b80\u4f53\u4e2d\u6587";

    // Read once, as the same subset backs up all the faces.
    const std::vector<char32_t> cjk = mappedCodePoints(res::kCjkSubset, res::kCjkSubsetSize);
    std::vector<EmbeddedFont> faces(std::begin(kNoto), std::end(kNoto));
    faces.insert(faces.end(), std::begin(kPixel), std::end(kPixel));
    for (const EmbeddedFont& face : faces) {
        const std::vector<char32_t> mapped = mappedCodePoints(face.data, face.size);
        // No fallback is allowed here: European text has to come from the face itself, or a word
        // would mix letters of two designs.
        for (char32_t c : codePoints(european))
            EXPECT_TRUE(covers(mapped, c, c)) << face.name << " U+" << std::hex << unsigned(c);
        // Chinese text may use either source, since its translations also hold ASCII letters,
        // digits and signs that the face draws.
        for (char32_t c : codePoints(chinese))
            EXPECT_TRUE(covers(mapped, c, c) || covers(cjk, c, c)) << face.name << " U+" << std::hex << unsigned(c);
    }
}

// The Chinese subset holds characters the faces lack and nothing more (a letter the faces have
// would never be drawn from it: each face's own font comes first).
TEST(EmbeddedFonts, ChineseSubsetHoldsOnlyWhatTheFacesLack) {
    const std::vector<char32_t> cjk = mappedCodePoints(res::kCjkSubset, res::kCjkSubsetSize);
    // The regular Noto face stands in for the faces in this comparison.
    const std::vector<char32_t> noto = mappedCodePoints(res::kNotoRegular, res::kNotoRegularSize);
    for (char32_t c : {0x7B80, 0x4F53, 0x4E2D, 0x6587}) // 简体中文, the language's own name
        EXPECT_TRUE(covers(cjk, c, c)) << " U+" << std::hex << unsigned(c);
    for (char32_t c : cjk)
        EXPECT_FALSE(covers(noto, c, c)) << " U+" << std::hex << unsigned(c);
}

} // namespace
} // namespace zarnith
