// The home-folder check, the system font search (against a stand-in folder tree) and the
// embedded subsets' coverage.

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

class FallbackFonts : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("zarnith-fonts-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    std::string file(const std::string& path) {
        const fs::path full = root / path.substr(1);
        fs::create_directories(full.parent_path());
        std::ofstream(full) << "font";
        return full.string();
    }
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

TEST_F(FallbackFonts, TakesTheFirstGeneralFontOnly) {
    const std::string dejavu = file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    file("/usr/share/fonts/noto/NotoSans-Regular.ttf");
    EXPECT_EQ(paths(false), std::vector<std::string>{dejavu});
}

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
    file("/usr/share/fonts/google-noto-cjk/NotoSansCJK-Regular.ttc");
    EXPECT_EQ(paths(false), std::vector<std::string>{dejavu});
    EXPECT_EQ(paths(true), (std::vector<std::string>{dejavu, cjk}));
}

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
    EXPECT_EQ(stbtt_GetNumberOfFonts(data), 1);
    EXPECT_NE(stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0)), 0);
    EXPECT_GT(size, 0u);
    std::vector<char32_t> result;
    for (char32_t c = 0; c <= 0xFFFF; ++c)
        if (stbtt_FindGlyphIndex(&info, static_cast<int>(c)) != 0)
            result.push_back(c);
    return result;
}

bool covers(const std::vector<char32_t>& mapped, char32_t first, char32_t last) {
    for (char32_t c = first; c <= last; ++c)
        if (!std::binary_search(mapped.begin(), mapped.end(), c))
            return false;
    return true;
}

TEST(EmbeddedFonts, NotoSubsetsMapTheWesternSet) {
    const struct {
        const char* name;
        const unsigned char* data;
        std::size_t size;
    } fonts[] = {
        {"regular", res::kNotoRegular, res::kNotoRegularSize},
        {"bold", res::kNotoBold, res::kNotoBoldSize},
        {"extra bold", res::kNotoExtraBold, res::kNotoExtraBoldSize},
    };
    for (const auto& font : fonts) {
        const std::vector<char32_t> mapped = mappedCodePoints(font.data, font.size);
        // The Latin set, plus NULL and CR which Noto maps to empty glyphs.
        EXPECT_EQ(mapped.size(), 321u) << font.name;
        EXPECT_TRUE(covers(mapped, 0x20, 0x7E)) << font.name;
        EXPECT_TRUE(covers(mapped, 0xA0, 0xFF)) << font.name;
        EXPECT_TRUE(covers(mapped, 0x2000, 0x2064)) << font.name;
        EXPECT_TRUE(covers(mapped, 0x2066, 0x206F)) << font.name;
        for (char32_t c : {0x0131, 0x0152, 0x0153, 0x20AC, 0x2122, 0x2212, 0xFFFD})
            EXPECT_TRUE(covers(mapped, c, c)) << font.name << " U+" << std::hex << unsigned(c);
        EXPECT_FALSE(covers(mapped, 0x0410, 0x0410)) << font.name; // Cyrillic comes from the system
    }
}

TEST(EmbeddedFonts, PixelFontsMapLatinAndTypographicSigns) {
    const struct {
        const char* name;
        const unsigned char* data;
        std::size_t size;
    } fonts[] = {
        {"regular", res::kPixelifyRegular, res::kPixelifyRegularSize},
        {"medium", res::kPixelifyMedium, res::kPixelifyMediumSize},
    };
    for (const auto& font : fonts) {
        const std::vector<char32_t> mapped = mappedCodePoints(font.data, font.size);
        EXPECT_EQ(mapped.size(), 216u) << font.name;
        EXPECT_TRUE(covers(mapped, 0x20, 0x7E)) << font.name;
        for (char32_t c : {0xC9, 0xE9, 0xFC, 0xDF, 0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x201E,
                           0x2022, 0x2026, 0x20AC, 0x2122})
            EXPECT_TRUE(covers(mapped, c, c)) << font.name << " U+" << std::hex << unsigned(c);
    }
}

} // namespace
} // namespace zarnith
