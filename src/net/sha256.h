// Incremental SHA-256 (FIPS 180-4) with lower-case hexadecimal output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zarnith {

class Sha256 {
public:
    Sha256();

    // Adds bytes to the message; any number of calls with any sizes, including 0.
    // Never allocates; only a partial block is kept between calls.
    void update(const void* data, std::size_t size);
    // Completes the message and returns its digest as 64 lower-case hex digits.
    // Call once; the object holds no meaningful state afterwards.
    std::string finishHex();

    static std::string hex(std::string_view text);

private:
    void block(const std::uint8_t* data);

    std::uint32_t state[8];
    std::uint8_t buffer[64];
    std::uint64_t buffered = 0;
    std::uint64_t total = 0;
};

} // namespace zarnith
