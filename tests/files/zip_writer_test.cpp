/*
 * Checks the CRC code and the ZIP writer byte by byte, without outside programs. archiveOf runs a
 * writer over two callbacks, one that appends output and one that patches bytes already handed
 * out, and returns the finished archive. A member goes in whole with add(), or as a stream by
 * beginMember, addData and endMember in that order, and both ways must give identical bytes. The
 * header tests read fields at their fixed offsets with read16 and read32. The last test breaks the
 * order, the sizes and the callbacks, and expects the writer to stay failed.
 */
#include "files/zip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "support/temp_folder.h"

namespace zarnith {
namespace {

using test::TempFolder;
using test::writeTestFile;

// Little-endian: bytes 50 4B give 0x4B50. The casts come first because a plain char of 0x80 or
// more may be negative and would fill the upper bits with ones.
std::uint32_t read16(const std::string& data, std::size_t at)
{
    return static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1]) << 8;
}

// The low half comes first: 0x4B50 and 0x0403 make 0x04034B50.
std::uint32_t read32(const std::string& data, std::size_t at)
{
    return read16(data, at) | read16(data, at + 2) << 16;
}

// The same count and seed give the same bytes on every run, which the comparisons of two archives
// rely on.
std::string randomBytes(std::size_t count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

TEST(Crc32, KnownValues)
{
    EXPECT_EQ(crc32(""), 0u);
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u); // the standard check value
    EXPECT_EQ(crc32("a"), 0xE8B7BE43u);
    // One zero byte differs from no bytes at all. The string is built with a length because a
    // literal of one zero would convert to an empty one.
    EXPECT_EQ(crc32(std::string(1, '\0')), 0xD202EF8Du);
}

TEST(Crc32, PiecesGiveTheSameValueAsOneCall)
{
    const std::string bytes = randomBytes(10000, 3);
    for (const std::size_t piece : { std::size_t{1}, std::size_t{7}, std::size_t{4096} }) {
        Crc32 crc;
        // An update with no bytes must leave the running value as it was.
        crc.update(bytes.data(), 0);
        // Pieces of 7 don't divide 10000: after 1428 of them the last one has 4 bytes.
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            crc.update(bytes.data() + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(crc.value(), crc32(bytes)) << "pieces of " << piece;
    }
}

// Collects what a writer filled by `fill` hands out, patches included.
std::string archiveOf(const std::function<void(ZipWriter&)>& fill)
{
    // Declared before the writer, whose two callbacks refer to it.
    std::string archive;
    ZipWriter zip(
        [&](const char* data, std::size_t size) {
            EXPECT_GT(size, 0u);
            archive.append(data, size);
            return true;
        },
        [&](std::uint64_t offset, const char* data, std::size_t size) {
            // Patches exist because a streamed member's header goes out before its CRC is known.
            EXPECT_LE(offset + size, archive.size()) << "a patch only covers bytes already written";
            archive.replace(offset, size, data, size);
            return true;
        });
    fill(zip);
    EXPECT_TRUE(zip.finish());
    return archive;
}

// Feeds `bytes` to a started member in pieces of `piece` bytes.
bool addInPieces(ZipWriter& zip, std::string_view bytes, std::size_t piece)
{
    // For empty bytes the loop doesn't run, so a streamed member of size 0 passes from beginMember
    // straight to endMember.
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        if (!zip.addData(bytes.data() + at, std::min(piece, bytes.size() - at)))
            return false;
    }
    return true;
}

TEST(ZipWriter, EmptyArchiveIsTheEndRecordAlone)
{
    const std::string archive = archiveOf([](ZipWriter&) {});
    // The length is given because the text is mostly zero bytes, where a plain C string would end.
    // 4 bytes of signature, 16 of counts, size and offset, and 2 of comment length make 22.
    const std::string expected("PK\x05\x06" "\0\0\0\0\0\0\0\0" "\0\0\0\0\0\0\0\0" "\0\0", 22);
    EXPECT_EQ(archive, expected);
}

TEST(ZipWriter, HeadersHoldTheFixedFieldsAndOffsets)
{
    const std::string archive = archiveOf([](ZipWriter& zip) {
        EXPECT_TRUE(zip.add("a.txt", "hello"));
        EXPECT_TRUE(zip.add("empty/", ""));
    });

    // First local header.
    ASSERT_GE(archive.size(), 30u + 5 + 5);
    EXPECT_EQ(read32(archive, 0), 0x04034B50u);
    // Version 20 stands for ZIP 2.0, and the flag 0x0800 after it marks the name as UTF-8.
    EXPECT_EQ(read16(archive, 4), 20u);
    EXPECT_EQ(read16(archive, 6), 0x0800u);
    EXPECT_EQ(read16(archive, 8), 0u);
    EXPECT_EQ(read16(archive, 10), 0u);
    // A DOS date packs years since 1980, month and day as year << 9 | month << 5 | day, so
    // 1980-01-01 is 0 | 32 | 1 = 0x21.
    EXPECT_EQ(read16(archive, 12), 0x0021u);
    EXPECT_EQ(read32(archive, 14), crc32("hello"));
    // Packed and unpacked size are equal because method 0 stores the bytes as they are.
    EXPECT_EQ(read32(archive, 18), 5u);
    EXPECT_EQ(read32(archive, 22), 5u);
    EXPECT_EQ(read16(archive, 26), 5u);
    EXPECT_EQ(read16(archive, 28), 0u);
    EXPECT_EQ(archive.substr(30, 10), "a.txthello");

    // Second local header right after the first member's data: crc and sizes 0.
    const std::size_t second = 40;
    EXPECT_EQ(read32(archive, second), 0x04034B50u);
    EXPECT_EQ(read32(archive, second + 14), 0u);
    EXPECT_EQ(read32(archive, second + 18), 0u);
    EXPECT_EQ(archive.substr(second + 30, 6), "empty/");

    // End record points at the central directory, which lists both members.
    const std::size_t end = archive.size() - 22;
    EXPECT_EQ(read32(archive, end), 0x06054B50u);
    EXPECT_EQ(read16(archive, end + 8), 2u);
    EXPECT_EQ(read16(archive, end + 10), 2u);
    const std::uint32_t cdOffset = read32(archive, end + 16);
    // 40 + 30 + 6 = 76: the directory starts right after the second member, which has a name but
    // no data.
    EXPECT_EQ(cdOffset, second + 30 + 6);
    // The directory's size reaches exactly to the end record, with nothing between them.
    EXPECT_EQ(read32(archive, end + 12), end - cdOffset);
    EXPECT_EQ(read32(archive, cdOffset), 0x02014B50u);
    EXPECT_EQ(read16(archive, cdOffset + 4), 20u);
    EXPECT_EQ(read16(archive, cdOffset + 8), 0x0800u);
    EXPECT_EQ(read16(archive, cdOffset + 14), 0x0021u);
    // Offset 42 of a directory entry leads back to the member's local header, 0 for the first and
    // 40 for the second.
    EXPECT_EQ(read32(archive, cdOffset + 42), 0u);
    // An entry is 46 fixed bytes and the name, here 5, so the second one starts at 76 + 51 = 127.
    const std::size_t secondCd = cdOffset + 46 + 5;
    EXPECT_EQ(read32(archive, secondCd), 0x02014B50u);
    EXPECT_EQ(read32(archive, secondCd + 42), second);
    EXPECT_EQ(archive.substr(secondCd + 46, 6), "empty/");
}

// A member written as it arrives gives the very archive its bytes from memory would: the CRC
// that lands in the local header and the directory is the one of all its pieces.
TEST(ZipWriter, StreamedMemberMatchesTheSameMemberFromMemory)
{
    for (const std::size_t size : { std::size_t{0}, std::size_t{1}, std::size_t{70000} }) {
        const std::string bytes = randomBytes(size, static_cast<std::uint32_t>(size) + 11);
        const std::string fromMemory = archiveOf([&](ZipWriter& zip) {
            EXPECT_TRUE(zip.add("index.json", "{}\n"));
            EXPECT_TRUE(zip.add("overrides/mods/a.jar", bytes));
            // A member after the streamed one shows that the offsets that follow are right too.
            EXPECT_TRUE(zip.add("after.txt", "x"));
        });
        // The largest piece exceeds every size here, so those bytes arrive in one call. With 4096,
        // 70000 bytes make 17 full pieces and one of 368.
        for (const std::size_t piece : { std::size_t{1}, std::size_t{4096}, std::size_t{1} << 20 }) {
            if (size == 70000 && piece == 1)
                continue; // the one-byte pieces of the small sizes are enough
            const std::string streamed = archiveOf([&](ZipWriter& zip) {
                EXPECT_TRUE(zip.add("index.json", "{}\n"));
                EXPECT_TRUE(zip.beginMember("overrides/mods/a.jar", bytes.size()));
                EXPECT_TRUE(addInPieces(zip, bytes, piece));
                EXPECT_TRUE(zip.endMember());
                EXPECT_TRUE(zip.add("after.txt", "x"));
            });
            EXPECT_EQ(streamed, fromMemory) << "size " << size << ", pieces of " << piece;
        }
    }
}

TEST(ZipWriter, FailuresStopTheWriterForGood)
{
    const auto patchNothing = [](std::uint64_t, const char*, std::size_t) { return true; };
    // Every way a streamed member can go wrong; afterwards nothing more is handed out.
    const struct {
        const char* name;
        // The calls are chained with &&, and the last one in each chain is the one meant to fail.
        // "only ten b" has 10 bytes: against 11 announced the gap shows at endMember, against 9
        // already at addData.
        std::function<bool(ZipWriter&)> failing;
    } cases[] = {
        { "fewer bytes than announced", [](ZipWriter& zip) { return zip.beginMember("a.jar", 11) && zip.addData("only ten b", 10) && zip.endMember(); } },
        { "more bytes than announced", [](ZipWriter& zip) { return zip.beginMember("a.jar", 9) && zip.addData("only ten b", 10); } },
        { "a member from memory while one streams", [](ZipWriter& zip) { return zip.beginMember("a.jar", 1) && zip.add("b.txt", "b"); } },
        { "finishing while a member streams", [](ZipWriter& zip) { return zip.beginMember("a.jar", 1) && zip.finish(); } },
        { "bytes with no member started", [](ZipWriter& zip) { return zip.addData("x", 1); } },
        { "ending no member", [](ZipWriter& zip) { return zip.endMember(); } },
    };
    for (const auto& c : cases) {
        int calls = 0;
        ZipWriter zip([&](const char*, std::size_t) { return ++calls, true; }, patchNothing);
        EXPECT_FALSE(c.failing(zip)) << c.name;
        // Taken after the failure, since the steps before it may have handed out a header.
        const int before = calls;
        EXPECT_FALSE(zip.add("b.txt", "b")) << c.name;
        EXPECT_FALSE(zip.finish()) << c.name;
        EXPECT_EQ(calls, before) << c.name << ": a writer that failed hands out nothing more";
    }

    // An output that can't store, for members from memory and streamed ones.
    ZipWriter fromMemory([](const char*, std::size_t) { return false; });
    EXPECT_FALSE(fromMemory.add("a.txt", "hello"));
    EXPECT_FALSE(fromMemory.finish());
    int accepted = 0;
    ZipWriter streamed([&](const char*, std::size_t) { return ++accepted == 1; }, patchNothing); // the header only
    EXPECT_TRUE(streamed.beginMember("a.jar", 10));
    EXPECT_FALSE(streamed.addData("only ten b", 10));
    EXPECT_FALSE(streamed.endMember());
    // The accepted header and the refused data make two calls; endMember after the failure adds
    // none.
    EXPECT_EQ(accepted, 2);

    // No way to put the CRC into the header: no streamed member at all, or a refused patch.
    ZipWriter withoutPatch([](const char*, std::size_t) { return true; });
    // Refused at the start, even for a member of size 0, before any data could be taken in.
    EXPECT_FALSE(withoutPatch.beginMember("a.jar", 0));
    ZipWriter refusedPatch([](const char*, std::size_t) { return true; },
                           [](std::uint64_t, const char*, std::size_t) { return false; });
    // The patch isn't tried until the member ends, so starting it and adding its data still
    // succeed.
    EXPECT_TRUE(refusedPatch.beginMember("a.jar", 1) && refusedPatch.addData("x", 1));
    EXPECT_FALSE(refusedPatch.endMember());
    EXPECT_FALSE(refusedPatch.finish());
}

} // namespace
} // namespace zarnith
