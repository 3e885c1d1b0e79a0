// Whether a list the download server sent was signed by the project: its minisign signature is
// served at the list's URL with ".minisig" appended to the path. The key never reaches the
// server, so a server (or a CDN in front of it) that names a jar of its own can't sign for it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "net/http.h"
#include "release/minisign.h"

namespace zarnith {

// The newest signed lists this user's installer has accepted, per key and file name, so that an
// older signed list can't be served again in place of a newer one.
class SeenLists {
public:
    virtual ~SeenLists() = default;
    // False when `timestamp` is older than the newest accepted for (keyId, file); otherwise
    // keeps the larger of the two and returns true. A record that can't be read or written
    // is no reason to refuse.
    virtual bool admit(const std::string& keyId, const std::string& file, std::int64_t timestamp) = 0;
};

struct ListSignature {
    enum class Outcome {
        Verified, // signed by a trusted key, for this file name, not older than one seen before
        Absent,   // the signature's request answered 404 or 410
        Refused,  // a signature is there and fails a check
        NotRead,  // the signature's request failed otherwise
    };
    Outcome outcome = Outcome::NotRead;
    net::Response response; // the signature's request
    std::string keyId;      // Verified: the key's id as minisign prints it
    bool replayed = false;  // Refused because it is older than a list accepted before
    std::string problem;    // Refused: what failed, for logs and tests (the player is told less)
};

// The keys a list may be signed by: the deployment's current and next key, and in a test build
// the tests' key.
const std::vector<minisign::PublicKey>& trustedKeys();

// The signature's address: ".minisig" appended to the URL's path, the query kept.
std::string signatureUrl(std::string_view listUrl);

// The last segment of the URL's path, without the query: what the signature's "file:" must say.
std::string listFileName(std::string_view listUrl);

// The signature file of the list at `listUrl`, as its request answered (at most
// minisign::kMaxSignatureBytes); `cancelled` may be empty.
struct FetchedSignature {
    net::Response response;
    std::string text;
};
FetchedSignature fetchListSignature(const std::string& listUrl, const std::function<bool()>& cancelled);

// Checks a fetched signature of the list at `listUrl` whose text is `list`. `seen` may be null
// (no replay check, nothing recorded).
ListSignature checkFetchedSignature(const std::string& listUrl, std::string_view list, const FetchedSignature& fetched,
                                    SeenLists* seen);

// Fetches the signature and checks it.
ListSignature checkListSignature(const std::string& listUrl, std::string_view list, SeenLists* seen,
                                 const std::function<bool()>& cancelled);

// The fragments the player reads, inside "Couldn't read the release list: " + ... + ".".
catalog::Message signatureMismatchText();
catalog::Message signatureMissingText();
catalog::Message signatureReplayedText();

} // namespace zarnith
