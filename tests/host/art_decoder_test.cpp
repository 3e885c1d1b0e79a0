// The art decoder's thread: pictures come out as the same pixels the main thread would decode,
// in any order of taking, each once, and an owner that takes nothing still ends cleanly.

#include "host/art_decoder.h"
#include "host/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <vector>

namespace zarnith {
namespace {

bool samePixels(const DecodedPicture& a, const DecodedPicture& b) {
    return a.pixels && b.pixels && a.width == b.width && a.height == b.height &&
           std::memcmp(a.pixels.get(), b.pixels.get(), static_cast<std::size_t>(a.width) * a.height * 4) == 0;
}

TEST(ArtDecoderTest, HandsOutEachPictureOnceAsDecodedHere) {
    const std::span<const unsigned char> home{res::kArtHome, res::kArtHomeSize};
    const std::span<const unsigned char> mark = res::platformMark(2, 2);
    const unsigned char junk[] = {0xFF, 0xD8, 0xFF, 0x00};
    ArtDecoder decoder({home, mark, std::span<const unsigned char>(junk)});

    // Taken out of order: the later picture waits for the ones before it.
    const DecodedPicture second = decoder.take(1);
    EXPECT_TRUE(samePixels(second, DecodedPicture::decode(mark)));
    const DecodedPicture first = decoder.take(0);
    EXPECT_EQ(first.width, 1920);
    EXPECT_TRUE(samePixels(first, DecodedPicture::decode(home)));

    const DecodedPicture damaged = decoder.take(2);
    EXPECT_FALSE(damaged.pixels);
    EXPECT_EQ(damaged.error.rfind("image decoding failed: ", 0), 0u) << damaged.error;

    for (const std::size_t used : {std::size_t{0}, std::size_t{3}}) {
        const DecodedPicture again = decoder.take(used);
        EXPECT_FALSE(again.pixels);
        EXPECT_FALSE(again.error.empty());
    }
}

TEST(ArtDecoderTest, AnOwnerThatTakesNothingEndsCleanly) {
    const std::span<const unsigned char> home{res::kArtHome, res::kArtHomeSize};
    const std::span<const unsigned char> done{res::kArtDone, res::kArtDoneSize};
    for (int i = 0; i < 3; ++i)
        ArtDecoder decoder({home, done, home}); // destroyed at once, mid-decoding
    ArtDecoder empty({});
    EXPECT_FALSE(empty.take(0).pixels);
}

} // namespace
} // namespace zarnith
