#include "net/urls.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace zarnith {
namespace {

struct ParseCase {
    std::string text;
    const char* scheme;
    const char* host;
    std::uint16_t port;
    const char* path;
};

TEST(ParseUrl, SplitsValidUrls)
{
    const ParseCase cases[] = {
        {"https://Mirror", "https", "mirror", 443, "/"},
        {"HTTP://host:8080?q=1#top", "http", "host", 8080, "/?q=1"},
        {"https://host:65535/", "https", "host", 65535, "/"},
        {"http://127.0.0.1/list.json", "http", "127.0.0.1", 80, "/list.json"},
        {"https://Downloads.Example.dev/a/B.jar?x=1#frag#more", "https", "downloads.example.dev", 443, "/a/B.jar?x=1"},
        {"https://host#top", "https", "host", 443, "/"},
        {"hTTpS://host:1/p", "https", "host", 1, "/p"},
        // '@' after the authority belongs to the path, not to user information.
        {"https://host/a@b", "https", "host", 443, "/a@b"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<Url> url = parseUrl(c.text);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->scheme, c.scheme);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->path, c.path);
    }
}

TEST(ParseUrl, RejectsEverythingElse)
{
    const std::string cases[] = {
        "",
        "https://user@host/",
        "https://user:pass@host/",
        "https://good.host@evil.host/",
        "ftp://host/",
        "file:///etc/passwd",
        "//host/",
        "host/path",
        "https://",
        "https:///path",
        "https://host:/",
        "https://host:0/",
        "https://host:65536/",
        "https://host:99999999999999999999/",
        "https://host:-1/",
        "https://:8080/",
        "https://[::1]/",
        "https://[::1]:443/",
        "https://ho_st/",
        "https://host:80a/",
        "https://ho st/",
        "https://host\\evil/",
        std::string("https://ho\0st/", 14),
        "https://h\xc3\xb6st/",
        "javascript://host/",
        "httpss://host/",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseUrl(text).has_value());
    }
}

TEST(ParseUrl, SurvivesHostileInput)
{
    // Long and binary inputs must neither crash nor be accepted with a bad host.
    const std::string longHost = "https://" + std::string(100000, 'a') + "/";
    ASSERT_TRUE(parseUrl(longHost).has_value());
    EXPECT_EQ(parseUrl(longHost)->host.size(), 100000u);

    std::string binary = "https://";
    for (int i = 0; i < 256; ++i)
        binary += char(i);
    EXPECT_FALSE(parseUrl(binary).has_value()); // the host contains control bytes

    EXPECT_FALSE(parseUrl(std::string(100000, ':')).has_value());
    EXPECT_FALSE(parseUrl("https://" + std::string(100000, ':')).has_value());
}

struct TrustCase {
    const char* url;
    bool allowLoopback;
    bool expected;
};

TEST(IsTrustedUrl, HttpsOnlyOnTheListedHosts)
{
    const TrustCase cases[] = {
        {"https://downloads.example.dev/a.jar", false, true},
        {"https://DOWNLOADS.example.dev:8443/other/path?q", false, true},
        {"http://downloads.example.dev/a.jar", false, false},
        {"http://downloads.example.dev/a.jar", true, false},
        {"https://cdn.downloads.example.dev/a.jar", false, false},
        {"https://downloads.example.dev.evil.com/a.jar", false, false},
        {"https://example.dev/a.jar", false, false},
        {"https://user@downloads.example.dev/a.jar", false, false},
        {"not a url", true, false},
        {"https://mirror.example.dev/a.jar", false, true},
    };
    for (const TrustCase& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(isTrustedUrl(c.url, {"downloads.example.dev", "mirror.example.dev"}, c.allowLoopback), c.expected);
    }
    EXPECT_FALSE(isTrustedUrl("https://downloads.example.dev/a.jar", {}, true)); // an empty list trusts nothing
}

TEST(IsTrustedUrl, PlainHttpOnlyToLoopbackWhenAllowed)
{
    const TrustCase cases[] = {
        {"http://localhost:5000/a", true, true},
        {"http://LOCALHOST/a", true, true},
        {"http://127.0.0.1:8080/a.jar", true, true},
        {"http://localhost:5000/a", false, false},
        {"http://127.0.0.1/a", false, false},
        {"https://localhost/a", true, false},
        {"http://127.0.0.2/a", true, false},
        {"http://localhost.evil.com/a", true, false},
        {"http://0x7f000001/a", true, false},
    };
    // Listing a loopback host trusts it over https only, never over plain http.
    EXPECT_TRUE(isTrustedUrl("https://localhost/a", {"localhost"}, false));
    EXPECT_FALSE(isTrustedUrl("http://localhost/a", {"localhost"}, false));
    for (const TrustCase& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(isTrustedUrl(c.url, {}, c.allowLoopback), c.expected);
    }
}

TEST(OriginOf, NamesSchemeHostAndNonDefaultPort)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:80/list", "http://127.0.0.1"},
        {"http://127.0.0.1:8080/list", "http://127.0.0.1:8080"},
        {"HTTPS://Mirror:443/x", "https://mirror"},
        {"https://mirror/y", "https://mirror"},
        {"https://mirror:80/y", "https://mirror:80"},
        {"http://mirror:443/y", "http://mirror:443"},
        {"not a url", ""},
        {"https://user@mirror/", ""},
    };
    for (const auto& [url, origin] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(originOf(url), origin);
    }
}

TEST(FileUrl, PercentEncodesEveryUnsafeByte)
{
    const std::pair<std::filesystem::path, const char*> cases[] = {
        {u8"/home/a b/\u00fc.mrpack", "file:///home/a%20b/%C3%BC.mrpack"},
        {"/tmp/x#1", "file:///tmp/x%231"},
        {"/tmp/100%?[x]", "file:///tmp/100%25%3F%5Bx%5D"},
        {"/keep/A-z_0.9~:/", "file:///keep/A-z_0.9~:/"},
        {"C:/x", "file:///C:/x"},
        {"relative/dir", "file:///relative/dir"},
        {"", "file:///"},
        {"/t/\x01\x7f", "file:///t/%01%7F"},
    };
    for (const auto& [path, url] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(fileUrl(path), url);
    }
}

} // namespace
} // namespace zarnith

namespace zarnith {
namespace {

TEST(ParseUrl, RandomInputsKeepTheInvariants)
{
    // Whatever parses must be a URL a request can safely be built from.
    static constexpr char kAlphabet[] = "hHtTpPsS:/?#@[]%.-_09aZ \t\x00\xff\x7f";
    const std::string alphabet(kAlphabet, sizeof kAlphabet - 1); // keeps the NUL byte
    std::mt19937 random(7);
    int parsed = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = round % 2 ? "https://" : "http://";
        const size_t length = random() % 24;
        for (size_t i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        std::optional<Url> url = parseUrl(text);
        if (!url)
            continue;
        ++parsed;
        EXPECT_TRUE(url->scheme == "https" || url->scheme == "http");
        EXPECT_FALSE(url->host.empty());
        EXPECT_EQ(url->host.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-."), std::string::npos) << text;
        EXPECT_NE(url->port, 0);
        ASSERT_FALSE(url->path.empty());
        EXPECT_EQ(url->path.front(), '/');
        EXPECT_EQ(url->path.find('#'), std::string::npos);
        EXPECT_EQ(originOf(text).rfind(url->scheme + "://" + url->host, 0), 0u);
    }
    EXPECT_GT(parsed, 100); // the generator does reach the accepting paths
}

} // namespace
} // namespace zarnith
