// The run-time loaded libcurl and the request engine behind net::get. Internal to the
// HTTP client; exposed so tests can load from other library names (a machine without
// libcurl) and run requests against such a table.
#pragma once

#include "net/http_backend.h"

#include <curl/curl.h>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zarnith::net::detail {

// Whose certificate check the library runs, for reading its verify result.
enum class TlsFlavour { Unknown, OpenSsl, GnuTls };

class HandlePool;

// libcurl's entry points, resolved with dlsym. Usable only when `usable` is true.
struct CurlApi {
    CURL* (*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    const char* (*easyStrerror)(CURLcode) = nullptr;
    // Optional: without them every request gets a handle of its own and shares nothing.
    void (*easyReset)(CURL*) = nullptr;
    CURLSH* (*shareInit)() = nullptr;
    CURLSHcode (*shareSetopt)(CURLSH*, CURLSHoption, ...) = nullptr;
    CURLSHcode (*shareCleanup)(CURLSH*) = nullptr;
    curl_version_info_data* (*versionInfo)(CURLversion) = nullptr;
    TlsFlavour tls = TlsFlavour::Unknown;
    bool usable = false;
    // The handles kept between requests; set when usable.
    std::shared_ptr<HandlePool> pool;
};

// Easy handles kept between requests, per place (scheme, host and port), so that a request
// to a place another one has just used rides on its open connection (and TLS session)
// instead of paying for a new one. A handle is lent to one request, on one thread, at a time.
// With a share object, DNS answers and TLS sessions are shared by all handles (never
// connections: libcurl can't share those between threads).
class HandlePool {
public:
    // Takes the entry points it needs from `api`; makes the share object when it can.
    explicit HandlePool(const CurlApi& api);
    ~HandlePool(); // cleans up the idle handles, then the share object
    HandlePool(const HandlePool&) = delete;
    HandlePool& operator=(const HandlePool&) = delete;

    // A handle for a request to `place`: an idle one of that place first (`reused` says so), else
    // a new one. Null when libcurl can't make one.
    CURL* take(const std::string& place, bool& reused);
    // After a request that succeeded: reset and kept for `place` while there is room and the
    // library can reset handles, otherwise cleaned up.
    void give(const std::string& place, CURL* handle);
    // After a request that failed: a handle libcurl left mid-way is not worth keeping (libcurl
    // even refuses some options on it).
    void discard(CURL* handle);
    CURL* fresh();
    // Null without one.
    CURLSH* share() const { return mShare; }
    std::size_t idle() const;

private:
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user);
    static void unlock(CURL*, curl_lock_data data, void* user);
    std::mutex& lockFor(curl_lock_data data);

    CURL* (*mInit)() = nullptr;
    void (*mCleanup)(CURL*) = nullptr;
    void (*mReset)(CURL*) = nullptr;
    CURLSHcode (*mShareCleanup)(CURLSH*) = nullptr;
    CURLSH* mShare = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> mShareLocks;
    mutable std::mutex mMutex;
    std::map<std::string, std::vector<CURL*>> mIdle;
    std::size_t mIdleCount = 0;
};

// Opens the first of `names` that loads (immediate binding) and resolves the entry
// points; runs curl_global_init. Never unloads. Stops at the first file that opens,
// even when that file then turns out to be unusable.
CurlApi loadCurl(std::initializer_list<const char*> names);

// One request with the given libcurl table (net::get uses the process-wide one, loaded on
// its first request).
Response request(const CurlApi& api, const std::string& url, const Options& options, const Sink& sink);

// Which of the certificate problems players meet a failed verification was, from the
// library's verify result (an X509_V_ERR_* code for OpenSSL, a gnutls_certificate_status_t
// mask for GnuTLS); Failure::Tls when the code says nothing known.
Failure certificateFailure(TlsFlavour flavour, long verifyResult);

} // namespace zarnith::net::detail
