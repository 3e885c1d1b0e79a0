// URLs from the release lists, the command line and the environment.
#include "net/urls.h"

#include "fuzz_check.h"

using namespace zarnith;

namespace {

// Upper-case letters are left out on purpose: a host that came through parseUrl with one would
// fail the check, since hosts are later compared as plain strings.
bool isHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    const std::optional<Url> url = parseUrl(text);
    const std::string origin = originOf(text);
    // Checked in both directions: a refused text must give an empty origin, and a parsed one must
    // give some text.
    fuzz::require(url.has_value() == !origin.empty(), "an origin exactly for the URLs that parse");

    if (url) {
        fuzz::require(url->scheme == "http" || url->scheme == "https", "scheme is http or https");
        fuzz::require(!url->host.empty(), "host is not empty");
        for (const char c : url->host)
            fuzz::require(isHostCharacter(c), "host holds lower-case letters, digits, '-' and '.' only");
        // A URL that names no port must still come back with a number, so that two URLs can be
        // compared by port.
        fuzz::require(url->port != 0, "port is set");
        fuzz::require(!url->path.empty() && url->path.front() == '/', "path starts with '/'");
        fuzz::require(url->path.find('#') == std::string::npos, "fragment is dropped");

        // The origin names the same server.
        const std::optional<Url> again = parseUrl(origin);
        fuzz::require(again && again->scheme == url->scheme && again->host == url->host && again->port == url->port
                          && again->path == "/",
                      "the origin parses back to the same server");
        // Taking the origin twice changes nothing, so origins can be compared as strings.
        fuzz::require(originOf(origin) == origin, "the origin is its own origin");

        // The URL's own host is listed, which leaves the scheme as the deciding factor.
        fuzz::require(isTrustedUrl(text, { url->host }, false) == (url->scheme == "https"),
                      "https on a listed host is trusted, plain http never without loopback");
        const bool loopbackHost = url->host == "localhost" || url->host == "127.0.0.1";
        // An https URL to localhost is expected to be refused here: the loopback exception covers
        // plain http, and no host is listed.
        fuzz::require(isTrustedUrl(text, {}, true) == (url->scheme == "http" && loopbackHost),
                      "with no hosts only loopback http is trusted");
    } else {
        // Both ways to be trusted are open here, a listed host and loopback, and a text that does
        // not parse must still be refused.
        fuzz::require(!isTrustedUrl(text, { "downloads.zarnith.dev" }, true), "what does not parse is never trusted");
    }

    // Runs for every input, parsed or not, since a path may hold any bytes, or none.
    const std::string file = fileUrl(std::string(text));
    fuzz::require(file.starts_with("file:///"), "a file URL of an absolute path");
    return 0;
}
