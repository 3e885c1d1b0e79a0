/*
 * Runs tinyproxy as a child process for as long as the object lives. The constructor picks a port,
 * writes the configuration, starts the program and tries to connect until that succeeds. If a step
 * fails it returns with mListening false, so a test has to ask listening() before relying on
 * url(). log() reads the log file anew at each call.
 */
#include "support/tinyproxy.h"

#include "support/child_process.h"
#include "support/temp_folder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace zarnith::test {

namespace {

constexpr const char* kProgram = "/usr/bin/tinyproxy";

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port that was free a moment ago; tinyproxy can't be told to pick one itself.
std::uint16_t freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    // Binding to port 0 lets the kernel choose a free port, and getsockname tells which. If a call
    // fails the result stays 0, which the constructor takes as failure.
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

bool accepts(std::uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address = loopback(port);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

} // namespace

bool Tinyproxy::installed()
{
    return access(kProgram, X_OK) == 0;
}

Tinyproxy::Tinyproxy(const std::filesystem::path& folder) : mLog(folder / "tinyproxy.log")
{
    mPort = freePort();
    const std::filesystem::path config = folder / "tinyproxy.conf";
    if (!installed() || mPort == 0
        || !writeTestFile(config, "Port " + std::to_string(mPort) + "\nListen 127.0.0.1\nTimeout 60\nMaxClients 20\n"
                                      "LogLevel Info\nLogFile \"" + mLog.string() + "\"\n"))
        return;
    // -d keeps tinyproxy in the foreground, so the process held here is the proxy itself and not a
    // parent that forks and exits.
    mProcess = std::make_unique<ChildProcess>(kProgram, std::vector<std::string>{"-d", "-c", config.string()});
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (mProcess->started() && std::chrono::steady_clock::now() < limit) {
        if (accepts(mPort)) {
            mListening = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Defined here because unique_ptr needs the complete ChildProcess to delete it, and the header
// only declares that class.
Tinyproxy::~Tinyproxy() = default; // the child process is killed and reaped with its owner

std::string Tinyproxy::url() const
{
    return "http://127.0.0.1:" + std::to_string(mPort);
}

std::string Tinyproxy::log() const
{
    return readTestFile(mLog).value_or("");
}

} // namespace zarnith::test
