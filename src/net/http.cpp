/*
 * Runs one GET through a platform backend and turns what happened into a Response. get and getText
 * lead to request, which checks the address, copies the user agent and hands the performer a
 * Transfer; the backend feeds body chunks to accept and finally returns an Outcome. request then
 * weighs that Outcome against any reason the Transfer recorded. The user agent is the only state
 * shared between requests.
 */
#include "net/http.h"

#include "net/http_backend.h"
#include "net/urls.h"

#include <mutex>
#include <utility>

namespace zarnith::net {

namespace {

std::mutex gAgentMutex;
std::string gAgent = "ZarnithInstaller";

// A backend's text may quote what a server sent; it must not reach a terminal with control bytes.
std::string plainDetail(const std::string& text)
{
    std::string detail = text;
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there,
    // compare below 0x20 and be blanked.
    for (char& c : detail)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    while (!detail.empty() && detail.back() == ' ')
        detail.pop_back();
    return detail;
}

catalog::Message httpStatusError(const std::string& host, std::int32_t status)
{
    // TRANSLATORS: %1$s is a host name, %2$s an HTTP status number such as 404.
    return catalog::msg("%1$s answered with HTTP %2$s", host, status);
}

} // namespace

namespace detail {

bool Transfer::accept(const char* data, std::size_t size)
{
    if (cancelled()) {
        mError = catalog::msg("cancelled");
        mFailure = Failure::Cancelled;
        return false;
    }
    // Checked before the sink sees anything, so an oversized answer is never stored.
    mReceived += size;
    // The limit itself is allowed: with maxBytes 100, chunks of 60 and 40 pass and one more byte
    // is refused. A maxBytes of 0 refuses any non-empty chunk; it does not mean unlimited.
    if (mReceived > mOptions.maxBytes) {
        mError = catalog::msg("the server sent more data than expected");
        mFailure = Failure::TooMuchData;
        return false;
    }
    if (!mSink || !mSink(data, size)) {
        if (mError.empty()) {
            mError = catalog::msg("the download could not be saved");
            mFailure = Failure::NotSaved;
        }
        return false;
    }
    if (mOptions.progress)
        mOptions.progress(mReceived, mExpected);
    return true;
}

void Transfer::announce(std::uint64_t total)
{
    // A zero is ignored so that it cannot erase a length already announced.
    if (total > 0)
        mExpected = total;
}

Response request(const std::string& url, const Options& options, const Sink& sink, const Performer& performer)
{
    Response response;
    const std::optional<Url> parsed = parseUrl(url);
    if (!parsed) {
        response.error = catalog::msg("invalid address");
        response.failure = Failure::InvalidAddress;
        return response;
    }
    const std::string& host = parsed->host;
    response.host = host;

    std::string agent;
    {
        // The lock covers only this copy and is released before the blocking transfer, so
        // setUserAgent need not wait for a download.
        std::lock_guard lock(gAgentMutex);
        agent = gAgent;
    }
    Transfer transfer(options, sink);
    const Outcome outcome = performer(agent, transfer);
    response.status = outcome.status;

    if (outcome.completed && response.status == 200) {
        response.ok = true;
    } else if (outcome.completed) {
        response.error = httpStatusError(host, response.status);
        response.failure = Failure::HttpStatus;
    } else if (!transfer.error().empty()) {
        // The Transfer's reason goes before the backend's: when accept refuses a chunk, libcurl
        // reports just a write error, which classify turns into Other.
        response.error = transfer.error();
        response.failure = transfer.failure();
    } else if (outcome.failure == Failure::LibraryMissing) {
        response.error = outcome.unavailable;
        response.failure = Failure::LibraryMissing;
    } else {
        response.failure = outcome.failure;
        response.detail = plainDetail(outcome.detail);
        // A backend may also stop at a bad status with completed still false, as libcurl does
        // under CURLOPT_FAILONERROR.
        if (outcome.failure == Failure::HttpStatus)
            response.error = httpStatusError(host, response.status);
        else if (outcome.failure == Failure::NameNotResolved && !outcome.proxy)
            response.error = catalog::msg("couldn't find %1$s (check your internet connection or DNS)", host);
        else
            response.error = catalog::msg("the connection to %1$s failed: %2$s", host, response.detail);
    }
    return response;
}

} // namespace detail

Response get(const std::string& url, const Options& options, const Sink& sink)
{
    return detail::request(url, options, sink, [&url](const std::string& agent, detail::Transfer& transfer) {
        return detail::perform(url, agent, transfer);
    });
}

Response getText(const std::string& url, std::string& body, Options options)
{
    body.clear();
    // options.maxBytes bounds how far body can grow, since accept checks the limit before this
    // sink runs.
    return get(url, options, [&body](const char* data, std::size_t size) {
        body.append(data, size);
        return true;
    });
}

void setUserAgent(std::string agent)
{
    std::lock_guard lock(gAgentMutex);
    gAgent = std::move(agent);
}

} // namespace zarnith::net
