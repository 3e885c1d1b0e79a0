// CURLOPT_PROTOCOLS and CURLOPT_REDIR_PROTOCOLS are deprecated in newer headers in
// favour of their text forms, but they are what every libcurl 7.x/8.x understands.
#define CURL_DISABLE_DEPRECATION

#include "net/curl_library.h"

#include "net/test_build.h"
#include "net/urls.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <optional>
#include <string_view>
#include <utility>

namespace zarnith::net::detail {

namespace {

constexpr long kReceiveBufferBytes = 256 * 1024;
// A run talks to two or three places, a few requests at a time.
constexpr std::size_t kIdlePerPlace = 4;
constexpr std::size_t kIdleInAll = 8;

// The process-wide libcurl, loaded on first use and kept, with its idle handles, for the
// process's lifetime: cleaning handles up while the process ends could meet TLS state that is
// already gone.
const CurlApi& curl()
{
    static const CurlApi& api = *new CurlApi(loadCurl({"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"}));
    return api;
}

// Connections now outlive their request: a program the installer starts (the hand-off) must
// not inherit them.
int onSocket(void*, curl_socket_t socket, curlsocktype)
{
    const int flags = fcntl(socket, F_GETFD);
    if (flags >= 0)
        fcntl(socket, F_SETFD, flags | FD_CLOEXEC);
    return CURL_SOCKOPT_OK;
}

// The first TLS library the version text names; a build with several lists the ones not in
// use in parentheses.
TlsFlavour flavourOf(const CurlApi& api, std::string_view libraryName)
{
    const curl_version_info_data* info = api.versionInfo != nullptr ? api.versionInfo(CURLVERSION_NOW) : nullptr;
    if (info != nullptr && info->ssl_version != nullptr) {
        std::string_view text = info->ssl_version;
        while (text.starts_with("(")) {
            const std::size_t end = text.find(')');
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            while (text.starts_with(" "))
                text.remove_prefix(1);
        }
        // OpenSSL's relatives report OpenSSL's codes.
        for (const std::string_view name : {"OpenSSL", "LibreSSL", "BoringSSL", "quictls"})
            if (text.starts_with(name))
                return TlsFlavour::OpenSsl;
        if (text.starts_with("GnuTLS"))
            return TlsFlavour::GnuTls;
        return TlsFlavour::Unknown;
    }
    return libraryName.find("gnutls") != std::string_view::npos ? TlsFlavour::GnuTls : TlsFlavour::Unknown;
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
    case CURLE_PEER_FAILED_VERIFICATION: // told apart by the verify result
    case CURLE_SSL_CONNECT_ERROR:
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

// A handle lent by the pool for one request: given back when the request succeeded, else
// cleaned up.
class Lease {
public:
    Lease(HandlePool& pool, std::string place) : mPool(pool), mPlace(std::move(place))
    {
        mHandle = pool.take(mPlace, mReused);
    }
    ~Lease()
    {
        if (mHandle != nullptr && mSucceeded)
            mPool.give(mPlace, mHandle);
        else if (mHandle != nullptr)
            mPool.discard(mHandle);
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    CURL* get() const { return mHandle; }
    bool reused() const { return mReused; }
    // Swaps a kept handle that refused its options for a new one.
    void renew()
    {
        if (mHandle != nullptr)
            mPool.discard(mHandle);
        mHandle = mPool.fresh();
        mReused = false;
    }
    void succeeded() { mSucceeded = true; }

private:
    HandlePool& mPool;
    std::string mPlace;
    CURL* mHandle = nullptr;
    bool mReused = false;
    bool mSucceeded = false;
};

std::string placeOf(const std::string& url)
{
    const std::optional<Url> parsed = parseUrl(url);
    return parsed ? parsed->scheme + "://" + parsed->host + ":" + std::to_string(parsed->port) : std::string();
}

Outcome performWith(const CurlApi& api, const std::string& url, const std::string& agent, Transfer& transfer)
{
    Outcome outcome;
    if (!api.usable) {
        outcome.failure = Failure::LibraryMissing;
        outcome.unavailable = catalog::msg("libcurl was not found on this system: install the curl package (libcurl4) and try again");
        return outcome;
    }
    // Outlives the lease: the handle points at it until it is reset.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Lease lease(*api.pool, placeOf(url));
    const Options& options = transfer.options();
    // Tests trust their own authority; a release build never reads the variable.
    const std::string caFile = testCaFile();
    // Integer options must travel through the variadic call as long.
    const auto configure = [&](CURL* handle) {
        return api.easySetopt(handle, CURLOPT_URL, url.c_str()) == CURLE_OK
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
        && api.easySetopt(handle, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK
        && api.easySetopt(handle, CURLOPT_SOCKOPTFUNCTION, &onSocket) == CURLE_OK
        && (caFile.empty() || api.easySetopt(handle, CURLOPT_CAINFO, caFile.c_str()) == CURLE_OK);
    };
    bool configured = lease.get() != nullptr && configure(lease.get());
    if (!configured && lease.reused()) {
        lease.renew();
        configured = lease.get() != nullptr && configure(lease.get());
    }
    CURL* handle = lease.get();
    if (!configured) {
        // A libcurl that refuses one of these (the https-only redirect rule above all)
        // must not be used with a weaker configuration.
        outcome.failure = Failure::LibraryMissing;
        outcome.unavailable = catalog::msg("the network library could not start");
        return outcome;
    }
    // Sharing only saves time: a library that refuses it still runs the request.
    if (api.pool->share() != nullptr)
        api.easySetopt(handle, CURLOPT_SHARE, api.pool->share());

    const CURLcode result = api.easyPerform(handle);
    long status = 0;
    if (api.easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        status = 0;
    outcome.status = std::int32_t(status);
    if (result == CURLE_OK) {
        lease.succeeded();
        outcome.completed = true;
        return outcome;
    }
    outcome.failure = classify(result);
    if (result == CURLE_PEER_FAILED_VERIFICATION) {
        long verifyResult = 0;
        if (api.easyGetinfo(handle, CURLINFO_SSL_VERIFYRESULT, &verifyResult) == CURLE_OK)
            outcome.failure = certificateFailure(api.tls, verifyResult);
    }
    outcome.proxy = result == CURLE_COULDNT_RESOLVE_PROXY;
    const char* text = errorBuffer[0] != '\0' ? errorBuffer : api.easyStrerror(result);
    outcome.detail = text != nullptr ? text : "";
    return outcome;
}

} // namespace

HandlePool::HandlePool(const CurlApi& api)
    : mInit(api.easyInit), mCleanup(api.easyCleanup), mReset(api.easyReset), mShareCleanup(api.shareCleanup)
{
    if (api.shareInit == nullptr || api.shareSetopt == nullptr || api.shareCleanup == nullptr)
        return;
    mShare = api.shareInit();
    if (mShare == nullptr)
        return;
    // Handles on several threads use the share at once: it needs the locks.
    const bool shared = api.shareSetopt(mShare, CURLSHOPT_LOCKFUNC, &HandlePool::lock) == CURLSHE_OK
        && api.shareSetopt(mShare, CURLSHOPT_UNLOCKFUNC, &HandlePool::unlock) == CURLSHE_OK
        && api.shareSetopt(mShare, CURLSHOPT_USERDATA, this) == CURLSHE_OK
        && api.shareSetopt(mShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK
        && api.shareSetopt(mShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
    if (!shared) {
        mShareCleanup(mShare);
        mShare = nullptr;
    }
}

HandlePool::~HandlePool()
{
    for (auto& [place, handles] : mIdle)
        for (CURL* handle : handles)
            mCleanup(handle);
    if (mShare != nullptr)
        mShareCleanup(mShare);
}

CURL* HandlePool::take(const std::string& place, bool& reused)
{
    reused = false;
    {
        std::lock_guard lock(mMutex);
        const auto found = mIdle.find(place);
        if (found != mIdle.end() && !found->second.empty()) {
            CURL* handle = found->second.back();
            found->second.pop_back();
            --mIdleCount;
            reused = true;
            return handle;
        }
    }
    return mInit();
}

void HandlePool::give(const std::string& place, CURL* handle)
{
    if (mReset != nullptr && !place.empty()) {
        // Forgets the request's options (pointers into its stack among them); keeps the
        // connections, the DNS cache and the TLS sessions.
        mReset(handle);
        std::lock_guard lock(mMutex);
        std::vector<CURL*>& handles = mIdle[place];
        if (handles.size() < kIdlePerPlace && mIdleCount < kIdleInAll) {
            handles.push_back(handle);
            ++mIdleCount;
            return;
        }
    }
    mCleanup(handle);
}

void HandlePool::discard(CURL* handle)
{
    mCleanup(handle);
}

CURL* HandlePool::fresh()
{
    return mInit();
}

std::size_t HandlePool::idle() const
{
    std::lock_guard lock(mMutex);
    return mIdleCount;
}

std::mutex& HandlePool::lockFor(curl_lock_data data)
{
    const auto index = static_cast<std::size_t>(data);
    return mShareLocks[index < mShareLocks.size() ? index : 0];
}

void HandlePool::lock(CURL*, curl_lock_data data, curl_lock_access, void* user)
{
    static_cast<HandlePool*>(user)->lockFor(data).lock();
}

void HandlePool::unlock(CURL*, curl_lock_data data, void* user)
{
    static_cast<HandlePool*>(user)->lockFor(data).unlock();
}

Failure certificateFailure(TlsFlavour flavour, long verifyResult)
{
    switch (flavour) {
    case TlsFlavour::OpenSsl:
        switch (verifyResult) {
        // libcurl checks the name before it reads the chain's result, which stays at 1
        // (X509_V_ERR_UNSPECIFIED) when the name doesn't match.
        case 1:
        case 62: // X509_V_ERR_HOSTNAME_MISMATCH
        case 64: // X509_V_ERR_IP_ADDRESS_MISMATCH
            return Failure::TlsOtherName;
        case 9:  // X509_V_ERR_CERT_NOT_YET_VALID
        case 10: // X509_V_ERR_CERT_HAS_EXPIRED
            return Failure::TlsClock;
        case 2:  // X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT
        case 18: // X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT
        case 19: // X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN
        case 20: // X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY
        case 21: // X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE
        case 27: // X509_V_ERR_CERT_UNTRUSTED
            return Failure::TlsUntrusted;
        default:
            return Failure::Tls;
        }
    case TlsFlavour::GnuTls: {
        // A mask; a signer that isn't known explains the rest (an interceptor's certificate
        // may be old as well).
        constexpr long kSignerNotFound = 1L << 6; // GNUTLS_CERT_SIGNER_NOT_FOUND
        constexpr long kSignerNotCa = 1L << 7;    // GNUTLS_CERT_SIGNER_NOT_CA
        constexpr long kNotActivated = 1L << 9;   // GNUTLS_CERT_NOT_ACTIVATED
        constexpr long kExpired = 1L << 10;       // GNUTLS_CERT_EXPIRED
        constexpr long kUnexpectedOwner = 1L << 14; // GNUTLS_CERT_UNEXPECTED_OWNER
        if (verifyResult == 0 || (verifyResult & kUnexpectedOwner) != 0)
            return Failure::TlsOtherName; // the chain was fine, libcurl's check of the name was not
        if ((verifyResult & (kSignerNotFound | kSignerNotCa)) != 0)
            return Failure::TlsUntrusted;
        if ((verifyResult & (kNotActivated | kExpired)) != 0)
            return Failure::TlsClock;
        return Failure::Tls;
    }
    case TlsFlavour::Unknown:
        break;
    }
    return Failure::Tls;
}

CurlApi loadCurl(std::initializer_list<const char*> names)
{
    CurlApi api;
    void* library = nullptr;
    const char* opened = "";
    for (const char* name : names) {
        library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (library != nullptr) {
            opened = name;
            break;
        }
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

    api.easyReset = reinterpret_cast<decltype(api.easyReset)>(dlsym(library, "curl_easy_reset"));
    api.shareInit = reinterpret_cast<decltype(api.shareInit)>(dlsym(library, "curl_share_init"));
    api.shareSetopt = reinterpret_cast<decltype(api.shareSetopt)>(dlsym(library, "curl_share_setopt"));
    api.shareCleanup = reinterpret_cast<decltype(api.shareCleanup)>(dlsym(library, "curl_share_cleanup"));
    api.versionInfo = reinterpret_cast<decltype(api.versionInfo)>(dlsym(library, "curl_version_info"));

    api.usable = globalInit(CURL_GLOBAL_ALL) == CURLE_OK;
    if (api.usable) {
        api.tls = flavourOf(api, opened);
        api.pool = std::make_shared<HandlePool>(api);
    }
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
