#include "release/latest_release.h"

#include <chrono>
#include <utility>

#include "release/list_signature.h"

namespace zarnith {

LatestRelease fetchLatestRelease(const ManifestSource& source, std::function<bool()> cancelled)
{
    LatestRelease result;
    net::Options options;
    options.maxBytes = kReleaseListLimit;
    options.cancelled = std::move(cancelled);
    std::string text;
    result.response = net::getText(source.url, text, options);
    if (!result.response.ok)
        return result;

    const ListSignature signature = checkListSignature(source.url, text, source.seen.get(), options.cancelled);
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
        return result;
    }

    using namespace std::chrono;
    const std::int64_t now = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    const auto releases = parseManifest(text, source, now, result.error);
    if (!releases) {
        result.outcome = LatestRelease::Outcome::Unusable;
        return result;
    }
    result.release = pickLatest(*releases, source.profileId);
    result.releases = *releases;
    result.outcome = result.release ? LatestRelease::Outcome::Found : LatestRelease::Outcome::NoneForProfile;
    return result;
}

} // namespace zarnith
