// ZIP archives for tests, built byte by byte so that a test can also break them on purpose:
// deflated or stored members, and any header field overridden.
//
//   std::string jar = zarnith::test::modJar("zarnith", "1.0.3");
//   std::string odd = zarnith::test::makeZip({ZipMemberSpec("fabric.mod.json", json).withFlags(1)});
#pragma once

#include <libdeflate.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarnith::test {

// `bytes` is the uncompressed content, and `deflate` alone decides how it is stored. The `with...`
// overrides change what the headers claim and leave the stored data as it is, so withMethod(0) on
// a deflated member gives headers that disagree with the data. They return a reference to the same
// object for chaining, so the result of a chain on a temporary must be copied within the same
// expression, as an initializer list does.
struct ZipMemberSpec {
    ZipMemberSpec(std::string name, std::string bytes, bool deflate = true)
        : name(std::move(name)), bytes(std::move(bytes)), deflate(deflate)
    {
    }
    ZipMemberSpec& withFlags(std::uint16_t value) { flags = value; return *this; }
    ZipMemberSpec& withMethod(std::uint16_t value) { method = value; return *this; }
    ZipMemberSpec& withSize(std::uint32_t value) { claimedSize = value; return *this; }
    ZipMemberSpec& withCrc(std::uint32_t value) { claimedCrc = value; return *this; }

    std::string name;
    std::string bytes;
    bool deflate = true;
    // Bit 11 marks the name as UTF-8. withFlags replaces the whole field, so withFlags(1) also
    // clears this bit.
    std::uint16_t flags = 0x0800;
    std::optional<std::uint16_t> method;       // instead of 8 or 0
    std::optional<std::uint32_t> claimedSize;  // uncompressed size in the headers
    std::optional<std::uint32_t> claimedCrc;
};

// Appends the low `bytes` bytes of `value`, least significant first, and drops higher bits
// silently. putLe(out, 0x04034B50, 4) appends 50 4B 03 04, the "PK" signature. `bytes` may be at
// most 8, since a shift by 64 is undefined.
inline void putLe(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::string deflateBytes(std::string_view bytes)
{
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    // The bound is the worst case for this input size, so the compressor cannot run out of room;
    // the resize then trims to the real length. The result is a raw deflate stream without a zlib
    // wrapper, as ZIP method 8 expects.
    std::string out(libdeflate_deflate_compress_bound(compressor, bytes.size()), '\0');
    out.resize(libdeflate_deflate_compress(compressor, bytes.data(), bytes.size(), out.data(), out.size()));
    libdeflate_free_compressor(compressor);
    return out;
}

// A whole archive; `comment` goes after the end record, `endEntries` overrides its counts.
inline std::string makeZip(const std::vector<ZipMemberSpec>& members, std::string_view comment = {},
                           std::optional<std::uint16_t> endEntries = std::nullopt)
{
    std::string data;
    std::string directory;
    for (const ZipMemberSpec& m : members) {
        const std::string stored = m.deflate ? deflateBytes(m.bytes) : m.bytes;
        const std::uint16_t method = m.method.value_or(m.deflate ? 8 : 0);
        // The checksum covers the uncompressed bytes, as the format demands, whichever way the
        // member is stored.
        const std::uint32_t crc = m.claimedCrc.value_or(
            static_cast<std::uint32_t>(libdeflate_crc32(0, m.bytes.data(), m.bytes.size())));
        const std::uint32_t size = m.claimedSize.value_or(static_cast<std::uint32_t>(m.bytes.size()));
        // Taken before the local header is appended, because the directory entry must point at
        // that header's first byte.
        const std::uint64_t offset = data.size();
        putLe(data, 0x04034B50, 4);
        putLe(data, 20, 2);
        putLe(data, m.flags, 2);
        putLe(data, method, 2);
        putLe(data, 0, 2);
        // A DOS date: 0x21 is month 1 (1 << 5) plus day 1, with year bits of 0 for 1980. A plain 0
        // would name month 0 and day 0.
        putLe(data, 0x21, 2);
        putLe(data, crc, 4);
        putLe(data, stored.size(), 4);
        putLe(data, size, 4);
        putLe(data, m.name.size(), 2);
        putLe(data, 0, 2);
        data += m.name;
        data += stored;

        // The directory entry repeats the local header's values, overrides included, and is
        // collected apart because the directory must follow the data of the last member.
        putLe(directory, 0x02014B50, 4);
        putLe(directory, 20, 2);
        putLe(directory, 20, 2);
        putLe(directory, m.flags, 2);
        putLe(directory, method, 2);
        putLe(directory, 0, 2);
        putLe(directory, 0x21, 2);
        putLe(directory, crc, 4);
        putLe(directory, stored.size(), 4);
        putLe(directory, size, 4);
        putLe(directory, m.name.size(), 2);
        putLe(directory, 0, 2);
        putLe(directory, 0, 2);
        putLe(directory, 0, 2);
        putLe(directory, 0, 2);
        putLe(directory, 0, 4);
        putLe(directory, offset, 4);
        directory += m.name;
    }
    const std::uint64_t directoryOffset = data.size();
    data += directory;
    // An override changes both counts in the end record, while the directory still lists all the
    // members.
    const std::uint16_t count = endEntries.value_or(static_cast<std::uint16_t>(members.size()));
    putLe(data, 0x06054B50, 4);
    putLe(data, 0, 2);
    putLe(data, 0, 2);
    putLe(data, count, 2);
    putLe(data, count, 2);
    putLe(data, directory.size(), 4);
    putLe(data, directoryOffset, 4);
    putLe(data, comment.size(), 2);
    data += comment;
    return data;
}

// `id` and `version` are pasted in without escaping, so they must already be valid inside a JSON
// string.
inline std::string modJson(std::string_view id, std::string_view version)
{
    return "{\n  \"schemaVersion\": 1,\n  \"id\": \"" + std::string(id) + "\",\n  \"version\": \"" +
           std::string(version) + "\",\n  \"name\": \"Test mod\",\n  \"environment\": \"*\"\n}\n";
}

// A Fabric mod's jar: a class file, then fabric.mod.json with this id and version.
inline std::string modJar(std::string_view id, std::string_view version)
{
    return makeZip({{"com/example/Mod.class", std::string(600, 'c')}, {"fabric.mod.json", modJson(id, version)}});
}

} // namespace zarnith::test
