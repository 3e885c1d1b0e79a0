/*
 * Splits http and https URLs into scheme, host, port and path, and turns file paths into file
 * URLs. isTrustedUrl() and originOf() both work on the result of parseUrl(), so they see
 * lower-cased hosts, and text it rejects is untrusted and has an empty origin.
 */
#include "net/urls.h"

#include <algorithm>

#include "format/ascii.h"

namespace zarnith {

namespace {

using ascii::isAlnum;

std::string lowerCopy(std::string_view text)
{
    return ascii::lower(std::string(text));
}

std::uint16_t defaultPort(std::string_view scheme) { return scheme == "https" ? 443 : 80; }

// One or more ASCII digits with a value from 1 to 65535.
std::optional<std::uint16_t> parsePort(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + unsigned(c - '0');
        // Checking after each digit keeps value from overflowing on long input. Leading zeros
        // pass, so "0080" is 80.
        if (value > 65535)
            return std::nullopt;
    }
    if (value == 0)
        return std::nullopt;
    return std::uint16_t(value);
}

} // namespace

std::optional<Url> parseUrl(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    size_t separator = text.find("://");
    if (separator == std::string_view::npos)
        return std::nullopt;

    Url url;
    url.scheme = lowerCopy(text.substr(0, separator));
    if (url.scheme != "https" && url.scheme != "http")
        return std::nullopt;

    std::string_view rest = text.substr(separator + 3);
    size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    if (authorityEnd == std::string_view::npos) {
        url.path = "/";
    } else {
        std::string_view path = rest.substr(authorityEnd);
        if (path.front() != '/')
            url.path = "/";
        url.path += path;
        // Without a '#', find returns npos, and erase would throw on it; min turns that into
        // erasing nothing at the end.
        url.path.erase(std::min(url.path.size(), url.path.find('#')));
    }

    if (authority.empty() || authority.find('@') != std::string_view::npos)
        return std::nullopt;

    std::string_view host = authority;
    url.port = defaultPort(url.scheme);
    size_t colon = authority.rfind(':');
    // A bracketed IPv6 host skips the port split and is then refused by the character check below.
    if (colon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
        std::optional<std::uint16_t> port = parsePort(authority.substr(colon + 1));
        host = authority.substr(0, colon);
        // A colon with nothing after it is an error, not a request for the default port.
        if (!port || host.empty())
            return std::nullopt;
        url.port = *port;
    }

    // This also refuses leftover colons: "a:1:2" splits at the last one, leaving "a:1" as host.
    for (char c : host) {
        if (!isAlnum((unsigned char)c) && c != '-' && c != '.')
            return std::nullopt;
    }
    url.host = lowerCopy(host);
    return url;
}

bool isTrustedUrl(std::string_view url, std::initializer_list<std::string_view> hosts, bool allowLoopback)
{
    std::optional<Url> parsed = parseUrl(url);
    if (!parsed)
        return false;
    if (parsed->scheme == "https") {
        // The match is exact, so subdomains need their own entries, and entries must be lower-case
        // like the parsed host.
        for (std::string_view host : hosts) {
            if (parsed->host == host)
                return true;
        }
        return false;
    }
    return allowLoopback && (parsed->host == "localhost" || parsed->host == "127.0.0.1");
}

std::string originOf(std::string_view url)
{
    std::optional<Url> parsed = parseUrl(url);
    if (!parsed)
        return {};
    std::string origin = parsed->scheme + "://" + parsed->host;
    if (parsed->port != defaultPort(parsed->scheme))
        origin += ":" + std::to_string(parsed->port);
    return origin;
}

std::string fileUrl(const std::filesystem::path& path)
{
    // UTF-8 on every system (on Linux the path's own bytes, whatever they are).
    const std::u8string generic = path.generic_u8string();
    std::string url = "file://";
    if (generic.empty() || generic.front() != u8'/')
        url += '/';
    const std::string_view bytes(reinterpret_cast<const char*>(generic.data()), generic.size());
    ascii::appendPercentEncoded(url, bytes, [](unsigned char byte) {
        return isAlnum(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/' || byte == ':';
    });
    return url;
}

} // namespace zarnith
