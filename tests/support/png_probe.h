// Reads a PNG the program wrote and probes single pixels, for checking layout by colour.
// Header-only: stb_image's implementation comes with the host library the screen tests link.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <imgui.h>
#include <stb_image.h>

namespace zarnith::test {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

// A palette colour (0xAABBGGRR) as it lands in the PNG.
inline Rgb rgbOf(ImU32 color) {
    return {int(color & 0xff), int((color >> 8) & 0xff), int((color >> 16) & 0xff)};
}

struct Png {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    // Outside the picture gives (-1, -1, -1), which matches no colour.
    Rgb at(float x, float y) const {
        const int ix = int(x), iy = int(y);
        if (ix < 0 || iy < 0 || ix >= width || iy >= height)
            return {-1, -1, -1};
        const unsigned char* p = &rgba[(std::size_t(iy) * width + ix) * 4];
        return {p[0], p[1], p[2]};
    }
};

// An empty Png (width 0) when the file is missing or not a PNG.
inline Png readPng(const std::filesystem::path& path) {
    Png png;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()),
                                            &png.width, &png.height, &channels, 4);
    if (pixels != nullptr) {
        png.rgba.assign(pixels, pixels + std::size_t(png.width) * png.height * 4);
        stbi_image_free(pixels);
    } else {
        png.width = png.height = 0;
    }
    return png;
}

} // namespace zarnith::test
