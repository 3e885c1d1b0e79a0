// Fabric's launcher version profile: its id becomes a folder and a file name under "versions".
#include "install/fabric.h"

#include "fuzz_check.h"

using namespace zarnith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    catalog::Message error;
    const std::optional<std::string> id = formats::fabricProfileId(fuzz::asText(data, size), error);
    if (!id) {
        fuzz::require(!error.empty(), "a refusal names its reason");
        return 0;
    }
    fuzz::require(!id->empty() && id->front() != '.', "the id is a visible name");
    fuzz::require(id->find_first_of(std::string_view("/\\:\0", 4)) == std::string::npos,
                  "the id is one path component");
    return 0;
}
