// The release list as downloaded: every accepted entry must keep the promises the rest of the
// installer relies on without checking again (safe file name, trusted URL, digest, size, times).
#include "release/release_list.h"

#include "fuzz_check.h"
#include "release/deployment.h"
#include "net/urls.h"

#include <algorithm>

using namespace zarnith;

namespace {

// A fixed clock is passed to parseManifest, so whether an entry has expired depends on the input
// alone and a saved input gives the same answer in later runs.
constexpr std::int64_t kNow = 1765800000; // December 2025: some fixtures expire, most do not

// Rechecks from the outside what parseManifest promises for an entry it let through; source
// decides which hosts and origins count.
void checkEntry(const ReleaseFile& release, const ManifestSource& source)
{
    fuzz::require(!release.profileId.empty() && !release.minecraft.empty() && !release.loader.empty()
                      && !release.version.empty(),
                  "required members are present");
    fuzz::require(release.channel == "stable" || release.channel == "beta" || release.channel == "alpha",
                  "channel is known");
    const std::string& name = release.fileName;
    // More than four characters are needed, so "a.jar" passes while a bare ".jar" fails on its
    // length and on its leading dot. The explicit length 4 keeps the NUL in the set of forbidden
    // characters; without it the view would end before it.
    fuzz::require(name.size() > 4 && name.front() != '.'
                      && name.find_first_of(std::string_view("/\\:\0", 4)) == std::string::npos,
                  "file name is one safe path component");
    // With no hosts listed and loopback allowed, this holds just for plain http to the local
    // machine, and a source that is not custom cannot use the exception.
    const bool loopback = source.custom && isTrustedUrl(release.url, {}, true);
    fuzz::require(isTrustedUrl(release.url, { source.trustedHost }, false) || loopback, "download URL is trusted");
    if (loopback)
        fuzz::require(originOf(release.url) == originOf(source.url), "loopback download comes from the list's origin");
    fuzz::require(release.sha256.size() == 64
                      && std::all_of(release.sha256.begin(), release.sha256.end(),
                                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }),
                  "digest is 64 lower-case hexadecimal digits");
    fuzz::require(release.sizeBytes >= 1 && release.sizeBytes <= 536870912, "size is within the jar limit");
    fuzz::require(release.publishedAt.empty() || parseIsoTime(release.publishedAt), "publishedAt is readable");
    if (!release.expiresAt.empty()) {
        const std::optional<std::int64_t> expires = parseIsoTime(release.expiresAt);
        // The comparison is strict: an entry that expires exactly at kNow must already have been
        // refused.
        fuzz::require(expires && *expires > kNow, "an accepted entry has not expired");
    }
}

void run(std::string_view text, const ManifestSource& source)
{
    catalog::Message error;
    const auto releases = parseManifest(text, source, kNow, error);
    // Comparing the two flags with != works as an exclusive or: a list without an error passes,
    // and so does an error without a list.
    fuzz::require(releases.has_value() != !error.empty(), "exactly one of a result and an error");
    if (!releases)
        return;
    for (const ReleaseFile& release : *releases)
        checkEntry(release, source);
    // No pick is a valid answer, for instance when the list is empty.
    if (const std::optional<ReleaseFile> latest = pickLatest(*releases, source.profileId))
        fuzz::require(latest->profileId == source.profileId, "the picked release belongs to the profile");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    run(text, { kReleaseListUrl, "zarnith-default", kDownloadHost, false });
    // The same bytes run again as a custom list on the local machine, which is what makes the
    // loopback branch of checkEntry reachable.
    run(text, { "http://127.0.0.1:8080/v1/downloads.json", "zarnith-default", kDownloadHost, true });
    return 0;
}
