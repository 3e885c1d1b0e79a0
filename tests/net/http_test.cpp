#include "net/http.h"
#include "support/http_server.h"
#include "support/message_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace zarnith {
namespace {

using test::HttpReply;
using test::HttpServer;

// 1 MiB. Tests that send more than this pass a limit of their own, so that the limit does not end
// the transfer first.
constexpr std::uint64_t kLimit = 1 << 20;

// A request that collects the body; the test keeps what the sink saw.
struct Fetch {
    net::Response response;
    std::string body;
};

// Blocks until the transfer is over. The body keeps what arrived before a failure, which lets
// tests check that nothing reached the sink, or only a correct first part.
Fetch fetch(const std::string& url, net::Options options = {kLimit, {}, {}})
{
    Fetch result;
    result.response = net::get(url, options, [&](const char* data, std::size_t size) {
        result.body.append(data, size);
        return true;
    });
    return result;
}

// With a start position of 0, rfind can match only at the very beginning and does not search the
// rest of the text.
bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// What follows the colon depends on the network library, so tests compare this part exactly and
// ask only that more text follows.
const std::string kConnectionFailed = "the connection to 127.0.0.1 failed: ";

TEST(HttpGet, StreamsTheBodyInOrderAndReportsProgress)
{
    HttpServer server;
    const std::string data = HttpReply::patternBytes(300000);
    server.route("/file.jar", HttpReply::text(data, "application/java-archive"));

    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    // Records each progress call in order, so that the sequence can be checked once the transfer
    // has ended.
    net::Options options{kLimit, {}, [&](std::uint64_t received, std::uint64_t total) { calls.emplace_back(received, total); }};
    const Fetch result = fetch(server.url("/file.jar"), options);

    EXPECT_TRUE(result.response.ok);
    EXPECT_EQ(result.response.status, 200);
    EXPECT_EQ(result.response.error, "");
    EXPECT_TRUE(result.body == data) << "body differs from what the server sent";
    // Has to stop the test when it fails, since calls.back() below is undefined on an empty
    // vector.
    ASSERT_FALSE(calls.empty());
    // Strictly greater: a call that repeats the same byte count without new data would fail here.
    for (std::size_t i = 1; i < calls.size(); ++i)
        EXPECT_GT(calls[i].first, calls[i - 1].first);
    EXPECT_EQ(calls.back().first, data.size());
    // A total of 0 is accepted as "not known". Any other value must be the full size.
    for (const auto& [received, total] : calls)
        EXPECT_TRUE(total == 0 || total == data.size()) << total;
}

TEST(HttpGet, SendsTheUserAgentAndTheUrlAsGiven)
{
    HttpServer server;
    server.route("/v1/downloads.json", HttpReply::json("{}"));
    // The setting applies to the whole process. It is put back straight after the request, before
    // the first ASSERT, because a failing ASSERT leaves the test at once and would pass this value
    // on to later tests.
    net::setUserAgent("ZarnithInstaller/9.8.7 (+https://zarnith.example)");
    const Fetch result = fetch(server.url("/v1/downloads.json?channel=stable"));
    net::setUserAgent("ZarnithInstaller");

    ASSERT_TRUE(result.response.ok) << result.response.error;
    const std::vector<test::HttpRequest> requests = server.requests();
    // Guards the index below and shows that one fetch makes exactly one request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // The query string must arrive together with the path, although the route was registered
    // without it.
    EXPECT_EQ(requests[0].target, "/v1/downloads.json?channel=stable");
    EXPECT_EQ(requests[0].header("User-Agent"), "ZarnithInstaller/9.8.7 (+https://zarnith.example)");
}

TEST(HttpGet, EnforcesTheByteLimitBeforeTheSinkSeesTheExcess)
{
    // The announced value replaces the Content-Length that the server sends, and omitContentLength
    // leaves the header out. Without the header the excess can only be noticed by counting the
    // bytes as they arrive.
    struct Case {
        const char* name;
        std::size_t bodySize;
        std::uint64_t maxBytes;
        bool omitContentLength;
        std::optional<std::uint64_t> announced;
        bool ok;
    };
    const Case cases[] = {
        {"exactly the limit", 5000, 5000, false, {}, true},
        {"one byte over", 5001, 5000, false, {}, false},
        {"one byte over, length unannounced", 5001, 5000, true, {}, false},
        {"far over, length unannounced", 400000, 70000, true, {}, false},
        {"empty body, zero limit", 0, 0, false, {}, true},
        // Bytes beyond the announced length are never delivered, so they do not count.
        {"more sent than announced", 8000, 5000, false, 5000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server for each row, so no earlier reply or connection carries over.
        HttpServer server;
        HttpReply reply = HttpReply::bytes(c.bodySize);
        reply.omitContentLength = c.omitContentLength;
        reply.contentLength = c.announced;
        server.route("/body", reply);

        const Fetch result = fetch(server.url("/body"), {c.maxBytes, {}, {}});
        EXPECT_EQ(result.response.ok, c.ok);
        EXPECT_EQ(result.response.error, c.ok ? "" : "the server sent more data than expected");
        // Holds for the failing rows too: whatever goes past the limit must be held back from the
        // sink, not merely reported afterwards.
        EXPECT_LE(result.body.size(), c.maxBytes);
        // Compares only as many bytes as were received, so a transfer that was cut off still has
        // to match the start of the pattern.
        EXPECT_TRUE(HttpReply::patternBytes(c.bodySize).compare(0, result.body.size(), result.body) == 0);
        if (c.ok) {
            // The smaller of sent and announced counts. For the last row that is min(8000, 5000) =
            // 5000; without an announced value it is simply the body size.
            EXPECT_EQ(result.body.size(), std::min<std::uint64_t>(c.bodySize, c.announced.value_or(c.bodySize)));
        }
    }
}

TEST(HttpGet, OnlyStatus200IsSuccess)
{
    struct Case {
        int status;
        std::string body;
    };
    // Contains other 2xx codes on purpose. An answer of 201 or 204 has no error status, but it is
    // still not the requested file.
    const Case cases[] = {{404, "missing\n"}, {500, "oops\n"}, {403, ""}, {204, ""}, {201, "made\n"}, {203, "copy\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        HttpServer server;
        HttpReply reply = HttpReply::text(c.body);
        reply.status = c.status;
        server.route("/x", reply);

        const Fetch result = fetch(server.url("/x"));
        EXPECT_FALSE(result.response.ok);
        EXPECT_EQ(result.response.status, c.status);
        EXPECT_EQ(result.response.error, "127.0.0.1 answered with HTTP " + std::to_string(c.status));
        // Below 400 nothing is asserted about the body, so a caller must go by ok and not by
        // whether bytes arrived.
        if (c.status >= 400) {
            EXPECT_EQ(result.body, "") << "an error page must not reach the sink";
        }
    }
}

TEST(HttpGet, NamesTheHostInLowerCase)
{
    HttpServer server;
    server.route("/gone", HttpReply::withStatus(404));
    // The name is given in capitals and still has to resolve. Only the host in the message is
    // changed to small letters.
    const Fetch result = fetch("http://LOCALHOST:" + std::to_string(server.port()) + "/gone");
    EXPECT_EQ(result.response.status, 404);
    EXPECT_EQ(result.response.error, "localhost answered with HTTP 404");
}

TEST(HttpGet, FollowsRedirectsOnlyToHttps)
{
    HttpServer server;
    server.route("/data", HttpReply::text("payload"));
    server.route("/to-http", HttpReply::redirect(server.url("/data")));
    server.route("/to-relative", HttpReply::redirect("/data", 301));
    server.redirectChain("/hop", 6, "/data");
    // An https target on loopback is followed (and then fails: the server speaks plain
    // HTTP); the message still names the host of the address that was asked for.
    server.route("/to-https", HttpReply::redirect("https://localhost:" + std::to_string(server.port()) + "/data"));

    // The relative target inherits the http scheme of the request, so it is refused like the full
    // http address.
    for (const char* path : {"/to-http", "/to-relative", "/hop", "/to-https"}) {
        SCOPED_TRACE(path);
        const Fetch result = fetch(server.url(path));
        EXPECT_FALSE(result.response.ok);
        EXPECT_TRUE(startsWith(result.response.error.str(), kConnectionFailed)) << result.response.error;
        EXPECT_GT(result.response.error.str().size(), kConnectionFailed.size());
        EXPECT_EQ(result.body, "");
    }
    // No route led to the payload. The https attempt does reach the server's port, but it never
    // becomes a readable request.
    EXPECT_EQ(server.hits("/data"), 0);
    // The chain already ends at its first step, because that target is plain http. The number of
    // hops never comes into play.
    EXPECT_EQ(server.hits("/hop/1"), 0);
    // The redirecting address is asked once, and the failure after it causes no retry.
    EXPECT_EQ(server.hits("/to-https"), 1);
}

TEST(HttpGet, RejectsAddressesThatAreNotHttp)
{
    HttpServer server;
    const std::string port = std::to_string(server.port());
    // Covers a foreign scheme, an empty string, text without a scheme, a user name in the address,
    // a local file and port 0. Where it can, a row carries the real server's port, so a request
    // that got through would be seen.
    const std::string urls[] = {"ftp://127.0.0.1:" + port + "/x", "", "not a url", "http://user@127.0.0.1:" + port + "/x",
                                "file:///etc/passwd", "http://127.0.0.1:0/x"};
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        const Fetch result = fetch(url);
        EXPECT_FALSE(result.response.ok);
        EXPECT_EQ(result.response.status, 0);
        EXPECT_EQ(result.response.error, "invalid address");
    }
    // Status 0 alone could also mean a failed connection. The empty list shows that nothing was
    // sent.
    EXPECT_TRUE(server.requests().empty());
}

TEST(HttpGet, ReportsAHostThatCannotBeFound)
{
    // A 64-character label cannot be put into a DNS query, so the lookup fails on this
    // machine without asking any name server.
    const std::string host = std::string(64, 'a') + ".invalid";
    // Asked for in capitals, while the expected message has small letters, so the lowering of the
    // host holds for failed lookups too.
    const Fetch result = fetch("http://" + std::string(64, 'A') + ".INVALID/list.json");
    EXPECT_FALSE(result.response.ok);
    EXPECT_EQ(result.response.status, 0);
    EXPECT_EQ(result.response.error, "couldn't find " + host + " (check your internet connection or DNS)");
}

TEST(HttpGet, ReportsAClosedPort)
{
    std::uint16_t port = 0;
    {
        HttpServer server; // take a free port, then close it
        port = server.port();
    }
    const Fetch result = fetch("http://127.0.0.1:" + std::to_string(port) + "/x");
    EXPECT_FALSE(result.response.ok);
    EXPECT_EQ(result.response.status, 0);
    EXPECT_TRUE(startsWith(result.response.error.str(), kConnectionFailed)) << result.response.error;
    // The technical detail says in words what happened (curl's sentence, or the system's words for
    // a WinHTTP error, even where winhttp.dll carries none), never a bare number.
    const std::string& detail = result.response.detail;
    EXPECT_FALSE(detail.empty());
    const std::size_t lastDigit = detail.find_last_of("0123456789");
    const std::size_t wordsFrom = lastDigit == std::string::npos ? 0 : lastDigit;
    EXPECT_NE(detail.find_first_of("abcdefghijklmnopqrstuvwxyz", wordsFrom), std::string::npos) << detail;
}

TEST(HttpGet, CancelNoticedInTheWriteCallbackSaysCancelled)
{
    HttpServer server;
    // Sent in one go, so more data is waiting when the first chunk has been handled.
    server.route("/big", HttpReply::bytes(4 << 20));
    bool cancel = false;
    // The progress callback sets the flag, so the cancel comes only after data has started to
    // arrive. The limit of 8 MiB is twice the body, which rules out the size check as the reason
    // for the stop.
    net::Options options{8 << 20, [&] { return cancel; }, [&](std::uint64_t, std::uint64_t) { cancel = true; }};

    const Fetch result = fetch(server.url("/big"), options);
    EXPECT_FALSE(result.response.ok);
    EXPECT_EQ(result.response.error, "cancelled");
    // Some data may have been stored before the cancel was noticed. What counts is that the
    // transfer did not run to its end.
    EXPECT_LT(result.body.size(), std::size_t(4 << 20));
}

TEST(HttpGet, CancelWhileTheServerStallsEndsTheTransfer)
{
    HttpServer server;
    server.route("/stall", HttpReply::stall(HttpReply::patternBytes(10000), 0));
    // Only the transfer-info callback runs while no data flows.
    net::Options options{kLimit, [&] { return server.waitForStalls(1, std::chrono::milliseconds(0)); }, {}};

    const Fetch result = fetch(server.url("/stall"), options);
    EXPECT_FALSE(result.response.ok);
    // On this path the raw error carries the network library's reason and not the word
    // "cancelled". Code that needs to recognise a cancel should therefore look at the failure kind
    // and not at this text.
    EXPECT_TRUE(startsWith(result.response.error.str(), kConnectionFailed)) << result.response.error;
    EXPECT_GT(result.response.error.str().size(), kConnectionFailed.size());
    EXPECT_EQ(result.body, "");
}

TEST(HttpGet, CancelFromAnotherThreadStopsAStalledDownload)
{
    HttpServer server;
    const std::string data = HttpReply::patternBytes(50000);
    server.route("/jar", HttpReply::stall(data, 1000));
    // Written by this thread and read by the worker from inside the transfer, hence atomic.
    std::atomic<bool> stop = false;
    // Filled in by the worker and read here only after join, so it needs no lock.
    Fetch result;
    std::thread worker([&] { result = fetch(server.url("/jar"), {kLimit, [&] { return stop.load(); }, {}}); });

    // Waits until the server has sent its 1000 bytes and gone quiet. Setting the flag earlier
    // could end the transfer before it ever stalled.
    ASSERT_TRUE(server.waitForStalls(1));
    stop = true;
    worker.join();
    EXPECT_FALSE(result.response.ok);
    // Both wordings are right. Which one appears depends on whether the flag is noticed while a
    // chunk is being handled or while no data flows.
    EXPECT_TRUE(result.response.error == "cancelled" || startsWith(result.response.error.str(), kConnectionFailed))
        << result.response.error;
    EXPECT_TRUE(data.compare(0, result.body.size(), result.body) == 0);
    // The server holds back everything after the first 1000 bytes, so more than that cannot have
    // arrived.
    EXPECT_LE(result.body.size(), 1000u);
}

TEST(HttpGet, ASinkThatRefusesEndsTheTransfer)
{
    HttpServer server;
    server.route("/big", HttpReply::bytes(1 << 20));
    // Refuses the very first chunk in one round and the second in the other, so a stop in the
    // middle of a body is covered as well.
    for (int acceptedChunks : {0, 1}) {
        SCOPED_TRACE(acceptedChunks);
        int chunks = 0;
        std::size_t stored = 0;
        const net::Response response = net::get(server.url("/big"), {2 << 20, {}, {}}, [&](const char*, std::size_t size) {
            // The counter also rises for the refused call. With one accepted chunk, the first call
            // sees 0 and stores, the second sees 1 and refuses, and the count ends at 2, which is
            // the acceptedChunks + 1 expected below.
            if (chunks++ >= acceptedChunks)
                return false;
            stored += size;
            return true;
        });
        EXPECT_FALSE(response.ok);
        EXPECT_EQ(response.error, "the download could not be saved");
        EXPECT_EQ(chunks, acceptedChunks + 1) << "no chunk may follow a refusal";
        EXPECT_LT(stored, std::size_t(1 << 20));
    }
    // A sink that holds no function gets the same error as one that refuses, instead of an
    // exception from calling it.
    const net::Response empty = net::get(server.url("/big"), {2 << 20, {}, {}}, net::Sink());
    EXPECT_EQ(empty.error, "the download could not be saved");
}

TEST(HttpGetText, ClearsTheBodyFirst)
{
    HttpServer server;
    server.route("/list.json", HttpReply::json("{\"schemaVersion\":1}"));
    server.route("/missing", HttpReply::withStatus(404));
    // Announces 100 bytes and sends the 10 of "first part", so the transfer fails after some data
    // has been delivered.
    server.route("/partial", HttpReply::rawBytes("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst part"));

    std::string body = "left over from before";
    net::Response response = net::getText(server.url("/list.json"), body, {kLimit, {}, {}});
    EXPECT_TRUE(response.ok);
    EXPECT_EQ(body, "{\"schemaVersion\":1}");

    // Filled again before each request, because the previous one has already replaced the old
    // text.
    body = "left over from before";
    response = net::getText(server.url("/missing"), body, {kLimit, {}, {}});
    EXPECT_EQ(response.error, "127.0.0.1 answered with HTTP 404");
    EXPECT_EQ(body, "");

    body = "left over from before";
    response = net::getText(server.url("/partial"), body, {kLimit, {}, {}});
    EXPECT_FALSE(response.ok);
    // A caller must check ok before using the body, since a failed request can leave a beginning
    // that looks like real data.
    EXPECT_EQ(body, "first part") << "on failure the body holds what had arrived";

    body = "left over from before";
    response = net::getText("ftp://127.0.0.1/x", body, {kLimit, {}, {}});
    EXPECT_EQ(response.error, "invalid address");
    // Cleared even when the address is refused and no request is made, so old text can never pass
    // for an answer.
    EXPECT_EQ(body, "");
}

TEST(HttpGet, MalformedAnswersEndInAMessage)
{
    struct Case {
        const char* name;
        std::string raw;
        std::string error; // exact, or a prefix when it ends in ": "
    };
    // The last row is a well-formed answer that merely lacks a Location header. With nowhere to go
    // it counts as an ordinary status other than 200, so its message is fixed and compared in
    // full.
    const Case cases[] = {
        {"nothing at all", "", kConnectionFailed},
        {"not HTTP", "hello there\r\n\r\n", kConnectionFailed},
        {"status not a number", "HTTP/1.1 abc OK\r\nContent-Length: 0\r\n\r\n", kConnectionFailed},
        {"head never ends", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", kConnectionFailed},
        {"body shorter than announced", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nabc", kConnectionFailed},
        {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: lots\r\n\r\nabc", kConnectionFailed},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc", kConnectionFailed},
        {"redirect without a target", "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n", "127.0.0.1 answered with HTTP 302"},
    };
    HttpServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/bad", HttpReply::rawBytes(c.raw));
        const Fetch result = fetch(server.url("/bad"));
        EXPECT_FALSE(result.response.ok);
        // The ending decides how to compare: a text that stops at ": " is a prefix and must be
        // followed by a reason, while anything else must match exactly.
        if (c.error.ends_with(": ")) {
            EXPECT_TRUE(startsWith(result.response.error.str(), c.error)) << result.response.error;
            EXPECT_GT(result.response.error.str().size(), c.error.size()) << "the network library's reason is missing";
        } else {
            EXPECT_EQ(result.response.error, c.error);
        }
    }
}

TEST(HttpGet, ConcurrentRequestsKeepTheirOwnBodies)
{
    HttpServer server;
    constexpr int kThreads = 4;
    // Each part has its own size, from 20000 to 23000 bytes in steps of 1000. A body delivered to
    // the wrong request would therefore show in its length.
    for (int i = 0; i < kThreads; ++i)
        server.route("/part" + std::to_string(i), HttpReply::bytes(20000 + 1000 * std::size_t(i)));
    // Sized before the threads start. Each thread writes only its own element and the vector never
    // grows, so no lock is needed.
    std::vector<Fetch> results(kThreads);
    std::vector<std::thread> threads;
    // The index is captured by value, because the loop variable changes while the threads are
    // running. The server and the results are shared by reference and outlive the threads.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { results[i] = fetch(server.url("/part" + std::to_string(i))); });
    // All threads must have finished before the results are read below.
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_TRUE(results[i].response.ok) << results[i].response.error;
        EXPECT_TRUE(results[i].body == HttpReply::patternBytes(20000 + 1000 * std::size_t(i))) << i;
    }
}

// Requests to one place ride on the connection the previous one left open; one that is busy
// on another thread is never lent out, so a request meanwhile opens a connection of its own.
TEST(HttpGet, RequestsReuseIdleConnectionsButNeverABusyOne)
{
    HttpServer server;
    server.keepConnectionsOpen();
    server.route("/a", HttpReply::text("first"));
    server.route("/b", HttpReply::bytes(300000));
    server.route("/slow", HttpReply::stall("slow answer", 4));

    EXPECT_EQ(fetch(server.url("/a")).body, "first");
    EXPECT_EQ(fetch(server.url("/b")).body, HttpReply::patternBytes(300000));
    EXPECT_EQ(fetch(server.url("/a")).body, "first");
    EXPECT_EQ(server.connections(), 1);

    Fetch slow;
    std::thread busy([&] { slow = fetch(server.url("/slow")); });
    ASSERT_TRUE(server.waitForStalls());
    const Fetch meanwhile = fetch(server.url("/a"));
    server.releaseStalls();
    busy.join();
    EXPECT_EQ(meanwhile.body, "first");
    EXPECT_EQ(slow.body, "slow answer");
    EXPECT_EQ(server.connections(), 2);
    // Every request names the connection it came on: the slow one took the first.
    std::vector<int> carriers;
    for (const test::HttpRequest& request : server.requests())
        carriers.push_back(request.connection);
    EXPECT_EQ(carriers, (std::vector<int>{1, 1, 1, 1, 2}));
}

} // namespace
} // namespace zarnith
