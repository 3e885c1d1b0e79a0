// Reading the release list and picking the release to install, the one way every reader
// does it (the window's check, the headless run, the installation's first step), so that a
// list one of them accepts is never refused by another.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/http.h"
#include "release/release_list.h"

namespace zarnith {

// The largest release list accepted. A list describes a few dozen releases of a few hundred
// bytes each plus their notes; 1 MiB leaves room for thousands while a server gone wrong
// cannot make a reader hold more. It is the limit the window and the installation always
// used, so no list that could be installed before is refused now.
inline constexpr std::uint64_t kReleaseListLimit = 1048576;

// What reading the list gave; each reader puts it in its own words.
struct LatestRelease {
    // Refused: the list's signature failed a check, or the official list came without one.
    enum class Outcome { Found, NotRead, Refused, Unusable, NoneForProfile };
    Outcome outcome = Outcome::NotRead;
    net::Response response;             // the download (or its signature's); not ok means NotRead
    catalog::Message error;             // the parser's message when Unusable; why when Refused
    bool listSigned = false;            // the list was signed by a trusted key
    std::string keyId;                  // that key's id, as minisign prints it
    std::optional<ReleaseFile> release; // when Found
    std::vector<ReleaseFile> releases;  // the whole list when it could be parsed (Found or NoneForProfile)
    // Found in the list kept from an earlier run (the fetch failed, `response` says why, or the
    // source is offline); keptAt is when it was kept, in seconds since the Unix epoch.
    bool fromKeptList = false;
    std::int64_t keptAt = 0;
    bool noKeptList = false; // offline and no usable list is kept for the address
};

// Downloads the list at source.url (at most kReleaseListLimit bytes; `cancelled`, which may
// be empty, stops the transfer) and its signature, both at once, checks the signature by
// source's rules, parses the list at the current time and picks the newest release for
// source.profileId. A signed list that passes is kept in source.kept; when the list or its
// signature can't be fetched, the kept one is checked again and used while it still offers a
// release. An offline source touches no network and reads only the kept list.
LatestRelease fetchLatestRelease(const ManifestSource& source, std::function<bool()> cancelled);

} // namespace zarnith
