// The kept release list as every reader meets it (the headless run, the window's check, the
// installation's own read all go through fetchLatestRelease): kept only when signed, standing in
// only while it still offers a release, and read without a request when offline.
#include "release/latest_release.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <thread>

#include "cache/download_cache.h"
#include "release/release_check.h"
#include "support/http_server.h"
#include "support/list_signing.h"
#include "support/temp_folder.h"

namespace zarnith {
namespace {

using test::HttpReply;
using test::HttpServer;
using test::ServedRelease;

class KeptReleaseList : public ::testing::Test {
protected:
    void SetUp() override
    {
        listUrl = server.serveReleaseList("/v1/downloads.json", {served});
        source = {listUrl, "zarnith-default", "downloads.zarnith.dev", true};
        source.kept = std::make_shared<const DownloadCache>(temp / "cache" / "zarnith-installer");
    }
    void serve(const nlohmann::json& list) { test::serveSigned(server, "/v1/downloads.json", list.dump()); }
    void listFails() { server.route("/v1/downloads.json", HttpReply::withStatus(500)); }

    HttpServer server;
    ServedRelease served;
    std::string listUrl;
    ManifestSource source;
    test::TempFolder temp;
};

TEST_F(KeptReleaseList, StandsInForEveryReaderWhenTheListCantBeFetched)
{
    serve(server.releaseList({served}));
    const LatestRelease fresh = fetchLatestRelease(source, {});
    ASSERT_EQ(fresh.outcome, LatestRelease::Outcome::Found);
    EXPECT_TRUE(fresh.listSigned);
    EXPECT_FALSE(fresh.fromKeptList);

    listFails();
    const LatestRelease kept = fetchLatestRelease(source, {});
    ASSERT_EQ(kept.outcome, LatestRelease::Outcome::Found);
    EXPECT_TRUE(kept.fromKeptList);
    EXPECT_TRUE(kept.listSigned);
    EXPECT_GT(kept.keptAt, 0);
    EXPECT_EQ(kept.response.status, 500); // what went wrong stays for the reader to say
    EXPECT_EQ(kept.release->sha256, fresh.release->sha256);

    // The window's check takes it the same way.
    ReleaseCheck check(source, "");
    ReleaseCheck::Result result = check.result();
    for (int i = 0; i < 500 && !result.done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        result = check.result();
    }
    EXPECT_EQ(result.state, ReleaseCheck::State::Ready);
    EXPECT_TRUE(result.fromKeptList);

    // Offline, the kept list is read without a single request.
    const std::size_t asked = server.requests().size();
    ManifestSource offline = source;
    offline.offline = true;
    EXPECT_TRUE(fetchLatestRelease(offline, {}).fromKeptList);
    EXPECT_EQ(server.requests().size(), asked);
}

TEST_F(KeptReleaseList, IsNeitherKeptUnsignedNorUsedOnceExpired)
{
    // Unsigned: never kept, so a failing list is just a failure.
    server.route("/v1/downloads.json", HttpReply::json(server.releaseList({served}).dump()));
    EXPECT_EQ(fetchLatestRelease(source, {}).outcome, LatestRelease::Outcome::Found);
    listFails();
    LatestRelease failed = fetchLatestRelease(source, {});
    EXPECT_EQ(failed.outcome, LatestRelease::Outcome::NotRead);
    EXPECT_FALSE(failed.fromKeptList);

    // Signed but with every release expired: kept, yet it offers nothing to stand in with.
    nlohmann::json list = server.releaseList({served});
    list["downloads"][0]["expiresAt"] = "2020-01-01T00:00:00Z";
    serve(list);
    EXPECT_EQ(fetchLatestRelease(source, {}).outcome, LatestRelease::Outcome::NoneForProfile);
    listFails();
    failed = fetchLatestRelease(source, {});
    EXPECT_EQ(failed.outcome, LatestRelease::Outcome::NotRead);
    EXPECT_FALSE(failed.fromKeptList);

    // Offline with nothing usable kept says so.
    ManifestSource offline = source;
    offline.offline = true;
    EXPECT_TRUE(fetchLatestRelease(offline, {}).noKeptList);
}

} // namespace
} // namespace zarnith
