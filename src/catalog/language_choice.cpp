/*
 * Maps locale-style strings to a supported language. The environment is read only through the
 * function passed in; each value loses its encoding and modifier before parseLanguageCode() judges
 * it. An empty result from languageFromEnvironment() means that no variable was set, and only then
 * does startupLanguage() ask the system. A locale that is set but unknown gives English instead.
 */
#include "catalog/language_choice.h"

#include <algorithm>
#include <string>

namespace zarnith::catalog {

namespace {

// ASCII only, so the result doesn't depend on the C locale as std::tolower would.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A locale name without its encoding and modifier: "de_DE.UTF-8@euro" -> "de_DE".
std::string_view localeName(std::string_view value)
{
    // A missing mark gives npos, the largest value, so the minimum is the earlier mark or the
    // whole text.
    return value.substr(0, std::min(value.find('.'), value.find('@')));
}

bool isCLocale(std::string_view value)
{
    std::string_view name = localeName(value);
    return name == "C" || name == "POSIX";
}

const char* setValue(const std::function<const char*(const char*)>& variable, const char* name)
{
    const char* value = variable(name);
    // A variable set to an empty string counts as unset, so the next one in order is tried.
    return value && *value ? value : nullptr;
}

} // namespace

std::optional<Language> parseLanguageCode(std::string_view code)
{
    // "C" is too short for the length check below and "qps" isn't in the table, so both are
    // matched first, case-sensitively.
    if (code == "C")
        return Language::English;
    if (code == "qps")
        return Language::Pseudo;
    // The language: two or three letters, then nothing or a region after '_' or '-'.
    std::size_t length = 0;
    while (length < code.size() && isLetter(code[length]))
        ++length;
    if (length < 2 || length > 3)
        return std::nullopt;
    // The region is checked for form but doesn't affect the choice: "zh_TW" gives
    // SimplifiedChinese, while "de_" is rejected.
    if (length < code.size()) {
        char separator = code[length];
        std::string_view region = code.substr(length + 1);
        if ((separator != '_' && separator != '-') || region.empty() ||
            !std::all_of(region.begin(), region.end(),
                         [](char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_'; }))
            return std::nullopt;
    }
    std::string language;
    for (char c : code.substr(0, length))
        language += lower(c);
    static constexpr std::pair<const char*, Language> kCodes[] = {
        {"en", Language::English},
        {"de", Language::German},
        {"es", Language::Spanish},
        {"fr", Language::French},
        {"pl", Language::Polish},
        {"ru", Language::Russian},
        {"pt", Language::BrazilianPortuguese},
        {"zh", Language::SimplifiedChinese},
    };
    for (const auto& [name, value] : kCodes)
        if (language == name)
            return value;
    return std::nullopt;
}

std::optional<Language> languageFromEnvironment(const std::function<const char*(const char*)>& variable)
{
    const char* locale = setValue(variable, "LC_ALL");
    if (!locale)
        locale = setValue(variable, "LC_MESSAGES");
    if (!locale)
        locale = setValue(variable, "LANG");
    const char* list = setValue(variable, "LANGUAGE");
    if (!locale && !list)
        return std::nullopt;
    // Tested before the list is read, so LC_ALL=C gives English even with LANGUAGE=de.
    if (locale && isCLocale(locale))
        return Language::English;
    if (locale && list) {
        std::string_view rest = list;
        // Unknown and empty entries are skipped: "xx::de" gives German. The pseudo-language is
        // passed over as well, so the environment can't select it.
        while (!rest.empty()) {
            std::size_t colon = rest.find(':');
            std::string_view entry = rest.substr(0, colon);
            if (auto language = parseLanguageCode(localeName(entry)); language && !entry.empty())
                if (*language != Language::Pseudo)
                    return language;
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    if (!locale)
        return Language::English; // gettext: LANGUAGE alone is not read under the "C" locale
    // Reached also when the list held no usable entry: LANGUAGE=xx with LANG=de_DE.UTF-8 gives
    // German.
    auto language = parseLanguageCode(localeName(locale));
    return language && *language != Language::Pseudo ? *language : Language::English;
}

Language startupLanguage(const std::function<const char*(const char*)>& variable)
{
    if (auto language = languageFromEnvironment(variable))
        return *language;
    return systemLanguage();
}

} // namespace zarnith::catalog
