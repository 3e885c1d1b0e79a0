#pragma once

#include <string>
#include <string_view>

// The few byte-level text rules the installer needs in several places: ASCII case and digits,
// hexadecimal digits and percent-encoding. Bytes outside ASCII are left as they are, so these
// never depend on the locale and never break UTF-8.
namespace zarnith::ascii {

inline constexpr char kLowerHexDigits[] = "0123456789abcdef";
inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

constexpr char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string lower(std::string text)
{
    for (char& c : text)
        c = lower(c);
    return text;
}

constexpr bool isAlnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

constexpr bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Appends `text` to `out` with every byte that `keep` refuses written as "%XY" (upper case, as
// RFC 3986 recommends).
template <typename Keep>
void appendPercentEncoded(std::string& out, std::string_view text, Keep keep)
{
    out.reserve(out.size() + text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (keep(byte)) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kUpperHexDigits[byte >> 4]);
            out.push_back(kUpperHexDigits[byte & 0x0F]);
        }
    }
}

} // namespace zarnith::ascii
