#include "main/config.h"

#include "cache/download_cache.h"
#include "host/resources.h"
#include "release/release_list_state.h"
#include "main/downloads_folder.h"
#include "net/urls.h"
#include "release/deployment.h"
#include "release/test_build.h"

namespace zarnith {

namespace formats {
std::string base64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters per started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts stop bytes from 0x80 up from being sign-extended into the other bits.
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // One byte left gives two characters and "==", two give three and "=": "M" becomes "TQ==",
    // "Ma" becomes "TWE=".
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}
} // namespace formats

std::string trimTrailingSeparators(std::string folder) {
    // Stopping at one character keeps the root "/" from becoming empty.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

AppConfig makeConfig(const CommandLine& commandLine, bool preview) {
    AppConfig config;
    config.version = kInstallerVersion;
    config.home = commandLine.home;
    config.preview = preview;
    const bool custom = !commandLine.manifestUrl.empty();
    config.source.url = custom ? commandLine.manifestUrl : kReleaseListUrl;
    config.source.profileId = "zarnith-default";
    config.source.trustedHost = kDownloadHost;
    config.source.custom = custom;
    config.source.signatureRequired = !custom;
    if (!custom)
        config.updateUrl = kUpdateListUrl;
    // A test build can stand a loopback server in for the download server: the official rules
    // (signature required, the update list) then apply to it, and its own origin serves the jars.
    if (const std::string origin = test_build::officialOrigin(); !custom && !origin.empty()) {
        if (const std::optional<Url> url = parseUrl(origin + "/")) {
            config.source.url = origin + "/v1/downloads.json";
            config.updateUrl = origin + "/installer/latest.json";
            config.source.trustedHost = url->host;
            config.source.custom = true;
        }
    }
    // The screenshot run reads no network and records nothing.
    if (!preview) {
        config.source.seen = std::make_shared<ReleaseListState>(releaseListStatePath());
        // The last signed list that passed is kept for when the list can't be fetched.
        if (std::optional<DownloadCache> cache = DownloadCache::forUser())
            config.source.kept = std::make_shared<const DownloadCache>(std::move(*cache));
    }
    config.source.offline = commandLine.offline;
    config.findDownloadsFolder = findDownloadsFolder;
    // The screenshot run installs nothing, so it neither reads nor writes the cache.
    config.useCache = !preview && !commandLine.noCache;
    config.iconUrl = "data:image/png;base64," +
                     formats::base64(std::string_view(reinterpret_cast<const char*>(res::kIcon), res::kIconSize));
    return config;
}

} // namespace zarnith
