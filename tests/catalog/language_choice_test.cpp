/*
 * Checks how a language is chosen, first from a single code and then from environment variables.
 * parseLanguageCode gives nullopt for a code it doesn't accept. languageFromEnvironment takes a
 * lookup function, which lets the tests supply variables from a map; there nullopt means that
 * nothing was set, while a locale in an unsupported language gives English.
 */
#include "catalog/language_choice.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace zarnith::catalog {
namespace {

TEST(LanguageCode, AcceptsTheLanguagesWithAnyRegionAndNothingElse)
{
    struct Case {
        const char* code;
        std::optional<Language> expected;
    };
    // A region after _ or - doesn't change the result, so pt-PT still gives BrazilianPortuguese,
    // but an empty one (de_) is refused, as is an encoding suffix. DE matches in capitals while c
    // doesn't stand for C, and qps takes no region.
    const Case cases[] = {
        {"de", Language::German},
        {"de_AT", Language::German},
        {"de-CH", Language::German},
        {"DE", Language::German},
        {"es", Language::Spanish},
        {"es-419", Language::Spanish},
        {"fr", Language::French},
        {"pl", Language::Polish},
        {"ru", Language::Russian},
        {"pt", Language::BrazilianPortuguese},
        {"pt_BR", Language::BrazilianPortuguese},
        {"pt-PT", Language::BrazilianPortuguese},
        {"zh", Language::SimplifiedChinese},
        {"zh_CN", Language::SimplifiedChinese},
        {"zh-Hans-CN", Language::SimplifiedChinese},
        {"en", Language::English},
        {"en_GB", Language::English},
        {"C", Language::English},
        {"qps", Language::Pseudo},
        {"", std::nullopt},
        {"ja", std::nullopt},
        {"d", std::nullopt},
        {"deu_", std::nullopt},
        {"de_", std::nullopt},
        {"de.UTF-8", std::nullopt},
        {"de/../x", std::nullopt},
        {"c", std::nullopt},
        {"POSIX", std::nullopt},
        {"qps_x", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseLanguageCode(c.code), c.expected) << c.code;
}

TEST(LanguageFromEnvironment, ReadsTheVariablesAsGettextDoes)
{
    using Environment = std::map<std::string, std::string>;
    struct Case {
        Environment environment;
        std::optional<Language> expected;
    };
    // LC_ALL beats LC_MESSAGES, which beats LANG, and an empty LANG counts as unset. LANGUAGE is a
    // colon-separated list tried in order: ja:es:fr skips ja and gives Spanish, and ja:: falls
    // through to LANG. It has no effect when the locale is C or no locale is set. Encoding and
    // modifier are ignored, and LANG=qps gives English, not Pseudo.
    const Case cases[] = {
        {{}, std::nullopt},
        {{{"LANG", ""}}, std::nullopt},
        {{{"LANG", "de_DE.UTF-8"}}, Language::German},
        {{{"LANG", "ru_RU.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, Language::French},
        {{{"LANG", "ru_RU.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "pl_PL.UTF-8"}}, Language::Polish},
        {{{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr"}}, Language::English},
        {{{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "fr"}}, Language::English},
        {{{"LANG", "POSIX"}}, Language::English},
        {{{"LANGUAGE", "fr"}}, Language::English},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "ja:es:fr"}}, Language::Spanish},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "ja::"}}, Language::German},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "en_US:de"}}, Language::English},
        {{{"LANG", "ja_JP.UTF-8"}}, Language::English},
        {{{"LANG", "zh_CN.GB18030"}}, Language::SimplifiedChinese},
        {{{"LANG", "pt_BR@latin"}}, Language::BrazilianPortuguese},
        {{{"LANG", "qps"}}, Language::English},
    };
    for (const Case& c : cases) {
        // An absent name gives a null pointer, as getenv does, which keeps unset distinct from
        // empty. The returned pointer refers to a string owned by the case, so it stays valid
        // throughout the call.
        auto variable = [&](const char* name) -> const char* {
            auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        // Lists the variables in name order, so a failure shows which environment caused it.
        std::string shown;
        for (const auto& [name, value] : c.environment)
            shown += name + "=" + value + " ";
        EXPECT_EQ(languageFromEnvironment(variable), c.expected) << shown;
    }
}

} // namespace
} // namespace zarnith::catalog
