/*
 * Hashes a byte stream incrementally: update() sends whole 64-byte blocks to a compression
 * function and keeps the remainder in buffer, and finishHex() pads that remainder, compresses it
 * and prints the state. The compression function is one process-wide pointer, filled by
 * setEngine() or on first use from what the processor supports. Hashers fetch it again for each
 * run of blocks, which works because both forms take and leave state in the same layout.
 */
#include "net/sha256.h"

#include "format/ascii.h"
#include "net/sha256_compress.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace zarnith {

namespace sha256 {

// The extern declaration in the header gives this const external linkage, which the SHA extensions
// form needs to load the constants four at a time.
const std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

namespace {

// n must be 1 to 31, since 0 would shift by 32, which is undefined; the callers here use 2 to 25.
inline std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline std::uint32_t loadBigEndian(const std::uint8_t* p)
{
    // Each byte is widened before shifting, because a promoted int could overflow at << 24. Bytes
    // 61 62 63 80 load as 0x61626380.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

// Null means no form has been chosen yet; activeCompress() then fills it in.
std::atomic<CompressFn> gCompress{nullptr};

CompressFn automaticCompress()
{
    return hasShaExtensions() ? compressShaNi : compressPortable;
}

} // namespace

// Loads its input byte by byte, so data needs no alignment. A count of 0 leaves state untouched.
void compressPortable(std::uint32_t state[8], const std::uint8_t* data, std::size_t count)
{
    for (; count > 0; --count, data += 64) {
        std::uint32_t w[16];
        for (int i = 0; i < 16; ++i)
            w[i] = loadBigEndian(data + 4 * i);

        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];

        // One round with the working variables renamed instead of shifted; the message
        // schedule lives in a 16-word ring.
#define ZARNITH_SHA_ROUND(a, b, c, d, e, f, g, h, i, wi)                                 \
    do {                                                                                \
        std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + (g ^ (e & (f ^ g))) + kRound[i] + (wi); \
        std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) | (c & (a | b)));              \
        d += t1;                                                                        \
        h = t1 + t2;                                                                    \
    } while (0)
// Slot i & 15 still holds word i-16, so += supplies that term. For i = 16, w[0] gains terms from
// w[14], w[9] and w[1]. Each expansion changes the ring, so it must run once per round and in
// order; the round macro uses wi just once for this reason.
#define ZARNITH_SHA_SCHEDULE(i)                                                           \
    (w[(i) & 15] += (rotr(w[((i) - 2) & 15], 17) ^ rotr(w[((i) - 2) & 15], 19) ^ (w[((i) - 2) & 15] >> 10)) \
                    + w[((i) - 7) & 15]                                                  \
                    + (rotr(w[((i) - 15) & 15], 7) ^ rotr(w[((i) - 15) & 15], 18) ^ (w[((i) - 15) & 15] >> 3)))

        for (int i = 0; i < 16; i += 8) {
            // Each round shifts the argument names by one place, and after eight they are back
            // where they started, hence the step of 8.
            ZARNITH_SHA_ROUND(a, b, c, d, e, f, g, h, i + 0, w[i + 0]);
            ZARNITH_SHA_ROUND(h, a, b, c, d, e, f, g, i + 1, w[i + 1]);
            ZARNITH_SHA_ROUND(g, h, a, b, c, d, e, f, i + 2, w[i + 2]);
            ZARNITH_SHA_ROUND(f, g, h, a, b, c, d, e, i + 3, w[i + 3]);
            ZARNITH_SHA_ROUND(e, f, g, h, a, b, c, d, i + 4, w[i + 4]);
            ZARNITH_SHA_ROUND(d, e, f, g, h, a, b, c, i + 5, w[i + 5]);
            ZARNITH_SHA_ROUND(c, d, e, f, g, h, a, b, i + 6, w[i + 6]);
            ZARNITH_SHA_ROUND(b, c, d, e, f, g, h, a, i + 7, w[i + 7]);
        }
        for (int i = 16; i < 64; i += 8) {
            ZARNITH_SHA_ROUND(a, b, c, d, e, f, g, h, i + 0, ZARNITH_SHA_SCHEDULE(i + 0));
            ZARNITH_SHA_ROUND(h, a, b, c, d, e, f, g, i + 1, ZARNITH_SHA_SCHEDULE(i + 1));
            ZARNITH_SHA_ROUND(g, h, a, b, c, d, e, f, i + 2, ZARNITH_SHA_SCHEDULE(i + 2));
            ZARNITH_SHA_ROUND(f, g, h, a, b, c, d, e, i + 3, ZARNITH_SHA_SCHEDULE(i + 3));
            ZARNITH_SHA_ROUND(e, f, g, h, a, b, c, d, i + 4, ZARNITH_SHA_SCHEDULE(i + 4));
            ZARNITH_SHA_ROUND(d, e, f, g, h, a, b, c, i + 5, ZARNITH_SHA_SCHEDULE(i + 5));
            ZARNITH_SHA_ROUND(c, d, e, f, g, h, a, b, i + 6, ZARNITH_SHA_SCHEDULE(i + 6));
            ZARNITH_SHA_ROUND(b, c, d, e, f, g, h, a, i + 7, ZARNITH_SHA_SCHEDULE(i + 7));
        }
#undef ZARNITH_SHA_SCHEDULE
#undef ZARNITH_SHA_ROUND

        // The block's result is added to the state it started from, so state must stay unmodified
        // during the rounds.
        state[0] += a; state[1] += b; state[2] += c; state[3] += d;
        state[4] += e; state[5] += f; state[6] += g; state[7] += h;
    }
}

bool hasShaExtensions()
{
#if defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    // Read these bits before the next query, which overwrites ecx.
    const bool ssse3 = (ecx & (1u << 9)) != 0;
    const bool sse41 = (ecx & (1u << 19)) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        return false;
    const bool sha = (ebx & (1u << 29)) != 0;
    return ssse3 && sse41 && sha;
#else
    return false;
#endif
}

void setEngine(Engine engine)
{
    // Automatic and Accelerated both keep this choice, so neither can select instructions the
    // processor lacks.
    CompressFn chosen = automaticCompress();
    if (engine == Engine::Portable)
        chosen = compressPortable;
    gCompress.store(chosen, std::memory_order_release);
}

CompressFn activeCompress()
{
    CompressFn fn = gCompress.load(std::memory_order_acquire);
    if (fn == nullptr) {
        // Racing first callers compute the same answer, so a plain store is enough.
        fn = automaticCompress();
        gCompress.store(fn, std::memory_order_release);
    }
    return fn;
}

} // namespace sha256

// buffer stays uninitialised: with buffered at 0, no byte of it is read before being written.
Sha256::Sha256()
    : state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19}
{
}

void Sha256::block(const std::uint8_t* data)
{
    sha256::activeCompress()(state, data, 1);
}

void Sha256::update(const void* data, std::size_t size)
{
    // Returning early keeps a null pointer, as from an empty string_view, away from memcpy.
    if (size == 0)
        return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    total += size;

    if (buffered > 0) {
        // With 60 bytes buffered and 100 arriving, 4 complete the block, 64 are compressed in
        // place and 32 are kept.
        const std::size_t take = std::min<std::size_t>(size, 64 - buffered);
        std::memcpy(buffer + buffered, bytes, take);
        buffered += take;
        bytes += take;
        size -= take;
        // Still partial means the input is used up. Past this point buffered is 0, so the tail
        // below can be copied to the start of buffer.
        if (buffered < 64)
            return;
        block(buffer);
        buffered = 0;
    }

    // Whole blocks straight from the caller's memory: the only copy is the partial tail.
    if (size >= 64) {
        const std::size_t blocks = size / 64;
        sha256::activeCompress()(state, bytes, blocks);
        bytes += blocks * 64;
        size -= blocks * 64;
    }

    if (size > 0) {
        std::memcpy(buffer, bytes, size);
        buffered = size;
    }
}

std::string Sha256::finishHex()
{
    const std::uint64_t bits = total * 8;

    // There is room for the marker because update() always leaves buffered below 64.
    buffer[buffered++] = 0x80;
    // The bit length takes bytes 56 to 63. A 55-byte tail plus marker ends at 56 and fits; a
    // 56-byte tail ends at 57 and needs another block.
    if (buffered > 56) {
        std::memset(buffer + buffered, 0, 64 - buffered);
        block(buffer);
        buffered = 0;
    }
    std::memset(buffer + buffered, 0, 56 - buffered);
    // The length is stored high byte first: a 3-byte message has 24 bits, so buffer[63] is 0x18
    // and the seven bytes before it are 0.
    for (int i = 0; i < 8; ++i)
        buffer[56 + i] = std::uint8_t(bits >> (56 - 8 * i));
    block(buffer);
    buffered = 0;

    std::string out(64, '0');
    // Shifts run from 28 down to 0, so each word prints its high digit first and keeps leading
    // zeros.
    for (int i = 0; i < 8; ++i) {
        for (int nibble = 0; nibble < 8; ++nibble)
            out[8 * i + nibble] = ascii::kLowerHexDigits[(state[i] >> (28 - 4 * nibble)) & 0xf];
    }
    return out;
}

std::string Sha256::hex(std::string_view text)
{
    Sha256 hasher;
    hasher.update(text.data(), text.size());
    return hasher.finishHex();
}

} // namespace zarnith
