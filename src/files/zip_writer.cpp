/*
 * Writes a ZIP archive of stored members front to back through `output`. A member goes in whole
 * through add, or in pieces through beginMember, addData and endMember, which then needs `patch`
 * to fill in the checksum. `written` follows the position in the archive and gives the offsets
 * that finish puts into the central directory. The first failure or call out of order sets
 * `failed`, and the writing calls after it fail too.
 */
#include "files/zip_writer.h"

#include <libdeflate.h>

#include <utility>

namespace zarnith {

namespace {

// Every member carries the same fixed fields.
constexpr std::uint16_t kVersion = 20;
// Marks the names as UTF-8, so callers have to pass them in that encoding.
constexpr std::uint16_t kFlagUtf8Names = 0x0800;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kTime = 0x0000;      // 00:00:00
// The day is in the low 5 bits, the month in the next 4 and the years since 1980 above them: 0x21
// is 1 << 5 | 1, with year 0.
constexpr std::uint16_t kDate = 0x0021;      // 1980-01-01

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

void Crc32::update(const char* data, std::size_t size)
{
    // libdeflate's folding CRC runs at memory speed, so a jar's pass is not held up by it.
    current = libdeflate_crc32(current, data, size);
}

std::uint32_t crc32(std::string_view bytes)
{
    Crc32 crc;
    crc.update(bytes.data(), bytes.size());
    return crc.value();
}

bool ZipWriter::put(std::string_view bytes)
{
    // Refused while a member is open, since other bytes would land in the middle of its data. That
    // also stops a new member, or finish, before endMember.
    if (failed || open || (!bytes.empty() && !output(bytes.data(), bytes.size())))
        failed = true;
    else
        written += bytes.size();
    return !failed;
}

bool ZipWriter::addHeader(std::string name, std::uint32_t crc, std::uint64_t size)
{
    Entry entry;
    entry.crc = crc;
    // Taken before the header goes out, so that it points at the header's first byte.
    entry.offset = static_cast<std::uint32_t>(written);
    entry.size = static_cast<std::uint32_t>(size);

    std::string header;
    header.reserve(30 + name.size());
    put32(header, 0x04034B50u);
    put16(header, kVersion);
    put16(header, kFlagUtf8Names);
    put16(header, kMethodStored);
    put16(header, kTime);
    put16(header, kDate);
    put32(header, entry.crc);
    put32(header, entry.size);
    // The compressed and the uncompressed size are the same for a stored member.
    put32(header, entry.size);
    put16(header, static_cast<std::uint16_t>(name.size()));
    put16(header, 0); // extra field length
    header.append(name);

    entry.name = std::move(name);
    entries.push_back(std::move(entry));
    return put(header);
}

bool ZipWriter::add(std::string name, std::string_view bytes)
{
    // The header comes before the data, so the checksum needs all the bytes at hand; && keeps the
    // data back when the header failed.
    return addHeader(std::move(name), crc32(bytes), bytes.size()) && put(bytes);
}

bool ZipWriter::beginMember(std::string name, std::uint64_t size)
{
    // The CRC field is written as 0 for now; endMember puts the real value there.
    if (!patch || !addHeader(std::move(name), 0, size)) {
        failed = true;
        return false;
    }
    // Set only after the header is out, because put refuses to write while a member is open.
    open = true;
    openMissing = size;
    openCrc = Crc32();
    return true;
}

bool ZipWriter::addData(const char* data, std::size_t size)
{
    // The header has already announced the size, so data beyond it can't be accepted.
    if (failed || !open || size > openMissing) {
        failed = true;
        return false;
    }
    if (size == 0)
        return true;
    if (!output(data, size)) {
        failed = true;
        return false;
    }
    openCrc.update(data, size);
    openMissing -= size;
    written += size;
    return true;
}

bool ZipWriter::endMember()
{
    // Too little data is an error as well: of 10 announced bytes, all 10 must have come.
    if (failed || !open || openMissing != 0) {
        failed = true;
        return false;
    }
    open = false;
    Entry& entry = entries.back();
    // Kept in the entry too, since finish repeats the checksum in the central directory.
    entry.crc = openCrc.value();
    std::string field;
    put32(field, entry.crc);
    // 4 bytes of signature and five 2-byte fields come before it: 4 + 5 * 2 = 14.
    constexpr std::uint64_t kCrcField = 14; // in the local header
    if (!patch(entry.offset + kCrcField, field.data(), field.size()))
        failed = true;
    return !failed;
}

bool ZipWriter::finish()
{
    // The directory starts where the members end. After a single member "a.txt" of 3 bytes that is
    // 30 + 5 + 3 = 38.
    const auto cdOffset = static_cast<std::uint32_t>(written);
    std::string tail;
    for (const Entry& entry : entries) {
        put32(tail, 0x02014B50u);
        put16(tail, kVersion); // made by
        put16(tail, kVersion); // needed to extract
        put16(tail, kFlagUtf8Names);
        put16(tail, kMethodStored);
        put16(tail, kTime);
        put16(tail, kDate);
        put32(tail, entry.crc);
        put32(tail, entry.size);
        put32(tail, entry.size);
        put16(tail, static_cast<std::uint16_t>(entry.name.size()));
        put16(tail, 0); // extra field length
        put16(tail, 0); // file comment length
        put16(tail, 0); // disk number start
        put16(tail, 0); // internal attributes
        put32(tail, 0); // external attributes
        put32(tail, entry.offset);
        tail.append(entry.name);
    }
    // Measured before the end record is appended, which doesn't count as part of the directory.
    // For that one member it is 46 + 5 = 51.
    const auto cdSize = static_cast<std::uint32_t>(tail.size());
    const auto count = static_cast<std::uint16_t>(entries.size());

    put32(tail, 0x06054B50u);
    put16(tail, 0); // this disk
    put16(tail, 0); // disk with the central directory
    put16(tail, count);
    put16(tail, count);
    put32(tail, cdSize);
    put32(tail, cdOffset);
    put16(tail, 0); // comment length

    entries.clear();
    return put(tail);
}

} // namespace zarnith
