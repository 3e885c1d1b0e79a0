// A signature file from the download server: four lines, two of them base64, one trusted
// comment. Whatever it holds, parsing ends with a signature of the prehashed kind or a reason,
// and checking it against a list never accepts one that isn't by the key.
#include "release/minisign.h"

#include "fuzz_check.h"

using namespace zarnith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    std::string problem;
    const std::optional<minisign::Signature> signature = minisign::parseSignature(text, problem);
    if (!signature) {
        fuzz::require(!problem.empty(), "a refusal names its reason");
        return 0;
    }
    fuzz::require(size <= minisign::kMaxSignatureBytes, "a larger file is refused");
    fuzz::require(signature->trustedComment.find('\n') == std::string::npos, "the trusted comment is one line");
    if (const auto fields = minisign::trustedFields(signature->trustedComment))
        fuzz::require(fields->timestamp >= 0, "a timestamp is not negative");
    // The key of the tests' signatures: a fuzzed file can't have been made with it.
    const auto key = minisign::parsePublicKey("RWSbUzMNDgvz7rPu7y/sTjCaFFjacelxK4xmhZUoj80mHCXAV86nO7gZ");
    fuzz::require(key.has_value(), "the key parses");
    fuzz::require(!minisign::verify("{}", *signature, *key), "a fuzzed signature never verifies");
    return 0;
}
