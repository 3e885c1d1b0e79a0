// A proxy named by libcurl's variables carries every request of an installation, and no_proxy
// sends a host past it; through Debian's tinyproxy on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/http_server.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/tinyproxy.h"

namespace zarnith {
namespace {

namespace fs = std::filesystem;

TEST(ProxyTest, TheProxyCarriesEveryRequestAndNoProxyBypassesIt)
{
    if (!test::Tinyproxy::installed())
        GTEST_SKIP() << "tinyproxy is not installed";
    // Declared before the proxy, which works in this folder, so the folder is destroyed only after
    // the proxy is gone.
    test::TempFolder temp;
    test::Tinyproxy proxy(temp.path());
    ASSERT_TRUE(proxy.listening()) << proxy.log();

    test::HttpServer server;
    const test::ServedRelease served;
    const std::string listUrl = server.serveReleaseList("/v1/downloads.json", {served});
    // The first case unsets both spellings of no_proxy, since an inherited exemption for loopback
    // would send the run past the proxy and fail it.
    const struct {
        const char* name;
        test::EnvironmentChanges environment;
        bool throughProxy;
    } cases[] = {
        {"http_proxy", {{"http_proxy", proxy.url()}, {"no_proxy", std::nullopt}, {"NO_PROXY", std::nullopt}}, true},
        {"no_proxy naming the host", {{"http_proxy", proxy.url()}, {"no_proxy", "127.0.0.1"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Server and proxy serve both cases, so their records add up. If the first run leaves
        // requests 0 to 2, the second checks from 3.
        const std::size_t before = server.requests().size();
        const std::size_t logged = proxy.log().size();
        const fs::path folder = temp / c.name;
        test::EnvironmentChanges environment = c.environment;
        environment.emplace_back("HOME", temp.string());
        const test::ProgramResult result = test::runInstaller(
            {"--install-to", "folder", "--folder", folder.string(), "--manifest-url", listUrl}, environment);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(test::readTestFile(folder / "zarnith-1.0.3.jar") == served.bytes);

        // The list, its signature (absent here) and the jar, each marked by the proxy when it
        // carried them.
        const std::vector<test::HttpRequest> requests = server.requests();
        // Fatal because the loop below checks only the requests that arrived: with none it would
        // pass without testing anything.
        ASSERT_EQ(requests.size() - before, 3u);
        for (std::size_t i = before; i < requests.size(); ++i) {
            SCOPED_TRACE(requests[i].path);
            // Comparing with throughProxy makes one line demand the mark in the first case and its
            // absence in the second.
            EXPECT_EQ(requests[i].header("Via").find("tinyproxy") != std::string::npos, c.throughProxy);
            // Both cases fetch the same list URL, so the first run's entries must be cut off or
            // the second would find them.
            const std::string log = proxy.log().substr(logged);
            EXPECT_EQ(log.find("GET " + server.url(requests[i].target)) != std::string::npos, c.throughProxy);
        }
    }
}

} // namespace
} // namespace zarnith
