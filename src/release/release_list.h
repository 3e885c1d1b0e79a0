#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"

namespace zarnith {

// The largest jar a release list may name (512 MiB). A larger file can't be a listed release, so
// the listing never reads one through to its digest.
inline constexpr std::uint64_t kMaxReleaseBytes = 536870912;

class SeenLists; // release/list_signature.h
class DownloadCache; // cache/download_cache.h

// One downloadable build of the mod, as accepted from the release list.
struct ReleaseFile {
    std::string profileId;
    std::string channel;   // "stable", "beta" or "alpha"
    std::string minecraft;
    std::string loader;
    std::string releaseId; // may be empty
    std::string version;
    std::string fileName;  // safe as a single path component
    std::string url;       // trusted download source
    std::uint64_t sizeBytes = 0;
    std::string sha256;    // 64 lower-case hexadecimal digits
    std::string publishedAt; // readable by parseIsoTime, or empty
    std::string expiresAt;   // readable by parseIsoTime, or empty
    std::uint64_t sequence = 0;
    std::string loaderRequirement; // e.g. ">=0.16.5"; may be empty
    std::string javaRequirement;   // may be empty
    std::string changelog;         // English release notes; may be empty
};

// Where the release list comes from and what the installer looks for in it.
struct ManifestSource {
    std::string url;
    std::string profileId;
    std::string trustedHost; // the only host artifact URLs are accepted from over https
    // url came from the command line (or a test build's stand-in server): also trust its own
    // loopback http origin for the artifacts
    bool custom = false;
    // The official list: refused unless signed by one of the project's keys. A list named on
    // the command line is checked only when it comes with a signature.
    bool signatureRequired = false;
    // Where signed lists accepted before are remembered, so that an older one is refused; null
    // means no such check and nothing recorded.
    std::shared_ptr<SeenLists> seen = nullptr;
    // Where a signed list that passed is kept, and read back when the list can't be fetched;
    // null keeps nothing.
    std::shared_ptr<const DownloadCache> kept = nullptr;
    bool offline = false; // no network at all: only the kept list is read
};

// Parses a release list and returns the entries that pass every check, in
// document order. now is the current time in seconds since the Unix epoch.
// On failure returns no value and sets error.
std::optional<std::vector<ReleaseFile>> parseManifest(std::string_view text, const ManifestSource& source,
                                                      std::int64_t now, catalog::Message& error);

// The release to offer for a profile: the newest stable one, else beta, else alpha.
std::optional<ReleaseFile> pickLatest(const std::vector<ReleaseFile>& releases, std::string_view profileId);

// Reads an RFC 3339 date-time with a mandatory zone into seconds since the Unix epoch.
std::optional<std::int64_t> parseIsoTime(std::string_view text);

// A fixed, built-in release for rendering screens without the network.
ReleaseFile sampleRelease();

} // namespace zarnith
