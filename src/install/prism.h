#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/catalog.h"

namespace zarnith {

namespace formats {

// instance.cfg of a new Fabric instance.
std::string prismInstanceConfig(std::string_view name);

// mmc-pack.json with the game, the intermediary mappings and Fabric Loader set to these versions.
// `existing` is the current file's text (empty for a new instance); every other component and
// member is kept. No result when `existing` is not a JSON object.
std::optional<std::string> prismPack(std::string_view existing, std::string_view minecraft, std::string_view loader,
                                     catalog::Message& error);

} // namespace formats

} // namespace zarnith
