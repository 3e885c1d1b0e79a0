/*
 * Decides whether a release list carries a valid minisign signature, fetched from an address
 * derived from the list's own. The list's URL also gives the file name that the signature's
 * trusted comment must state. fetchListSignature downloads and checkFetchedSignature judges, so a
 * caller can fetch the signature alongside the list or supply a stored one; checkListSignature
 * does both in turn. The outcome separates a signature that is absent from one that could not be
 * read and one that was refused, because fetchLatestRelease reacts differently to each.
 */
#include "release/list_signature.h"

#include "net/urls.h"
#include "release/deployment.h"
#include "release/test_build.h"

namespace zarnith {

namespace {

// `problem` holds the specific reason, while `replayed` lets fetchLatestRelease choose
// signatureReplayedText over the mismatch message.
ListSignature refused(std::string problem, bool replayed = false)
{
    ListSignature result;
    result.outcome = ListSignature::Outcome::Refused;
    result.problem = std::move(problem);
    result.replayed = replayed;
    return result;
}

// The path part of a URL, from its first "/" after the authority up to the query or fragment.
std::string_view pathOf(std::string_view url, std::size_t& end)
{
    const std::size_t scheme = url.find("://");
    const std::size_t start = url.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
    end = url.find_first_of("?#", start == std::string_view::npos ? url.size() : start);
    if (end == std::string_view::npos)
        end = url.size();
    if (start == std::string_view::npos || start > end)
        return {};
    return url.substr(start, end - start);
}

} // namespace

const std::vector<minisign::PublicKey>& trustedKeys()
{
    // Built once, on first use; initialisation of a local static is thread-safe, and the returned
    // reference stays valid for the rest of the program.
    static const std::vector<minisign::PublicKey> keys = [] {
        std::vector<minisign::PublicKey> list;
        // A line that doesn't parse is skipped, so signatures by that key are then refused as
        // coming from an unknown one.
        for (const char* line : kReleaseListKeys)
            if (auto key = minisign::parsePublicKey(line))
                list.push_back(*key);
        if (auto key = minisign::parsePublicKey(test_build::testKey()))
            list.push_back(*key);
        return list;
    }();
    return keys;
}

std::string signatureUrl(std::string_view listUrl)
{
    std::size_t end = 0;
    pathOf(listUrl, end);
    std::string url(listUrl.substr(0, end));
    url += ".minisig";
    url += listUrl.substr(end);
    return url;
}

std::string listFileName(std::string_view listUrl)
{
    std::size_t end = 0;
    const std::string_view path = pathOf(listUrl, end);
    const std::size_t slash = path.rfind('/');
    // "/v1/downloads.json" gives "downloads.json"; a path ending in '/' gives an empty name.
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

FetchedSignature fetchListSignature(const std::string& listUrl, const std::function<bool()>& cancelled)
{
    net::Options options;
    // A longer answer fails with TooMuchData, which checkFetchedSignature reports as Refused.
    options.maxBytes = minisign::kMaxSignatureBytes;
    options.cancelled = cancelled;
    FetchedSignature fetched;
    fetched.response = net::getText(signatureUrl(listUrl), fetched.text, options);
    return fetched;
}

ListSignature checkListSignature(const std::string& listUrl, std::string_view list, SeenLists* seen,
                                 const std::function<bool()>& cancelled)
{
    return checkFetchedSignature(listUrl, list, fetchListSignature(listUrl, cancelled), seen);
}

ListSignature checkFetchedSignature(const std::string& listUrl, std::string_view list, const FetchedSignature& fetched,
                                    SeenLists* seen)
{
    const net::Response& response = fetched.response;
    const std::string& text = fetched.text;
    ListSignature result;
    if (!response.ok) {
        // Something was served, but it is too long for a signature. Reporting NotRead instead
        // would make fetchLatestRelease fall back to the kept list.
        if (response.failure == net::Failure::TooMuchData) {
            result = refused("the signature file is too large");
        } else {
            // 404 and 410 say that there is no signature file, which fetchLatestRelease accepts
            // unless source.signatureRequired is set. A 500 or a lost connection leaves that open,
            // so it counts as NotRead.
            const bool absent = response.failure == net::Failure::HttpStatus &&
                                (response.status == 404 || response.status == 410);
            result.outcome = absent ? ListSignature::Outcome::Absent : ListSignature::Outcome::NotRead;
        }
        // Set after the outcome, because assigning from refused() replaces the whole result.
        result.response = response;
        return result;
    }

    // The order of the checks matters: the key id selects the key, and the trusted comment's
    // fields are used only once the signature verifies. admit comes last, so a list that fails an
    // earlier check never reaches `seen`. A null `seen` skips the age check.
    std::string problem;
    const std::optional<minisign::Signature> signature = minisign::parseSignature(text, problem);
    if (!signature)
        result = refused(std::move(problem));
    else if (const minisign::PublicKey* key = minisign::findKey(trustedKeys(), signature->keyId); !key)
        result = refused("the signature is by the unknown key " + minisign::keyIdText(signature->keyId));
    else if (!minisign::verify(list, *signature, *key))
        result = refused("the signature does not verify");
    else if (const auto fields = minisign::trustedFields(signature->trustedComment); !fields)
        result = refused("the trusted comment has no timestamp or file name");
    else if (fields->file != listFileName(listUrl))
        result = refused("the signature is for another file");
    else if (const std::string id = minisign::keyIdText(key->id);
             seen && !seen->admit(id, fields->file, fields->timestamp))
        result = refused("the list is older than one accepted before", true);
    else {
        result.outcome = ListSignature::Outcome::Verified;
        result.keyId = id;
    }
    result.response = response;
    return result;
}

// Shown for every refusal except a replay, including an unknown key or an oversized signature
// file.
catalog::Message signatureMismatchText()
{
    // TRANSLATORS: after "Couldn't read the release list: "; ZARNITH's keys are the
    // project's signing keys.
    return catalog::msg("the release list's signature doesn't match ZARNITH's keys, so it may have been changed on the way");
}

// Used when the signature is Absent and the source requires one.
catalog::Message signatureMissingText()
{
    // TRANSLATORS: after "Couldn't read the release list: "
    return catalog::msg("the release list isn't signed by ZARNITH's keys, so it may not come from ZARNITH");
}

catalog::Message signatureReplayedText()
{
    // TRANSLATORS: after "Couldn't read the release list: "; someone may be sending an old
    // copy of the list to hold back an update.
    return catalog::msg("the release list is older than one this installer has already accepted, so it may be an old copy sent again");
}

} // namespace zarnith
