#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "catalog/catalog.h"

namespace zarnith {

// A PNG file held in memory.
struct EncodedPng {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
};

// Supplies row `y` of the picture as width x 4 bytes of 8-bit RGBA into `out`.
using PngRowSource = std::function<void(int y, unsigned char* out)>;

// Encodes a picture as an 8-bit RGBA PNG, fast rather than small: every row uses the "up"
// filter and the deflate stream is made at libdeflate's fastest level. Fills `png` and returns
// true, or returns false with `error` set.
bool encodePng(int width, int height, const PngRowSource& row, EncodedPng& png, catalog::Message& error);

} // namespace zarnith
