// SHA-256 compression with the x86-64 SHA extensions. This file alone is built with
// -msha -msse4.1; the hasher calls it only after cpuid has confirmed the instructions.
#include "net/sha256_compress.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace zarnith::sha256 {

namespace {

inline __m128i roundKeys(int group)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * group));
}

} // namespace

void compressShaNi(std::uint32_t state[8], const std::uint8_t* data, std::size_t count)
{
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);

    // state[0..3] = A B C D, state[4..7] = E F G H  ->  ABEF and CDGH (lane 3 first).
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    __m128i cdab = _mm_shuffle_epi32(dcba, 0xb1);
    __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1b);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xf0);

    for (; count > 0; --count, data += 64) {
        const __m128i abefStart = abef;
        const __m128i cdghStart = cdgh;

        // m[g % 4] holds message words 4g..4g+3 of the schedule.
        __m128i m[4];
        for (int i = 0; i < 4; ++i)
            m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byteSwap);

#pragma GCC unroll 16
        for (int group = 0; group < 16; ++group) {
            __m128i& current = m[group & 3];
            const __m128i mk = _mm_add_epi32(current, roundKeys(group));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, mk);
            if (group >= 3 && group <= 14) {
                // Finish words 4(g+1)..: add W[t-7] (straddling the previous two groups), then sigma1.
                __m128i& next = m[(group + 1) & 3];
                next = _mm_add_epi32(next, _mm_alignr_epi8(current, m[(group + 3) & 3], 4));
                next = _mm_sha256msg2_epu32(next, current);
            }
            abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(mk, 0x0e));
            if (group >= 1 && group <= 12) {
                // Start words 4(g+3)..: W[t-16] + sigma0(W[t-15]).
                __m128i& previous = m[(group + 3) & 3];
                previous = _mm_sha256msg1_epu32(previous, current);
            }
        }

        abef = _mm_add_epi32(abef, abefStart);
        cdgh = _mm_add_epi32(cdgh, cdghStart);
    }

    __m128i feba = _mm_shuffle_epi32(abef, 0x1b);
    __m128i dchg = _mm_shuffle_epi32(cdgh, 0xb1);
    dcba = _mm_blend_epi16(feba, dchg, 0xf0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}

} // namespace zarnith::sha256

#else

namespace zarnith::sha256 {

// Never chosen: hasShaExtensions() is false on other processors.
void compressShaNi(std::uint32_t state[8], const std::uint8_t* data, std::size_t count)
{
    compressPortable(state, data, count);
}

} // namespace zarnith::sha256

#endif
