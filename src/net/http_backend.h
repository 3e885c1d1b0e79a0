// The one thing each platform's HTTP stack provides behind net::get: moving the bytes of one
// request and saying why a transfer failed. Everything the platforms share (the address check,
// the user agent, limits, cancel, progress and the messages of Response) stays in http.cpp.
#pragma once

#include "net/http.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zarnith::net::detail {

// The caller's side of one transfer. A backend hands it every chunk of the body in order and,
// when it learns it, the announced length; both on the thread that called net::get.
class Transfer {
public:
    Transfer(const Options& options, const Sink& sink) : mOptions(options), mSink(sink) {}

    // Applies cancel, the byte limit (before the sink sees anything), the sink and progress.
    // False: stop the transfer; the reason is recorded.
    bool accept(const char* data, std::size_t size);
    // The body's announced length, for progress; 0 while unknown.
    void announce(std::uint64_t total);
    // The caller's cancel function; for polls while no data flows (records nothing).
    bool cancelled() const { return mOptions.cancelled && mOptions.cancelled(); }

    const Options& options() const { return mOptions; }
    std::uint64_t received() const { return mReceived; }
    // Set when accept refused a chunk.
    const catalog::Message& error() const { return mError; }
    Failure failure() const { return mFailure; }

private:
    const Options& mOptions;
    const Sink& mSink;
    std::uint64_t mReceived = 0;
    std::uint64_t mExpected = 0;
    catalog::Message mError;
    Failure mFailure = Failure::None;
};

// How a backend's transfer ended.
struct Outcome {
    // The answer arrived whole (any status); false for every failure.
    bool completed = false;
    // The final HTTP status, 0 when there was no answer.
    std::int32_t status = 0;
    // Why it did not complete, unless the Transfer recorded its own reason.
    Failure failure = Failure::None;
    // The backend's own words about the failure; may quote the server, so not yet fit for a terminal.
    std::string detail;
    // The message when the backend could not run at all (Failure::LibraryMissing).
    catalog::Message unavailable;
    // NameNotResolved concerned a proxy, not the requested host.
    bool proxy = false;
};

// What moves the bytes of one request: given the user agent and the transfer.
using Performer = std::function<Outcome(const std::string& agent, Transfer& transfer)>;

// One request through `performer`: the address check first (a bad address never reaches the
// backend), then the transfer, then the Response with its message.
Response request(const std::string& url, const Options& options, const Sink& sink, const Performer& performer);

// Runs one GET of `url` (an http(s) address that parseUrl accepted) with the rules every
// backend keeps: status 400 or more ends the transfer before the body; redirects only to
// https, at most 5; 15 s to connect; no overall time limit, but a transfer slower than the
// options' low-speed limit is cut off (Failure::TimedOut); cancel is polled also while no
// data flows (Failure::Cancelled); the system's certificates and proxy settings.
// This platform's backend; net::get uses it.
Outcome perform(const std::string& url, const std::string& agent, Transfer& transfer);

} // namespace zarnith::net::detail
