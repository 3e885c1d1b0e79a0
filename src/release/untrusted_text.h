#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zarnith {

// The longest name accepted from outside. The longest file name made from one is a package,
// "ZARNITH-" + version + "-curseforge.zip", written first as "." + that name + "." + 16 random
// digits + ".zarnith-tmp": 1 + 8 + 128 + 15 + 1 + 16 + 12 = 181 bytes, well inside the 255
// that Linux file systems allow.
inline constexpr std::size_t kMaxNameBytes = 128;

// The longest download address accepted from outside.
inline constexpr std::size_t kMaxUrlBytes = 2048;

// Whether text from outside (a release list, Fabric's answers) may name a file, a folder or a
// URL path segment as it is: 1 to kMaxNameBytes bytes of A-Z a-z 0-9 . _ + -, beginning with a
// letter or digit, without "..". Versions ("1.0.3+mc1.21.11"), jar names and Fabric's profile
// ids all fit; separators, control characters, spaces and non-ASCII text never do.
bool isSafeName(std::string_view text);

// Whether an address from outside is plain URL text: 1 to kMaxUrlBytes bytes of printable
// ASCII without spaces (anything else must be percent-encoded in a URL).
bool isUrlText(std::string_view text);

} // namespace zarnith
