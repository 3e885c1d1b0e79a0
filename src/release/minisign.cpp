/*
 * Turns the text of a minisign key or signature into fixed-size byte arrays and checks a file
 * against them with libsodium. Parsing looks at form only: findKey picks a key by the parsed id,
 * verify does the cryptography, and the values trustedFields reads from the comment are proven
 * only once verify has returned true. Parsed results own their bytes, so they outlive the text
 * they came from. The one state kept between calls is whether libsodium started.
 */
#include "release/minisign.h"

#include <sodium.h>

#include <charconv>
#include <cstring>

namespace zarnith::minisign {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// sodium_init gives 0 on the first start, 1 when the library was already started and -1 on
// failure, so both non-negative answers count as ready. A failure is remembered too: verify then
// returns false for the rest of the process.
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0; // once, thread-safe through the static
    return ready;
}

// Strict base64 of exactly `size` bytes (standard alphabet, with padding).
bool decodeBase64(std::string_view text, unsigned char* out, std::size_t size)
{
    // Padded base64 takes four characters for every three bytes begun: 42 bytes make 56
    // characters, 64 make 88 and 74 make 100. Longer text is turned away before decoding.
    if (text.empty() || text.size() > 4 * ((size + 2) / 3))
        return false;
    std::size_t written = 0;
    const char* end = nullptr;
    // Given `end`, libsodium reports where it stopped instead of failing on leftover characters,
    // so the return below has to compare it with the end of the text.
    if (sodium_base642bin(out, size, text.data(), text.size(), nullptr, &written, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    return written == size && end == text.data() + text.size();
}

// The next line of `text` without its end ("\n" or "\r\n"); false when there is none.
bool nextLine(std::string_view& text, std::string_view& line)
{
    if (text.empty())
        return false;
    const std::size_t end = text.find('\n');
    // Without a "\n", substr takes everything left, so an unterminated last line still counts. A
    // final "\n" adds no empty line: "a\n" gives "a", then false.
    line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return true;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

std::optional<PublicKey> parsePublicKey(std::string_view line)
{
    // Two bytes of algorithm, eight of key id and 32 of key make the 42; the offsets 2 and 10
    // below follow from that.
    unsigned char raw[42];
    if (!decodeBase64(line, raw, sizeof raw) || raw[0] != 'E' || raw[1] != 'd')
        return std::nullopt;
    PublicKey key;
    std::memcpy(key.id.data(), raw + 2, key.id.size());
    std::memcpy(key.key.data(), raw + 10, key.key.size());
    return key;
}

std::optional<Signature> parseSignature(std::string_view text, std::string& problem)
{
    if (text.size() > kMaxSignatureBytes) {
        problem = "the signature file is too large";
        return std::nullopt;
    }
    if (text.find('\0') != std::string_view::npos) {
        problem = "the signature file is not text";
        return std::nullopt;
    }
    std::string_view untrusted, signatureLine, trusted, globalLine, rest;
    if (!nextLine(text, untrusted) || !nextLine(text, signatureLine) || !nextLine(text, trusted) ||
        !nextLine(text, globalLine)) {
        problem = "the signature file is incomplete";
        return std::nullopt;
    }
    // Blank lines after the fourth are tolerated; text in one of them is not.
    while (nextLine(text, rest))
        if (!rest.empty()) {
            problem = "the signature file has more than four lines";
            return std::nullopt;
        }
    if (!startsWith(untrusted, kUntrustedPrefix) || !startsWith(trusted, kTrustedPrefix)) {
        problem = "the signature file's comment lines are missing";
        return std::nullopt;
    }
    // Two bytes of algorithm, eight of key id and 64 of signature.
    unsigned char raw[74];
    Signature signature;
    if (!decodeBase64(signatureLine, raw, sizeof raw)) {
        problem = "the signature is not 74 bytes of base64";
        return std::nullopt;
    }
    // The two kinds differ only in the case of the second letter. A public key carries "Ed" even
    // when its signatures are "ED", which is why parsePublicKey expects the other spelling.
    if (raw[0] == 'E' && raw[1] == 'd') {
        problem = "the signature is of the legacy kind that signs the file itself";
        return std::nullopt;
    }
    if (raw[0] != 'E' || raw[1] != 'D') {
        problem = "the signature's algorithm is unknown";
        return std::nullopt;
    }
    std::memcpy(signature.keyId.data(), raw + 2, signature.keyId.size());
    std::memcpy(signature.signature.data(), raw + 10, signature.signature.size());
    if (!decodeBase64(globalLine, signature.globalSignature.data(), signature.globalSignature.size())) {
        problem = "the trusted comment's signature is not 64 bytes of base64";
        return std::nullopt;
    }
    // The prefix is left out because the global signature covers the comment without it; keeping
    // it would make verify fail.
    signature.trustedComment = std::string(trusted.substr(kTrustedPrefix.size()));
    return signature;
}

std::string keyIdText(const KeyId& id)
{
    // minisign prints the id as a little-endian number.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Testing before decrementing lets the unsigned index reach 0 without wrapping. Bytes 01 02 03
    // 04 05 06 07 08 come out as 0807060504030201.
    for (std::size_t i = id.size(); i-- > 0;) {
        text += kDigits[id[i] >> 4];
        text += kDigits[id[i] & 15];
    }
    return text;
}

bool verify(std::string_view file, const Signature& signature, const PublicKey& key)
{
    if (!sodiumReady() || signature.keyId != key.id)
        return false;
    // BLAKE2b mixes the digest length into the hash, so a shorter digest is not a prefix of this
    // one and would match no signature.
    unsigned char digest[crypto_generichash_BYTES_MAX];
    static_assert(sizeof digest == 64, "BLAKE2b-512");
    if (crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                           nullptr, 0) != 0)
        return false;
    if (crypto_sign_verify_detached(signature.signature.data(), digest, sizeof digest, key.key.data()) != 0)
        return false;
    // The second signature covers the 64 raw signature bytes followed by the comment. That ties
    // the comment to this file: one moved over from another signature by the same key fails here.
    std::string global(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
    global += signature.trustedComment;
    return crypto_sign_verify_detached(signature.globalSignature.data(),
                                       reinterpret_cast<const unsigned char*>(global.data()), global.size(),
                                       key.key.data()) == 0;
}

// The result points into `keys` and is valid only while that vector lives unchanged. The first of
// several equal ids wins.
const PublicKey* findKey(const std::vector<PublicKey>& keys, const KeyId& id)
{
    for (const PublicKey& key : keys)
        if (key.id == id)
            return &key;
    return nullptr;
}

std::optional<TrustedFields> trustedFields(std::string_view comment)
{
    std::optional<std::int64_t> timestamp;
    std::optional<std::string> file;
    // "timestamp:1700000000\tfile:a.json\thashed" gives 1700000000 and "a.json", and "hashed" is
    // passed over. The first field of each kind counts; a repeated one is ignored without being
    // parsed.
    while (true) {
        const std::size_t tab = comment.find('\t');
        const std::string_view field = comment.substr(0, tab);
        if (startsWith(field, "timestamp:") && !timestamp) {
            const std::string_view digits = field.substr(10);
            std::int64_t value = 0;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            // from_chars accepts a minus sign, so that is refused by hand, "-0" included.
            // Comparing `end` catches "12x", and `ec` catches a number too large for 64 bits.
            if (digits.empty() || digits.front() == '-' || ec != std::errc() || end != digits.data() + digits.size())
                return std::nullopt;
            timestamp = value;
        } else if (startsWith(field, "file:") && !file) {
            file = std::string(field.substr(5));
        }
        if (tab == std::string_view::npos)
            break;
        comment.remove_prefix(tab + 1);
    }
    if (!timestamp || !file)
        return std::nullopt;
    return TrustedFields{*timestamp, std::move(*file)};
}

} // namespace zarnith::minisign
