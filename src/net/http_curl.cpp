// CURLOPT_PROTOCOLS and CURLOPT_REDIR_PROTOCOLS are deprecated in newer headers in
// favour of their text forms, but they are what every libcurl 7.x/8.x understands.
#define CURL_DISABLE_DEPRECATION

#include "net/curl_library.h"

#include <dlfcn.h>

namespace zarnith::net::detail {

namespace {

constexpr long kReceiveBufferBytes = 256 * 1024;

// The process-wide libcurl, loaded on first use and kept for the process's lifetime.
const CurlApi& curl()
{
    static const CurlApi api = loadCurl({"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"});
    return api;
}

size_t onWrite(char* data, size_t size, size_t count, void* user)
{
    const std::size_t length = size * count;
    return static_cast<Transfer*>(user)->accept(data, length) ? length : 0;
}

// Called periodically, also while no data flows, so a cancel is seen during a stall.
int onProgress(void* user, curl_off_t downloadTotal, curl_off_t, curl_off_t, curl_off_t)
{
    auto& transfer = *static_cast<Transfer*>(user);
    if (downloadTotal > 0)
        transfer.announce(std::uint64_t(downloadTotal));
    return transfer.cancelled() ? 1 : 0;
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

Outcome performWith(const CurlApi& api, const std::string& url, const std::string& agent, Transfer& transfer)
{
    Outcome outcome;
    if (!api.usable) {
        outcome.failure = Failure::LibraryMissing;
        outcome.unavailable = catalog::msg("libcurl was not found on this system: install the curl package (libcurl4) and try again");
        return outcome;
    }
    CURL* handle = api.easyInit();
    if (handle == nullptr) {
        outcome.failure = Failure::LibraryMissing;
        outcome.unavailable = catalog::msg("the network library could not start");
        return outcome;
    }

    char errorBuffer[CURL_ERROR_SIZE] = {};
    const Options& options = transfer.options();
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
        // Larger reads than the default 16 KiB: a fraction of the calls and writes per mebibyte.
        && api.easySetopt(handle, CURLOPT_BUFFERSIZE, kReceiveBufferBytes) == CURLE_OK
        && api.easySetopt(handle, CURLOPT_WRITEFUNCTION, &onWrite) == CURLE_OK
        && api.easySetopt(handle, CURLOPT_WRITEDATA, &transfer) == CURLE_OK
        && api.easySetopt(handle, CURLOPT_NOPROGRESS, 0L) == CURLE_OK
        && api.easySetopt(handle, CURLOPT_XFERINFOFUNCTION, &onProgress) == CURLE_OK
        && api.easySetopt(handle, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK;
    if (!configured) {
        // A libcurl that refuses one of these (the https-only redirect rule above all)
        // must not be used with a weaker configuration.
        api.easyCleanup(handle);
        outcome.failure = Failure::LibraryMissing;
        outcome.unavailable = catalog::msg("the network library could not start");
        return outcome;
    }

    const CURLcode result = api.easyPerform(handle);
    long status = 0;
    if (api.easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        status = 0;
    api.easyCleanup(handle);
    outcome.status = std::int32_t(status);
    if (result == CURLE_OK) {
        outcome.completed = true;
        return outcome;
    }
    outcome.failure = classify(result);
    outcome.proxy = result == CURLE_COULDNT_RESOLVE_PROXY;
    const char* text = errorBuffer[0] != '\0' ? errorBuffer : api.easyStrerror(result);
    outcome.detail = text != nullptr ? text : "";
    return outcome;
}

} // namespace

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
    return request(url, options, sink, [&](const std::string& agent, Transfer& transfer) {
        return performWith(api, url, agent, transfer);
    });
}

Outcome perform(const std::string& url, const std::string& agent, Transfer& transfer)
{
    return performWith(curl(), url, agent, transfer);
}

} // namespace zarnith::net::detail
