// The last release list from an address that passed every check and was signed by a trusted
// key, kept with its signature in the user's cache, so that an installation can go on when the
// list can't be fetched (a blocked host, a LAN party) and --offline can install at all. An
// unsigned list is never kept: what is read back is checked again as if it had just arrived.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cache/download_cache.h"

namespace zarnith {

struct KeptList {
    std::string list;
    std::string signature; // the .minisig text that came with it
    std::int64_t keptAt = 0; // seconds since the Unix epoch
};

// Keeps `list` and its signature as the ones of `url`; nothing is kept when the texts are not
// UTF-8 or the cache can't be written.
void keepReleaseList(const DownloadCache& cache, std::string_view url, std::string_view list,
                     std::string_view signature, std::int64_t now);

// The list kept for `url`, when there is one and it is well formed.
std::optional<KeptList> readKeptList(const DownloadCache& cache, std::string_view url);

// Reads a kept list's file: the same address, both texts and a time, or nothing.
std::optional<KeptList> parseKeptList(std::string_view text, std::string_view url);

} // namespace zarnith
