// HTTP(S) GET through the system's own stack: libcurl's easy interface on Linux, opened at run
// time (never linked) so that a machine without libcurl still runs the program and can say what
// is missing; WinHTTP on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "catalog/catalog.h"

namespace zarnith::net {

// Per-request limits and hooks.
struct Options {
    // Largest body accepted; the transfer fails as soon as more bytes have arrived.
    std::uint64_t maxBytes = 0;
    // Polled during the transfer (also while no data flows); true aborts it. May be empty.
    std::function<bool()> cancelled;
    // After each accepted chunk: bytes received so far, expected total (0 while unknown).
    std::function<void(std::uint64_t received, std::uint64_t total)> progress;
    // A transfer slower than lowSpeedBytes per second, averaged over lowSpeedSeconds, is
    // cut off as stalled. No real download stays under 1 KiB/s for a minute, while a server
    // trickling a few bytes a second would otherwise hold the installer for days.
    long lowSpeedBytes = 1024;
    long lowSpeedSeconds = 60;
};

// Why a request failed, for choosing the words the player sees (see failure_text.h).
enum class Failure : int {
    None,              // the request succeeded
    InvalidAddress,    // not an http(s) URL
    LibraryMissing,    // the network library is missing, unusable, or it could not start
    NameNotResolved,   // the host name could not be looked up
    ConnectionRefused, // no connection could be made (refused or unreachable)
    TimedOut,          // no answer in time, or the transfer stalled
    Tls,               // the secure connection or the certificate failed, for no reason known below
    TlsUntrusted,      // the certificate is signed by no authority this computer trusts
    TlsClock,          // the certificate is not valid at this computer's time
    TlsOtherName,      // the certificate is for another name than the host's
    RedirectRefused,   // a redirect to http, or too many redirects
    HttpStatus,        // the server answered with a status other than 200
    TooMuchData,       // the body was longer than allowed
    TooLittleData,     // the connection ended before the announced body was complete
    Cancelled,         // the caller's cancel function said so
    NotSaved,          // the sink refused a chunk
    Other,             // any other transfer failure (malformed answer, reset connection, ...)
};

// The outcome of one request.
struct Response {
    bool ok = false;        // completed with final status 200
    std::int32_t status = 0; // final HTTP status, 0 when there was no response
    catalog::Message error; // the layer's own message when not ok (logs, tests), empty otherwise
    Failure failure = Failure::None;
    std::string host;       // lower-case host of the requested URL; empty when it did not parse
    std::string detail;     // the network library's own words for a failure it reported, else empty
};

// Receives the body in order, chunk by chunk; false stops the transfer.
using Sink = std::function<bool(const char* data, std::size_t size)>;

// Streams the body of `url` into `sink`. Runs on the calling thread; blocks until done.
Response get(const std::string& url, const Options& options, const Sink& sink);
// Clears `body`, then collects the whole body in it (on failure: what had arrived).
Response getText(const std::string& url, std::string& body, Options options);
// The User-Agent of every later request.
void setUserAgent(std::string agent);

} // namespace zarnith::net
