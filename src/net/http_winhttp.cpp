// The HTTP backend on Windows: WinHTTP, which brings the system's certificate store and the
// user's proxy settings. It runs asynchronously so that the calling thread can poll cancel and
// the low-speed rule while nothing arrives; every caller function runs on that thread.
#include "net/http_backend.h"

#include "net/urls.h"

#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zarnith::net::detail {

namespace {

constexpr int kMaxRedirects = 5;
constexpr int kConnectMilliseconds = 15000;
constexpr DWORD kPollMilliseconds = 50;
constexpr DWORD kChunkBytes = 64 * 1024;

std::wstring wide(std::string_view text)
{
    if (text.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(std::size_t(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), length);
    return out;
}

std::string narrow(const wchar_t* text, int length)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

// WinHTTP's own words for an error code, with the number for whoever diagnoses it.
std::string errorText(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE
                                            | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        GetModuleHandleW(L"winhttp.dll"), code, 0,
                                        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length > 0 && buffer != nullptr ? narrow(buffer, int(length)) : std::string();
    if (buffer != nullptr)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty()) {
        // A winhttp.dll without its message table (Wine has none): Windows' words for the errors a
        // download meets, so that the number never stands alone.
        static const struct {
            DWORD code;
            const char* text;
        } known[] = {
            {ERROR_WINHTTP_TIMEOUT, "The operation timed out"},
            {ERROR_WINHTTP_NAME_NOT_RESOLVED, "The server name or address could not be resolved"},
            {ERROR_WINHTTP_CANNOT_CONNECT, "A connection with the server could not be established"},
            {ERROR_WINHTTP_CONNECTION_ERROR, "The connection with the server was terminated abnormally"},
            {ERROR_WINHTTP_SECURE_FAILURE, "A security error occurred"},
            {ERROR_WINHTTP_OPERATION_CANCELLED, "The operation was canceled"},
            {ERROR_WINHTTP_INVALID_SERVER_RESPONSE, "The server response could not be parsed"},
            {ERROR_WINHTTP_REDIRECT_FAILED, "The redirection failed"},
        };
        for (const auto& entry : known)
            if (entry.code == code)
                text = entry.text;
    }
    const std::string number = "WinHTTP error " + std::to_string(code);
    return text.empty() ? number : number + ": " + text;
}

// The certificate problem a secure failure's flags name, when they name one players meet.
Failure certificateFailure(DWORD flags)
{
    if ((flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA) != 0)
        return Failure::TlsUntrusted;
    if ((flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID) != 0)
        return Failure::TlsClock;
    if ((flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID) != 0)
        return Failure::TlsOtherName;
    return Failure::Tls;
}

// How a failure that WinHTTP reported is presented to the player. `secureFlags`: what the
// secure-failure notification said of the certificate, if anything.
Failure classify(DWORD code, DWORD secureFlags)
{
    switch (code) {
    case ERROR_WINHTTP_SECURE_INVALID_CA:
        return Failure::TlsUntrusted;
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        return Failure::TlsClock;
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        return Failure::TlsOtherName;
    case ERROR_WINHTTP_SECURE_FAILURE:
        return certificateFailure(secureFlags);
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        return Failure::NameNotResolved;
    case ERROR_WINHTTP_CANNOT_CONNECT:
        return Failure::ConnectionRefused;
    case ERROR_WINHTTP_TIMEOUT:
        return Failure::TimedOut;
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
        return Failure::Tls;
    case ERROR_WINHTTP_REDIRECT_FAILED:
        return Failure::RedirectRefused;
    case ERROR_WINHTTP_OPERATION_CANCELLED:
        return Failure::Cancelled;
    default:
        return Failure::Other;
    }
}

// What the status callback, on WinHTTP's threads, hands to the waiting thread, and the buffer
// WinHTTP reads into. Only one operation is outstanding at a time; the event orders the writes
// before the reads. Owned by the request and by WinHTTP: a cancelled read may still be in
// flight after the request was closed (Wine finishes it only when the socket does), so the
// last of the two to let go frees it.
struct Completion {
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DWORD bytes = 0;
    DWORD error = 0;
    DWORD secureFlags = 0; // from the secure-failure notification that comes before the error
    std::vector<char> buffer = std::vector<char>(kChunkBytes);
    std::atomic<int> owners = 1;

    ~Completion()
    {
        if (done != nullptr)
            CloseHandle(done);
    }
    void release()
    {
        if (owners.fetch_sub(1) == 1)
            delete this;
    }
};

void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length)
{
    auto* completion = reinterpret_cast<Completion*>(context);
    if (completion == nullptr)
        return;
    switch (status) {
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
        // The last call for the handle.
        completion->release();
        return;
    case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE:
        // The error itself follows as a request error.
        if (info != nullptr)
            completion->secureFlags = *static_cast<DWORD*>(info);
        return;
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
        completion->bytes = *static_cast<DWORD*>(info);
        break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
        completion->bytes = length;
        break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        completion->error = static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError;
        // A failure that carries no code must still count as one.
        if (completion->error == 0)
            completion->error = ERROR_WINHTTP_INTERNAL_ERROR;
        break;
    default:
        return;
    }
    SetEvent(completion->done);
}

// The low-speed rule: when fewer than `bytes` per second arrived on average over the last
// `seconds`, the transfer is cut off. Zero or less in either turns it off.
class SpeedWatch {
public:
    SpeedWatch(long bytes, long seconds) : mBytes(bytes), mSeconds(seconds) {}

    void add(std::uint64_t count)
    {
        const std::int64_t second = secondsSinceStart();
        if (mRecent.empty() || mRecent.back().first != second)
            mRecent.emplace_back(second, 0);
        mRecent.back().second += count;
    }
    bool tooSlow()
    {
        if (mBytes <= 0 || mSeconds <= 0)
            return false;
        const std::int64_t now = secondsSinceStart();
        if (now < mSeconds)
            return false;
        // Per-second counts of the window that ends now.
        while (!mRecent.empty() && mRecent.front().first < now - mSeconds)
            mRecent.pop_front();
        std::uint64_t sum = 0;
        for (const auto& [second, count] : mRecent)
            sum += count;
        return sum < std::uint64_t(mBytes) * std::uint64_t(mSeconds);
    }
    std::string words() const
    {
        return "less than " + std::to_string(mBytes) + " bytes per second arrived in " + std::to_string(mSeconds)
            + " s";
    }

private:
    std::int64_t secondsSinceStart() const
    {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - mStart).count();
    }

    long mBytes;
    long mSeconds;
    std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
    std::deque<std::pair<std::int64_t, std::uint64_t>> mRecent; // (second since start, bytes)
};

// Where a redirect leads, resolved against the address that answered; no value when it is not
// an http(s) address the program accepts.
std::optional<Url> redirectTarget(const Url& from, const std::string& location)
{
    std::string target;
    const std::size_t colon = location.find(':');
    const std::size_t slash = location.find('/');
    const std::string origin = from.scheme + "://" + from.host + ":" + std::to_string(from.port);
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash))
        target = location;
    else if (location.starts_with("//"))
        target = from.scheme + ":" + location;
    else if (location.starts_with("/"))
        target = origin + location;
    else
        target = origin + from.path.substr(0, from.path.rfind('/', from.path.find('?')) + 1) + location;
    return parseUrl(target);
}

// One request and its answer: the request handle and its completion, which must outlive every
// callback for the handle.
class Exchange {
public:
    Exchange(HINTERNET session, const Url& url, Transfer& transfer, SpeedWatch& speed, Outcome& outcome)
        : mTransfer(transfer), mSpeed(speed), mOutcome(outcome)
    {
        mConnection = WinHttpConnect(session, wide(url.host).c_str(), INTERNET_PORT(url.port), 0);
        if (mConnection == nullptr) {
            fail(GetLastError());
            return;
        }
        mRequest = WinHttpOpenRequest(mConnection, L"GET", wide(url.path).c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, url.scheme == "https" ? WINHTTP_FLAG_SECURE : 0);
        if (mRequest == nullptr) {
            fail(GetLastError());
            return;
        }
        mCompletion = new Completion;
        // Redirects are followed by hand, to keep them to https.
        DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
        if (mCompletion->done == nullptr
            || !WinHttpSetOption(mRequest, WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects)
            || WinHttpSetStatusCallback(mRequest, &onStatus,
                                        WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES
                                            | WINHTTP_CALLBACK_FLAG_SECURE_FAILURE,
                                        0)
                == WINHTTP_INVALID_STATUS_CALLBACK) {
            fail(GetLastError());
            return;
        }
        // From here WinHTTP owns a share too, which its closing notification gives back.
        mCompletion->owners = 2;
        DWORD_PTR context = reinterpret_cast<DWORD_PTR>(mCompletion);
        if (!WinHttpSetOption(mRequest, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context)) {
            mCompletion->owners = 1;
            fail(GetLastError());
            return;
        }
        mCallbacks = true;
    }

    ~Exchange()
    {
        // Closing also aborts an operation in flight; the request's last notification then
        // gives back WinHTTP's share of the completion.
        if (mRequest != nullptr)
            WinHttpCloseHandle(mRequest);
        if (mCompletion != nullptr)
            mCompletion->release();
        if (mConnection != nullptr)
            WinHttpCloseHandle(mConnection);
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    bool ready() const { return mCallbacks; }

    // Sends the request and waits for the answer's head. False: the outcome says why.
    bool send()
    {
        if (!WinHttpSendRequest(mRequest, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                                reinterpret_cast<DWORD_PTR>(mCompletion)))
            return fail(GetLastError());
        if (!await())
            return false;
        if (!WinHttpReceiveResponse(mRequest, nullptr))
            return fail(GetLastError());
        if (!await())
            return false;
        DWORD status = 0;
        DWORD size = sizeof status;
        if (!WinHttpQueryHeaders(mRequest, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
            return fail(GetLastError());
        if (status < 100 || status > 999) {
            mOutcome.failure = Failure::Other;
            mOutcome.detail = "the server's answer has no valid status";
            return false;
        }
        mOutcome.status = std::int32_t(status);
        return true;
    }

    // A text header of the answer; no value when it is absent.
    std::optional<std::string> header(DWORD query) const
    {
        DWORD size = 0;
        WinHttpQueryHeaders(mRequest, query, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                            WINHTTP_NO_HEADER_INDEX);
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0)
            return std::nullopt;
        std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
        if (!WinHttpQueryHeaders(mRequest, query, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                                 WINHTTP_NO_HEADER_INDEX))
            return std::nullopt;
        return narrow(value.c_str(), int(size / sizeof(wchar_t)));
    }

    // Streams the body to the transfer. `announced`: the length the head gave, if any.
    bool receive(std::optional<std::uint64_t> announced)
    {
        std::uint64_t arrived = 0;
        while (!announced || arrived < *announced) {
            if (!WinHttpQueryDataAvailable(mRequest, nullptr))
                return fail(GetLastError());
            if (!await())
                return false;
            if (mCompletion->bytes == 0)
                break;
            const DWORD want = mCompletion->bytes < kChunkBytes ? mCompletion->bytes : kChunkBytes;
            if (!WinHttpReadData(mRequest, mCompletion->buffer.data(), want, nullptr))
                return fail(GetLastError());
            if (!await())
                return false;
            DWORD got = mCompletion->bytes;
            if (got == 0)
                break;
            mSpeed.add(got);
            // Bytes beyond the announced length are not part of the body.
            if (announced && got > *announced - arrived)
                got = DWORD(*announced - arrived);
            arrived += got;
            if (!mTransfer.accept(mCompletion->buffer.data(), got))
                return false;
        }
        if (announced && arrived < *announced) {
            mOutcome.failure = Failure::TooLittleData;
            mOutcome.detail = "the connection ended after " + std::to_string(arrived) + " of "
                + std::to_string(*announced) + " bytes";
            return false;
        }
        return true;
    }

private:
    bool fail(DWORD code)
    {
        mOutcome.failure = classify(code, mCompletion != nullptr ? mCompletion->secureFlags : 0);
        mOutcome.detail = errorText(code);
        return false;
    }

    // Waits for the completion of the call just made, polling cancel and the low-speed rule
    // meanwhile; either of them ends the request.
    bool await()
    {
        for (;;) {
            if (WaitForSingleObject(mCompletion->done, kPollMilliseconds) == WAIT_OBJECT_0) {
                if (mCompletion->error != 0)
                    return fail(mCompletion->error);
                return true;
            }
            if (mTransfer.cancelled()) {
                // Once the body flows, a cancel counts as noticed on the way to the sink, as it
                // would be a moment later (the transfer records it: nothing reaches the sink).
                if (mTransfer.received() > 0 && !mTransfer.accept(nullptr, 0))
                    return false;
                mOutcome.failure = Failure::Cancelled;
                mOutcome.detail = "the transfer was aborted";
                return false;
            }
            if (mSpeed.tooSlow()) {
                mOutcome.failure = Failure::TimedOut;
                mOutcome.detail = "the transfer was too slow: " + mSpeed.words();
                return false;
            }
        }
    }

    Transfer& mTransfer;
    SpeedWatch& mSpeed;
    Outcome& mOutcome;
    HINTERNET mConnection = nullptr;
    HINTERNET mRequest = nullptr;
    Completion* mCompletion = nullptr;
    bool mCallbacks = false;
};

// A decimal Content-Length; no value for anything else.
std::optional<std::uint64_t> parseLength(const std::string& text)
{
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
    }
    return value;
}

// An asynchronous session with the user's own proxy settings (Windows 8.1 and later), or the
// machine's WinHTTP proxy settings where those are not known.
HINTERNET openSession(const std::wstring& agent)
{
    HINTERNET session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
    if (session == nullptr)
        session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
    return session;
}

// One session per user agent for the whole process (the start-up sets the agent once): WinHTTP
// keeps a session's connections open between its requests, so a request to a place another
// one has just used needs no new connection or handshake. Sessions are safe on any thread and
// are never closed.
HINTERNET sharedSession(const std::string& agent)
{
    static std::mutex mutex;
    static auto& sessions = *new std::map<std::string, HINTERNET>;
    std::lock_guard lock(mutex);
    if (const auto found = sessions.find(agent); found != sessions.end())
        return found->second;
    HINTERNET session = openSession(wide(agent));
    // No overall limit and none on sending or receiving: the low-speed rule watches those.
    if (session != nullptr && !WinHttpSetTimeouts(session, kConnectMilliseconds, kConnectMilliseconds, -1, -1)) {
        WinHttpCloseHandle(session);
        session = nullptr;
    }
    if (session != nullptr)
        sessions.emplace(agent, session);
    return session;
}

bool isRedirect(std::int32_t status)
{
    return status >= 300 && status < 400 && status != 304;
}

} // namespace

Outcome perform(const std::string& url, const std::string& agent, Transfer& transfer)
{
    Outcome outcome;
    HINTERNET session = sharedSession(agent);
    if (session == nullptr) {
        outcome.failure = Failure::LibraryMissing;
        outcome.unavailable = catalog::msg("the network library could not start");
        return outcome;
    }

    std::optional<Url> target = parseUrl(url);
    SpeedWatch speed(transfer.options().lowSpeedBytes, transfer.options().lowSpeedSeconds);
    for (int redirects = 0;; ++redirects) {
        Exchange exchange(session, *target, transfer, speed, outcome);
        if (!exchange.ready() || !exchange.send())
            return outcome;

        const std::optional<std::string> location =
            isRedirect(outcome.status) ? exchange.header(WINHTTP_QUERY_LOCATION) : std::nullopt;
        if (location) {
            const std::string from = target->scheme + "://" + target->host;
            target = redirectTarget(*target, *location);
            if (!target || target->scheme != "https") {
                outcome.failure = Failure::RedirectRefused;
                outcome.detail = "a redirect from " + from + " to an address that is not https was refused";
                return outcome;
            }
            if (redirects == kMaxRedirects) {
                outcome.failure = Failure::RedirectRefused;
                outcome.detail = "more than " + std::to_string(kMaxRedirects) + " redirects";
                return outcome;
            }
            continue;
        }
        // An error page never reaches the sink.
        if (outcome.status >= 400) {
            outcome.failure = Failure::HttpStatus;
            return outcome;
        }

        std::optional<std::uint64_t> announced;
        const bool chunked = exchange.header(WINHTTP_QUERY_TRANSFER_ENCODING).has_value();
        if (const std::optional<std::string> length = exchange.header(WINHTTP_QUERY_CONTENT_LENGTH);
            length && !chunked) {
            announced = parseLength(*length);
            if (!announced) {
                outcome.failure = Failure::Other;
                outcome.detail = "the server announced an invalid length";
                return outcome;
            }
            transfer.announce(*announced);
        }
        outcome.completed = exchange.receive(announced);
        return outcome;
    }
}

} // namespace zarnith::net::detail
