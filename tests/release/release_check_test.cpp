#include "release/release_check.h"
#include "release/untrusted_text.h"

#include "support/http_server.h"
#include "support/message_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace zarnith {
namespace {

using test::HttpReply;
using test::HttpServer;
using test::ServedRelease;

constexpr const char* kHost = "downloads.example.dev";

ManifestSource sourceFor(const std::string& url) { return {url, "zarnith-default", kHost, true}; }

// Polls until pred holds for the published result; the deadline is only a guard against a hang.
template <typename Pred>
ReleaseCheck::Result waitFor(const ReleaseCheck& check, Pred pred)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    ReleaseCheck::Result result = check.result();
    while (!pred(result) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        result = check.result();
    }
    return result;
}

ReleaseCheck::Result waitForOutcome(const ReleaseCheck& check)
{
    return waitFor(check, [](const ReleaseCheck::Result& r) { return r.state != ReleaseCheck::State::Checking; });
}

// A signed fixture (tests/data/signed, made by its make.sh with minisign and the tests' key).
std::string signedFixture(const std::string& relative)
{
    std::ifstream in(std::string(ZARNITH_TEST_DATA_DIR) + "/signed/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << relative;
    return text.str();
}

// Serves a signed update list at /installer/latest.json, its signature beside it.
void serveUpdateList(HttpServer& server, const std::string& fixture)
{
    server.route("/installer/latest.json", HttpReply::json(signedFixture(fixture + "/latest.json")));
    server.route("/installer/latest.json.minisig", HttpReply::text(signedFixture(fixture + "/latest.json.minisig")));
}

TEST(ReleaseCheck, PublishesTheLatestReleaseThenTheInstallerUpdate)
{
    HttpServer server;
    ServedRelease older;
    older.version = "1.0.2";
    older.sequence = 1;
    ServedRelease newer;
    newer.version = "1.0.3";
    newer.sequence = 2;
    newer.fileName = "zarnith-1.0.3.jar";
    ServedRelease beta;
    beta.channel = "beta";
    beta.version = "2.0.0-beta.1";
    beta.sequence = 9;
    beta.fileName = "zarnith-2.0.0-beta.1.jar";
    const std::string listUrl = server.serveReleaseList("/v1/downloads.json", {older, newer, beta});
    const std::string linuxUrl = std::string("https://") + kHost + "/installer/zarnith-installer-9.9.9";
    serveUpdateList(server, "update-good");

    ReleaseCheck check(sourceFor(listUrl), server.url("/installer/latest.json"));
    ReleaseCheck::Result result = waitFor(check, [](const ReleaseCheck::Result& r) { return !r.updateVersion.empty(); });
    EXPECT_EQ(result.state, ReleaseCheck::State::Ready);
    ASSERT_TRUE(result.release.has_value());
    EXPECT_EQ(result.release->version, "1.0.3");
    EXPECT_EQ(result.release->url, server.artifactUrl(newer));
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.updateVersion, "9.9.9");
    EXPECT_EQ(result.updateUrl, linuxUrl);
    EXPECT_EQ(server.hits("/v1/downloads.json"), 1);
    EXPECT_EQ(server.hits("/installer/latest.json"), 1);
    EXPECT_EQ(server.hits("/installer/latest.json.minisig"), 1);
}

TEST(ReleaseCheck, UntrustedInstallerUrlLeavesOnlyTheVersion)
{
    HttpServer server;
    const std::string listUrl = server.serveReleaseList("/list.json", {ServedRelease{}});
    // Each fixture's Linux address: plain http on the host, another host, loopback http.
    for (const char* fixture : {"update-http", "update-host", "update-loopback"}) {
        SCOPED_TRACE(fixture);
        serveUpdateList(server, fixture);
        ReleaseCheck check(sourceFor(listUrl), server.url("/installer/latest.json"));
        ReleaseCheck::Result result =
            waitFor(check, [](const ReleaseCheck::Result& r) { return !r.updateVersion.empty(); });
        EXPECT_EQ(result.state, ReleaseCheck::State::Ready);
        EXPECT_EQ(result.updateVersion, "2.0.0");
        EXPECT_EQ(result.updateUrl, "");
    }
}

// A forged update list (changed after signing, signed by another key, or not signed) never
// announces an installer: the link would lead wherever the forger wants.
TEST(ReleaseCheck, AnUpdateListWithoutItsSignatureIsIgnored)
{
    HttpServer server;
    const std::string listUrl = server.serveReleaseList("/list.json", {ServedRelease{}});
    std::string forged = signedFixture("update-good/latest.json");
    forged.replace(forged.find("9.9.9"), 5, "9.9.8");
    struct Case {
        const char* name;
        std::string list;
        std::optional<std::string> signature; // no value: 404
    };
    const Case cases[] = {
        {"changed after signing", forged, signedFixture("update-good/latest.json.minisig")},
        {"another key", signedFixture("update-good/latest.json"), signedFixture("downloads.json.unknown-key.minisig")},
        {"signed for another file", signedFixture("downloads.json"), signedFixture("downloads.json.minisig")},
        {"unsigned", signedFixture("update-good/latest.json"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/installer/latest.json", HttpReply::json(c.list));
        server.route("/installer/latest.json.minisig",
                     c.signature ? HttpReply::text(*c.signature) : HttpReply::withStatus(404));
        const int before = server.hits("/installer/latest.json.minisig");
        ReleaseCheck check(sourceFor(listUrl), server.url("/installer/latest.json"));
        const ReleaseCheck::Result result = waitFor(check, [](const ReleaseCheck::Result& r) { return r.done; });
        EXPECT_EQ(result.state, ReleaseCheck::State::Ready);
        EXPECT_EQ(server.hits("/installer/latest.json.minisig"), before + 1);
        EXPECT_EQ(result.updateVersion, "");
        EXPECT_EQ(result.updateUrl, "");
    }
}

TEST(ReleaseCheck, WithoutAnUpdateListOnlyTheReleaseListIsFetched)
{
    HttpServer server;
    const std::string listUrl = server.serveReleaseList("/list.json", {ServedRelease{}});
    {
        ReleaseCheck check(sourceFor(listUrl), "");
        EXPECT_EQ(waitForOutcome(check).state, ReleaseCheck::State::Ready);
    } // joined: the worker has ended
    // The list and the place of its signature (absent: this list is named on the command line),
    // asked for at once, so in either order.
    ASSERT_EQ(server.requests().size(), 2u);
    const std::set<std::string> paths = {server.requests()[0].path, server.requests()[1].path};
    EXPECT_EQ(paths, (std::set<std::string>{"/list.json", "/list.json.minisig"}));
}

TEST(ReleaseCheck, FailuresCarryTheirMessage)
{
    HttpServer server;
    ServedRelease expiredEntry;
    nlohmann::json expired = server.releaseList({expiredEntry});
    expired["downloads"][0]["expiresAt"] = "2001-01-01T00:00:00Z";
    nlohmann::json future = expired;
    future["downloads"][0]["expiresAt"] = "2999-01-01T00:00:00Z";
    nlohmann::json foreign = server.releaseList({ServedRelease{}});
    foreign["downloads"][0]["url"] = "https://evil.example/zarnith.jar";
    nlohmann::json otherProfile = server.releaseList({ServedRelease{}});
    otherProfile["downloads"][0]["profileId"] = "someone-else";

    HttpReply notFound = HttpReply::text("not here");
    notFound.status = 404;

    struct Case {
        const char* name;
        HttpReply reply;
        std::optional<std::string> error; // no value: Ready
    };
    const Case cases[] = {
        {"not found", notFound, "127.0.0.1 answered with HTTP 404."},
        // A network failure is a finished sentence naming the host, then the network library's
        // words (whatever they are: they come from the system).
        {"not HTTP at all", HttpReply::rawBytes(""), "The connection to 127.0.0.1 failed. Try again in a moment.\n"},
        {"not JSON", HttpReply::json("<html>"), "the release list is not valid JSON"},
        {"unknown format", HttpReply::json(R"({"schemaVersion": 2, "downloads": []})"),
         "the release list uses a format this installer does not know (schemaVersion)"},
        {"no downloads", HttpReply::json(R"({"schemaVersion": 1})"), "the release list has no downloads"},
        {"empty list", HttpReply::json(R"({"schemaVersion": 1, "downloads": []})"),
         "no version of ZARNITH is available right now"},
        {"every entry dropped", HttpReply::json(foreign.dump()), "no version of ZARNITH is available right now"},
        {"other profile only", HttpReply::json(otherProfile.dump()), "no version of ZARNITH is available right now"},
        {"expired by the clock", HttpReply::json(expired.dump()), "no version of ZARNITH is available right now"},
        {"expires in the future", HttpReply::json(future.dump()), std::nullopt},
        {"larger than 1 MiB", HttpReply::json(R"({"schemaVersion": 1, "downloads": [], "pad": ")" +
                                              std::string(1048576, 'x') + "\"}"),
         "The server sent more data than expected."},
        {"deeply nested", HttpReply::json(std::string(400000, '[') + std::string(400000, ']')),
         "the release list is not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/list.json", c.reply);
        ReleaseCheck check(sourceFor(server.url("/list.json")), server.url("/update.json"));
        ReleaseCheck::Result result = waitForOutcome(check);
        if (c.error) {
            EXPECT_EQ(result.state, ReleaseCheck::State::Failed);
            EXPECT_FALSE(result.release.has_value());
            if (c.error->ends_with('\n')) {
                EXPECT_TRUE(result.error.str().starts_with(*c.error)) << result.error;
                EXPECT_GT(result.error.str().size(), c.error->size()) << "the detail is missing";
            } else {
                EXPECT_EQ(result.error, *c.error);
            }
        } else {
            EXPECT_EQ(result.state, ReleaseCheck::State::Ready);
            EXPECT_TRUE(result.release.has_value());
            EXPECT_EQ(result.error, "");
        }
    }
}

TEST(ReleaseCheck, ReportsCheckingUntilTheWorkerPublishes)
{
    HttpServer server;
    server.route("/list.json", HttpReply::stall(server.releaseList({ServedRelease{}}).dump(), 10));
    auto check = std::make_unique<ReleaseCheck>(sourceFor(server.url("/list.json")), server.url("/update.json"));
    ASSERT_TRUE(server.waitForStalls(1));

    ReleaseCheck::Result result = check->result();
    EXPECT_EQ(result.state, ReleaseCheck::State::Checking);
    EXPECT_FALSE(result.release.has_value());
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.updateVersion, "");
    EXPECT_EQ(result.updateUrl, "");

    server.releaseStalls();
    EXPECT_EQ(waitForOutcome(*check).state, ReleaseCheck::State::Ready);
}

TEST(ReleaseCheck, DestroyingDuringAStalledListDownloadStopsWithoutTheUpdateDownload)
{
    HttpServer server;
    server.route("/list.json", HttpReply::stall(server.releaseList({ServedRelease{}}).dump(), 10));
    server.route("/update.json", HttpReply::json(signedFixture("update-good/latest.json")));

    auto check = std::make_unique<ReleaseCheck>(sourceFor(server.url("/list.json")), server.url("/update.json"));
    ASSERT_TRUE(server.waitForStalls(1));
    // The stall is never released: only the stop flag can end the transfer.
    check.reset();
    EXPECT_EQ(server.hits("/list.json"), 1);
    EXPECT_EQ(server.hits("/update.json"), 0);
}

TEST(ReleaseCheck, DestroyingDuringAStalledUpdateDownloadReturns)
{
    HttpServer server;
    const std::string listUrl = server.serveReleaseList("/list.json", {ServedRelease{}});
    server.route("/update.json", HttpReply::stall(signedFixture("update-good/latest.json"), 5));

    auto check = std::make_unique<ReleaseCheck>(sourceFor(listUrl), server.url("/update.json"));
    ASSERT_TRUE(server.waitForStalls(1));
    ReleaseCheck::Result result = check->result();
    EXPECT_EQ(result.state, ReleaseCheck::State::Ready); // published before the update step began
    EXPECT_EQ(result.updateVersion, "");
    check.reset();
    EXPECT_EQ(server.hits("/update.json"), 1);
}

TEST(ParseInstallerRelease, ReadsVersionAndTrustedUrls)
{
    std::string error = "untouched";
    auto installer = parseInstallerRelease(
        R"({"version": "1.4.0", "notes": "x",
            "files": {"windows": {"url": "https://downloads.example.dev/w.exe"},
                      "linux": {"url": "https://DOWNLOADS.example.dev:8443/l"},
                      "mac": {"url": "https://downloads.example.dev/m"}}})",
        error, kHost);
    ASSERT_TRUE(installer.has_value());
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(installer->version, "1.4.0");
    EXPECT_EQ(installer->windowsUrl, "https://downloads.example.dev/w.exe");
    EXPECT_EQ(installer->linuxUrl, "https://DOWNLOADS.example.dev:8443/l");

    // Without a host argument the deployment's download host is the trusted one.
    const std::string deployed = std::string("https://") + kDownloadHost + "/l";
    installer = parseInstallerRelease(R"({"version": "2", "files": {"linux": {"url": ")" + deployed + "\"}}}", error);
    ASSERT_TRUE(installer.has_value());
    EXPECT_EQ(installer->linuxUrl, deployed);
}

TEST(ParseInstallerRelease, UntrustedOrMalformedUrlsStayEmpty)
{
    const std::string cases[] = {
        R"({"version": "1.0"})",
        R"({"version": "1.0", "files": []})",
        R"({"version": "1.0", "files": {"linux": "https://downloads.example.dev/l"}})",
        R"({"version": "1.0", "files": {"linux": {"url": 5}}})",
        R"({"version": "1.0", "files": {"linux": {"url": "http://downloads.example.dev/l"}}})",
        R"({"version": "1.0", "files": {"linux": {"url": "https://cdn.downloads.example.dev/l"}}})",
        R"({"version": "1.0", "files": {"linux": {"url": "https://x@downloads.example.dev/l"}}})",
        R"({"version": "1.0", "files": {"linux": {"url": "http://127.0.0.1/l"}}})",
        R"({"version": "1.0", "files": {"linux": {"url": "https://downloads.example.dev/l\u001b]0;x\u0007"}}})",
        R"({"version": "1.0", "files": {"linux": {"url": "https://downloads.example.dev/a b"}}})",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        std::string error;
        auto installer = parseInstallerRelease(text, error, kHost);
        ASSERT_TRUE(installer.has_value());
        EXPECT_EQ(installer->version, "1.0");
        EXPECT_EQ(installer->linuxUrl, "");
        EXPECT_EQ(installer->windowsUrl, "");
    }
}

TEST(ParseInstallerRelease, Failures)
{
    const std::pair<std::string, const char*> cases[] = {
        {"[]", "not valid JSON"},
        {"{", "not valid JSON"},
        {"", "not valid JSON"},
        {"null", "not valid JSON"},
        {R"({"version": "1.0"} x)", "not valid JSON"},
        {std::string(R"({"version": "1.0"})") + '\0' + "x", "not valid JSON"},
        {std::string(300000, '['), "not valid JSON"},
        {"{\"version\": \"1.0\xff\"}", "not valid JSON"},
        {R"({})", "no version"},
        {R"({"version": ""})", "no version"},
        {R"({"version": "latest"})", "no version"},
        {R"({"version": "v1.0"})", "no version"},
        {R"({"version": 1})", "no version"},
        {R"({"version": null})", "no version"},
        {R"({"version": "1.0\u001b]0;PWNED\u0007"})", "no version"},
        {R"({"version": "1.0\n"})", "no version"},
        {R"({"version": "1.0\u202e"})", "no version"},
        {R"({"version": "1.0 beta"})", "no version"},
        {R"({"version": "1)" + std::string(kMaxNameBytes, '0') + R"("})", "no version"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        std::string error;
        EXPECT_FALSE(parseInstallerRelease(text, error, kHost).has_value());
        EXPECT_EQ(error, message);
    }
}

} // namespace
} // namespace zarnith
