/*
 * Passes bytes from a writer to one hashing thread through a ring guarded by a mutex. update
 * advances head after copying in, run advances tail after hashing, and each then signals the
 * condition variable the other waits on. finishHex closes the stream and joins the thread before
 * it touches the hasher.
 */
#include "net/sha256_worker.h"

#include <algorithm>
#include <cstring>

namespace zarnith {

Sha256Worker::Sha256Worker() : ring(new char[kRingBytes]), thread([this] { run(); }) {}

Sha256Worker::~Sha256Worker()
{
    {
        std::lock_guard lock(mutex);
        // run checks this before it takes each stretch, so at most the one in progress is still
        // hashed.
        stopping = true;
        closed = true;
    }
    changed.notify_all();
    if (thread.joinable())
        thread.join();
}

void Sha256Worker::update(const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        std::size_t start = 0;
        std::size_t count = 0;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return head - tail < kRingBytes; });
            // With head 262000, tail 261000 and 1000 bytes to add, 144 fit before the ring's end
            // at 262144; the next pass writes 856 at offset 0.
            start = head % kRingBytes;
            // Up to the ring's end or to the unhashed bytes, whichever comes first.
            count = std::min({size, kRingBytes - (head - tail), kRingBytes - start});
        }
        // The thread never reads past `head`, so this stretch is the writer's alone.
        std::memcpy(ring.get() + start, bytes, count);
        {
            std::lock_guard lock(mutex);
            head += count;
        }
        changed.notify_all();
        bytes += count;
        size -= count;
    }
}

std::string Sha256Worker::finishHex()
{
    {
        std::lock_guard lock(mutex);
        closed = true;
    }
    changed.notify_all();
    if (thread.joinable())
        thread.join();
    return hasher.finishHex();
}

void Sha256Worker::run()
{
    for (;;) {
        std::size_t start = 0;
        std::size_t count = 0;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return head != tail || closed; });
            if (stopping || head == tail)
                return; // closed, with nothing left to hash
            start = tail % kRingBytes;
            count = std::min(head - tail, kRingBytes - start);
        }
        // Hashing runs unlocked so the writer can go on; tail moves only afterwards, which keeps
        // this stretch from being overwritten.
        hasher.update(ring.get() + start, count);
        {
            std::lock_guard lock(mutex);
            tail += count;
        }
        changed.notify_all();
    }
}

} // namespace zarnith
