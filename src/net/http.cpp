// CURLOPT_PROTOCOLS and CURLOPT_REDIR_PROTOCOLS are deprecated in newer headers in
// favour of their text forms, but they are what every libcurl 7.x/8.x understands.
#define CURL_DISABLE_DEPRECATION

#include "net/http.h"

#include "net/curl_library.h"
#include "net/urls.h"

#include <dlfcn.h>

#include <mutex>
#include <utility>

namespace zarnith::net {

namespace {

std::mutex gAgentMutex;
std::string gAgent = "ZarnithInstaller";

// Shared by the two callbacks of one transfer.
struct Transfer {
    const Options* options = nullptr;
    const Sink* sink = nullptr;
    std::uint64_t received = 0;
    std::int64_t expected = 0; // 0 while unknown
    std::string error;
    Failure failure = Failure::None;
};

// The process-wide libcurl, loaded on first use and kept for the process's lifetime.
const detail::CurlApi& curl()
{
    static const detail::CurlApi api = detail::loadCurl({"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"});
    return api;
}

size_t onWrite(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    const Options& options = *transfer.options;

    if (options.cancelled && options.cancelled()) {
        transfer.error = "cancelled";
        transfer.failure = Failure::Cancelled;
        return 0;
    }
    // Checked before the sink sees anything, so an oversized answer is never stored.
    transfer.received += length;
    if (transfer.received > options.maxBytes) {
        transfer.error = "the server sent more data than expected";
        transfer.failure = Failure::TooMuchData;
        return 0;
    }
    if (!*transfer.sink || !(*transfer.sink)(data, length)) {
        if (transfer.error.empty()) {
            transfer.error = "the download could not be saved";
            transfer.failure = Failure::NotSaved;
        }
        return 0;
    }
    if (options.progress)
        options.progress(transfer.received, std::uint64_t(transfer.expected));
    return length;
}

// Called periodically, also while no data flows, so a cancel is seen during a stall.
int onProgress(void* user, curl_off_t downloadTotal, curl_off_t, curl_off_t, curl_off_t)
{
    auto& transfer = *static_cast<Transfer*>(user);
    if (downloadTotal > 0)
        transfer.expected = std::int64_t(downloadTotal);
    if (transfer.options->cancelled)
        return transfer.options->cancelled() ? 1 : 0;
    return 0;
}

// How a failure that libcurl reported is presented to the player.
Failure classify(CURLcode result)
{
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return Failure::NameNotResolved;
    case CURLE_COULDNT_CONNECT:
        return Failure::ConnectionRefused;
    case CURLE_OPERATION_TIMEDOUT:
        return Failure::TimedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
        return Failure::Tls;
    // Requests are only ever made for http(s) addresses, so an unsupported protocol can
    // only come from a redirect (to http, which is refused).
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
        return Failure::RedirectRefused;
    case CURLE_PARTIAL_FILE:
        return Failure::TooLittleData;
    case CURLE_HTTP_RETURNED_ERROR:
        return Failure::HttpStatus;
    case CURLE_ABORTED_BY_CALLBACK: // only the cancel check in onProgress aborts without a recorded error
        return Failure::Cancelled;
    default:
        return Failure::Other;
    }
}

// libcurl's text may quote what a server sent; it must not reach a terminal with control bytes.
std::string plainDetail(const char* text)
{
    std::string detail = text != nullptr ? text : "";
    for (char& c : detail)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    while (!detail.empty() && detail.back() == ' ')
        detail.pop_back();
    return detail;
}

} // namespace

namespace detail {

CurlApi loadCurl(std::initializer_list<const char*> names)
{
    CurlApi api;
    void* library = nullptr;
    for (const char* name : names) {
        library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (library != nullptr)
            break;
    }
    if (library == nullptr)
        return api;

    // The library stays loaded for the rest of the process: nothing here is ever dlclose()d.
    auto globalInit = reinterpret_cast<CURLcode (*)(long)>(dlsym(library, "curl_global_init"));
    api.easyInit = reinterpret_cast<decltype(api.easyInit)>(dlsym(library, "curl_easy_init"));
    api.easySetopt = reinterpret_cast<decltype(api.easySetopt)>(dlsym(library, "curl_easy_setopt"));
    api.easyPerform = reinterpret_cast<decltype(api.easyPerform)>(dlsym(library, "curl_easy_perform"));
    api.easyGetinfo = reinterpret_cast<decltype(api.easyGetinfo)>(dlsym(library, "curl_easy_getinfo"));
    api.easyCleanup = reinterpret_cast<decltype(api.easyCleanup)>(dlsym(library, "curl_easy_cleanup"));
    api.easyStrerror = reinterpret_cast<decltype(api.easyStrerror)>(dlsym(library, "curl_easy_strerror"));
    if (globalInit == nullptr || api.easyInit == nullptr || api.easySetopt == nullptr || api.easyPerform == nullptr
        || api.easyGetinfo == nullptr || api.easyCleanup == nullptr || api.easyStrerror == nullptr)
        return api;

    api.usable = globalInit(CURL_GLOBAL_ALL) == CURLE_OK;
    return api;
}

Response request(const CurlApi& api, const std::string& url, const Options& options, const Sink& sink)
{
    Response response;
    const std::optional<Url> parsed = parseUrl(url);
    if (!parsed) {
        response.error = "invalid address";
        response.failure = Failure::InvalidAddress;
        return response;
    }
    response.host = parsed->host;
    if (!api.usable) {
        response.error = "libcurl was not found on this system: install the curl package (libcurl4) and try again";
        response.failure = Failure::LibcurlMissing;
        return response;
    }
    CURL* handle = api.easyInit();
    if (handle == nullptr) {
        response.error = "the network library could not start";
        response.failure = Failure::LibcurlMissing;
        return response;
    }

    std::string agent;
    {
        std::lock_guard lock(gAgentMutex);
        agent = gAgent;
    }

    char errorBuffer[CURL_ERROR_SIZE] = {};
    Transfer transfer;
    transfer.options = &options;
    transfer.sink = &sink;

    // Integer options must travel through the variadic call as long.
    const bool configured = api.easySetopt(handle, CURLOPT_URL, url.c_str()) == CURLE_OK
        && api.easySetopt(handle, CURLOPT_USERAGENT, agent.c_str()) == CURLE_OK
        && api.easySetopt(handle, CURLOPT_ERRORBUFFER, errorBuffer) == CURLE_OK
        && api.easySetopt(handle, CURLOPT_FAILONERROR, 1L) == CURLE_OK
        && api.easySetopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK
        && api.easySetopt(handle, CURLOPT_MAXREDIRS, 5L) == CURLE_OK
        && api.easySetopt(handle, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS)) == CURLE_OK
        && api.easySetopt(handle, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTPS)) == CURLE_OK
        && api.easySetopt(handle, CURLOPT_CONNECTTIMEOUT, 15L) == CURLE_OK
        && api.easySetopt(handle, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytes) == CURLE_OK
        && api.easySetopt(handle, CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds) == CURLE_OK
        && api.easySetopt(handle, CURLOPT_WRITEFUNCTION, &onWrite) == CURLE_OK
        && api.easySetopt(handle, CURLOPT_WRITEDATA, &transfer) == CURLE_OK
        && api.easySetopt(handle, CURLOPT_NOPROGRESS, 0L) == CURLE_OK
        && api.easySetopt(handle, CURLOPT_XFERINFOFUNCTION, &onProgress) == CURLE_OK
        && api.easySetopt(handle, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK;
    if (!configured) {
        // A libcurl that refuses one of these (the https-only redirect rule above all)
        // must not be used with a weaker configuration.
        api.easyCleanup(handle);
        response.error = "the network library could not start";
        response.failure = Failure::LibcurlMissing;
        return response;
    }

    const CURLcode result = api.easyPerform(handle);
    long status = 0;
    if (api.easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        status = 0;
    api.easyCleanup(handle);
    response.status = std::int32_t(status);

    const std::string& host = parsed->host;
    if (result == CURLE_OK && response.status == 200) {
        response.ok = true;
    } else if (result == CURLE_OK) {
        response.error = host + " answered with HTTP " + std::to_string(response.status);
        response.failure = Failure::HttpStatus;
    } else if (!transfer.error.empty()) {
        response.error = transfer.error;
        response.failure = transfer.failure;
    } else {
        response.failure = classify(result);
        response.detail = plainDetail(errorBuffer[0] != '\0' ? errorBuffer : api.easyStrerror(result));
        if (result == CURLE_HTTP_RETURNED_ERROR)
            response.error = host + " answered with HTTP " + std::to_string(response.status);
        else if (result == CURLE_COULDNT_RESOLVE_HOST)
            response.error = "couldn't find " + host + " (check your internet connection or DNS)";
        else
            response.error = "the connection to " + host + " failed: " + response.detail;
    }
    return response;
}

} // namespace detail

Response get(const std::string& url, const Options& options, const Sink& sink)
{
    // The address is checked before libcurl is loaded, so a bad one never loads it.
    if (!parseUrl(url))
        return detail::request(detail::CurlApi{}, url, options, sink);
    return detail::request(curl(), url, options, sink);
}

Response getText(const std::string& url, std::string& body, Options options)
{
    body.clear();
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
