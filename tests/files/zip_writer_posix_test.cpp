/*
 * Lets outside programs judge the CRC code and the ZIP writer, so that an error shared by the
 * writer and its own tests can't go unnoticed. The data is random but seeded; it is written to a
 * TempFolder, and Python or unzip is run on it through runProgram. archiveOf collects the writer's
 * output and patches in a string, and addInPieces streams a member the way a download would. Exit
 * codes and printed text decide the result.
 */
#include "files/zip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "support/run_program.h"
#include "support/temp_folder.h"

// Archives checked by readers of their own (Python's zlib and zipfile, unzip) that only the Linux
// machine has.
namespace zarnith {
namespace {

using test::runProgram;
using test::TempFolder;
using test::writeTestFile;

// The standard fixes the sequence of mt19937 for a seed, so a failure can be repeated with the
// same bytes.
std::string randomBytes(std::size_t count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

TEST(Crc32, AgreesWithZlibOnRandomData)
{
    TempFolder temp;
    // Sizes around the table's byte stride and a larger block.
    for (const std::size_t size : { std::size_t{1}, std::size_t{255}, std::size_t{256}, std::size_t{4097}, std::size_t{1 << 20} }) {
        const std::string bytes = randomBytes(size, static_cast<std::uint32_t>(size));
        ASSERT_TRUE(writeTestFile(temp / "data.bin", bytes));
        // With -c, sys.argv[0] is "-c" itself and the path is sys.argv[1].
        const auto result = runProgram("/usr/bin/python3", { "-c", "import sys, zlib; print(zlib.crc32(open(sys.argv[1], 'rb').read()))",
                                                    (temp / "data.bin").string() });
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // Python 3 prints the CRC as an unsigned number with a line break, which to_string of the
        // 32-bit value matches digit for digit.
        EXPECT_EQ(result.out, std::to_string(crc32(bytes)) + "\n") << "size " << size;
    }
}

// Collects what a writer filled by `fill` hands out, patches included.
std::string archiveOf(const std::function<void(ZipWriter&)>& fill)
{
    std::string archive;
    ZipWriter zip(
        [&](const char* data, std::size_t size) {
            // The writer may not call its output with nothing to store, not even for an empty
            // member.
            EXPECT_GT(size, 0u);
            archive.append(data, size);
            return true;
        },
        [&](std::uint64_t offset, const char* data, std::size_t size) {
            EXPECT_LE(offset + size, archive.size()) << "a patch only covers bytes already written";
            // Replaces as many bytes as it removes, so the archive keeps its length and later
            // offsets stay right.
            archive.replace(offset, size, data, size);
            return true;
        });
    fill(zip);
    // The central directory and the end record come with finish(); without them no reader could
    // open the archive.
    EXPECT_TRUE(zip.finish());
    return archive;
}

// Feeds `bytes` to a started member in pieces of `piece` bytes.
bool addInPieces(ZipWriter& zip, std::string_view bytes, std::size_t piece)
{
    // The last piece may be shorter: 1500000 bytes in pieces of 16384 make 91 full ones and one of
    // 9056. Empty bytes lead to no addData call at all, and piece must not be 0.
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        if (!zip.addData(bytes.data() + at, std::min(piece, bytes.size() - at)))
            return false;
    }
    return true;
}

// Python's zipfile and Info-ZIP's unzip read what we write: names (UTF-8 included), sizes,
// CRCs and the 1980-01-01 date.
TEST(ZipWriter, IndependentReadersOpenAndTestTheArchive)
{
    TempFolder temp;
    // The jar arrives in pieces, as a download's does.
    const std::string jar = randomBytes(1500000, 7);
    const std::string archive = archiveOf([&](ZipWriter& zip) {
        EXPECT_TRUE(zip.add("manifest.json", "{}\n"));
        // The size is announced before the data arrives, and the pieces have to add up to it by
        // endMember().
        EXPECT_TRUE(zip.beginMember("overrides/mods/zarnith-1.0.3.jar", jar.size()));
        EXPECT_TRUE(addInPieces(zip, jar, 16384));
        EXPECT_TRUE(zip.endMember());
        EXPECT_TRUE(zip.add("overrides/\xC3\xA9t\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC.txt", "utf-8 name"));
        EXPECT_TRUE(zip.add("empty.txt", ""));
    });
    const auto archivePath = temp / "pack.zip";
    ASSERT_TRUE(writeTestFile(archivePath, archive));

    // A failed assert ends Python with a non-zero exit code and its message in err. testzip()
    // returns None when every CRC fits, and flag 0x800 marks names as UTF-8.
    const char* script = R"(
import sys, zipfile, zlib
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for info in z.infolist():
    data = z.read(info)
    assert info.compress_type == zipfile.ZIP_STORED
    assert info.flag_bits & 0x800
    assert info.date_time == (1980, 1, 1, 0, 0, 0), info.date_time
    assert info.file_size == len(data) and info.compress_size == len(data)
    assert info.CRC == zlib.crc32(data)
    print(info.filename, len(data))
)";
    const auto python = runProgram("/usr/bin/python3", { "-c", script, archivePath.string() });
    ASSERT_EQ(python.exitCode, 0) << python.err;
    // Members come back in the order they were added, with their names as the same UTF-8 bytes.
    EXPECT_EQ(python.out, "manifest.json 3\n"
                          "overrides/mods/zarnith-1.0.3.jar 1500000\n"
                          "overrides/\xC3\xA9t\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC.txt 10\n"
                          "empty.txt 0\n");

    const auto unzip = runProgram("/usr/bin/unzip", { "-t", archivePath.string() });
    EXPECT_EQ(unzip.exitCode, 0) << unzip.out << unzip.err;
    EXPECT_NE(unzip.out.find("No errors detected"), std::string::npos) << unzip.out;

    const auto listing = runProgram("/usr/bin/unzip", { "-l", archivePath.string() });
    EXPECT_EQ(listing.exitCode, 0);
    // unzip can exit with 0 whatever the date is, so the listed date and name are compared as
    // text.
    EXPECT_NE(listing.out.find("1980-01-01 00:00   overrides/mods/zarnith-1.0.3.jar"), std::string::npos) << listing.out;
}

} // namespace
} // namespace zarnith
