#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/catalog.h"

// What Mojang's metadata says a Minecraft version needs: its version manifest leads to the
// version's own document, which names the Java major version its server runs on.
namespace zarnith {

// Base URL of Mojang's metadata service: ZARNITH_MOJANG_META_URL when it is set to a usable
// http(s) URL, otherwise the public one. No final "/".
std::string mojangMetaUrl();

// The value of ZARNITH_MOJANG_META_URL when it is set, not empty and no usable http(s) URL.
std::optional<std::string> unusableMojangMetaUrl();

// The manifest is some hundreds of KiB; a version's document some tens.
inline constexpr std::uint64_t kMojangAnswerLimit = 4u << 20;

namespace formats {

// The "url" of version `id` in the version manifest, accepted only over https on Mojang's
// metadata host or on `replacedOrigin` (the origin of a replaced base URL; empty for none).
std::optional<std::string> mojangVersionUrl(std::string_view manifest, std::string_view id,
                                            std::string_view replacedOrigin, catalog::Message& error);

// javaVersion.majorVersion of a version's document.
std::optional<int> mojangJavaMajor(std::string_view versionDocument, catalog::Message& error);

} // namespace formats

// The Java major version Minecraft `id` needs, from Mojang's metadata (two requests); nothing,
// with a lower-case reason, when it can't be had. Trust rests on the host rule above (https to
// Mojang's host): the document's SHA-1 in the manifest is not checked.
std::optional<int> mojangJavaNeed(std::string_view id, const std::function<bool()>& cancelled, catalog::Message& error);

} // namespace zarnith
