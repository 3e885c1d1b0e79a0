#include "format/format.h"

#include <gtest/gtest.h>

#include <string>

namespace zarnith::format {
namespace {

TEST(FormatBytes, DecimalUnitsWithOneDecimalAtMost)
{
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
    const std::pair<const char*, const char*> cases[] = {
        {"1.0.3+mc1.21", "1.0.3"}, {"1.0.3", "1.0.3"}, {"+build", ""}, {"1.0-rc.1+a+b", "1.0-rc.1"}, {"", ""},
    };
    for (const auto& [version, core] : cases)
        EXPECT_EQ(versionCore(version), core) << version;

    // The result points into the argument.
    const std::string version = "2.1.0+x";
    EXPECT_EQ(versionCore(version).data(), version.data());
}

TEST(FormatUpper, OnlyAsciiLetters)
{
    EXPECT_EQ(upper("install now"), "INSTALL NOW");
    EXPECT_EQ(upper("caf\xc3\xa9 stra\xc3\x9f" "e 1.0-rc"), "CAF\xc3\xa9 STRA\xc3\x9f" "E 1.0-RC"); // é and ß unchanged
    EXPECT_EQ(upper(std::string("a\0b", 3)), std::string("A\0B", 3));
    EXPECT_EQ(upper(""), "");
}

TEST(FormatRequirement, SingleBoundsInWords)
{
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
    const std::pair<std::string, const char*> cases[] = {
        {"2025-03-07T18:00:00Z", "March 7, 2025"},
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
        EXPECT_EQ(longDate("2025-03-07T18:00:00Z"),
                  catalog::tr("%1$s %2$s, %3$s", catalog::msgc("month", "March"), 7, 2025));
        EXPECT_EQ(longDate("2024-12-31"), catalog::tr("%1$s %2$s, %3$s", catalog::msgc("month", "December"), 31, 2024));
        EXPECT_EQ(requirement(">=0.16.5"), catalog::tr("%1$s or newer", "0.16.5"));
        catalog::setLanguage(catalog::Language::English);
    }
    // A size kept as a message is worded when it is shown.
    const catalog::Message kept = bytesMessage(1'250'000);
    EXPECT_EQ(kept.str(), "1.3 MB");
    catalog::setLanguage(catalog::Language::German);
    EXPECT_EQ(kept.str(), catalog::trc("size", "%1$s MB", "1" + catalog::decimalSeparator() + "3"));
    catalog::setLanguage(catalog::Language::English);
}

} // namespace
} // namespace zarnith::format
