// HTTP(S) GET over libcurl's easy interface, opened at run time (never linked), so
// that a machine without libcurl still runs the program and can say what is missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zarnith::net {

// Per-request limits and hooks.
struct Options {
    // Largest body accepted; the transfer fails as soon as more bytes have arrived.
    std::uint64_t maxBytes = 0;
    // Polled during the transfer (also while no data flows); true aborts it. May be empty.
    std::function<bool()> cancelled;
    // After each accepted chunk: bytes received so far, expected total (0 while unknown).
    std::function<void(std::uint64_t received, std::uint64_t total)> progress;
};

// The outcome of one request.
struct Response {
    bool ok = false;        // completed with final status 200
    std::int32_t status = 0; // final HTTP status, 0 when there was no response
    std::string error;      // message for the user when not ok, empty otherwise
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
