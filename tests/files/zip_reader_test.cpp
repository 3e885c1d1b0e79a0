/*
 * Feeds archives built in memory to the ZIP reader and checks which of three outcomes comes back:
 * Found with the member's bytes, Missing when a sound archive lacks the name, or Refused with a
 * reason. The helper member() wraps a string as a ZipBytes source and watches that reads stay
 * inside it. makeZip and ZipMemberSpec produce the odd archives, and a few more are made by
 * changing single bytes of a good one. The last test takes the same route through files on disk.
 */
#include "files/zip_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "support/message_text.h"
#include "support/temp_folder.h"
#include "support/test_jar.h"

namespace zarnith {
namespace {

using formats::ZipOutcome;
using test::makeZip;
using test::ZipMemberSpec;

// 1048576 bytes, more than the 900000 of the "bomb" case, so that case is refused for how far it
// inflates and not for this limit.
constexpr std::size_t kLimit = 1 << 20;

// Reads `archive` as the reader sees it; any read past the end fails the test.
ZipOutcome member(const std::string& archive, std::string_view name, std::string& out, catalog::Message& error,
                  std::size_t limit = kLimit)
{
    formats::ZipBytes bytes;
    bytes.size = archive.size();
    // The source reports success for every read, so a refusal in these tests comes from the
    // archive's contents. The lambda refers to archive, which outlives the call to zipMember.
    bytes.read = [&archive](std::uint64_t offset, char* into, std::size_t count) {
        EXPECT_LE(offset + count, archive.size()) << "read past the end";
        archive.copy(into, count, offset);
        return true;
    };
    return formats::zipMember(bytes, name, limit, out, error);
}

// ReadsFilesOnDisk expects the jar from test::modJar to hold these same bytes.
const std::string kJson = test::modJson("zarnith", "1.0.3");

TEST(ZipReader, FindsStoredAndDeflatedMembers)
{
    struct Case {
        const char* what;
        std::string archive;
    };
    // A false after the contents stores the member instead of deflating it. The archive comment
    // holds the end record's signature, so a reader that takes the last PK\x05\x06 it sees would
    // land inside the comment.
    const Case cases[] = {
        {"deflated, last", makeZip({{"a.class", std::string(5000, 'x')}, {"fabric.mod.json", kJson}})},
        {"stored, first", makeZip({{"fabric.mod.json", kJson, false}, {"a.class", "y"}})},
        {"after a comment", makeZip({{"fabric.mod.json", kJson}}, "a comment with PK\x05\x06 inside")},
        {"empty member", makeZip({{"fabric.mod.json", ""}})},
    };
    for (const Case& c : cases) {
        std::string out;
        catalog::Message error;
        ASSERT_EQ(member(c.archive, "fabric.mod.json", out, error), ZipOutcome::Found) << c.what << ": " << error;
        EXPECT_EQ(out, std::string(c.what) == "empty member" ? "" : kJson) << c.what;
    }
    std::string out;
    catalog::Message error;
    // One name merely ends with the wanted one and the other differs in case; neither may match.
    EXPECT_EQ(member(makeZip({{"META-INF/fabric.mod.json", kJson}, {"Fabric.mod.json", kJson}}), "fabric.mod.json", out, error),
              ZipOutcome::Missing)
        << "names match exactly";
    // An archive with no members is still a valid one, hence Missing and not Refused.
    EXPECT_EQ(member(makeZip({}), "fabric.mod.json", out, error), ZipOutcome::Missing);
}

TEST(ZipReader, RefusesWhatItCannotTrust)
{
    const std::string good = makeZip({{"fabric.mod.json", kJson}});
    std::string noEnd = good;
    // With no archive comment the end record is the last 22 bytes, so size() - 22 is the first
    // byte of its signature. The edits below count from the end in the same way.
    noEnd[noEnd.size() - 22] = 'X';
    std::string outside = good; // the directory's offset points past the end record
    // Byte 19 of the end record is the highest byte of the directory's offset, which becomes at
    // least 0x10000000, far past the end.
    outside[outside.size() - 3] = 0x10;
    std::string shortDirectory = good; // its size claims more than is there before the end record
    // Byte 12 of the end record is the lowest byte of the directory's size.
    shortDirectory[shortDirectory.size() - 10] = static_cast<char>(shortDirectory[shortDirectory.size() - 10] + 40);
    std::string split = good;
    // Byte 4 of the end record is the number of this disk, 0 in an archive of one piece.
    split[split.size() - 18] = 1; // another disk
    std::string damaged = good;
    // The local header takes 30 bytes and the name 15, so the data starts at 45.
    damaged[50] = static_cast<char>(damaged[50] ^ 0x55); // inside the deflated bytes

    struct Case {
        const char* what;
        std::string archive;
        // A part of the expected message, looked up with find, so that each case is refused for
        // its own reason and not for some other.
        std::string reason;
        std::size_t limit = kLimit;
    };
    // A count of 0xFFFF or a size of 0xFFFFFFFF is ZIP's sign that the real value is in a zip64
    // record. In the flags 0x0801, bit 0 means encrypted and bit 11 UTF-8 names. "cut short" loses
    // 30 bytes, the whole end record and 8 more.
    const Case cases[] = {
        {"empty file", "", "not a ZIP archive"},
        {"text", "{\"id\": \"zarnith\"}", "not a ZIP archive"},
        {"no end record", noEnd, "not a ZIP archive"},
        {"cut short", good.substr(0, good.size() - 30), "not a ZIP archive"},
        {"directory outside", outside, "lies outside it"},
        {"directory cut short", shortDirectory, "lies outside it"},
        {"split archive", split, "split ZIP archive"},
        {"zip64 count", makeZip({{"fabric.mod.json", kJson}}, {}, 0xFFFF), "zip64"},
        {"zip64 size", makeZip({ZipMemberSpec("fabric.mod.json", kJson).withSize(0xFFFFFFFF)}), "zip64"},
        {"more entries than listed", makeZip({{"a", "b"}}, {}, 3), "cut short"},
        {"encrypted", makeZip({ZipMemberSpec("fabric.mod.json", kJson).withFlags(0x0801)}), "encrypted"},
        {"unknown method", makeZip({ZipMemberSpec("fabric.mod.json", kJson, false).withMethod(12)}), "doesn't know"},
        {"over the limit", makeZip({{"fabric.mod.json", kJson}}), "larger than expected", 100},
        {"bomb", makeZip({{"fabric.mod.json", std::string(900000, ' ')}}), "inflates too far"},
        {"wrong crc", makeZip({ZipMemberSpec("fabric.mod.json", kJson).withCrc(1234)}), "checksum differs"},
        {"size claims more", makeZip({ZipMemberSpec("fabric.mod.json", kJson).withSize(5000)}), "doesn't inflate"},
        {"stored sizes differ", makeZip({ZipMemberSpec("fabric.mod.json", kJson, false).withSize(10)}), "sizes differ"},
        {"damaged stream", damaged, "damaged ZIP archive"},
        // Readers differ in which of two members of one name they take (Fabric takes the last).
        {"two of the name", makeZip({{"fabric.mod.json", kJson}, {"fabric.mod.json", "{}"}}), "two members have the same name"},
        {"two of another name", makeZip({{"a.class", "x"}, {"fabric.mod.json", kJson}, {"a.class", "y"}}),
         "two members have the same name"},
    };
    for (const Case& c : cases) {
        // Filled beforehand to show that a refusal leaves the caller's string alone, even when the
        // fault shows up only after inflating, as with a wrong CRC.
        std::string out = "untouched";
        catalog::Message error;
        EXPECT_EQ(member(c.archive, "fabric.mod.json", out, error, c.limit), ZipOutcome::Refused) << c.what;
        EXPECT_NE(error.str().find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(out, "untouched") << c.what;
    }
}

TEST(ZipReader, ReadsFilesOnDisk)
{
    test::TempFolder temp;
    ASSERT_TRUE(test::writeTestFile(temp / "mod.jar", test::modJar("zarnith", "1.0.3")));
    std::string out;
    catalog::Message error;
    ASSERT_EQ(formats::zipFileMember(temp / "mod.jar", "fabric.mod.json", kLimit, out, error), ZipOutcome::Found) << error;
    EXPECT_EQ(out, kJson);
    // A file that can't be opened is Refused; Missing is kept for archives that were read and lack
    // the name.
    EXPECT_EQ(formats::zipFileMember(temp / "missing.jar", "fabric.mod.json", kLimit, out, error), ZipOutcome::Refused);
    EXPECT_EQ(formats::zipFileMember(temp.path(), "fabric.mod.json", kLimit, out, error), ZipOutcome::Refused)
        << "a folder is no archive";
}

} // namespace
} // namespace zarnith
