// The few socket calls the loopback test server makes, one file per platform (BSD sockets,
// Winsock). Every call on a connection works on a blocking socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zarnith::test::sockets {

// A socket: an int on POSIX, a SOCKET on Windows.
using Handle = std::intptr_t;

// A listening socket on 127.0.0.1 at a free port, which is written to `port`. Aborts the test
// program when none can be made (nothing could be tested).
Handle listenOnLoopback(std::uint16_t& port);
// The next connection, or -1.
Handle acceptConnection(Handle listener);
// Connects to 127.0.0.1:port and hangs up at once: wakes a thread waiting in acceptConnection.
void knock(std::uint16_t port);

// Waits up to `milliseconds` (-1: no limit) for `socket` to have something to read (or to be
// closed). 1 ready, 0 not yet, -1 failed.
int waitReadable(Handle socket, int milliseconds);
// Bytes read into `buffer` (blocking), 0 when the peer closed, -1 on failure.
long receive(Handle socket, char* buffer, std::size_t size);
bool sendAll(Handle socket, std::string_view bytes);
void shutdownSending(Handle socket);
void shutdownBoth(Handle socket);
void closeSocket(Handle socket);

} // namespace zarnith::test::sockets
