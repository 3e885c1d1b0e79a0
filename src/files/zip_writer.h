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
    std::uint32_t value() const { return current; }

private:
    std::uint32_t current = 0;
};

// A small ZIP writer that hands the archive on as members are added, so a member as large as
// a jar never has to be in memory: members are stored uncompressed, names are UTF-8, every
// date is 1980-01-01 00:00 so that the same members always give the same archive.
// No ZIP64: members and the archive stay below 4 GiB, names below 64 KiB, under 65,536 members.
// Once the output refuses bytes or a call comes out of turn, every later call fails too.
//
//   ZipWriter zip(output, patch);
//   ok = zip.add("index.json", index) && zip.beginMember("big.jar", size)
//       && zip.addData(piece, count) /* ... */ && zip.endMember() && zip.finish();
class ZipWriter {
public:
    // Receives the archive's bytes in order; false means they could not be stored.
    using Output = std::function<bool(const char* data, std::size_t size)>;
    // Puts `size` bytes over bytes already handed out, `offset` bytes from the archive's start.
    using Patch = std::function<bool(std::uint64_t offset, const char* data, std::size_t size)>;

    struct Entry {
        std::string name; // "/"-separated path inside the archive
        std::uint32_t crc = 0;
        std::uint32_t size = 0;   // stored, so compressed and uncompressed sizes are equal
        std::uint32_t offset = 0; // of the member's local header
    };

    // `patch` is needed only for members written with beginMember.
    explicit ZipWriter(Output output, Patch patch = {}) : output(std::move(output)), patch(std::move(patch)) {}

    // Appends one member from memory.
    bool add(std::string name, std::string_view bytes);
    // Starts a member of exactly `size` bytes that arrive later through addData, so that a
    // member can be written while it downloads. Its CRC-32 is computed on the way and endMember
    // puts it into the local header through the patch function. The header thus keeps every
    // field of a member from memory, with no data descriptor after the bytes: Java's
    // ZipInputStream refuses stored members that have one.
    bool beginMember(std::string name, std::uint64_t size);
    // The started member's next bytes; more than it announced fail.
    bool addData(const char* data, std::size_t size);
    // Ends the started member; fails unless all the bytes it announced have arrived.
    bool endMember();
    // Appends the central directory and the end record. Called once, after the last member.
    bool finish();

private:
    bool addHeader(std::string name, std::uint32_t crc, std::uint64_t size);
    bool put(std::string_view bytes);

    Output output;
    Patch patch;
    std::uint64_t written = 0;
    bool failed = false;
    std::vector<Entry> entries;
    // The member between beginMember and endMember, the last of `entries`.
    bool open = false;
    std::uint64_t openMissing = 0; // bytes it still expects
    Crc32 openCrc;
};

} // namespace zarnith
