#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarnith {

// CRC-32 as ZIP and zlib compute it (reflected polynomial 0xEDB88320). Empty input gives 0.
std::uint32_t crc32(std::string_view bytes);

// A small in-memory ZIP writer: members are stored uncompressed, names are UTF-8, every
// date is 1980-01-01 00:00 so that the same members always give the same archive.
// No ZIP64: members and the archive stay below 4 GiB, names below 64 KiB, under 65,536 members.
class ZipWriter {
public:
    struct Entry {
        std::string name; // "/"-separated path inside the archive
        std::uint32_t crc = 0;
        std::uint32_t size = 0;   // stored, so compressed and uncompressed sizes are equal
        std::uint32_t offset = 0; // of the member's local header
    };

    // Appends one member.
    void add(std::string name, std::string_view bytes);
    // Appends the central directory and the end record and moves the archive out.
    // Called once; the writer is not used afterwards.
    std::string finish();

private:
    std::string data;
    std::vector<Entry> entries;
};

} // namespace zarnith
