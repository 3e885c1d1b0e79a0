/*
 * Wraps the POSIX calls behind a loopback server: making the listener, accepting, waiting,
 * reading, sending and hanging up. listenOnLoopback comes first, since the port it reports is the
 * one knock must be given. Failures while making the listener abort the program; later ones come
 * back as return values or are dropped. accept4, recv and send start again after a signal
 * interrupts them.
 */
#include "support/http_server_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace zarnith::test::sockets {

namespace {

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

} // namespace

Handle listenOnLoopback(std::uint16_t& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::perror("http test server: socket");
        std::abort();
    }
    // Port 0 lets the kernel pick a free port; getsockname below reads back which one it chose.
    sockaddr_in address = loopback(0);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0) {
        std::perror("http test server: bind/listen");
        std::abort();
    }
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

Handle acceptConnection(Handle listener)
{
    for (;;) {
        const int fd = accept4(int(listener), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

void knock(std::uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    const sockaddr_in address = loopback(port);
    [[maybe_unused]] const int connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    close(fd);
}

int waitReadable(Handle socket, int milliseconds)
{
    pollfd watch{int(socket), POLLIN, 0};
    const int ready = poll(&watch, 1, milliseconds);
    // An interrupted poll counts as "not yet", so the wait can end before its time is up.
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    return ready > 0 ? 1 : 0;
}

long receive(Handle socket, char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = recv(int(socket), buffer, size, 0);
        if (got >= 0 || errno != EINTR)
            return got < 0 ? -1 : long(got);
    }
}

bool sendAll(Handle socket, std::string_view bytes)
{
    while (!bytes.empty()) {
        // Without MSG_NOSIGNAL, sending to a peer that has hung up would raise SIGPIPE, which by
        // default ends the whole test program.
        const ssize_t sent = send(int(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        // send may take only part: with 10 bytes given and 4 taken, the next round offers the
        // other 6.
        bytes.remove_prefix(std::size_t(sent));
    }
    return true;
}

void shutdownSending(Handle socket)
{
    shutdown(int(socket), SHUT_WR);
}

void shutdownBoth(Handle socket)
{
    shutdown(int(socket), SHUT_RDWR);
}

void closeSocket(Handle socket)
{
    close(int(socket));
}

} // namespace zarnith::test::sockets
