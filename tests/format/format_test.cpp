/*
 * Pins the exact texts the formatting functions give for sizes, names, versions, dates,
 * requirements and ages, and the order names sort in. Most tests walk a table of inputs and
 * expected results and name the failing row in the message. The catalog's language is state shared
 * by the whole process: tests that compare with English wording without setting a language rely on
 * English being current. A test that switches the language must therefore switch it back before it
 * ends, or tests after it would compare against the wrong wording.
 */
#include "format/format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zarnith::format {
namespace {

TEST(FormatBytes, DecimalUnitsWithOneDecimalAtMost)
{
    // Units step by 1000, not 1024, so 4096 is 4.096 KB and shows as 4.1 KB. Rounding can push a
    // value into the next unit: 999949 gives 999.9 KB, but 999950 is 999.95 KB. The last row is
    // the largest 64-bit count, where adding half a step before dividing would wrap round to a
    // small number.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},
        {512, "512 B"},
        {999, "999 B"},
        {1000, "1 KB"},
        {1500, "1.5 KB"},
        {4000, "4 KB"},
        {4096, "4.1 KB"},
        {1049, "1 KB"},      // 1.049 rounds down to a whole number
        {1050, "1.1 KB"},    // halves round away from zero
        {999949, "999.9 KB"},
        {999950, "1 MB"},    // would show as 1000.0 KB
        {1234567, "1.2 MB"},
        {21044144, "21 MB"},
        {999950000, "1 GB"},
        {2500000000000ull, "2500 GB"}, // no unit above GB
        {18446744073709551615ull, "18446744073.7 GB"},
    };
    for (const auto& [count, text] : cases) {
        SCOPED_TRACE(count);
        EXPECT_EQ(bytes(count), text);
    }
}

TEST(FormatNames, KnownIdentifiersOnlyExactly)
{
    // Matching is by exact case, so "FABRIC" passes through unchanged like an unknown or empty
    // identifier.
    const std::pair<const char*, const char*> loaders[] = {
        {"fabric", "Fabric"}, {"quilt", "Quilt"},   {"forge", "Forge"}, {"neoforge", "NeoForge"},
        {"Fabric", "Fabric"}, {"FABRIC", "FABRIC"}, {"liteloader", "liteloader"}, {"", ""},
    };
    for (const auto& [id, name] : loaders)
        EXPECT_EQ(loaderName(id), name) << id;

    const std::pair<const char*, const char*> channels[] = {
        {"stable", "Stable"}, {"beta", "Beta"}, {"alpha", "Alpha"}, {"Beta", "Beta"}, {"nightly", "nightly"},
    };
    for (const auto& [id, name] : channels)
        EXPECT_EQ(channelName(id), name) << id;
}

TEST(FormatVersionCore, DropsBuildMetadata)
{
    // The cut is at the first plus sign: cutting "1.0-rc.1+a+b" at the last one would leave "+a"
    // behind. The pre-release part after the hyphen stays.
    const std::pair<const char*, const char*> cases[] = {
        {"1.0.3+mc1.21", "1.0.3"}, {"1.0.3", "1.0.3"}, {"+build", ""}, {"1.0-rc.1+a+b", "1.0-rc.1"}, {"", ""},
    };
    for (const auto& [version, core] : cases)
        EXPECT_EQ(versionCore(version), core) << version;

    // The result points into the argument.
    const std::string version = "2.1.0+x";
    // Equal data pointers show that nothing was copied, so a caller must keep the string alive for
    // as long as it uses the result.
    EXPECT_EQ(versionCore(version).data(), version.data());
}

TEST(FormatUpper, OnlyAsciiLetters)
{
    EXPECT_EQ(upper("install now"), "INSTALL NOW");
    // The literals are split before "e" because a hex escape takes every hex digit that follows
    // it, and the letter would become part of the byte.
    EXPECT_EQ(upper("caf\xc3\xa9 stra\xc3\x9f" "e 1.0-rc"), "CAF\xc3\xa9 STRA\xc3\x9f" "E 1.0-RC"); // é and ß unchanged
    // The length is given because building a string from a bare literal stops at the NUL; the "b"
    // behind it must still be converted.
    EXPECT_EQ(upper(std::string("a\0b", 3)), std::string("A\0B", 3));
    EXPECT_EQ(upper(""), "");
}

TEST(FormatUpper, UnicodeRulesInTheCatalogLanguages)
{
    using catalog::Language;
    // Fixed offsets between small and capital letters don't hold here. U+00FF becomes U+0178,
    // while taking 0x20 away would give U+00DF, and the division sign U+00F7 lies 0x20 above the
    // multiplication sign but isn't a letter. The result can also have more letters than the
    // input, as when one sharp s becomes "SS".
    const struct {
        Language language;
        const char* text;
        const char* expected;
    } cases[] = {
        {Language::German, "stra\u00dfe \u00e4\u00f6\u00fc", "STRASSE \u00c4\u00d6\u00dc"},
        {Language::German, "\u1e9e stays", "\u1e9e STAYS"},
        {Language::French, "\u00e0\u00e2\u00e7\u00e9\u00e8\u00ea\u00eb\u00ee\u00ef\u00f4\u00fb\u00f9\u00fc\u00ff\u0153\u00e6",
         "\u00c0\u00c2\u00c7\u00c9\u00c8\u00ca\u00cb\u00ce\u00cf\u00d4\u00db\u00d9\u00dc\u0178\u0152\u00c6"},
        {Language::Spanish, "\u00f1and\u00fa \u00bfs\u00ed? \u00a1ya!", "\u00d1AND\u00da \u00bfS\u00cd? \u00a1YA!"},
        {Language::Polish, "\u0105\u0107\u0119\u0142\u0144\u00f3\u015b\u017a\u017c", "\u0104\u0106\u0118\u0141\u0143\u00d3\u015a\u0179\u017b"},
        {Language::BrazilianPortuguese, "vers\u00e3o op\u00e7\u00f5es \u00e2\u00ea\u00f4", "VERS\u00c3O OP\u00c7\u00d5ES \u00c2\u00ca\u00d4"},
        {Language::Russian, "\u0430\u0431\u0432 \u044f \u0451\u0436 \u0456\u0491", "\u0410\u0411\u0412 \u042f \u0401\u0416 \u0406\u0490"},
        {Language::Russian, "\u041e\u041a already", "\u041e\u041a ALREADY"},
        {Language::SimplifiedChinese, "\u5b89\u88c5 zarnith \u2026", "\u5b89\u88c5 ZARNITH \u2026"},
        {Language::Pseudo, "[\u00e1\u00e9\u00ed\u00f3\u00fa\u00fd\u00e7\u00f1~~]", "[\u00c1\u00c9\u00cd\u00d3\u00da\u00dd\u00c7\u00d1~~]"},
        {Language::German, "\u00f7 \u00d7 1.0-rc", "\u00f7 \u00d7 1.0-RC"},
        // Bytes that are not UTF-8 pass as they are; the letters around them still change.
        {Language::Polish, "a\xff\xc5" "b\xe2\x80", "A\xff\xc5" "B\xe2\x80"},
        {Language::Russian, "\xd0", "\xd0"},
        {Language::French, "\xc0\xaf\xed\xa0\x80", "\xc0\xaf\xed\xa0\x80"}, // overlong, surrogate
    };
    // The language is passed in, so this test neither depends on the current one nor has to
    // restore it.
    for (const auto& c : cases)
        EXPECT_EQ(upper(c.text, c.language), c.expected) << c.text;
    // English keeps its ASCII rule, so that its screens stay as they were.
    EXPECT_EQ(upper("caf\u00e9 stra\u00dfe", Language::English), "CAF\u00e9 STRA\u00dfE");
}

TEST(FormatUpper, FollowsTheCurrentLanguage)
{
    // EXPECT_EQ lets the test run on after a mismatch, so the restoring call at the end is still
    // reached. An ASSERT here would return early and leave another language set.
    const catalog::Language before = catalog::language();
    catalog::setLanguage(catalog::Language::Polish);
    EXPECT_EQ(upper("\u0142\u00f3d\u017a"), "\u0141\u00d3D\u0179");
    catalog::setLanguage(catalog::Language::English);
    // The same input now changes only in its ASCII "d", so the language has to be looked up on
    // each call.
    EXPECT_EQ(upper("\u0142\u00f3d\u017a"), "\u0142\u00f3D\u017a");
    catalog::setLanguage(before);
}

TEST(FormatRequirement, SingleBoundsInWords)
{
    // Wording is used only for one bound on one plain version. Other texts lose their outer blanks
    // and otherwise stay as written: putting ">=1.0 <2.0" into words as a single bound would give
    // "1.0 <2.0 or newer", which says something else.
    const std::pair<const char*, const char*> cases[] = {
        {">=0.16.5", "0.16.5 or newer"},
        {"  >=0.16.5  ", "0.16.5 or newer"},
        {">=  0.16.5", "0.16.5 or newer"},
        {"<= 1.21", "1.21 or older"},
        {"=1.2", "1.2"},
        {"= 1.2", "1.2"},
        {"21", "21"},
        {">=1.0 <2.0", ">=1.0 <2.0"},
        {">=", ">="},
        {"> 1.0", "> 1.0"},
        {"<1.0", "<1.0"},
        {">=beta", ">=beta"},
        {"==1.2", "==1.2"},
        {">=1.*", ">=1.*"},
        {">=1,<2", ">=1,<2"},
        {">=1^", ">=1^"},
        {"<=~1", "<=~1"},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& [text, words] : cases)
        EXPECT_EQ(requirement(text), words) << "'" << text << "'";
}

TEST(FormatLongDate, ReadsTheDateAtTheStart)
{
    // The inputs are std::string because two rows hold NUL bytes that a plain pointer would cut
    // off. Exactly ten characters are read, and a bad date gives an empty text. "2025-3-07Z" also
    // has ten, so a length check alone isn't enough, and the rows with a plus sign or a blank
    // catch number parsing that tolerates them. 2000 is a leap year because 400 divides it; 1900
    // is not.
    const std::pair<std::string, const char*> cases[] = {
        {"2025-03-07T18:00:00Z", "March 7, 2025"},
        {"2025-03-01", "March 1, 2025"},
        {"2025-12-31", "December 31, 2025"},
        {"2025-01-01 and anything after", "January 1, 2025"},
        {"2024-02-29", "February 29, 2024"},
        {"2000-02-29", "February 29, 2000"},
        {"1900-02-29", ""},
        {"2023-02-29", ""},
        {"2025-04-31", ""},
        {"2025-13-01", ""},
        {"2025-00-10", ""},
        {"2025-01-00", ""},
        {"2025-3-07Z", ""},
        {"2025-03-7", ""},
        {"2025/03/07", ""},
        {"+025-03-07", ""},
        {"20a5-03-07", ""},
        {"2025-03- 7", ""},
        {"", ""},
        {std::string("2025-03-07\0", 11), "March 7, 2025"},
        {std::string(10, '\0'), ""},
    };
    for (const auto& [text, date] : cases)
        EXPECT_EQ(longDate(text), date) << text;
}

} // namespace
} // namespace zarnith::format

namespace zarnith::format {
namespace {

// Sizes and dates are put together from catalog pieces in the language of the moment.
TEST(FormatInLanguages, SizesAndDatesFollowTheLanguage)
{
    for (const catalog::Language language : {catalog::Language::German, catalog::Language::SimplifiedChinese}) {
        SCOPED_TRACE(catalog::info(language).code);
        catalog::setLanguage(language);
        const std::string separator = catalog::decimalSeparator();
        EXPECT_EQ(bytes(4'100'000), catalog::trc("size", "%1$s MB", "4" + separator + "1"));
        EXPECT_EQ(bytes(2'000), catalog::trc("size", "%1$s KB", "2"));
        EXPECT_EQ(bytes(512), catalog::trc("size", "%1$s B", 512));
        // The placeholders are numbered so that a translation can reorder them, as the French
        // dates below do by putting the day first.
        EXPECT_EQ(longDate("2025-03-07T18:00:00Z"),
                  catalog::tr("%1$s %2$s, %3$s", catalog::msgc("month", "March"), 7, 2025));
        EXPECT_EQ(longDate("2024-12-31"), catalog::tr("%1$s %2$s, %3$s", catalog::msgc("month", "December"), 31, 2024));
        EXPECT_EQ(requirement(">=0.16.5"), catalog::tr("%1$s or newer", "0.16.5"));
        catalog::setLanguage(catalog::Language::English);
    }
    // The first of a month is its own message: French writes it "1er".
    catalog::setLanguage(catalog::Language::French);
    EXPECT_EQ(longDate("2025-03-01"), "1er " + catalog::msgc("month", "March").str() + " 2025");
    EXPECT_EQ(longDate("2025-03-02"), "2 " + catalog::msgc("month", "March").str() + " 2025");
    catalog::setLanguage(catalog::Language::English);
    // A size kept as a message is worded when it is shown.
    const catalog::Message kept = bytesMessage(1'250'000);
    // 1'250'000 is 1.25 MB, and the half rounds up to 1.3.
    EXPECT_EQ(kept.str(), "1.3 MB");
    catalog::setLanguage(catalog::Language::German);
    // The same object now gives German text, so it can't hold finished words; even the decimal
    // separator has to be chosen when str() is called.
    EXPECT_EQ(kept.str(), catalog::trc("size", "%1$s MB", "1" + catalog::decimalSeparator() + "3"));
    catalog::setLanguage(catalog::Language::English);
}

} // namespace
} // namespace zarnith::format

TEST(FormatDaysAgo, WholeDaysAndTodayForTheFuture)
{
    // This is 20454 times 86400, so a time of 0 lies exactly 20454 days back. Age counts full
    // spans of 86400 seconds, not calendar days: 86399 seconds ago is the previous UTC date but
    // still "today", and 3 days and 7200 seconds round down to 3.
    const std::int64_t now = 1767225600;
    const struct {
        std::int64_t then;
        const char* said;
    } cases[] = {
        {now, "today"}, {now + 5000, "today"}, {now - 86399, "today"}, {now - 86400, "1 day ago"},
        {now - 3 * 86400 - 7200, "3 days ago"}, {0, "20454 days ago"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zarnith::format::daysAgo(c.then, now).str(), c.said) << c.then;
    // Russian has three forms: 1, 2-4, 5 and more.
    zarnith::catalog::setLanguage(zarnith::catalog::Language::Russian);
    EXPECT_EQ(zarnith::format::daysAgo(now - 2 * 86400, now).str(), "2 дня назад");
    EXPECT_EQ(zarnith::format::daysAgo(now - 5 * 86400, now).str(), "5 дней назад");
    zarnith::catalog::setLanguage(zarnith::catalog::Language::English);
}

TEST(FormatNaturalLess, NumbersByValueAndATotalOrder)
{
    // Runs of digits compare by value and letters without regard to case; by bytes "Beta" would
    // come before "alpha". std::sort needs a strict order, so equal texts give false, and the
    // "a007" pair is tested both ways round.
    const struct {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"Instance 2", "Instance 10", true},
        {"Instance 10", "Instance 2", false},
        {"Instance 9", "Instance 9b", true},
        {"pack", "Pack 1", true},
        {"Beta", "alpha", false},
        {"a007", "a7", true}, // equal values: still one way round
        {"a7", "a007", false},
        {"same", "same", false},
        {"1.21.11", "1.21.2", false},
        {"", "a", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zarnith::format::naturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;

    // A sort by bytes would put "Instance 10" and "Instance 12" before "Instance 2", and the
    // lowercase "instance 3" last.
    std::vector<std::string> names{"Instance 12", "Instance 1", "Instance 10", "Instance 2", "instance 3"};
    std::sort(names.begin(), names.end(), [](const std::string& x, const std::string& y) { return zarnith::format::naturalLess(x, y); });
    EXPECT_EQ(names, (std::vector<std::string>{"Instance 1", "Instance 2", "instance 3", "Instance 10", "Instance 12"}));
}
