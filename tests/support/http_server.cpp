/*
 * Plays scripted answers to real HTTP clients over loopback sockets. The constructor binds a port
 * and starts an accept thread, which hands each accepted connection to a thread of its own running
 * serve(). That thread reads a request head, records it, looks up a handler by path and sends the
 * reply, possibly stalled, trickled or malformed. mMutex guards the routes, recorded requests,
 * open sockets, counters and flags, while mChanged wakes tests waiting for hits or stalls.
 * Handlers and socket reads and sends run without the lock. Shutdown sets mStopping, shuts the
 * open sockets down and then joins the threads, so blocked reads end first.
 */
#include "support/http_server.h"

#include "net/sha256.h"
#include "support/http_server_socket.h"

#include <algorithm>
#include <cstring>

namespace zarnith::test {

namespace {

// Folds ASCII letters only, independent of the locale, which is enough for header names.
bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The result is a view into `text`, so it must be copied before the underlying string goes away.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

const char* reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

bool statusHasNoBody(int status)
{
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

// Reads one request head (up to the blank line). False when the client closed or sent
// nothing sensible.
bool readRequest(sockets::Handle fd, HttpRequest& request)
{
    std::string head;
    char chunk[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        // Checked before each read, so a head can exceed 65536 bytes by at most one 4096-byte
        // chunk.
        if (head.size() > 65536)
            return false;
        const long got = sockets::receive(fd, chunk, sizeof chunk);
        if (got <= 0)
            return false;
        head.append(chunk, std::size_t(got));
        // Not HTTP (a TLS handshake after a redirect to https, say): hang up at once
        // rather than wait for a blank line that never comes.
        if (head[0] < 'A' || head[0] > 'Z')
            return false;
    }
    // Whatever came after the blank line is dropped here, so a request body is not recorded, and a
    // client on a kept-open connection has to wait for its answer before sending the next request.
    head.resize(head.find("\r\n\r\n"));

    std::string_view rest = head;
    const std::size_t lineEnd = rest.find("\r\n");
    std::string_view line = rest.substr(0, lineEnd);
    // A request without headers has no line break left in `head`; `line` is then the whole text
    // and `rest` is empty.
    rest = lineEnd == std::string_view::npos ? std::string_view() : rest.substr(lineEnd + 2);

    const std::size_t firstSpace = line.find(' ');
    // For "GET /big?x=1 HTTP/1.1" the spaces are at 3 and 12, so the target is the 8 characters
    // from 4, "/big?x=1", and the path becomes "/big".
    const std::size_t secondSpace = line.find(' ', firstSpace == std::string_view::npos ? 0 : firstSpace + 1);
    if (firstSpace == std::string_view::npos || secondSpace == std::string_view::npos)
        return false;
    request.method = std::string(line.substr(0, firstSpace));
    request.target = std::string(line.substr(firstSpace + 1, secondSpace - firstSpace - 1));
    // Without a '?', find() gives npos and substr() copies the whole target.
    request.path = request.target.substr(0, request.target.find('?'));

    while (!rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        const std::string_view headerLine = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        const std::size_t colon = headerLine.find(':');
        // A line without a colon is skipped; it does not fail the request.
        if (colon == std::string_view::npos)
            continue;
        request.headers.emplace_back(std::string(trim(headerLine.substr(0, colon))),
                                     std::string(trim(headerLine.substr(colon + 1))));
    }
    return true;
}

} // namespace

std::string HttpRequest::header(std::string_view name) const
{
    // The first match wins. A missing header and one with an empty value both give "", so callers
    // that must tell them apart have to look through `headers`.
    for (const auto& [key, value] : headers) {
        if (equalsIgnoreCase(key, name))
            return value;
    }
    return {};
}

HttpReply HttpReply::text(std::string body, std::string contentType)
{
    HttpReply reply;
    reply.headers.emplace_back("Content-Type", std::move(contentType));
    reply.body = std::move(body);
    return reply;
}

HttpReply HttpReply::json(std::string body)
{
    return text(std::move(body), "application/json");
}

HttpReply HttpReply::bytes(std::size_t count)
{
    return text(patternBytes(count), "application/octet-stream");
}

HttpReply HttpReply::withStatus(int code)
{
    // withStatus(404) carries the body "Not Found\n"; withStatus(302) has no body and no Location,
    // which redirect() adds.
    HttpReply reply = code >= 400 ? text(std::string(reasonPhrase(code)) + "\n") : HttpReply();
    reply.status = code;
    return reply;
}

HttpReply HttpReply::redirect(std::string location, int code)
{
    HttpReply reply;
    reply.status = code;
    reply.headers.emplace_back("Location", std::move(location));
    return reply;
}

HttpReply HttpReply::stall(std::string body, std::size_t after)
{
    HttpReply reply = text(std::move(body), "application/octet-stream");
    // stallAfter is tested for being set, not for its value: 0 stalls right after the headers, and
    // a value past the end is cut to the body's size, which stalls after the last byte.
    reply.stallAfter = std::min(after, reply.body.size());
    return reply;
}

HttpReply HttpReply::rawBytes(std::string bytes)
{
    HttpReply reply;
    reply.raw = std::move(bytes);
    return reply;
}

HttpReply HttpReply::trickle(std::string body, std::size_t bytes, std::chrono::milliseconds every)
{
    // contentLength stays unset, so serve() announces the full body size up front although the
    // pieces arrive slowly.
    HttpReply reply;
    reply.body = std::move(body);
    reply.trickleBytes = bytes;
    reply.trickleEvery = every;
    return reply;
}

std::string HttpReply::patternBytes(std::size_t count)
{
    // xorshift: cheap, and no two 64-byte blocks of a test body look alike.
    std::string out(count, '\0');
    // The state must not start at zero, because xorshift would then yield zeros forever. With a
    // fixed start, equal counts give equal bytes and a shorter body is a prefix of a longer one.
    std::uint32_t x = 0x9e3779b9u;
    for (std::size_t i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = char(x & 0xff);
    }
    return out;
}

HttpServer::HttpServer()
{
    // Listening comes before the thread starts, so mPort is set before acceptLoop() runs and url()
    // is usable once the constructor returns.
    mListenFd = sockets::listenOnLoopback(mPort);
    mAcceptThread = std::thread([this] { acceptLoop(); });
}

HttpServer::~HttpServer()
{
    {
        // serve() removes and closes its socket under this same lock, so each handle in mOpenFds
        // is still open when it is shut down here. The lock must be released before the joins,
        // since the threads need it to finish.
        std::lock_guard lock(mMutex);
        mStopping = true;
        mReleased = true;
        for (sockets::Handle fd : mOpenFds)
            sockets::shutdownBoth(fd);
    }
    mChanged.notify_all();
    sockets::knock(mPort); // the accept loop sees the stop at once
    // Joined before the connections because the accept thread is the one that appends to
    // mConnections; afterwards the vector no longer changes and can be walked without a lock.
    mAcceptThread.join();
    for (std::thread& connection : mConnections)
        connection.join();
    sockets::closeSocket(mListenFd);
}

std::string HttpServer::origin() const
{
    return "http://127.0.0.1:" + std::to_string(mPort);
}

std::string HttpServer::url(std::string_view path) const
{
    return origin() + std::string(path);
}

void HttpServer::route(const std::string& path, HttpReply reply)
{
    route(path, [reply = std::move(reply)](const HttpRequest&) { return reply; });
}

void HttpServer::route(const std::string& path, HttpHandler handler)
{
    std::lock_guard lock(mMutex);
    // A request already being answered keeps the handler that answer() copied, so replacing a
    // route affects later lookups.
    mRoutes[path] = std::move(handler);
}

void HttpServer::redirectChain(const std::string& path, int hops, const std::string& target)
{
    // A target starting with "/" is taken as a path on this server; anything else goes into the
    // Location header unchanged.
    const std::string finalUrl = target.rfind("/", 0) == 0 ? url(target) : target;
    // redirectChain("/a", 3, "/end") routes /a to /a/1, /a/1 to /a/2 and /a/2 to /end. With zero
    // hops no route is added.
    for (int hop = 0; hop < hops; ++hop) {
        const std::string from = hop == 0 ? path : path + "/" + std::to_string(hop);
        const std::string to = hop + 1 == hops ? finalUrl : url(path + "/" + std::to_string(hop + 1));
        route(from, HttpReply::redirect(to));
    }
}

std::string HttpServer::artifactUrl(const ServedRelease& release) const
{
    // Uses the digest of the real bytes even when announcedSha256 is set, so a list with a wrong
    // digest still points at a URL that serves the file.
    return url("/artifacts/sha256/" + Sha256::hex(release.bytes) + "/" + release.fileName);
}

nlohmann::json HttpServer::releaseList(const std::vector<ServedRelease>& releases) const
{
    nlohmann::json downloads = nlohmann::json::array();
    for (const ServedRelease& release : releases) {
        nlohmann::json entry = {
            {"profileId", release.profileId},
            {"channel", release.channel},
            {"minecraft", release.minecraft},
            {"loader", release.loader},
            {"releaseId", release.profileId + "-" + release.channel + "-" + std::to_string(release.sequence)},
            {"version", release.version},
            {"fileName", release.fileName},
            {"url", artifactUrl(release)},
            {"sha256", release.announcedSha256.empty() ? Sha256::hex(release.bytes) : release.announcedSha256},
            {"sizeBytes", release.announcedSize.value_or(release.bytes.size())},
            {"sequence", release.sequence},
            {"changelog", {{"en_us", release.changelog}}},
        };
        // The key is built from the loader's name, "fabricLoader" for "fabric". The double braces
        // make nlohmann build an object instead of a two-element array.
        if (!release.loaderRequirement.empty())
            entry["requirements"] = {{release.loader + "Loader", release.loaderRequirement}};
        downloads.push_back(std::move(entry));
    }
    return {{"schemaVersion", 1}, {"downloads", std::move(downloads)}};
}

std::string HttpServer::serveReleaseList(const std::string& listPath, const std::vector<ServedRelease>& releases)
{
    for (const ServedRelease& release : releases) {
        const std::string artifact = artifactUrl(release);
        // Routes are keyed by path, so the origin is cut off the artifact's URL.
        route(artifact.substr(origin().size()), HttpReply::text(release.bytes, "application/java-archive"));
    }
    // Routed after the artifacts, so a client that can fetch the list can fetch what it names.
    route(listPath, HttpReply::json(releaseList(releases).dump(2)));
    return url(listPath);
}

void HttpServer::keepConnectionsOpen()
{
    std::lock_guard lock(mMutex);
    // serve() reads this flag for each request, so it also affects connections that are already
    // open.
    mKeepAlive = true;
}

int HttpServer::connections() const
{
    std::lock_guard lock(mMutex);
    return mAccepted;
}

int HttpServer::hits(const std::string& path) const
{
    std::lock_guard lock(mMutex);
    return int(std::count_if(mRequests.begin(), mRequests.end(),
                             [&](const HttpRequest& request) { return request.path == path; }));
}

std::vector<HttpRequest> HttpServer::requests() const
{
    std::lock_guard lock(mMutex);
    return mRequests;
}

void HttpServer::releaseStalls()
{
    {
        std::lock_guard lock(mMutex);
        // Never reset: later stalls pass straight through. A waiting answer notices the flag at
        // its next poll, about 20 ms later at most.
        mReleased = true;
    }
    mChanged.notify_all();
}

bool HttpServer::waitForStalls(int count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mMutex);
    // mStalls counts up and never drops, so waiting for a second stall needs a count of 2, even if
    // the first has ended.
    return mChanged.wait_for(lock, timeout, [&] { return mStalls >= count; });
}

bool HttpServer::waitForHits(const std::string& path, int count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mMutex);
    // Counts in place because hits() would lock mMutex again, and a std::mutex must not be locked
    // twice by one thread.
    return mChanged.wait_for(lock, timeout, [&] {
        return std::count_if(mRequests.begin(), mRequests.end(),
                             [&](const HttpRequest& request) { return request.path == path; }) >= count;
    });
}

void HttpServer::acceptLoop()
{
    for (;;) {
        // The stop flag is also looked at now and then, in case the destructor's knock got lost.
        const int ready = sockets::waitReadable(mListenFd, 200);
        {
            std::lock_guard lock(mMutex);
            if (mStopping)
                return;
        }
        if (ready < 0)
            return;
        if (ready == 0)
            continue;
        const sockets::Handle fd = sockets::acceptConnection(mListenFd);
        if (fd < 0)
            continue;
        int connection = 0;
        {
            std::lock_guard lock(mMutex);
            // Stopping may have begun since the check above. The destructor has then already gone
            // through mOpenFds, so a socket added now would not be shut down and joining its
            // thread could hang.
            if (mStopping) {
                sockets::closeSocket(fd);
                return;
            }
            mOpenFds.push_back(fd);
            connection = ++mAccepted;
        }
        // Threads of finished connections stay in the vector until the destructor joins them.
        mConnections.emplace_back([this, fd, connection] { serve(fd, connection); });
    }
}

HttpReply HttpServer::answer(const HttpRequest& request)
{
    // The handler is copied under the lock but called outside it, so it may call route() or hits()
    // without deadlock. Connections run in parallel, so a handler with state of its own must
    // synchronize it.
    HttpHandler handler;
    {
        std::lock_guard lock(mMutex);
        auto found = mRoutes.find(request.path);
        if (found != mRoutes.end())
            handler = found->second;
    }
    if (!handler)
        return HttpReply::withStatus(404);
    return handler(request);
}

// Waits up to `milliseconds` for the client to send something (read and dropped) or hang up;
// false when it hung up or the connection failed.
bool HttpServer::stillConnected(sockets::Handle fd, int milliseconds)
{
    const int ready = sockets::waitReadable(fd, milliseconds);
    if (ready < 0)
        return false;
    if (ready == 0)
        return true;
    char scratch[512];
    return sockets::receive(fd, scratch, sizeof scratch) > 0;
}

// Waits `pause`; false as soon as the client goes away or the server is stopping.
bool HttpServer::pauseWhileConnected(sockets::Handle fd, std::chrono::milliseconds pause)
{
    // A fixed end time keeps early wake-ups from stretching the pause. Slices of at most 20 ms let
    // a stop be noticed soon: a 50 ms pause waits roughly 20, 20 and 10.
    const auto end = std::chrono::steady_clock::now() + pause;
    for (;;) {
        {
            std::lock_guard lock(mMutex);
            if (mStopping)
                return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        if (!stillConnected(fd, int(std::min<long long>(left.count(), 20))))
            return false;
    }
}

// True when released; false when the client went away or the server is stopping.
bool HttpServer::stallUntilReleased(sockets::Handle fd)
{
    {
        std::lock_guard lock(mMutex);
        // Counted after serve() has sent the headers and first bytes, and even if stalls were
        // already released.
        ++mStalls;
    }
    mChanged.notify_all();
    for (;;) {
        {
            std::lock_guard lock(mMutex);
            // Tested before mReleased because the destructor sets both flags, and the rest of the
            // body should not be sent then.
            if (mStopping)
                return false;
            if (mReleased)
                return true;
        }
        if (!stillConnected(fd, 20))
            return false;
    }
}

void HttpServer::serve(sockets::Handle fd, int connection)
{
    HttpRequest request;
    bool next = readRequest(fd, request);
    // Another round happens only through the keep-alive branch; the other answers leave `next`
    // false and go on to the half-close.
    while (next) {
        next = false;
        request.connection = connection;
        bool keepAlive = false;
        {
            std::lock_guard lock(mMutex);
            // Recorded before the answer is made, so waitForHits() can return while the reply is
            // still unsent, and a handler finds its own request already counted.
            mRequests.push_back(request);
            keepAlive = mKeepAlive && !mStopping;
        }
        mChanged.notify_all();

        const HttpReply reply = answer(request);
        // Only an answer whose end the client can tell leaves the connection open.
        keepAlive = keepAlive && !reply.raw && !reply.trickleEvery && !reply.stallAfter && !reply.contentLength &&
                    !reply.omitContentLength;
        // Tests whether `raw` is set, not whether it has content, so an empty string sends nothing
        // and goes on to the half-close.
        if (reply.raw) {
            sockets::sendAll(fd, *reply.raw);
        } else {
            const bool bodyless = statusHasNoBody(reply.status);
            std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
            for (const auto& [name, value] : reply.headers)
                head += name + ": " + value + "\r\n";
            // An explicit length takes precedence over omitContentLength and is written even for a
            // status without body; the body itself is not cut or padded to fit.
            if (reply.contentLength)
                head += "Content-Length: " + std::to_string(*reply.contentLength) + "\r\n";
            else if (!reply.omitContentLength && !bodyless)
                head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
            head += keepAlive ? "\r\n" : "Connection: close\r\n\r\n";

            const std::string_view body = bodyless ? std::string_view() : std::string_view(reply.body);
            if (reply.trickleEvery) {
                // A step of 0 would never advance the loop. A 10-byte body in steps of 4 goes out
                // as 4, 4 and 2 bytes, with a pause after the last piece too.
                const std::size_t step = std::max<std::size_t>(1, reply.trickleBytes);
                bool going = sockets::sendAll(fd, head);
                for (std::size_t at = 0; going && at < body.size(); at += step)
                    going = sockets::sendAll(fd, body.substr(at, step)) && pauseWhileConnected(fd, *reply.trickleEvery);
            } else if (reply.stallAfter) {
                // Clamped again because a handler can set stallAfter directly and a bodyless
                // status empties `body`; substr() throws for a start beyond the end.
                const std::size_t first = std::min(*reply.stallAfter, body.size());
                if (sockets::sendAll(fd, head + std::string(body.substr(0, first))) && stallUntilReleased(fd))
                    sockets::sendAll(fd, body.substr(first));
            } else if (keepAlive) {
                // readRequest() appends to `headers`, so the old request must be cleared or its
                // headers would show up in the next one.
                request = HttpRequest();
                // Blocks until the client sends again or hangs up; the destructor's shutdown ends
                // the wait as well.
                next = sockets::sendAll(fd, head + std::string(body)) && readRequest(fd, request);
                continue;
            } else {
                sockets::sendAll(fd, head + std::string(body));
            }
        }

        // Half-close and wait for the client to hang up, so that an unread request byte
        // cannot turn the close into a reset that destroys the answer in flight.
        sockets::shutdownSending(fd);
        // A client that keeps its side open holds this thread here until the server stops.
        for (;;) {
            {
                std::lock_guard lock(mMutex);
                if (mStopping)
                    break;
            }
            if (!stillConnected(fd, 50))
                break;
        }
    }

    // Held through the close, so the destructor cannot shut down a handle that is already closed.
    // Erasing comes first because the system may give the same handle to a new connection once it
    // is closed.
    std::lock_guard lock(mMutex);
    mOpenFds.erase(std::remove(mOpenFds.begin(), mOpenFds.end(), fd), mOpenFds.end());
    sockets::closeSocket(fd);
}

} // namespace zarnith::test
