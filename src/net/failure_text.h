// The words a player sees for a failed request: one place, so that the install tab, the
// failure screen and the terminal say the same thing.
#pragma once

#include "net/http.h"

#include <string>
#include <string_view>

#include "catalog/catalog.h"

namespace zarnith::net {

// Why the request failed, in plain words that name the host and, where it helps, say what
// to do. Written like the layer's own messages (lower-case start, no final full stop) so it
// reads inside "Couldn't download ZARNITH: " + ... + ".". Where the layer's message is already
// plain (an HTTP status, too much data, a host not found, a missing network library) it is that
// message.
catalog::Message failureReason(const Response& response);

// "<what>: <reason>.", e.g. "Couldn't download ZARNITH: couldn't reach downloads.zarnith.dev.
// Check your internet connection, then try again."
catalog::Message failureMessage(catalog::Message what, const Response& response);

// The reason as a finished sentence of its own, e.g. "Couldn't reach downloads.zarnith.dev.
// Check your internet connection, then try again."
catalog::Message failureSentence(const Response& response);

// The network library's own words when the reason does not already say everything (they help
// whoever diagnoses the problem); empty otherwise.
std::string failureDetail(const Response& response);

// A message for the player may carry the technical detail as a last paragraph, after a
// newline. Screens show it where it fits and drop it first; the terminal prints it after the
// sentence. Without a detail the message is returned unchanged. The detail is never translated.
catalog::Message withDetail(catalog::Message message, std::string_view detail);

struct MessageParts {
    std::string_view text;   // the finished sentence(s)
    std::string_view detail; // empty when there is none
};
MessageParts splitDetail(std::string_view message);

// The same from the message itself, in the current language: a newline inside the sentence
// (from a name the player typed) never passes for the start of the detail.
struct MessageTexts {
    std::string text;
    std::string detail;
};
MessageTexts splitDetail(const catalog::Message& message);

} // namespace zarnith::net
