/*
 * Finds one member by name in a ZIP archive and returns its checked bytes. zipMember works
 * backwards from the archive's end: the end record gives the place of the central directory, the
 * directory entry gives the member's sizes, checksum and offset, and the local header gives the
 * start of its data. Each number read is checked before it is used for a read or an allocation.
 * The bytes come through ZipBytes, which zipFileMember fills in for a file on disk.
 */
#include "files/zip_reader.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "files/files.h"

namespace zarnith::formats {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kDirectorySignature = 0x02014B50;
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kDirectoryHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kMaxCommentSize = 65535;
// Archives are read through 32-bit fields; anything near 4 GiB would need zip64 anyway.
constexpr std::uint64_t kMaxArchiveBytes = 0x7FFFFFFF;

std::uint16_t get16(const char* at)
{
    // Read as unsigned, since a plain char may be signed and a byte such as 0xFF would then turn
    // negative. The low byte comes first: 50 4B gives 0x4B50.
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint32_t get32(const char* at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    // Widened before shifting: a top byte of 0x80 or more shifted by 24 would not fit a signed
    // int.
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

bool readAt(const ZipBytes& archive, std::uint64_t offset, std::size_t count, std::string& out)
{
    // Testing the offset first keeps the subtraction from wrapping. In an archive of 100 bytes, 20
    // bytes at offset 90 are refused because only 10 remain.
    if (offset > archive.size || count > archive.size - offset)
        return false;
    out.resize(count);
    return count == 0 || archive.read(offset, out.data(), count);
}

ZipOutcome refuse(catalog::Message& error, catalog::Message reason)
{
    error = std::move(reason);
    return ZipOutcome::Refused;
}

struct Member {
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressed = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
};

struct DeflateDecompressor {
    // Null when the allocation fails, so the user of this struct has to test it before inflating.
    libdeflate_decompressor* handle = libdeflate_alloc_decompressor();
    ~DeflateDecompressor()
    {
        if (handle)
            libdeflate_free_decompressor(handle);
    }
};

} // namespace

ZipOutcome zipMember(const ZipBytes& archive, std::string_view name, std::size_t maxSize, std::string& out,
                     catalog::Message& error)
{
    // TRANSLATORS: why a jar can't be read, as are this reader's other reasons; shown after
    // "Can't be read:" or in brackets after the jar's path.
    if (archive.size < kEndSize)
        return refuse(error, catalog::msg("not a ZIP archive"));
    if (archive.size > kMaxArchiveBytes)
        return refuse(error, catalog::msg("too large for a ZIP archive without zip64"));

    // The end record: the last signature whose comment ends exactly at the archive's end.
    const std::uint64_t tailSize = std::min<std::uint64_t>(archive.size, kEndSize + kMaxCommentSize);
    std::string tail;
    if (!readAt(archive, archive.size - tailSize, static_cast<std::size_t>(tailSize), tail))
        return refuse(error, catalog::msg("couldn't be read"));
    std::optional<std::size_t> end;
    // Starts at the last place a whole record fits and goes back to 0; the size check above keeps
    // the subtraction from wrapping. In an archive of 100 bytes without a comment the record is at
    // 78, as 78 + 22 + 0 = 100. Testing the comment's length skips signature bytes that merely
    // occur inside a comment.
    for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
        if (get32(tail.data() + at) == kEndSignature && at + kEndSize + get16(tail.data() + at + 20) == tail.size()) {
            end = at;
            break;
        }
    }
    if (!end)
        return refuse(error, catalog::msg("not a ZIP archive"));
    const char* record = tail.data() + *end;
    const std::uint64_t endOffset = archive.size - tailSize + *end;
    const std::uint16_t entries = get16(record + 10);
    const std::uint32_t directorySize = get32(record + 12);
    const std::uint32_t directoryOffset = get32(record + 16);
    // These all-ones values are how a ZIP archive says that the real number stands in a zip64
    // record.
    if (entries == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)
        return refuse(error, catalog::msg("a zip64 archive, which is not supported"));
    // Both disk numbers must be 0, and the count for this disk must equal the total.
    if (get16(record + 4) != 0 || get16(record + 6) != 0 || get16(record + 8) != entries)
        return refuse(error, catalog::msg("a split ZIP archive, which is not supported"));
    if (directorySize > kMaxZipDirectoryBytes)
        return refuse(error, catalog::msg("its list of members is too large"));
    // Added in 64 bits, as a 32-bit sum could wrap round and pass.
    if (static_cast<std::uint64_t>(directoryOffset) + directorySize > endOffset)
        return refuse(error, catalog::msg("a damaged ZIP archive (its list of members lies outside it)"));

    std::string directory;
    if (!readAt(archive, directoryOffset, directorySize, directory))
        return refuse(error, catalog::msg("couldn't be read"));

    std::optional<Member> member;
    // The views point into `directory`, which therefore must not change while this set is in use.
    std::unordered_set<std::string_view> names;
    names.reserve(entries);
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < entries; ++i) {
        // `at` never passes the directory's end, so the subtraction can't wrap; the check of
        // `variable` below keeps that true for the next round.
        if (directory.size() - at < kDirectoryHeaderSize || get32(directory.data() + at) != kDirectorySignature)
            return refuse(error, catalog::msg("a damaged ZIP archive (its list of members is cut short)"));
        const char* header = directory.data() + at;
        const std::size_t nameSize = get16(header + 28);
        const std::size_t variable = nameSize + get16(header + 30) + get16(header + 32);
        if (directory.size() - at - kDirectoryHeaderSize < variable)
            return refuse(error, catalog::msg("a damaged ZIP archive (its list of members is cut short)"));
        const std::string_view memberName(header + kDirectoryHeaderSize, nameSize);
        // Which of two members of one name counts differs between readers; Fabric's would not
        // read what this one reads.
        if (!names.insert(memberName).second)
            return refuse(error, catalog::msg("a damaged ZIP archive (two members have the same name)"));
        // The walk goes on after a match, so that a second member of the same name further down is
        // still found and refused.
        if (memberName == name)
            member = Member{get16(header + 8), get16(header + 10), get32(header + 16),
                            get32(header + 20), get32(header + 24), get32(header + 42)};
        at += kDirectoryHeaderSize + variable;
    }
    if (!member)
        return ZipOutcome::Missing;

    // From here on the sizes and the checksum are those of the central directory. The local header
    // may leave them at 0 when they follow the data.
    if (member->compressed == 0xFFFFFFFF || member->size == 0xFFFFFFFF || member->offset == 0xFFFFFFFF)
        return refuse(error, catalog::msg("a zip64 archive, which is not supported"));
    if (member->flags & 0x0001)
        return refuse(error, catalog::msg("an encrypted member"));
    if (member->method != 0 && member->method != 8)
        return refuse(error, catalog::msg("a member compressed in a way this reader doesn't know"));
    if (member->size > maxSize)
        return refuse(error, catalog::msg("a member larger than expected"));
    if (member->method == 0 && member->compressed != member->size)
        return refuse(error, catalog::msg("a damaged ZIP archive (a stored member's sizes differ)"));
    // The division rounds down. A member of 200,000 bytes gives 2,000, so it passes with 2,000
    // compressed bytes and is refused with 1,999. Dividing also avoids a product that could
    // overflow.
    if (member->size > kZipRatioFloor && member->size / kMaxZipRatio > member->compressed)
        return refuse(error, catalog::msg("a member that inflates too far (a ZIP bomb?)"));

    std::string local;
    if (!readAt(archive, member->offset, kLocalHeaderSize, local) || get32(local.data()) != kLocalSignature)
        return refuse(error, catalog::msg("a damaged ZIP archive (a member's header is missing)"));
    // The name and extra field lengths are taken from the local header, because its extra field
    // may differ from the directory's. With offset 0, a name of 8 bytes and no extra field, the
    // data starts at 38.
    const std::uint64_t dataOffset =
        static_cast<std::uint64_t>(member->offset) + kLocalHeaderSize + get16(local.data() + 26) + get16(local.data() + 28);
    // A member's data has to end before the central directory starts. The first test keeps the
    // subtraction in the second from wrapping.
    if (dataOffset > directoryOffset || member->compressed > directoryOffset - dataOffset)
        return refuse(error, catalog::msg("a damaged ZIP archive (a member lies outside it)"));
    std::string stored;
    if (!readAt(archive, dataOffset, member->compressed, stored))
        return refuse(error, catalog::msg("couldn't be read"));

    std::string bytes;
    if (member->method == 0) {
        bytes = std::move(stored);
    } else {
        DeflateDecompressor decompressor;
        if (!decompressor.handle)
            return refuse(error, catalog::msg("out of memory"));
        // Allocated only now that the announced size has passed the caller's limit and the ratio
        // check.
        bytes.resize(member->size);
        // No length out-parameter: anything but exactly the announced size is an error.
        const libdeflate_result result = libdeflate_deflate_decompress(
            decompressor.handle, stored.data(), stored.size(), bytes.data(), bytes.size(), nullptr);
        if (result != LIBDEFLATE_SUCCESS)
            return refuse(error, catalog::msg("a damaged ZIP archive (a member doesn't inflate)"));
    }
    // Covers stored members too, which no decompressor has checked.
    if (libdeflate_crc32(0, bytes.data(), bytes.size()) != member->crc)
        return refuse(error, catalog::msg("a damaged ZIP archive (a member's checksum differs)"));
    // `out` is set only here, so a missing or refused member leaves the caller's string as it was.
    out = std::move(bytes);
    return ZipOutcome::Found;
}

ZipOutcome zipFileMember(const std::filesystem::path& file, std::string_view name, std::size_t maxSize,
                         std::string& out, catalog::Message& error)
{
    // stdio, like readFile: a stream throws on a folder opened as a file.
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // unique_ptr doesn't call its deleter on null, so a failed open never reaches fclose.
    const std::unique_ptr<std::FILE, Closer> handle(openTargetForReading(file));
    if (!handle)
        return refuse(error, catalog::msg("couldn't be opened"));
    std::FILE* f = handle.get();
    if (std::fseek(f, 0, SEEK_END) != 0)
        return refuse(error, catalog::msg("couldn't be read"));
    const long size = std::ftell(f);
    if (size < 0)
        return refuse(error, catalog::msg("couldn't be read"));
    ZipBytes archive;
    archive.size = static_cast<std::uint64_t>(size);
    // Borrows `f`, which `handle` keeps open until zipMember has returned. The bound on the offset
    // keeps the cast valid where long has 32 bits, and a short fread counts as a failure.
    archive.read = [f](std::uint64_t offset, char* into, std::size_t count) {
        return offset <= kMaxArchiveBytes && std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 &&
               std::fread(into, 1, count, f) == count;
    };
    return zipMember(archive, name, maxSize, out, error);
}

} // namespace zarnith::formats
