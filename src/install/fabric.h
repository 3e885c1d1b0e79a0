#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "catalog/catalog.h"

namespace zarnith {

// Base URL of Fabric's metadata service: ZARNITH_FABRIC_META_URL when it is set to a
// usable http(s) URL, otherwise the deployment's default. No final "/".
std::string fabricMetaUrl();

// The value of ZARNITH_FABRIC_META_URL when it is set, not empty and no usable http(s) URL;
// the program refuses to start with it rather than fall back to the public service.
std::optional<std::string> unusableFabricMetaUrl();

// A version as one percent-encoded path segment of Fabric's service: it can only name a version,
// never another path there.
std::string fabricPathSegment(std::string_view text);

namespace formats {

// Picks a loader version from Fabric's list for a Minecraft version: the newest stable one
// that satisfies `requirement`, else the newest unstable one. Entries it cannot read are skipped.
std::optional<std::string> pickFabricLoader(std::string_view text, std::string_view requirement, catalog::Message& error);

// The "version" of the first stable entry of Fabric's installer list (newest first) that is a
// plain name; nothing when there is none.
std::optional<std::string> stableFabricInstaller(std::string_view text);

// The "id" of Fabric's launcher version profile, checked to be usable as one folder and file name.
std::optional<std::string> fabricProfileId(std::string_view text, catalog::Message& error);

} // namespace formats

} // namespace zarnith
