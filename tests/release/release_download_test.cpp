#include "net/http.h"
#include "net/sha256.h"
#include "release/release_list.h"
#include "support/http_server.h"
#include "support/message_text.h"

#include <gtest/gtest.h>

#include <ctime>

namespace zarnith {
namespace {

using test::HttpServer;
using test::ServedRelease;

// The path the installation takes: read the release list, pick the release, stream its
// jar through the hasher and compare with the list, all against the loopback server.
TEST(ReleaseDownload, StreamedJarMatchesTheServedList)
{
    HttpServer server;
    ServedRelease older;
    older.bytes = test::HttpReply::patternBytes(70001);
    older.fileName = "zarnith-1.0.2.jar";
    older.version = "1.0.2";
    ServedRelease newer;
    newer.bytes = test::HttpReply::patternBytes(250000).substr(1000);
    newer.version = "1.0.3";
    newer.sequence = 2;
    const std::string listUrl = server.serveReleaseList("/v1/downloads.json", {older, newer});

    std::string text;
    const net::Response listed = net::getText(listUrl, text, {1 << 20, {}, {}});
    ASSERT_TRUE(listed.ok) << listed.error;

    const ManifestSource source{listUrl, "zarnith-default", "downloads.zarnith.example", true};
    catalog::Message error;
    const auto releases = parseManifest(text, source, std::int64_t(std::time(nullptr)), error);
    ASSERT_TRUE(releases) << error;
    ASSERT_EQ(releases->size(), 2u) << "the list's artifacts must pass the same-origin trust rule";
    const auto latest = pickLatest(*releases, "zarnith-default");
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->version, "1.0.3");
    EXPECT_EQ(latest->url, server.artifactUrl(newer));

    Sha256 hasher;
    std::uint64_t stored = 0;
    const net::Response jar = net::get(latest->url, {latest->sizeBytes, {}, {}}, [&](const char* data, std::size_t size) {
        hasher.update(data, size);
        stored += size;
        return true;
    });
    ASSERT_TRUE(jar.ok) << jar.error;
    EXPECT_EQ(stored, newer.bytes.size());
    EXPECT_EQ(latest->sizeBytes, newer.bytes.size());
    EXPECT_EQ(hasher.finishHex(), latest->sha256);
    EXPECT_EQ(server.hits("/v1/downloads.json"), 1);
}

// A list may announce a size or digest that the served jar does not have: the limit
// then stops a larger jar, and the digest tells a different one apart.
TEST(ReleaseDownload, AnnouncedSizeAndDigestCanDifferFromTheJar)
{
    HttpServer server;
    ServedRelease shortSize;
    shortSize.announcedSize = shortSize.bytes.size() - 1;
    ServedRelease wrongDigest;
    wrongDigest.fileName = "zarnith-other.jar";
    wrongDigest.announcedSha256 = Sha256::hex("something else");
    server.serveReleaseList("/list.json", {shortSize, wrongDigest});
    const nlohmann::json list = server.releaseList({shortSize, wrongDigest});

    const std::uint64_t announced = list["downloads"][0]["sizeBytes"].get<std::uint64_t>();
    std::string body;
    const net::Response tooLong = net::getText(list["downloads"][0]["url"].get<std::string>(), body, {announced, {}, {}});
    EXPECT_EQ(tooLong.error, "the server sent more data than expected");

    const net::Response other = net::getText(list["downloads"][1]["url"].get<std::string>(), body, {1 << 20, {}, {}});
    ASSERT_TRUE(other.ok) << other.error;
    EXPECT_NE(Sha256::hex(body), list["downloads"][1]["sha256"].get<std::string>());
    EXPECT_EQ(Sha256::hex(body), Sha256::hex(wrongDigest.bytes));
}

} // namespace
} // namespace zarnith
