#include "catalog/language_choice.h"

#include <windows.h>

#include <string>

namespace zarnith::catalog {

// The user's display language ("de-DE", "zh-CN"), as Windows shows its own texts.
Language systemLanguage()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) <= 0)
        return Language::English;
    std::string code;
    for (const wchar_t* c = name; *c; ++c) {
        if (*c > 0x7f)
            return Language::English;
        code += static_cast<char>(*c);
    }
    auto language = parseLanguageCode(code);
    return language && *language != Language::Pseudo ? *language : Language::English;
}

} // namespace zarnith::catalog
