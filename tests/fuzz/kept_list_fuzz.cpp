// A kept release list's file from the user's cache, which anything on the machine may have
// written: it is read back only for its own address and within the list's size limit, and what
// it holds goes on to the signature check like a list just fetched.
#include "release/kept_lists.h"

#include "fuzz_check.h"
#include "release/latest_release.h"

using namespace zarnith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view url = "https://downloads.zarnith.dev/v1/downloads.json";
    if (const std::optional<KeptList> kept = parseKeptList(fuzz::asText(data, size), url))
        fuzz::require(kept->list.size() <= kReleaseListLimit, "a kept list stays within the list's limit");
    return 0;
}
