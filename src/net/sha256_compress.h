// The SHA-256 compression function in its two forms, and the run-time choice between
// them. Internal to the hasher; tests use it to force and compare both forms.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarnith::sha256 {

// The 64 round constants of FIPS 180-4, shared by both forms.
extern const std::uint32_t kRound[64];

// Compresses `count` consecutive 64-byte blocks into `state`.
using CompressFn = void (*)(std::uint32_t state[8], const std::uint8_t* data, std::size_t count);

void compressPortable(std::uint32_t state[8], const std::uint8_t* data, std::size_t count);

// The x86-64 SHA extensions form; only call it when hasShaExtensions() is true.
void compressShaNi(std::uint32_t state[8], const std::uint8_t* data, std::size_t count);
// Whether this processor has the SHA extensions and SSSE3/SSE4.1 (cpuid).
bool hasShaExtensions();

enum class Engine { Automatic, Portable, Accelerated };
// Chooses the form every Sha256 uses from now on. Automatic (the default) takes the
// accelerated one when the processor has it. Forcing Accelerated on a processor
// without it falls back to the portable form. Not meant to be called while hashing.
void setEngine(Engine engine);
// The form chosen now.
CompressFn activeCompress();

} // namespace zarnith::sha256
