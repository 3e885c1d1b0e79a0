/*
 * Byte-level tests deciding whether a name or address from outside can be used unchanged; both
 * only answer yes or no and never repair the text.
 */
#include "release/untrusted_text.h"

#include <algorithm>

namespace zarnith {

namespace {

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
        || c == '+' || c == '-';
}

bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

} // namespace

bool isSafeName(std::string_view text)
{
    // The empty test must come first, since front() on an empty view is undefined.
    return !text.empty() && text.size() <= kMaxNameBytes && isAlnum(text.front())
        && std::all_of(text.begin(), text.end(), isNameChar) && text.find("..") == std::string_view::npos;
}

bool isUrlText(std::string_view text)
{
    return !text.empty() && text.size() <= kMaxUrlBytes
        && std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

} // namespace zarnith
