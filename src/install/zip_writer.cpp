/*
 * Builds a ZIP archive in one growing string. add appends a local header and the raw bytes, and
 * notes CRC, size and offset in `entries`; finish replays those notes as the central directory,
 * adds the end record and hands the string over. The directory has to follow the members, so
 * finish comes after the last add.
 */
#include "install/zip_writer.h"

#include <array>
#include <utility>

namespace zarnith {

namespace {

// Runs each byte value through eight shift steps, so that crc32 needs one lookup per byte. For
// 128, seven plain shifts leave 1 and the eighth step gives 0xEDB88320.
constexpr std::array<std::uint32_t, 256> makeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1u) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[i] = value;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

// Every member carries the same fixed fields.
constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kFlagUtf8Names = 0x0800;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kTime = 0x0000;      // 00:00:00
constexpr std::uint16_t kDate = 0x0021;      // 1980-01-01

// Low byte first, as ZIP requires on every platform: 0x0800 goes out as 00 08.
void put16(std::string& out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

} // namespace

std::uint32_t crc32(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes)
        crc = kCrcTable[(crc ^ static_cast<unsigned char>(c)) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void ZipWriter::add(std::string name, std::string_view bytes)
{
    Entry entry;
    entry.crc = crc32(bytes);
    // Taken before the header is appended, so it marks where that header starts. After a first
    // member with a 5-byte name and 10 bytes of content, the next offset is 30 + 5 + 10 = 45.
    entry.offset = static_cast<std::uint32_t>(data.size());
    entry.size = static_cast<std::uint32_t>(bytes.size());

    // 30 is the length of the fixed header fields written below, from signature to extra field
    // length.
    data.reserve(data.size() + 30 + name.size() + bytes.size());
    put32(data, 0x04034B50u);
    put16(data, kVersion);
    put16(data, kFlagUtf8Names);
    put16(data, kMethodStored);
    put16(data, kTime);
    put16(data, kDate);
    put32(data, entry.crc);
    put32(data, entry.size);
    put32(data, entry.size);
    put16(data, static_cast<std::uint16_t>(name.size()));
    put16(data, 0); // extra field length
    data.append(name);
    data.append(bytes);

    // Moved only now, since the header needed its length and bytes.
    entry.name = std::move(name);
    entries.push_back(std::move(entry));
}

std::string ZipWriter::finish()
{
    // Read before the loop makes `data` grow; cdSize is measured from it afterwards.
    const auto cdOffset = static_cast<std::uint32_t>(data.size());
    for (const Entry& entry : entries) {
        put32(data, 0x02014B50u);
        put16(data, kVersion); // made by
        put16(data, kVersion); // needed to extract
        put16(data, kFlagUtf8Names);
        put16(data, kMethodStored);
        put16(data, kTime);
        put16(data, kDate);
        put32(data, entry.crc);
        put32(data, entry.size);
        put32(data, entry.size);
        put16(data, static_cast<std::uint16_t>(entry.name.size()));
        put16(data, 0); // extra field length
        put16(data, 0); // file comment length
        put16(data, 0); // disk number start
        put16(data, 0); // internal attributes
        put32(data, 0); // external attributes
        put32(data, entry.offset);
        data.append(entry.name);
    }
    const auto cdSize = static_cast<std::uint32_t>(data.size() - cdOffset);
    const auto count = static_cast<std::uint16_t>(entries.size());

    put32(data, 0x06054B50u);
    put16(data, 0); // this disk
    put16(data, 0); // disk with the central directory
    put16(data, count);
    put16(data, count);
    put32(data, cdSize);
    put32(data, cdOffset);
    put16(data, 0); // comment length

    // With both members emptied, a later add starts a new archive at offset 0.
    entries.clear();
    return std::exchange(data, std::string());
}

} // namespace zarnith
