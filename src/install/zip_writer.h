#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarnith {

// CRC-32 as ZIP and zlib compute it (reflected polynomial 0xEDB88320). Empty input gives 0.
std::uint32_t crc32(std::string_view bytes);

// The same CRC-32 fed piece by piece, for bytes that arrive in chunks.
class Crc32 {
public:
    void update(const char* data, std::size_t size);
    std::uint32_t value() const { return state ^ 0xFFFFFFFFu; }

private:
    std::uint32_t state = 0xFFFFFFFFu;
};

// A small ZIP writer that hands the archive on as members are added, so a member as large as
// a jar never has to be in memory: members are stored uncompressed, names are UTF-8, every
// date is 1980-01-01 00:00 so that the same members always give the same archive.
// No ZIP64: members and the archive stay below 4 GiB, names below 64 KiB, under 65,536 members.
// Once the output refuses bytes or a member's file can't be read, every later call fails too.
class ZipWriter {
public:
    // Receives the archive's bytes in order; false means they could not be stored.
    using Output = std::function<bool(const char* data, std::size_t size)>;

    struct Entry {
        std::string name; // "/"-separated path inside the archive
        std::uint32_t crc = 0;
        std::uint32_t size = 0;   // stored, so compressed and uncompressed sizes are equal
        std::uint32_t offset = 0; // of the member's local header
    };

    explicit ZipWriter(Output output) : output(std::move(output)) {}

    // Appends one member from memory.
    bool add(std::string name, std::string_view bytes);
    // Appends one member holding the first `size` bytes of the open file `source`, whose
    // CRC-32 the caller already knows (it was computed while those bytes were written).
    // A failed read leaves errno set.
    bool addFile(std::string name, int source, std::uint64_t size, std::uint32_t crc);
    // Appends the central directory and the end record. Called once, after the last member.
    bool finish();

private:
    bool addHeader(std::string name, std::uint32_t crc, std::uint64_t size);
    bool put(std::string_view bytes);

    Output output;
    std::uint64_t written = 0;
    bool failed = false;
    std::vector<Entry> entries;
};

} // namespace zarnith
