#include "host/png_writer.h"

#include <cstdint>
#include <cstring>

#include <libdeflate.h>

namespace zarnith {

namespace {

// Screenshots are mostly flat colour: the fastest level compresses them about as well as
// stb_image_write's default did, in a fraction of its time.
constexpr int kCompressionLevel = 1;
constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kChunkOverhead = 12; // length, type and CRC
constexpr std::size_t kHeaderData = 13;
// A frame's rows are limited to what a 32-bit chunk length and int sizes can describe.
constexpr std::size_t kLargestFiltered = 0x7FFFFFFF - 64;

void putBigEndian(unsigned char* at, std::uint32_t value) {
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

// Writes the length and type in front of `length` data bytes already at at + 8, and the CRC
// behind them; returns the position after the chunk.
unsigned char* finishChunk(unsigned char* at, const char (&type)[5], std::size_t length) {
    putBigEndian(at, static_cast<std::uint32_t>(length));
    std::memcpy(at + 4, type, 4);
    const std::uint32_t crc = libdeflate_crc32(0, at + 4, length + 4);
    putBigEndian(at + 8 + length, crc);
    return at + kChunkOverhead + length;
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

} // namespace

bool encodePng(int width, int height, const PngRowSource& row, EncodedPng& png, catalog::Message& error) {
    if (width <= 0 || height <= 0) {
        // TRANSLATORS: why a screenshot's PNG could not be made, as are the next three; after "PNG encoding failed: ".
        error = catalog::msg("picture has no pixels");
        return false;
    }
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t filteredRow = stride + 1; // each row starts with its filter type
    if (filteredRow > kLargestFiltered / static_cast<std::size_t>(height)) {
        error = catalog::msg("picture is too large for a PNG file");
        return false;
    }
    const std::size_t filteredSize = filteredRow * static_cast<std::size_t>(height);

    // Every byte of these buffers is written before it is read, so none is cleared first.
    auto filtered = std::make_unique_for_overwrite<unsigned char[]>(filteredSize);
    auto rows = std::make_unique_for_overwrite<unsigned char[]>(stride * 2);
    unsigned char* current = rows.get();
    unsigned char* previous = rows.get() + stride;
    std::memset(previous, 0, stride); // the row above the first one counts as zero
    for (int y = 0; y < height; ++y) {
        row(y, current);
        unsigned char* out = filtered.get() + filteredRow * static_cast<std::size_t>(y);
        out[0] = 2; // "up": the difference to the byte above
        for (std::size_t i = 0; i < stride; ++i)
            out[1 + i] = static_cast<unsigned char>(current[i] - previous[i]);
        std::swap(current, previous);
    }

    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(kCompressionLevel));
    if (!compressor) {
        error = catalog::msg("out of memory for the PNG compressor");
        return false;
    }
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filteredSize);
    const std::size_t capacity = sizeof kSignature + (kChunkOverhead + kHeaderData) + (kChunkOverhead + bound) +
                                 kChunkOverhead;
    png.bytes = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    unsigned char* at = png.bytes.get();
    std::memcpy(at, kSignature, sizeof kSignature);
    at += sizeof kSignature;

    unsigned char* header = at + 8;
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header + 4, static_cast<std::uint32_t>(height));
    header[8] = 8;   // bits per channel
    header[9] = 6;   // red, green, blue and alpha
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filtering, one filter type per row
    header[12] = 0;  // not interlaced
    at = finishChunk(at, "IHDR", kHeaderData);

    const std::size_t compressed =
        libdeflate_zlib_compress(compressor.get(), filtered.get(), filteredSize, at + 8, bound);
    if (compressed == 0) {
        png.bytes.reset();
        error = catalog::msg("PNG compression failed");
        return false;
    }
    at = finishChunk(at, "IDAT", compressed);
    at = finishChunk(at, "IEND", 0);
    png.size = static_cast<std::size_t>(at - png.bytes.get());
    return true;
}

} // namespace zarnith
