// The run-time loaded libcurl and the request engine behind net::get. Internal to the
// HTTP client; exposed so tests can load from other library names (a machine without
// libcurl) and run requests against such a table.
#pragma once

#include "net/http_backend.h"

#include <curl/curl.h>

#include <initializer_list>

namespace zarnith::net::detail {

// libcurl's entry points, resolved with dlsym. Usable only when `usable` is true.
struct CurlApi {
    CURL* (*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    const char* (*easyStrerror)(CURLcode) = nullptr;
    bool usable = false;
};

// Opens the first of `names` that loads (immediate binding) and resolves the entry
// points; runs curl_global_init. Never unloads. Stops at the first file that opens,
// even when that file then turns out to be unusable.
CurlApi loadCurl(std::initializer_list<const char*> names);

// One request with the given libcurl table (net::get uses the process-wide one, loaded on
// its first request).
Response request(const CurlApi& api, const std::string& url, const Options& options, const Sink& sink);

} // namespace zarnith::net::detail
