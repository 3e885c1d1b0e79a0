/*
 * Wraps the Winsock calls behind a loopback server, turning SOCKET values and Winsock errors into
 * plain handles, -1 and false. Winsock is started inside listenOnLoopback, so that call has to
 * come before the others. Sockets block except during sendAll, which sends in short steps.
 * shutdownBoth, called from another thread, stops such a send through a shared set of shut-down
 * handles, and closeSocket takes the handle out of that set again.
 */
#include "support/http_server_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace zarnith::test::sockets {

namespace {

void startWinsock()
{
    static std::once_flag once;
    // Runs once per process, however many listeners are made; a thread arriving meanwhile waits
    // until the start has finished.
    std::call_once(once, [] {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
            std::fprintf(stderr, "http test server: WSAStartup failed\n");
            std::abort();
        }
    });
}

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

SOCKET native(Handle socket)
{
    return static_cast<SOCKET>(socket);
}

// Sockets the server has shut down. Wine does not always wake a send blocked on a client that
// stopped reading when the socket is shut down, so sendAll waits in steps and looks here.
std::mutex gShutMutex;
// A handle is in here from shutdownBoth until closeSocket. Windows can reuse the value of a closed
// socket, and a leftover entry would make sendAll refuse to send on the new one.
std::set<Handle> gShut;

bool isShut(Handle socket)
{
    std::lock_guard lock(gShutMutex);
    return gShut.count(socket) != 0;
}

} // namespace

Handle listenOnLoopback(std::uint16_t& port)
{
    startWinsock();
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) {
        std::fprintf(stderr, "http test server: socket failed (%d)\n", WSAGetLastError());
        std::abort();
    }
    // Without it another program could take over the port while the test runs.
    BOOL exclusive = TRUE;
    setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    // Port 0 asks for a free port, which getsockname reads back below.
    sockaddr_in address = loopback(0);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 64) != 0) {
        std::fprintf(stderr, "http test server: bind/listen failed (%d)\n", WSAGetLastError());
        std::abort();
    }
    int length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return static_cast<Handle>(listener);
}

Handle acceptConnection(Handle listener)
{
    const SOCKET connection = accept(native(listener), nullptr, nullptr);
    return connection == INVALID_SOCKET ? -1 : static_cast<Handle>(connection);
}

void knock(std::uint16_t port)
{
    const SOCKET client = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (client == INVALID_SOCKET)
        return;
    const sockaddr_in address = loopback(port);
    connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    closesocket(client);
}

int waitReadable(Handle socket, int milliseconds)
{
    WSAPOLLFD watch{};
    watch.fd = native(socket);
    watch.events = POLLRDNORM;
    const int ready = WSAPoll(&watch, 1, milliseconds);
    if (ready == SOCKET_ERROR)
        return -1;
    return ready > 0 ? 1 : 0;
}

long receive(Handle socket, char* buffer, std::size_t size)
{
    const int got = recv(native(socket), buffer, int(size), 0);
    return got == SOCKET_ERROR ? -1 : long(got);
}

bool sendAll(Handle socket, std::string_view bytes)
{
    // Non-blocking while sending only: the same thread reads from the socket at other times.
    u_long nonBlocking = 1;
    ioctlsocket(native(socket), FIONBIO, &nonBlocking);
    bool sentAll = true;
    while (!bytes.empty()) {
        // Checked before every send, so a shutdown from another thread ends the loop even while
        // the client still takes bytes.
        if (isShut(socket)) {
            sentAll = false;
            break;
        }
        const int sent = send(native(socket), bytes.data(), int(bytes.size()), 0);
        if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
            WSAPOLLFD watch{};
            watch.fd = native(socket);
            watch.events = POLLWRNORM;
            // Waits at most 50 ms for room, then goes round to isShut again. The result isn't
            // needed, because the next send shows whether there is room or an error.
            WSAPoll(&watch, 1, 50);
            continue;
        }
        if (sent == SOCKET_ERROR || sent == 0) {
            sentAll = false;
            break;
        }
        bytes.remove_prefix(std::size_t(sent));
    }
    // Reached after success and failure alike: receive on this socket counts on blocking mode.
    nonBlocking = 0;
    ioctlsocket(native(socket), FIONBIO, &nonBlocking);
    return sentAll;
}

void shutdownSending(Handle socket)
{
    shutdown(native(socket), SD_SEND);
}

void shutdownBoth(Handle socket)
{
    {
        // Marked before the shutdown, so that a sender woken by it already finds the handle in the
        // set.
        std::lock_guard lock(gShutMutex);
        gShut.insert(socket);
    }
    shutdown(native(socket), SD_BOTH);
}

void closeSocket(Handle socket)
{
    {
        // Erased before closing: once closed, the value may belong to a new socket, whose own mark
        // a later erase could remove.
        std::lock_guard lock(gShutMutex);
        gShut.erase(socket);
    }
    closesocket(native(socket));
}

} // namespace zarnith::test::sockets
