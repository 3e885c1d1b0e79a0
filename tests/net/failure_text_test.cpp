// Each kind of network failure, produced by the real network library (libcurl, WinHTTP) against a
// loopback server, and the words the player sees for it.
#include "net/failure_text.h"
#include "net/http.h"
#include "support/http_server.h"
#include "support/message_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace zarnith {
namespace {

using namespace std::chrono_literals;
using test::HttpReply;
using test::HttpServer;

// The sink accepts and drops each chunk, so it can never end a transfer itself. The tests that use
// this helper look only at the Response.
net::Response fetch(const std::string& url, net::Options options)
{
    return net::get(url, options, [](const char*, std::size_t) { return true; });
}

TEST(NetworkFailureText, EachFailureNamesTheHostInPlainWords)
{
    HttpServer server;
    server.route("/data", HttpReply::text("payload"));
    server.route("/missing", HttpReply::withStatus(404));
    // One byte more than the 5000-byte limit set in the loop below, the smallest body that must be
    // refused.
    server.route("/big", HttpReply::bytes(5001));
    // The target is the same loopback server, but as a full http address. The scheme alone is
    // enough for the refusal.
    server.route("/to-http", HttpReply::redirect(server.url("/data")));
    server.redirectChain("/hop", 6, "/data");
    // The head announces 50 bytes and only 3 follow, so the answer starts as a valid 200 and then
    // falls short.
    server.route("/short", HttpReply::rawBytes("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nabc"));
    // No status line is ever sent. That leaves nothing to classify, which is why the matching row
    // expects Failure::Other.
    server.route("/empty", HttpReply::rawBytes(""));
    // 3 bytes every 300 ms: far above the old floor of 1 byte/s, far below 1 KiB/s.
    server.route("/trickle", HttpReply::trickle(HttpReply::patternBytes(4000), 3, 300ms));
    std::uint16_t closedPort = 0;
    {
        // The inner server exists only to obtain a port number. It is destroyed at the end of this
        // block, before any request runs, so a connection to that port is refused.
        HttpServer gone;
        closedPort = gone.port();
    }
    const std::string unresolvable = std::string(64, 'a') + ".invalid"; // too long a label to ever be looked up
    const std::string host = "127.0.0.1";
    // Shared by the refused and the stalled row, whose advice to the player is the same.
    const std::string tryConnection = "Check your internet connection, then try again.";

    struct Case {
        const char* name;
        std::string url;
        net::Failure failure;
        std::string sentence;
        bool detailShown; // the network library's words are offered as the detail
    };
    // The https row talks to the plain HTTP server, so the secure handshake fails before any
    // request is sent. Three rows expect no detail: the failed name lookup, the 404 and the
    // oversize body. For the others the library's own words must come along.
    const Case cases[] = {
        {"refused port", "http://127.0.0.1:" + std::to_string(closedPort) + "/x", net::Failure::ConnectionRefused,
         "Couldn't reach 127.0.0.1. " + tryConnection, true},
        {"unresolvable name", "http://" + unresolvable + "/list.json", net::Failure::NameNotResolved,
         "Couldn't find " + unresolvable + " (check your internet connection or DNS).", false},
        {"stalled server", server.url("/trickle"), net::Failure::TimedOut,
         "The download from 127.0.0.1 stalled. " + tryConnection, true},
        {"redirect to http", server.url("/to-http"), net::Failure::RedirectRefused,
         "127.0.0.1 sent the installer on to an address it doesn't trust. Try again later.", true},
        {"too many redirects", server.url("/hop"), net::Failure::RedirectRefused,
         "127.0.0.1 sent the installer on to an address it doesn't trust. Try again later.", true},
        {"https to a plain server", "https://127.0.0.1:" + std::to_string(server.port()) + "/data", net::Failure::Tls,
         "Couldn't make a secure connection to 127.0.0.1. Check that your computer's date and time are right, then "
         "try again.",
         true},
        {"404", server.url("/missing"), net::Failure::HttpStatus, "127.0.0.1 answered with HTTP 404.", false},
        {"oversize", server.url("/big"), net::Failure::TooMuchData, "The server sent more data than expected.", false},
        {"body cut short", server.url("/short"), net::Failure::TooLittleData,
         "The connection to 127.0.0.1 ended before everything arrived. Try again.", true},
        {"empty answer", server.url("/empty"), net::Failure::Other,
         "The connection to 127.0.0.1 failed. Try again in a moment.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit of 5000 bytes has to fit all rows at once. The 4000-byte trickle stays below
        // it and can only fail for its speed, while the 5001-byte body goes over it.
        net::Options options{5000, {}, {}};
        options.lowSpeedSeconds = 1; // the program's 60 s, shortened for the test
        // Taken before the request so that the whole transfer counts. A steady clock does not jump
        // when the system time is set.
        const auto started = std::chrono::steady_clock::now();
        const net::Response response = fetch(c.url, options);
        EXPECT_FALSE(response.ok);
        EXPECT_EQ(response.failure, c.failure) << response.error;
        EXPECT_EQ(net::failureSentence(response), c.sentence);
        // Inside a step's message the reason reads after a colon and ends the sentence.
        std::string reason = c.sentence;
        // Works out the wording expected after the colon. "Couldn't reach 127.0.0.1." becomes
        // "couldn't reach 127.0.0.1.", but a sentence that opens with the host is left alone. The
        // cast matters because tolower is undefined for a negative char.
        if (!reason.starts_with(response.host))
            reason.front() = char(std::tolower(static_cast<unsigned char>(reason.front())));
        EXPECT_EQ(net::failureMessage(catalog::msg("Couldn't download ZARNITH"), response), "Couldn't download ZARNITH: " + reason);
        const std::string detail = net::failureDetail(response);
        EXPECT_EQ(!detail.empty(), c.detailShown) << detail;
        // A line break is below 0x20 too. The detail is set off from the sentence by a line break,
        // so one inside it would blur where it begins. Without the cast, a UTF-8 byte would count
        // as negative where char is signed and fail the comparison.
        for (char ch : detail)
            EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << "control byte in the network library's words";
        // At 3 bytes every 300 ms the whole 4000 bytes would need about 400 seconds. Ending within
        // 30 seconds therefore shows that the speed floor stopped the transfer, not the end of the
        // body.
        if (c.failure == net::Failure::TimedOut) {
            EXPECT_LT(std::chrono::steady_clock::now() - started, 30s) << "the trickle was not cut off";
        }
    }
}

TEST(NetworkFailureText, ATransferAboveTheFloorIsNotCutOff)
{
    HttpServer server;
    // About 20 KiB/s for a second and a half, against a floor of 1 KiB/s over one second.
    const std::string body = HttpReply::patternBytes(30000);
    // 30000 bytes in pieces of 2000 make 15 pieces, 100 ms apart. The transfer so outlasts the
    // one-second window, and the floor gets a chance to act on it.
    server.route("/slow", HttpReply::trickle(body, 2000, 100ms));
    net::Options options{1 << 20, {}, {}};
    options.lowSpeedSeconds = 1;
    std::string received;
    const net::Response response = net::get(server.url("/slow"), options, [&](const char* data, std::size_t size) {
        received.append(data, size);
        return true;
    });
    EXPECT_TRUE(response.ok) << response.error;
    // Compared inside EXPECT_TRUE so that a mismatch does not print two bodies of 30000 bytes.
    EXPECT_TRUE(received == body);
    // What the program uses when nothing is injected.
    EXPECT_EQ(net::Options{}.lowSpeedBytes, 1024);
    EXPECT_EQ(net::Options{}.lowSpeedSeconds, 60);
}

TEST(NetworkFailureText, CancelKeepsItsWords)
{
    HttpServer server;
    // The server stalls after 0 bytes, so the sink is never called and the cancel check has to be
    // run from somewhere other than the arrival of data.
    server.route("/stall", HttpReply::stall(HttpReply::patternBytes(10000), 0));
    // Noticed while no data flows: the transfer is aborted, and the player reads "cancelled", not the
    // network library's text.
    const net::Response cancelled =
        fetch(server.url("/stall"), {1 << 20, [&] { return server.waitForStalls(1, 0ms); }, {}});
    EXPECT_EQ(cancelled.failure, net::Failure::Cancelled);
    // The reason is a bare word here, and the message still closes with a full stop.
    EXPECT_EQ(net::failureMessage(catalog::msg("Couldn't download ZARNITH"), cancelled), "Couldn't download ZARNITH: cancelled.");

}

TEST(NetworkFailureText, TheDetailTravelsAsALastParagraph)
{
    // An empty detail adds nothing, not even the line break that would set it off.
    EXPECT_EQ(net::withDetail(catalog::Message::verbatim("Sentence."), ""), "Sentence.");
    const std::string message =
        net::withDetail(catalog::Message::verbatim("Couldn't reach x. Try again."), "Failed to connect: refused").str();
    // splitDetail undoes withDetail: both parts come back unchanged, without the separator.
    const net::MessageParts parts = net::splitDetail(message);
    EXPECT_EQ(parts.text, "Couldn't reach x. Try again.");
    EXPECT_EQ(parts.detail, "Failed to connect: refused");
    // A message without a detail is valid input and yields an empty detail.
    EXPECT_EQ(net::splitDetail("No detail.").detail, "");
}

TEST(NetworkFailureText, FollowsTheLanguageChosenAfterItWasMade)
{
    // Filled in by hand, since only the wording is under test and no request is needed.
    net::Response response;
    response.failure = net::Failure::ConnectionRefused;
    response.host = "downloads.example.org";
    response.detail = "Failed to connect: refused";
    // Built once, while English is active, and never rebuilt below. Each later str() call has to
    // look up the words again for the language set at that moment.
    const catalog::Message message =
        net::withDetail(net::failureMessage(catalog::msg("Couldn't download ZARNITH"), response), net::failureDetail(response));
    const std::string english = "Couldn't download ZARNITH: couldn't reach downloads.example.org. Check your internet "
                                "connection, then try again.\nFailed to connect: refused";
    EXPECT_EQ(message.str(), english);
    // Identical text in both languages means that the pseudo catalog has no entry for this
    // message. The comparisons below could not hold then, so the test is skipped.
    if (catalog::msg("Couldn't download ZARNITH").in(catalog::Language::Pseudo) == "Couldn't download ZARNITH")
        GTEST_SKIP() << "the compiled catalogs don't hold the network messages yet (tools/update_po.sh)";

    // The language is shared state outside the message. It is set back right after the text is
    // taken, before any check, so later tests run in English.
    catalog::setLanguage(catalog::Language::Pseudo);
    const std::string pseudo = message.str();
    catalog::setLanguage(catalog::Language::English);
    EXPECT_NE(pseudo, english);
    // Translated around its arguments: the host and the network library's words stay as they are.
    EXPECT_NE(pseudo.find(" downloads.example.org"), std::string::npos) << pseudo;
    EXPECT_TRUE(pseudo.ends_with("\nFailed to connect: refused")) << pseudo;
    // Pseudo text opens with a bracket, so the outermost sentence was translated and not just the
    // reason inside it.
    EXPECT_EQ(pseudo.front(), '[');
    EXPECT_EQ(message.str(), english);
}

} // namespace
} // namespace zarnith
