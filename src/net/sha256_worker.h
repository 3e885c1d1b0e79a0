// SHA-256 on a thread of its own, so that a transfer hands its bytes over and goes on receiving
// while they are hashed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "net/sha256.h"

namespace zarnith {

class Sha256Worker {
public:
    Sha256Worker();
    ~Sha256Worker(); // stops hashing and joins the thread
    Sha256Worker(const Sha256Worker&) = delete;
    Sha256Worker& operator=(const Sha256Worker&) = delete;

    // Copies the bytes into a small ring the thread hashes from; waits while the ring is full,
    // so memory stays bounded however fast the bytes come.
    void update(const void* data, std::size_t size);
    // Waits until every byte handed over is hashed; returns the digest as 64 lower-case hex digits.
    // Call once.
    std::string finishHex();

private:
    void run();

    static constexpr std::size_t kRingBytes = std::size_t(256) << 10;
    std::unique_ptr<char[]> ring;
    Sha256 hasher; // the thread's only, until it has ended

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t head = 0;  // bytes ever written into the ring
    std::size_t tail = 0;  // bytes ever hashed
    bool closed = false;   // no more bytes come
    bool stopping = false; // leave the rest unhashed

    std::thread thread; // last: starts after every field above is ready
};

} // namespace zarnith
