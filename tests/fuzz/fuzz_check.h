#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// Helpers shared by the fuzz targets. A broken promise aborts, so libFuzzer keeps the input that
// caused it exactly as it keeps a crash.
namespace zarnith::fuzz {

inline void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size)
{
    return { reinterpret_cast<const char*>(data), size };
}

// The input cut at each NUL byte: the pieces in order, the last one possibly empty.
inline std::vector<std::string_view> splitOnNul(std::string_view text)
{
    std::vector<std::string_view> pieces;
    for (;;) {
        const std::size_t nul = text.find('\0');
        pieces.push_back(text.substr(0, nul));
        if (nul == std::string_view::npos)
            return pieces;
        text.remove_prefix(nul + 1);
    }
}

} // namespace zarnith::fuzz
