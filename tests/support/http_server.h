// A small HTTP/1.1 server on 127.0.0.1 for tests: real sockets, its own thread, one
// thread per connection. Every answer closes its connection ("Connection: close") unless
// keepConnectionsOpen() was called.
//
//   zarnith::test::HttpServer server;
//   server.route("/v1/downloads.json", HttpReply::text(json));
//   server.route("/big", HttpReply::bytes(1024));
//   std::string url = server.url("/big");            // http://127.0.0.1:<port>/big
//   ... net::get(url, ...) ...
//   EXPECT_EQ(server.hits("/big"), 1);
//
// The destructor releases stalled answers, closes every connection and joins all threads.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace zarnith::test {

// One request as the server received it.
struct HttpRequest {
    std::string method;                                       // "GET"
    std::string target;                                       // path with query, as sent
    std::string path;                                         // target without query
    std::vector<std::pair<std::string, std::string>> headers; // in order, names as sent
    int connection = 0; // which connection carried it: 1 for the first the server accepted, ...

    // Value of the first header with this name (case-insensitive), or empty.
    std::string header(std::string_view name) const;
};

// What the server answers. Defaults: 200, the body with a matching Content-Length.
struct HttpReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers; // extra headers
    std::string body;

    // Content-Length to announce instead of the body's size (announce less than is
    // sent to send more bytes than announced, more to end the body early).
    std::optional<std::uint64_t> contentLength;
    // Send no Content-Length at all: the body ends when the connection closes.
    bool omitContentLength = false;

    // Stall after the headers and this many body bytes until releaseStalls() is
    // called, the client goes away or the server is destroyed; then send the rest.
    std::optional<std::size_t> stallAfter;

    // Send the body `trickleBytes` at a time with a pause of `trickleEvery` after each
    // piece (a slow or trickling server), until it is sent or the client goes away.
    std::optional<std::chrono::milliseconds> trickleEvery;
    std::size_t trickleBytes = 1;

    // When set, these bytes are sent instead of a composed answer (for malformed
    // answers); an empty string sends nothing at all. The connection then closes.
    std::optional<std::string> raw;

    static HttpReply text(std::string body, std::string contentType = "text/plain");
    static HttpReply json(std::string body);
    // Exactly `count` bytes of patternBytes(count).
    static HttpReply bytes(std::size_t count);
    // A status without body (204, 404, ...), with a short text body for statuses >= 400.
    static HttpReply withStatus(int code);
    // A redirect to `location` (absolute URL or path).
    static HttpReply redirect(std::string location, int code = 302);
    // Headers (with Content-Length of `body`) and the first `after` bytes, then a stall.
    static HttpReply stall(std::string body = patternBytes(4096), std::size_t after = 0);
    static HttpReply rawBytes(std::string bytes);
    // The body in pieces of `bytes` with a pause of `every` after each.
    static HttpReply trickle(std::string body, std::size_t bytes, std::chrono::milliseconds every);

    // Deterministic, non-repeating-per-block test data of the given size.
    static std::string patternBytes(std::size_t count);
};

using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

// One artifact for serveReleaseList(): the jar's bytes and what the list says of it.
struct ServedRelease {
    std::string bytes = HttpReply::patternBytes(4096);
    std::string fileName = "zarnith-1.0.3.jar";
    std::string version = "1.0.3";
    std::string channel = "stable";
    std::string minecraft = "1.21.11";
    std::string loader = "fabric";
    std::string profileId = "zarnith-default";
    std::uint64_t sequence = 1;
    std::string loaderRequirement = ">=0.16.5"; // "fabricLoader"; empty leaves "requirements" out
    std::string changelog = "Test notes.";
    // Size and digest the list announces; empty/unset means the real ones of `bytes`.
    std::optional<std::uint64_t> announcedSize;
    std::string announcedSha256;
};

class HttpServer {
public:
    HttpServer();  // binds 127.0.0.1 on a free port and starts serving
    ~HttpServer(); // releases stalls, closes connections, joins all threads
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    std::uint16_t port() const { return mPort; }
    std::string origin() const;                  // "http://127.0.0.1:<port>"
    std::string url(std::string_view path) const; // origin() + path

    // Answers requests whose path (without query) equals `path`; a later route for
    // the same path replaces the earlier one. Unrouted paths answer 404.
    void route(const std::string& path, HttpReply reply);
    void route(const std::string& path, HttpHandler handler);
    // `path` redirects to path + "/1", that to path + "/2", ... and the last of
    // `hops` redirects to `target` (a path on this server or an absolute URL).
    void redirectChain(const std::string& path, int hops, const std::string& target);

    // Serves each artifact at "/artifacts/sha256/<digest>/<fileName>" and, at
    // `listPath`, a release list (schemaVersion 1) naming them with URLs on this
    // server's origin. Returns the list's URL.
    std::string serveReleaseList(const std::string& listPath, const std::vector<ServedRelease>& releases);
    // The release list document serveReleaseList() serves (without serving anything).
    nlohmann::json releaseList(const std::vector<ServedRelease>& releases) const;
    std::string artifactUrl(const ServedRelease& release) const;

    // From now on a plain answer (whole, with its length) leaves its connection open for the
    // client's next request, as real servers do.
    void keepConnectionsOpen();
    // Connections accepted so far.
    int connections() const;

    // Requests received so far for a path (without query), and all of them in order.
    int hits(const std::string& path) const;
    std::vector<HttpRequest> requests() const;

    // Lets every stalled answer (current and later ones) go on.
    void releaseStalls();
    // Waits until at least `count` answers have entered their stall in total.
    // Returns false when the timeout passes first (a generous default).
    bool waitForStalls(int count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Waits until at least `count` requests for `path` have arrived.
    bool waitForHits(const std::string& path, int count, std::chrono::milliseconds timeout = std::chrono::seconds(60));

private:
    using Socket = std::intptr_t; // see support/http_server_socket.h

    void acceptLoop();
    void serve(Socket fd, int connection);
    bool stillConnected(Socket fd, int milliseconds);
    bool stallUntilReleased(Socket fd);
    bool pauseWhileConnected(Socket fd, std::chrono::milliseconds pause);
    HttpReply answer(const HttpRequest& request);

    Socket mListenFd = -1;
    std::uint16_t mPort = 0;

    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::map<std::string, HttpHandler> mRoutes;
    std::vector<HttpRequest> mRequests;
    std::vector<Socket> mOpenFds;
    int mStalls = 0;
    int mAccepted = 0;
    bool mKeepAlive = false;
    bool mReleased = false;
    bool mStopping = false;

    std::vector<std::thread> mConnections;
    std::thread mAcceptThread;
};

} // namespace zarnith::test
