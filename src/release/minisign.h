// minisign's signature and public key files, and checking a file against them (Ed25519 through
// libsodium). Only the prehashed form ("ED": the BLAKE2b-512 digest of the file is signed) is
// accepted; the legacy form ("Ed", the whole file signed as it is) is refused.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarnith::minisign {

// The largest signature file read. A real one is four short lines; the trusted comment is the
// only part that can grow.
inline constexpr std::size_t kMaxSignatureBytes = 16384;

using KeyId = std::array<unsigned char, 8>;

struct PublicKey {
    KeyId id{};
    std::array<unsigned char, 32> key{};
};

struct Signature {
    KeyId keyId{};
    std::array<unsigned char, 64> signature{};       // over the file's BLAKE2b-512 digest
    std::string trustedComment;                      // after "trusted comment: "
    std::array<unsigned char, 64> globalSignature{}; // over signature + trustedComment
};

// The base64 line of a public key (the second line of minisign's .pub file, or what
// `minisign -P` takes). No value when it is not one.
std::optional<PublicKey> parsePublicKey(std::string_view line);

// A .minisig file. On failure returns no value and sets `problem` (a lower-case fragment for
// logs and tests; the player is told only that the signature doesn't match).
std::optional<Signature> parseSignature(std::string_view text, std::string& problem);

// The key id as minisign prints it: 16 upper-case hexadecimal digits.
std::string keyIdText(const KeyId& id);

// Whether `signature` is by `key` over `file`, trusted comment included.
bool verify(std::string_view file, const Signature& signature, const PublicKey& key);

// The key among `keys` with the signature's key id, or null.
const PublicKey* findKey(const std::vector<PublicKey>& keys, const KeyId& id);

// The fields of minisign's default trusted comment ("timestamp:<seconds>\tfile:<name>\thashed").
struct TrustedFields {
    std::int64_t timestamp = 0;
    std::string file;
};
// Both fields, or no value when one is missing or the timestamp is not a decimal number that
// fits. Other fields are ignored.
std::optional<TrustedFields> trustedFields(std::string_view comment);

} // namespace zarnith::minisign
