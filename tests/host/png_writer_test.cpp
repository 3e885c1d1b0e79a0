// The screenshot PNG encoder: the file's structure checked chunk by chunk with a CRC computed
// here, and the pixels read back by an independent decoder.

#include "host/png_writer.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/message_text.h"

namespace zarnith {
namespace {

// The PNG CRC (ISO 3309), bit by bit: slow and independent of the encoder's own.
std::uint32_t crc32(const unsigned char* data, std::size_t size) {
    // The register starts at all ones and is inverted at the end, as PNG requires. Leaving out
    // either step would make every chunk of a good file fail its check.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Subtracting the low bit from zero gives a mask: 1 becomes 0xFFFFFFFF and 0 stays 0. The
        // polynomial is therefore mixed in just when the bit shifted out was set, without a
        // branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// Reads four bytes, most significant first: 00 00 01 01 gives 257. The casts come before the
// shifts because a byte of 0x80 or more, promoted to a signed int, would not fit after moving up
// 24 bits.
std::uint32_t bigEndian(const unsigned char* at) {
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3];
}

// Holds copies of a chunk's type and payload. The length and CRC are checked in `chunksOf` and not
// kept.
struct Chunk {
    std::string type;
    std::vector<unsigned char> data;
};

// The chunks of a PNG file; fails the test on a bad signature, a cut chunk or a wrong CRC.
std::vector<Chunk> chunksOf(const EncodedPng& png) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<Chunk> chunks;
    if (png.size < 8 || std::memcmp(png.bytes.get(), kSignature, 8) != 0) {
        ADD_FAILURE() << "no PNG signature";
        return chunks;
    }
    std::size_t at = 8;
    while (at < png.size) {
        // A chunk takes at least 12 bytes: 4 of length, 4 of type and 4 of CRC. The subtraction
        // cannot wrap because the loop condition keeps `at` below the size.
        if (png.size - at < 12) {
            ADD_FAILURE() << "cut chunk header at " << at;
            break;
        }
        const unsigned char* p = png.bytes.get() + at;
        const std::size_t length = bigEndian(p);
        // The length comes from the file and may be anything, so it is compared with what remains
        // instead of being added to `at`. A chunk ending exactly at the end of the file passes.
        if (png.size - at - 12 < length) {
            ADD_FAILURE() << "cut chunk at " << at;
            break;
        }
        Chunk chunk{std::string(reinterpret_cast<const char*>(p + 4), 4), {p + 8, p + 8 + length}};
        // The CRC covers the type and the data but not the length field, hence the start at `p +
        // 4` and the four extra bytes.
        EXPECT_EQ(bigEndian(p + 8 + length), crc32(p + 4, length + 4)) << chunk.type << " CRC";
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    return chunks;
}

// `rgba` holds the rows from top to bottom, four bytes a pixel with no padding between rows.
struct Picture {
    const char* name;
    int width, height;
    std::vector<unsigned char> rgba;
};

// Fills all four channels from a seeded generator, so a given seed yields the same picture on each
// run and a failure can be repeated.
Picture noise(const char* name, int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    Picture picture{name, width, height, std::vector<unsigned char>(std::size_t(width) * height * 4)};
    for (unsigned char& byte : picture.rgba)
        byte = static_cast<unsigned char>(random());
    return picture;
}

// Flat bands with a few sharp edges and a see-through corner, like a screen.
Picture screenLike(int width, int height) {
    Picture picture{"screen-like", width, height, std::vector<unsigned char>(std::size_t(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &picture.rgba[(std::size_t(y) * width + x) * 4];
            // Bands are seven rows high: rows 0 to 6 take the first colour, 7 to 13 the second.
            const bool band = (y / 7) % 2 == 0;
            p[0] = band ? 0x17 : 0xB9;
            p[1] = band ? 0x16 : 0x7B;
            // Ramps from 0 at the left edge to 255 at the right: with width 640, x = 639 gives 639
            // * 255 / 639 = 255. A width of 1 would divide by zero.
            p[2] = static_cast<unsigned char>(x * 255 / (width - 1));
            // The 25 transparent pixels keep their colours, so an encoder that cleared colour
            // under zero alpha would fail the comparison.
            p[3] = (x < 5 && y < 5) ? 0 : 255;
        }
    }
    return picture;
}

TEST(PngWriter, FilesAreWellFormedAndDecodeToTheSamePixels) {
    const Picture pictures[] = {
        noise("one pixel", 1, 1, 1),
        noise("odd sizes", 3, 5, 2),
        noise("one row", 1000, 1, 3),
        noise("one column", 1, 300, 4),
        noise("noise", 257, 129, 5),
        screenLike(640, 200),
    };
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(picture.name);
        EncodedPng png;
        catalog::Message error;
        const std::size_t stride = std::size_t(picture.width) * 4;
        ASSERT_TRUE(encodePng(
            picture.width, picture.height,
            [&](int y, unsigned char* out) { std::memcpy(out, &picture.rgba[stride * y], stride); }, png, error))
            << error;

        const std::vector<Chunk> chunks = chunksOf(png);
        // IHDR, at least one IDAT and IEND. This also makes `front()` and `back()` valid below.
        ASSERT_GE(chunks.size(), 3u);
        ASSERT_EQ(chunks.front().type, "IHDR");
        const std::vector<unsigned char>& header = chunks.front().data;
        ASSERT_EQ(header.size(), 13u);
        EXPECT_EQ(bigEndian(&header[0]), std::uint32_t(picture.width));
        EXPECT_EQ(bigEndian(&header[4]), std::uint32_t(picture.height));
        // 8 bits, RGBA, deflate, adaptive filtering, not interlaced.
        EXPECT_EQ(std::vector<unsigned char>(header.begin() + 8, header.end()),
                  (std::vector<unsigned char>{8, 6, 0, 0, 0}));
        EXPECT_EQ(chunks.back().type, "IEND");
        EXPECT_TRUE(chunks.back().data.empty());
        for (std::size_t i = 1; i + 1 < chunks.size(); ++i)
            EXPECT_EQ(chunks[i].type, "IDAT");

        int w = 0, h = 0, channels = 0;
        // The last argument asks for four channels out, while `channels` still reports what the
        // file stores.
        stbi_uc* decoded = stbi_load_from_memory(png.bytes.get(), int(png.size), &w, &h, &channels, 4);
        ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
        EXPECT_EQ(channels, 4);
        // The sizes must match before the comparison, since `std::equal` gets no end for the
        // decoded buffer and would read past a smaller one.
        ASSERT_EQ(w, picture.width);
        ASSERT_EQ(h, picture.height);
        EXPECT_TRUE(std::equal(picture.rgba.begin(), picture.rgba.end(), decoded));
        stbi_image_free(decoded);
    }
}

TEST(PngWriter, RefusesPicturesItCannotHoldBeforeAskingForRows) {
    const struct {
        const char* name;
        int width, height;
    } cases[] = {
        {"no width", 0, 10},
        {"no height", 10, 0},
        {"negative", -4, 10},
        // About 9 GB of filtered rows: refused before anything is allocated.
        {"too large", 48000, 48000},
    };
    for (const auto& c : cases) {
        EncodedPng png;
        catalog::Message error;
        // Set by the row callback, so it shows whether a refused size still led to a request for
        // pixels.
        bool asked = false;
        EXPECT_FALSE(encodePng(c.width, c.height, [&](int, unsigned char*) { asked = true; }, png, error)) << c.name;
        EXPECT_FALSE(asked) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(png.bytes, nullptr) << c.name;
    }
}

} // namespace
} // namespace zarnith
