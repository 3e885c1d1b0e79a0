#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarnith {

// Deeper documents are refused before anything is built from them. Launcher files, release
// lists and Fabric's answers nest a handful of levels; the limit keeps the library's recursive
// copy and our writer's stack small whatever a file on disk or a server holds.
inline constexpr std::size_t kMaxJsonDepth = 256;

// The subtype of the binary values that stand for raw numbers (see below). JSON text never
// produces binary values, so one with this subtype can only come from parseJsonDocument.
inline constexpr std::uint64_t kRawNumberSubtype = 0x7a6e756d; // "znum"

// Parses a whole document from outside the program: without exceptions, without comments.
// The result is discarded (is_discarded()) when the text is not exactly one JSON value (a raw
// NUL byte, which the library would take for the end of the input, counts as garbage) or when
// it nests deeper than kMaxJsonDepth.
//
// Numbers whose text the writer would not reproduce (1e5, 1.50, -0, integers beyond 64 bits)
// or that no double holds (1e400) are kept as written, as a binary value holding the digits (see
// rawNumberText), so that a foreign file is written back with every number it had. Such values
// are neither integers nor floats to the code that reads them.
nlohmann::json parseJsonDocument(std::string_view text);

// The same, keeping object members in the order of the text.
nlohmann::ordered_json parseOrderedJsonDocument(std::string_view text);

// The number exactly as written in the parsed text, when value is such a kept number.
template <typename BasicJson>
std::optional<std::string_view> rawNumberText(const BasicJson& value)
{
    if (!value.is_binary())
        return std::nullopt;
    const auto& bytes = value.get_binary();
    if (!bytes.has_subtype() || bytes.subtype() != kRawNumberSubtype)
        return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

namespace formats {

// The one writer of the JSON files the installer writes or rewrites: two-space indentation, members in insertion order,
// non-ASCII text as raw UTF-8, a final line feed. Numbers kept as written by
// parseJsonDocument are written as they were. Strings must be valid UTF-8; a document that
// holds other bytes gives an empty text (never valid output otherwise) instead of ending the
// program. Works without recursion, at any depth.
std::string dump(const nlohmann::ordered_json& json);

} // namespace formats

} // namespace zarnith
