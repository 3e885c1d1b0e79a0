// Any text read as a JSON document from outside: what is accepted is exactly what the library
// accepts (apart from the depth limit and numbers beyond a double), and writing it back gives
// every number as the text had it.
#include "release/json_document.h"

#include "fuzz_check.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

using namespace zarnith;
using Json = nlohmann::ordered_json;

namespace {

// The numbers of a valid JSON text in order, and how many member names it has: outside strings
// a number is the only token that starts with a digit or '-' and ends at the first character no
// number can hold; a member name is a string followed by ':'.
struct Tokens {
    std::vector<std::string_view> numbers;
    std::size_t names = 0;
};

Tokens tokensOf(std::string_view text)
{
    Tokens tokens;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '"') {
            for (++at; at < text.size() && text[at] != '"'; ++at)
                at += text[at] == '\\';
            at = text.find_first_not_of(" \t\r\n", at + 1);
            tokens.names += at < text.size() && text[at] == ':';
        } else if (text[at] == '-' || (text[at] >= '0' && text[at] <= '9')) {
            const std::size_t end = std::min(text.find_first_not_of("0123456789+-.eE", at), text.size());
            tokens.numbers.push_back(text.substr(at, end - at));
            at = end;
        } else {
            ++at;
        }
    }
    return tokens;
}

std::size_t membersOf(const Json& root)
{
    std::size_t members = 0;
    std::vector<const Json*> pending{ &root };
    while (!pending.empty()) {
        const Json* value = pending.back();
        pending.pop_back();
        if (value->is_object())
            members += value->size();
        if (value->is_structured()) {
            for (const Json& child : *value)
                pending.push_back(&child);
        }
    }
    return members;
}

std::size_t depthOf(const Json& root)
{
    std::size_t deepest = 0;
    std::vector<std::pair<const Json*, std::size_t>> pending{ { &root, 0 } };
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (!value->is_structured())
            continue;
        deepest = std::max(deepest, depth + 1);
        for (const Json& child : *value)
            pending.push_back({ &child, depth + 1 });
    }
    return deepest;
}

// True when the library refuses the text only for numbers it cannot hold as a double: with
// every number made a 0 it accepts it.
bool onlyNumbersRefused(std::string_view text)
{
    std::string tamed(text);
    for (const std::string_view number : tokensOf(text).numbers) {
        const std::size_t at = std::size_t(number.data() - text.data());
        tamed.replace(at, number.size(), "0" + std::string(number.size() - 1, ' '));
    }
    return !Json::parse(tamed, nullptr, false).is_discarded();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    const Json document = parseOrderedJsonDocument(text);
    const bool hasNul = text.find('\0') != std::string_view::npos;
    const Json library = hasNul ? Json(Json::value_t::discarded) : Json::parse(text, nullptr, false);

    if (document.is_discarded()) {
        fuzz::require(library.is_discarded() || depthOf(library) > kMaxJsonDepth,
                      "a refused text is refused by the library too, or nests too deep");
        return 0;
    }
    fuzz::require(!hasNul, "no text with a NUL byte is accepted");
    fuzz::require(!library.is_discarded() || onlyNumbersRefused(text),
                  "an accepted text is valid JSON to the library but for numbers beyond a double");

    const std::string written = formats::dump(document);
    fuzz::require(!written.empty(), "an accepted document can be written");
    // A repeated member name keeps one value, so only a text without one keeps all its numbers.
    const Tokens read = tokensOf(text);
    if (read.names == membersOf(document))
        fuzz::require(tokensOf(written).numbers == read.numbers, "every number is written as the text had it");
    const Json again = parseOrderedJsonDocument(written);
    fuzz::require(!again.is_discarded() && formats::dump(again) == written, "the written text reads back the same");
    return 0;
}
