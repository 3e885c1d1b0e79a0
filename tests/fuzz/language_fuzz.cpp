// The language chosen from the command line and the environment, and the substitution of
// arguments into a translated pattern. The input is cut at NUL bytes: a code, the four locale
// variables, then a pattern and its arguments.
#include "catalog/catalog.h"
#include "catalog/language_choice.h"

#include "fuzz_check.h"

#include <string>
#include <vector>

using namespace zarnith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string_view> pieces = fuzz::splitOnNul(fuzz::asText(data, size));
    auto piece = [&](std::size_t i) { return i < pieces.size() ? std::string(pieces[i]) : std::string(); };

    if (auto language = catalog::parseLanguageCode(pieces[0]))
        fuzz::require(catalog::info(*language).language == *language, "a parsed code names a known language");

    const std::string variables[4] = {piece(1), piece(2), piece(3), piece(4)};
    auto variable = [&](const char* name) -> const char* {
        const char* names[4] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
        for (int i = 0; i < 4; ++i)
            if (std::string_view(name) == names[i])
                return variables[i].empty() ? nullptr : variables[i].c_str();
        return nullptr;
    };
    auto chosen = catalog::languageFromEnvironment(variable);
    fuzz::require(!chosen || *chosen != catalog::Language::Pseudo, "the environment never picks the pseudo-language");

    std::vector<std::string> arguments;
    for (std::size_t i = 6; i < pieces.size(); ++i)
        arguments.emplace_back(pieces[i]);
    const std::string pattern = piece(5);
    const std::string out = catalog::substitute(pattern, arguments);
    std::size_t total = pattern.size();
    for (const std::string& argument : arguments)
        total += argument.size() * (pattern.size() / 4 + 1);
    fuzz::require(out.size() <= total, "substitution grows only by its arguments");
    if (pattern.find('%') == std::string::npos)
        fuzz::require(out == pattern, "a pattern without placeholders is unchanged");
    return 0;
}
