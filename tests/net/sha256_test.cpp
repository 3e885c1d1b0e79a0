/*
 * Checks SHA-256 against fixed digests, compares the portable and accelerated compression forms
 * with each other, and compares the threaded worker with the plain hasher. The form in use is
 * shared state set through sha256::setEngine, so the tests that change it put Automatic back when
 * they finish: the parameterised ones through SetUp and TearDown, the others by hand. The worker
 * tests leave that setting alone and take the plain hasher's digest as their reference.
 */
#include "net/sha256.h"
#include "net/sha256_compress.h"
#include "net/sha256_worker.h"
#include "support/http_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarnith {
namespace {

using sha256::Engine;

// Every test runs once per compression form; the accelerated one only where the
// processor has it.
class Sha256Test : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        // Skipping here returns before setEngine and keeps the test body from running. TearDown
        // still runs, and setting Automatic again changes nothing.
        if (GetParam() == Engine::Accelerated && !sha256::hasShaExtensions())
            GTEST_SKIP() << "this processor has no SHA extensions";
        sha256::setEngine(GetParam());
    }
    void TearDown() override { sha256::setEngine(Engine::Automatic); }
};

// Hashes the message through repeated updates; the last piece is cut to what is left. With 100003
// bytes in pieces of 4096, 24 full pieces are followed by one of 1699. `chunk` must not be zero,
// or the loop would never advance; an empty message makes no update at all.
std::string digestInChunks(const std::string& message, std::size_t chunk)
{
    Sha256 hasher;
    for (std::size_t at = 0; at < message.size(); at += chunk)
        hasher.update(message.data() + at, std::min(chunk, message.size() - at));
    return hasher.finishHex();
}

TEST_P(Sha256Test, PublishedVectors)
{
    struct Case {
        std::string message;
        const char* digest;
    };
    // The lengths reach different padding paths: 56 bytes spill the length into a second block,
    // 112 bytes plus padding still fit two blocks, and 1000000 bytes are exactly 15625 blocks, so
    // the padding gets a block of its own.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        // Cut short because the last message would put a million characters into the trace.
        SCOPED_TRACE(c.message.substr(0, 20));
        EXPECT_EQ(Sha256::hex(c.message), c.digest);
    }
}

// Lengths around the padding boundaries: 55 bytes still fit the length in one block,
// 56 need a second one.
TEST_P(Sha256Test, PaddingBoundaries)
{
    struct Case {
        std::size_t length;
        const char* digest;
    };
    // 119 and 120 repeat the 55 and 56 edge one block later: 119 + 1 marker byte + 8 length bytes
    // = 128, while 120 needs a third block.
    const Case cases[] = {
        {55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {63, "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {64, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {65, "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {119, "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {120, "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
        {127, "c57e9278af78fa3cab38667bef4ce29d783787a2f731d4e12200270f0c32320a"},
        {128, "6836cf13bac400e9105071cd6af47084dfacad4e5e302c94bfed24e013afb73e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(Sha256::hex(std::string(c.length, 'a')), c.digest);
        // Byte by byte, each block has to be gathered across 64 calls, a path the single call
        // above doesn't take.
        EXPECT_EQ(digestInChunks(std::string(c.length, 'a'), 1), c.digest);
    }
}

TEST_P(Sha256Test, ChunkingDoesNotChangeTheDigest)
{
    // 100003 is 1562 blocks and 35 bytes, so the message ends in a partial block.
    const std::string message = test::HttpReply::patternBytes(100003);
    const std::string whole = Sha256::hex(message);
    for (std::size_t chunk : {1, 7, 55, 56, 63, 64, 65, 127, 128, 4096, 65537}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(digestInChunks(message, chunk), whole);
    }
    // Empty updates in between change nothing.
    Sha256 hasher;
    hasher.update(message.data(), 10);
    // Comes while 10 bytes wait in an unfinished block; a null pointer with size zero must leave
    // them as they are.
    hasher.update(nullptr, 0);
    hasher.update(message.data() + 10, message.size() - 10);
    EXPECT_EQ(hasher.finishHex(), whole);
}

INSTANTIATE_TEST_SUITE_P(Engines, Sha256Test, testing::Values(Engine::Portable, Engine::Accelerated),
                         [](const testing::TestParamInfo<Engine>& info) {
                             // Becomes the end of the test's name, which would otherwise be a bare
                             // index.
                             return info.param == Engine::Portable ? "Portable" : "Accelerated";
                         });

// Both forms agree block for block on many lengths and alignments.
TEST(Sha256Engines, AgreeOnEveryLengthAndAlignment)
{
    if (!sha256::hasShaExtensions())
        GTEST_SKIP() << "this processor has no SHA extensions";
    const std::string data = test::HttpReply::patternBytes(1 << 16);
    std::vector<std::string> portable, accelerated;
    for (Engine engine : {Engine::Portable, Engine::Accelerated}) {
        sha256::setEngine(engine);
        std::vector<std::string>& out = engine == Engine::Portable ? portable : accelerated;
        // The start moves through offsets 0 to 6 as the length grows, so both forms read from
        // unaligned addresses. The data is far longer than 306 bytes, so substr never shortens a
        // piece.
        for (std::size_t length = 0; length <= 300; ++length)
            out.push_back(Sha256::hex(std::string_view(data).substr(length % 7, length)));
        // One long run of 65533 bytes, stored at index 301; a failure reported as length 301 means
        // this one.
        out.push_back(Sha256::hex(std::string_view(data).substr(3)));
    }
    sha256::setEngine(Engine::Automatic);
    // Fatal on a mismatch, because the loop below indexes both lists by the size of the first.
    ASSERT_EQ(portable.size(), accelerated.size());
    for (std::size_t i = 0; i < portable.size(); ++i)
        EXPECT_EQ(portable[i], accelerated[i]) << "length " << i;
}

TEST(Sha256Engines, AutomaticPicksTheAcceleratedFormWhenAvailable)
{
    sha256::setEngine(Engine::Automatic);
    // Compares two truth values, so the check holds on processors with and without the extensions.
    EXPECT_EQ(sha256::activeCompress() == &sha256::compressShaNi, sha256::hasShaExtensions());
    sha256::setEngine(Engine::Portable);
    EXPECT_EQ(sha256::activeCompress(), &sha256::compressPortable);
    sha256::setEngine(Engine::Automatic);
}

// The worker hashes through a 256 KiB ring: messages that wrap it several times, in pieces that
// straddle its end or exceed it whole, give the one-thread digest.
TEST(Sha256Worker, GivesTheDigestOfEveryByteHandedOver)
{
    const std::string message = test::HttpReply::patternBytes((3 << 20) + 12345);
    const std::string whole = Sha256::hex(message);
    // 1 MiB is four times the ring, 16384 divides it evenly, 65537 drifts by a byte per piece
    // until one straddles the end, and 5 MiB exceeds the message, which then goes over in a single
    // call.
    for (std::size_t chunk : {std::size_t(1) << 20, std::size_t(16384), std::size_t(65537), std::size_t(5) << 20}) {
        SCOPED_TRACE(chunk);
        Sha256Worker worker;
        for (std::size_t at = 0; at < message.size(); at += chunk)
            worker.update(message.data() + at, std::min(chunk, message.size() - at));
        EXPECT_EQ(worker.finishHex(), whole);
    }
    // Finishing without any update must still give the digest of the empty message.
    Sha256Worker empty;
    EXPECT_EQ(empty.finishHex(), Sha256::hex(""));
}

// A transfer that fails drops its worker mid-message, with the ring full: it must not hang.
TEST(Sha256Worker, StopsWhenDroppedUnfinished)
{
    const std::string message = test::HttpReply::patternBytes(3 << 20);
    // There is no finishHex and no assertion: the check is that the destructor returns at the end
    // of the scope.
    Sha256Worker worker;
    worker.update(message.data(), message.size());
}

} // namespace
} // namespace zarnith
