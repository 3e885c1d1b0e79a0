// Fabric's loader list for a Minecraft version. Text after a NUL byte, when there is one, is the
// release's loader requirement; otherwise the usual one applies.
#include "install/fabric.h"

#include "fuzz_check.h"
#include "release/versions.h"

using namespace zarnith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::asText(data, size);
    const std::size_t nul = input.find('\0');
    const std::string_view text = input.substr(0, nul);
    const std::string_view requirement = nul == std::string_view::npos ? ">=0.16.5" : input.substr(nul + 1);

    catalog::Message error;
    const std::optional<std::string> loader = formats::pickFabricLoader(text, requirement, error);
    if (!loader) {
        fuzz::require(!error.empty(), "a refusal names its reason");
        return 0;
    }
    fuzz::require(!loader->empty(), "a loader version is not empty");
    fuzz::require(satisfies(*loader, requirement), "the picked loader meets the requirement");
    return 0;
}
