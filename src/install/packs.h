#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace zarnith::formats {

// The installation's one JSON writer: two-space indentation, members in insertion order,
// non-ASCII text as raw UTF-8, a final line feed. Numbers kept as written by
// parseJsonDocument are written as they were. Strings must be valid UTF-8; a document that
// holds other bytes gives an empty text (never valid output otherwise) instead of ending the
// program. Works without recursion, at any depth.
std::string dump(const nlohmann::ordered_json& json);

// modrinth.index.json of a Modrinth package that only carries overrides.
std::string modrinthIndex(std::string_view name, std::string_view versionId, std::string_view summary,
                          std::string_view minecraft, std::string_view loader);

// manifest.json of a CurseForge package that only carries overrides.
std::string curseForgeManifest(std::string_view name, std::string_view version, std::string_view minecraft,
                               std::string_view loader);

} // namespace zarnith::formats
