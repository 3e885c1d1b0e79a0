/*
 * Checks placeholder substitution and the rendering of messages in a chosen language. Messages
 * built with msg, msgn or msgc are rendered either by in(), which names the language, or by str(),
 * which follows the process-wide setting. Tests that change that setting use the fixture, whose
 * TearDown puts English back so that later tests don't inherit it.
 */
#include "catalog/catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarnith::catalog {
namespace {

// Restores the process-wide language after each test.
class CatalogTest : public ::testing::Test {
protected:
    void TearDown() override { setLanguage(Language::English); }
};

TEST(Substitute, ReplacesPositionalPlaceholdersAndKeepsWhatIsNotOne)
{
    const std::vector<std::string> args = {"first", "second"};
    struct Case {
        const char* pattern;
        const char* expected;
    };
    // Indexes count from 1, so %1$s takes args[0]. An index without an argument (%0$s, %3$s),
    // another form (%s, %1$d), a lone % and a number too big for 64 bits all come out unchanged.
    const Case cases[] = {
        {"%1$s and %2$s", "first and second"},
        {"%2$s before %1$s", "second before first"},
        {"%1$s%1$s", "firstfirst"},
        {"100%%", "100%"},
        {"%3$s is missing", "%3$s is missing"},
        {"%0$s, %s, %1$d, %", "%0$s, %s, %1$d, %"},
        {"%99999999999999999999$s", "%99999999999999999999$s"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(substitute(c.pattern, args), c.expected) << c.pattern;
}

TEST(Substitute, AnArgumentIsNeverReadAsAPattern)
{
    const std::vector<std::string> args = {"%2$s and %%", "x"};
    // The inserted text isn't scanned again, so its %2$s doesn't become x and its %% keeps both
    // characters.
    EXPECT_EQ(substitute("<%1$s>", args), "<%2$s and %%>");
}

TEST_F(CatalogTest, EnglishIsTheIdWithItsArgumentsAndUnknownIdsFallBackToIt)
{
    Message message = msg("Installed into %1$s (%2$s).", "a folder", 3);
    EXPECT_EQ(message.in(Language::English), "Installed into a folder (3).");
    // No catalog knows this id: every language shows the English text.
    EXPECT_EQ(message.in(Language::German), "Installed into a folder (3).");
    EXPECT_EQ(msgn("%1$s file", "%1$s files", 1, 1).in(Language::Russian), "1 file");
    EXPECT_EQ(msgn("%1$s file", "%1$s files", 2, 2).in(Language::Russian), "2 files");
}

TEST_F(CatalogTest, TheLanguageCanChangeAfterTheMessageWasMade)
{
    Message separator = msgc("decimal separator", ".");
    EXPECT_EQ(separator.str(), ".");
    setLanguage(Language::German);
    // The message was built under English, yet str() looks the text up at each call.
    EXPECT_EQ(separator.str(), ",");
    EXPECT_EQ(decimalSeparator(), ",");
    setLanguage(Language::SimplifiedChinese);
    EXPECT_EQ(separator.str(), ".");
}

TEST_F(CatalogTest, NestedMessagesAreTranslatedInTheOuterMessagesLanguage)
{
    Message inner = msgc("decimal separator", ".");
    Message outer = msg("[%1$s]", inner);
    // The inner message stays untranslated until the outer one is rendered, so in() governs both
    // even while the process-wide language is English.
    EXPECT_EQ(outer.in(Language::French), "[,]");
    EXPECT_EQ(outer.in(Language::English), "[.]");
    EXPECT_EQ(Message::verbatim("%1$s stays").in(Language::French), "%1$s stays");
}

TEST_F(CatalogTest, EveryLanguageHasACatalogWithItsOwnDecimalSeparator)
{
    for (const LanguageInfo& entry : languages()) {
        std::string separator = msgc("decimal separator", ".").in(entry.language);
        // Pseudo text starts with a bracket, so it can't equal a bare separator.
        if (entry.language == Language::Pseudo)
            EXPECT_EQ(separator.front(), '[') << entry.code;
        else
            EXPECT_TRUE(separator == "." || separator == ",") << entry.code << ": " << separator;
    }
}

} // namespace
} // namespace zarnith::catalog
