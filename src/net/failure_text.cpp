#include "net/failure_text.h"

namespace zarnith::net {

namespace {

constexpr std::string_view kCheckConnection = "Check your internet connection, then try again";

} // namespace

std::string failureReason(const Response& response)
{
    const std::string& host = response.host;
    switch (response.failure) {
    case Failure::ConnectionRefused:
        return "couldn't reach " + host + ". " + std::string(kCheckConnection);
    case Failure::TimedOut:
        // With a status the server had started to answer: the body stopped coming.
        if (response.status != 0)
            return "the download from " + host + " stalled. " + std::string(kCheckConnection);
        return host + " didn't answer in time. " + std::string(kCheckConnection);
    case Failure::Tls:
        return "couldn't make a secure connection to " + host
            + ". Check that your computer's date and time are right, then try again";
    case Failure::RedirectRefused:
        return host + " sent the installer on to an address it doesn't trust. Try again later";
    case Failure::TooLittleData:
        return "the connection to " + host + " ended before everything arrived. Try again";
    case Failure::Cancelled:
        return "cancelled";
    case Failure::Other:
        return "the connection to " + host + " failed. Try again in a moment";
    case Failure::None:
    case Failure::InvalidAddress:
    case Failure::LibraryMissing:
    case Failure::NameNotResolved:
    case Failure::HttpStatus:
    case Failure::TooMuchData:
    case Failure::NotSaved:
        break;
    }
    return response.error;
}

std::string failureMessage(std::string_view what, const Response& response)
{
    return std::string(what) + ": " + failureReason(response) + ".";
}

std::string failureSentence(const Response& response)
{
    std::string sentence = failureReason(response) + ".";
    // A host name keeps its case; our own first word gets a capital.
    const bool startsWithHost = !response.host.empty() && sentence.starts_with(response.host);
    if (!startsWithHost && sentence.front() >= 'a' && sentence.front() <= 'z')
        sentence.front() = char(sentence.front() - 'a' + 'A');
    return sentence;
}

std::string failureDetail(const Response& response)
{
    switch (response.failure) {
    case Failure::ConnectionRefused:
    case Failure::TimedOut:
    case Failure::Tls:
    case Failure::RedirectRefused:
    case Failure::TooLittleData:
    case Failure::Other:
        return response.detail;
    default:
        return {};
    }
}

std::string withDetail(std::string message, std::string_view detail)
{
    if (!detail.empty()) {
        message += '\n';
        message += detail;
    }
    return message;
}

MessageParts splitDetail(std::string_view message)
{
    const std::size_t newline = message.find('\n');
    if (newline == std::string_view::npos)
        return {message, {}};
    return {message.substr(0, newline), message.substr(newline + 1)};
}

} // namespace zarnith::net
