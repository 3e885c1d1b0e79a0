#pragma once

#include "catalog/catalog.h"

#include <functional>
#include <optional>
#include <string_view>

// Which language the player reads: a --language code, the environment as gettext reads it, or
// the system's display language.
namespace zarnith::catalog {

// "de", "de-AT", "pt" (Brazilian Portuguese), "zh_CN", "en", "C", "qps": the language part picks
// (any region); nullopt for anything else.
std::optional<Language> parseLanguageCode(std::string_view code);

// LANGUAGE, LC_ALL, LC_MESSAGES and LANG as gettext reads them: the locale is the first of LC_ALL,
// LC_MESSAGES and LANG that is set; "C" or "POSIX" means English, and LANGUAGE (a colon-separated
// list, its first known entry wins) is read only when the locale is another one. nullopt when
// none of them is set; English when they name no language the program speaks.
std::optional<Language> languageFromEnvironment(const std::function<const char*(const char*)>& variable);

// The user's display language where the system has one (Windows), English elsewhere.
Language systemLanguage();

// The environment's choice, else the system's.
Language startupLanguage(const std::function<const char*(const char*)>& variable);

} // namespace zarnith::catalog
