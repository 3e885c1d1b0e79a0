#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace zarnith {

// An http or https URL split into its parts.
struct Url {
    std::string scheme;    // "http" or "https", lower case
    std::string host;      // lower case; ASCII letters, digits, '-' and '.' only
    std::uint16_t port = 0; // never 0 once parsed
    std::string path;      // starts with '/', keeps the query, drops the fragment
};

// Splits an http(s) URL; no value for anything else (user information,
// IPv6 literals, bad ports, other schemes).
std::optional<Url> parseUrl(std::string_view text);

// Whether a URL may be downloaded from: https on one of hosts (exact match),
// or, with allowLoopback, plain http on localhost or 127.0.0.1.
bool isTrustedUrl(std::string_view url, std::initializer_list<std::string_view> hosts, bool allowLoopback);

// scheme://host[:port] with the port only when it is not the scheme's default;
// empty when the URL does not parse.
std::string originOf(std::string_view url);

// A percent-encoded "file://" URL for a local path.
std::string fileUrl(const std::filesystem::path& path);

} // namespace zarnith
