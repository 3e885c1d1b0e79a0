#include "net/failure_text.h"

#include <optional>

namespace zarnith::net {

namespace {

// Joins a message and its untranslated detail; not a catalog text, so never looked up.
constexpr const char* kWithDetail = "%1$s\n%2$s";

// The sentences for the failures whose words come from the layer itself (Response::error).
catalog::Message layerSentence(const Response& response)
{
    const std::string& host = response.host;
    // Each comparison rebuilds the message with the text and arguments that request or a backend
    // used for it. Reword one side alone and the match fails; the text then drops to the last
    // return, which adds a full stop but leaves the lower-case start.
    const catalog::Message& error = response.error;
    if (error == catalog::msg("invalid address"))
        return catalog::msg("Invalid address.");
    if (error == catalog::msg("the server sent more data than expected"))
        return catalog::msg("The server sent more data than expected.");
    if (error == catalog::msg("the download could not be saved"))
        return catalog::msg("The download could not be saved.");
    if (error == catalog::msg("the network library could not start"))
        return catalog::msg("The network library could not start.");
    if (error == catalog::msg("libcurl was not found on this system: install the curl package (libcurl4) and try again"))
        return catalog::msg("Libcurl was not found on this system: install the curl package (libcurl4) and try again.");
    if (error == catalog::msg("couldn't find %1$s (check your internet connection or DNS)", host))
        return catalog::msg("Couldn't find %1$s (check your internet connection or DNS).", host);
    // Reached when a proxy's name could not be resolved: request words that as a failed connection
    // although the failure is NameNotResolved, and failureSentence sends that value here.
    if (error == catalog::msg("the connection to %1$s failed: %2$s", host, response.detail))
        return catalog::msg("The connection to %1$s failed: %2$s.", host, response.detail);
    if (error == catalog::msg("cancelled"))
        return catalog::msg("Cancelled.");
    // The status sentence starts with the host, which keeps its case.
    // TRANSLATORS: a failure as a sentence of its own; %1$s is the reason, e.g. "example.com answered with HTTP 404".
    return catalog::msg("%1$s.", error);
}

} // namespace

namespace {

// A failure the transport classified, in both of its forms: a reason inside a longer message and
// a sentence of its own. One table keeps the two in step.
struct TransportWords {
    catalog::Message reason;
    catalog::Message sentence;
};

std::optional<TransportWords> transportWords(const Response& response)
{
    const std::string& host = response.host;
    switch (response.failure) {
    case Failure::ConnectionRefused:
        return TransportWords{
            // TRANSLATORS: a reason inside a longer message ("Couldn't download ZARNITH: <reason>."); %1$s is a host name.
            catalog::msg("couldn't reach %1$s. Check your internet connection, then try again", host),
            // TRANSLATORS: %1$s is a host name.
            catalog::msg("Couldn't reach %1$s. Check your internet connection, then try again.", host)};
    case Failure::TimedOut:
        // With a status the server had started to answer: the body stopped coming.
        if (response.status != 0)
            return TransportWords{
                catalog::msg("the download from %1$s stalled. Check your internet connection, then try again", host),
                catalog::msg("The download from %1$s stalled. Check your internet connection, then try again.", host)};
        return TransportWords{
            catalog::msg("%1$s didn't answer in time. Check your internet connection, then try again", host),
            catalog::msg("%1$s didn't answer in time. Check your internet connection, then try again.", host)};
    case Failure::Tls:
        return TransportWords{
            catalog::msg(
                "couldn't make a secure connection to %1$s. Check that your computer's date and time are right, then try again",
                host),
            catalog::msg(
                "Couldn't make a secure connection to %1$s. Check that your computer's date and time are right, then try again.",
                host)};
    case Failure::TlsUntrusted:
        return TransportWords{
            // TRANSLATORS: a reason inside a longer message; %1$s is a host name. Antivirus programs and company
            // networks that inspect secure connections replace the certificate with one of their own.
            catalog::msg("couldn't make a secure connection to %1$s: its certificate isn't signed by an authority this "
                         "computer trusts. An antivirus or a company network may be inspecting connections",
                         host),
            // TRANSLATORS: %1$s is a host name.
            catalog::msg("Couldn't make a secure connection to %1$s: its certificate isn't signed by an authority this "
                         "computer trusts. An antivirus or a company network may be inspecting connections.",
                         host)};
    case Failure::TlsClock:
        return TransportWords{
            catalog::msg("couldn't make a secure connection to %1$s: its certificate isn't valid at this computer's "
                         "time. Check this computer's date and time, then try again",
                         host),
            catalog::msg("Couldn't make a secure connection to %1$s: its certificate isn't valid at this computer's "
                         "time. Check this computer's date and time, then try again.",
                         host)};
    case Failure::TlsOtherName:
        return TransportWords{
            // TRANSLATORS: %1$s is a host name; networks that ask you to sign in first (hotels, schools) answer
            // secure connections with a certificate of their own.
            catalog::msg("couldn't make a secure connection to %1$s: its certificate is for another name. A network "
                         "that asks you to sign in first may be in the way; sign in, then try again",
                         host),
            catalog::msg("Couldn't make a secure connection to %1$s: its certificate is for another name. A network "
                         "that asks you to sign in first may be in the way; sign in, then try again.",
                         host)};
    case Failure::RedirectRefused:
        return TransportWords{
            catalog::msg("%1$s sent the installer on to an address it doesn't trust. Try again later", host),
            catalog::msg("%1$s sent the installer on to an address it doesn't trust. Try again later.", host)};
    case Failure::TooLittleData:
        return TransportWords{
            catalog::msg("the connection to %1$s ended before everything arrived. Try again", host),
            catalog::msg("The connection to %1$s ended before everything arrived. Try again.", host)};
    case Failure::Cancelled:
        return TransportWords{catalog::msg("cancelled"), catalog::msg("Cancelled.")};
    case Failure::Other:
        return TransportWords{catalog::msg("the connection to %1$s failed. Try again in a moment", host),
                              catalog::msg("The connection to %1$s failed. Try again in a moment.", host)};
    case Failure::None:
    case Failure::InvalidAddress:
    case Failure::LibraryMissing:
    case Failure::NameNotResolved:
    case Failure::HttpStatus:
    case Failure::TooMuchData:
    case Failure::NotSaved:
        break;
    }
    return std::nullopt;
}

} // namespace

catalog::Message failureReason(const Response& response)
{
    if (std::optional<TransportWords> words = transportWords(response))
        return std::move(words->reason);
    return response.error;
}

// The reason goes in as a nested message and the outer text adds the full stop, so a reason that
// ended in its own would show two.
catalog::Message failureMessage(catalog::Message what, const Response& response)
{
    // TRANSLATORS: %1$s says what failed ("Couldn't download ZARNITH"), %2$s why ("couldn't reach example.com. ...").
    return catalog::msg("%1$s: %2$s.", std::move(what), failureReason(response));
}

catalog::Message failureSentence(const Response& response)
{
    if (std::optional<TransportWords> words = transportWords(response))
        return std::move(words->sentence);
    return layerSentence(response);
}

std::string failureDetail(const Response& response)
{
    switch (response.failure) {
    case Failure::ConnectionRefused:
    case Failure::TimedOut:
    case Failure::Tls:
    case Failure::TlsUntrusted:
    case Failure::TlsClock:
    case Failure::TlsOtherName:
    case Failure::RedirectRefused:
    case Failure::TooLittleData:
    case Failure::Other:
        return response.detail;
    default:
        return {};
    }
}

catalog::Message withDetail(catalog::Message message, std::string_view detail)
{
    if (detail.empty())
        return message;
    // The detail is copied into a string here, so the caller's view only has to stay valid during
    // the call.
    return catalog::Message::make(nullptr, kWithDetail, nullptr, 0,
                                  {std::move(message), catalog::Message::verbatim(std::string(detail))});
}

MessageTexts splitDetail(const catalog::Message& message)
{
    if (message.id() == kWithDetail && message.arguments().size() == 2)
        return {message.arguments()[0].str(), message.arguments()[1].str()};
    return {message.str(), {}};
}

// Cuts at the first newline, so later ones stay in the detail. Both parts are views into the
// caller's text, which must outlive them.
MessageParts splitDetail(std::string_view message)
{
    const std::size_t newline = message.find('\n');
    if (newline == std::string_view::npos)
        return {message, {}};
    // For "Cancelled.\nabc" the newline is at 10: text is the first 10 characters and detail
    // starts at 11. A newline at the very end gives an empty detail, as substr accepts a start
    // equal to the size.
    return {message.substr(0, newline), message.substr(newline + 1)};
}

} // namespace zarnith::net
