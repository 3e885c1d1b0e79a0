// Mojang's version manifest and a version's document: the manifest's url is fetched next, so
// only a trusted one may come out.
#include "release/mojang_meta.h"

#include "net/urls.h"

#include "fuzz_check.h"

using namespace zarnith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    constexpr std::string_view kReplaced = "http://127.0.0.1:8080";
    // The empty origin allows nothing but Mojang's host. With the local origin, a url whose origin
    // equals it passes as well, since the manifest's address may have been moved there.
    for (const std::string_view origin : {std::string_view(), kReplaced}) {
        catalog::Message error;
        const std::optional<std::string> url = formats::mojangVersionUrl(text, "1.21.11", origin, error);
        if (!url) {
            fuzz::require(!error.empty(), "a refusal names its reason");
            continue;
        }
        fuzz::require(isTrustedUrl(*url, {"piston-meta.mojang.com"}, false) ||
                          (!origin.empty() && originOf(*url) == origin),
                      "only Mojang's host or the replaced origin");
    }
    catalog::Message error;
    // No value is accepted without a look at the error; a value must lie from 1 to 999.
    if (const std::optional<int> major = formats::mojangJavaMajor(text, error))
        fuzz::require(*major >= 1 && *major < 1000, "a plausible Java");
    return 0;
}
