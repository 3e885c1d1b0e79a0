// The libcurl backend: opened at run time, so that a machine without it still runs the program.
#include "net/curl_library.h"
#include "net/failure_text.h"
#include "net/http.h"
#include "support/http_server.h"
#include "support/message_text.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zarnith {
namespace {

using test::HttpReply;
using test::HttpServer;

// 1 MiB, far above the bodies served here, so the size limit does not decide these tests.
constexpr std::uint64_t kLimit = 1 << 20;

// Holds the outcome together with the bytes the sink received, so a test can check both after a
// failure as well.
struct Fetch {
    net::Response response;
    std::string body;
};

// The sink appends to the local result by reference. That works because get returns only when the
// transfer is over, and the body then holds whatever had arrived, also on failure.
Fetch fetch(const std::string& url, net::Options options = {kLimit, {}, {}})
{
    Fetch result;
    result.response = net::get(url, options, [&](const char* data, std::size_t size) {
        result.body.append(data, size);
        return true;
    });
    return result;
}

TEST(CurlLoader, WithoutLibcurlEveryRequestFailsWithTheSameMessage)
{
    const std::string missing = "libcurl was not found on this system: install the curl package (libcurl4) and try again";
    // No such libraries exist, so each open fails. The loader reports that through the usable flag
    // and still returns an object that can be passed to request.
    const net::detail::CurlApi api = net::detail::loadCurl({"libzarnith-no-such-curl.so.4", "libzarnith-no-such-curl.so"});
    EXPECT_FALSE(api.usable);

    // A working server with a real route. If a request did go out it would succeed and be counted,
    // which gives the zero hits at the end their meaning.
    HttpServer server;
    server.route("/x", HttpReply::text("x"));
    // The second round shows that a failed request leaves nothing behind that changes the next
    // one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string body = "stale";
        const net::Response response = net::detail::request(api, server.url("/x"), {kLimit, {}, {}},
                                                            [&](const char* data, std::size_t size) {
                                                                body.append(data, size);
                                                                return true;
                                                            });
        EXPECT_FALSE(response.ok);
        EXPECT_EQ(response.status, 0);
        EXPECT_EQ(response.error, missing);
        // The sink was never called, so the old content is still there.
        EXPECT_EQ(body, "stale");
    }
    // The address is judged before the library.
    const net::Response ftp = net::detail::request(api, "ftp://127.0.0.1/x", {kLimit, {}, {}}, {});
    // This library object is unusable as well, yet the error is about the address. A check in the
    // other order would report libcurl as missing.
    EXPECT_EQ(ftp.error, "invalid address");
    EXPECT_EQ(server.hits("/x"), 0);
}

// The real loader with its fixed names, on a machine without libcurl: this test program
// runs itself again in a private mount namespace in which every libcurl file reads as
// empty (the rest of the system is untouched).
TEST(CurlLoader, WithoutAnyLibcurlFileTheProgramKeepsRunning)
{
    const std::string missing = "libcurl was not found on this system: install the curl package (libcurl4) and try again";
    // The variable marks the copy started below. That copy runs the checks and returns here;
    // without the return it would go on to start another copy of itself.
    if (std::getenv("ZARNITH_TEST_WITHOUT_LIBCURL") != nullptr) {
        HttpServer server;
        server.route("/x", HttpReply::text("x"));
        for (int attempt = 0; attempt < 3; ++attempt) {
            const Fetch result = fetch(server.url("/x"));
            EXPECT_EQ(result.response.error, missing);
            EXPECT_EQ(result.response.status, 0);
        }
        EXPECT_EQ(server.hits("/x"), 0);
        return;
    }

    // The link resolves to the real path of the running binary, whatever name or directory it was
    // started from.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Mounts made after unshare -m stay private to the child and vanish with it. Links are skipped
    // because they lead to the real files, which are covered. Exit code 77 reports a mount that
    // was refused. The path of this program is passed as $0, and exec hands its exit status on.
    // Error output is merged in because popen reads only standard output.
    const std::string command =
        "unshare -m sh -c '"
        "for f in /usr/lib/x86_64-linux-gnu/libcurl*.so* /lib/x86_64-linux-gnu/libcurl*.so* /usr/local/lib/libcurl*.so*; do "
        "  if [ -f \"$f\" ] && [ ! -L \"$f\" ]; then mount --bind /dev/null \"$f\" || exit 77; fi; "
        "done; "
        "ZARNITH_TEST_WITHOUT_LIBCURL=1 exec \"$0\" --gtest_filter=CurlLoader.WithoutAnyLibcurlFileTheProgramKeepsRunning' '"
        + self + "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char chunk[4096];
    std::size_t got = 0;
    // Read to the end before pclose, because a child with much to say would block on a full pipe
    // and never finish.
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, got);
    const int status = pclose(pipe);
    // These are signs that the setup failed, not the loader: 77 comes from the script, 127 is the
    // shell's code for a command it could not find, and the texts come from unshare itself.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 77 || WEXITSTATUS(status) == 127
        || output.find("unshare failed") != std::string::npos || output.find("unshare:") != std::string::npos)
        GTEST_SKIP() << "no private mount namespace here: " << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    // Exit status 0 is not enough, since gtest also returns it when the filter matches no test.
    // The summary line proves that the child ran this one.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST(CurlLoader, StopsAtTheFirstLibraryThatOpens)
{
    // libm opens but has none of libcurl's functions: libcurl is not tried after it.
    EXPECT_FALSE(net::detail::loadCurl({"libm.so.6", "libcurl.so.4"}).usable);

    // The opposite case: the first name does not open, so the loader moves on to the second.
    const net::detail::CurlApi api = net::detail::loadCurl({"libzarnith-no-such-curl.so.4", "libcurl.so.4"});
    // Stops here on failure, since the request below needs a loaded library.
    ASSERT_TRUE(api.usable);
    HttpServer server;
    server.route("/x", HttpReply::text("through the second name"));
    std::string body;
    const net::Response response = net::detail::request(api, server.url("/x"), {kLimit, {}, {}},
                                                        [&](const char* data, std::size_t size) {
                                                            body.append(data, size);
                                                            return true;
                                                        });
    EXPECT_TRUE(response.ok) << response.error;
    EXPECT_EQ(body, "through the second name");
}

TEST(CurlLoader, ABadAddressNeverLoadsLibcurl)
{
    // Needs a process of its own: another test may already have loaded the library.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the binary afresh for this block. RTLD_NOLOAD only asks whether
    // the library is already in memory and never loads it, so the three probes do not disturb what
    // they measure. The child exits with 0 only if the library was absent before and after the ftp
    // address, present after the http one, and the error was the expected one.
    EXPECT_EXIT(
        {
            const bool loadedBefore = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD) != nullptr;
            std::string body;
            const net::Response response = net::getText("ftp://127.0.0.1/x", body, {kLimit, {}, {}});
            const bool loadedAfter = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD) != nullptr;
            // A well-formed address does load it (port 1 on loopback: nobody answers).
            net::getText("http://127.0.0.1:1/x", body, {kLimit, {}, {}});
            const bool loadedByRequest = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD) != nullptr;
            std::exit(!loadedBefore && !loadedAfter && loadedByRequest && response.error == "invalid address" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The framing of an answer is the network library's own to check; WinHTTP does it out of sight
// (and Wine's WinHTTP lets these through).
// Beyond the seven entry points every libcurl has, the rest is optional: without reset and the
// share functions each request gets a handle of its own, as in a libcurl that lacks them.
TEST(CurlLoader, WithoutTheOptionalEntryPointsRequestsRunOnHandlesOfTheirOwn)
{
    const struct {
        const char* name;
        bool optional;
        int connections;
        std::size_t idle;
    } cases[] = {
        {"with every entry point", true, 1, 1},
        {"without reset and share", false, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        net::detail::CurlApi api = net::detail::loadCurl({"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"});
        ASSERT_TRUE(api.usable);
        if (!c.optional) {
            api.easyReset = nullptr;
            api.shareInit = nullptr;
            api.shareSetopt = nullptr;
            api.shareCleanup = nullptr;
            api.pool = std::make_shared<net::detail::HandlePool>(api);
        }
        EXPECT_EQ(api.pool->share() != nullptr, c.optional);
        HttpServer server;
        server.keepConnectionsOpen();
        server.route("/x", HttpReply::text("x"));
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::string body;
            const net::Response response = net::detail::request(api, server.url("/x"), {kLimit, {}, {}},
                                                                [&](const char* data, std::size_t size) {
                                                                    body.append(data, size);
                                                                    return true;
                                                                });
            EXPECT_TRUE(response.ok) << response.error.str();
            EXPECT_EQ(body, "x");
        }
        EXPECT_EQ(server.connections(), c.connections);
        EXPECT_EQ(api.pool->idle(), c.idle);
    }
}

// The framing of an answer is the network library's own to check; WinHTTP does it out of sight
// (and Wine's WinHTTP lets these through).
TEST(HttpGet, BrokenFramingEndsInAMessage)
{
    const std::string prefix = "the connection to 127.0.0.1 failed: ";
    // The chunk size "zz" is not hexadecimal. In the last row "10" is hexadecimal for 16 bytes, of
    // which only 3 arrive before the connection ends.
    const std::pair<const char*, std::string> cases[] = {
        {"huge header", "HTTP/1.1 200 OK\r\nX-Big: " + std::string(400000, 'x') + "\r\n\r\n"},
        {"broken chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n"},
        {"chunks cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc"},
    };
    HttpServer server;
    for (const auto& [name, raw] : cases) {
        SCOPED_TRACE(name);
        // Setting the route again replaces the previous answer, so one server serves all the rows.
        server.route("/bad", HttpReply::rawBytes(raw));
        const Fetch result = fetch(server.url("/bad"));
        EXPECT_FALSE(result.response.ok);
        EXPECT_TRUE(result.response.error.str().starts_with(prefix)) << result.response.error;
        // The prefix alone would pass the check above. The extra length shows that a reason
        // follows it.
        EXPECT_GT(result.response.error.str().size(), prefix.size()) << "libcurl's reason is missing";
    }
}

TEST(NetworkFailureText, MissingLibcurlKeepsItsWords)
{
    HttpServer server;
    const net::detail::CurlApi none = net::detail::loadCurl({"libzarnith-no-such-curl.so.4"});
    // Neither the absent route nor the empty sink matters, because the request ends before it
    // reaches them.
    const net::Response missing = net::detail::request(none, server.url("/x"), {1 << 20, {}, {}}, {});
    EXPECT_EQ(missing.failure, net::Failure::LibraryMissing);
    // The library's message starts with a small letter. As a sentence of its own it gets a
    // capital, so "libcurl" becomes "Libcurl".
    EXPECT_EQ(net::failureSentence(missing),
              "Libcurl was not found on this system: install the curl package (libcurl4) and try again.");
    // The sentence already holds the whole message, so nothing is offered a second time as detail.
    EXPECT_EQ(net::failureDetail(missing), "");
}

} // namespace
} // namespace zarnith
