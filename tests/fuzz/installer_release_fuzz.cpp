// The installer update list: a version to show and download URLs that may only point at the
// trusted download host.
#include "release/release_check.h"

#include "fuzz_check.h"
#include "net/urls.h"

using namespace zarnith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    const std::optional<InstallerRelease> installer = parseInstallerRelease(fuzz::asText(data, size), error);
    if (!installer) {
        fuzz::require(!error.empty(), "a refusal names its reason");
        return 0;
    }
    fuzz::require(!installer->version.empty() && installer->version.front() >= '0' && installer->version.front() <= '9',
                  "the version starts with a digit");
    for (const std::string* url : { &installer->windowsUrl, &installer->linuxUrl })
        fuzz::require(url->empty() || isTrustedUrl(*url, { kDownloadHost }, false), "a kept URL is trusted");
    return 0;
}
