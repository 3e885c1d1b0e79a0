#include "release/latest_release.h"

#include <chrono>
#include <future>
#include <utility>

#include "release/kept_lists.h"
#include "release/list_signature.h"

namespace zarnith {

namespace {

std::int64_t secondsNow()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// The list kept for the source's address, checked again as if it had just arrived: its
// signature by a trusted key, its name, not older than one accepted since, and a release for
// the profile that hasn't expired. `result` keeps the failed fetch's response.
bool useKeptList(const ManifestSource& source, LatestRelease& result, std::int64_t now)
{
    if (!source.kept)
        return false;
    const std::optional<KeptList> kept = readKeptList(*source.kept, source.url);
    if (!kept)
        return false;
    FetchedSignature fetched;
    fetched.response.ok = true;
    fetched.text = kept->signature;
    const ListSignature signature = checkFetchedSignature(source.url, kept->list, fetched, source.seen.get());
    if (signature.outcome != ListSignature::Outcome::Verified)
        return false;
    catalog::Message ignored;
    std::optional<std::vector<ReleaseFile>> releases = parseManifest(kept->list, source, now, ignored);
    std::optional<ReleaseFile> release = releases ? pickLatest(*releases, source.profileId) : std::nullopt;
    if (!release)
        return false;
    result.outcome = LatestRelease::Outcome::Found;
    result.listSigned = true;
    result.keyId = signature.keyId;
    result.release = std::move(release);
    result.releases = std::move(*releases);
    result.fromKeptList = true;
    result.keptAt = kept->keptAt;
    return true;
}

} // namespace

LatestRelease fetchLatestRelease(const ManifestSource& source, std::function<bool()> cancelled)
{
    LatestRelease result;
    const std::int64_t now = secondsNow();
    if (source.offline) {
        if (!useKeptList(source, result, now))
            result.noKeptList = true;
        return result;
    }
    net::Options options;
    options.maxBytes = kReleaseListLimit;
    options.cancelled = std::move(cancelled);
    // The signature is asked for at once, on a connection of its own: one round trip, not two.
    std::future<FetchedSignature> signatureFetch = std::async(
        std::launch::async, [&source, &options] { return fetchListSignature(source.url, options.cancelled); });
    std::string text;
    result.response = net::getText(source.url, text, options);
    const FetchedSignature fetched = signatureFetch.get();
    if (!result.response.ok) {
        useKeptList(source, result, now);
        return result;
    }

    const ListSignature signature = checkFetchedSignature(source.url, text, fetched, source.seen.get());
    switch (signature.outcome) {
    case ListSignature::Outcome::Verified:
        result.listSigned = true;
        result.keyId = signature.keyId;
        break;
    case ListSignature::Outcome::Absent:
        if (!source.signatureRequired)
            break;
        result.outcome = LatestRelease::Outcome::Refused;
        result.error = signatureMissingText();
        return result;
    case ListSignature::Outcome::Refused:
        result.outcome = LatestRelease::Outcome::Refused;
        result.error = signature.replayed ? signatureReplayedText() : signatureMismatchText();
        return result;
    case ListSignature::Outcome::NotRead:
        result.response = signature.response;
        useKeptList(source, result, now);
        return result;
    }

    const auto releases = parseManifest(text, source, now, result.error);
    if (!releases) {
        result.outcome = LatestRelease::Outcome::Unusable;
        return result;
    }
    // Only a list signed by a trusted key is worth keeping: it can be checked again later.
    if (result.listSigned && source.kept)
        keepReleaseList(*source.kept, source.url, text, fetched.text, now);
    result.release = pickLatest(*releases, source.profileId);
    result.releases = *releases;
    result.outcome = result.release ? LatestRelease::Outcome::Found : LatestRelease::Outcome::NoneForProfile;
    return result;
}

} // namespace zarnith
