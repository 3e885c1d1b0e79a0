// Debian's tinyproxy on 127.0.0.1 for tests: a real HTTP proxy (plain requests and CONNECT)
// that adds a Via header to what it carries and logs every request.
//
//   zarnith::test::Tinyproxy proxy(temp / "proxy");
//   ... {"http_proxy", proxy.url()} ...
//   EXPECT_NE(proxy.log().find("GET " + url), std::string::npos);
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace zarnith::test {

class ChildProcess;

class Tinyproxy {
public:
    // Writes its configuration and log into `folder`, starts it and waits until it listens.
    explicit Tinyproxy(const std::filesystem::path& folder);
    ~Tinyproxy(); // stops it
    Tinyproxy(const Tinyproxy&) = delete;
    Tinyproxy& operator=(const Tinyproxy&) = delete;

    static bool installed();
    bool listening() const { return mListening; }
    std::string url() const; // "http://127.0.0.1:<port>"
    std::string log() const; // what it logged so far

private:
    std::filesystem::path mLog;
    std::uint16_t mPort = 0;
    std::unique_ptr<ChildProcess> mProcess;
    bool mListening = false;
};

} // namespace zarnith::test
