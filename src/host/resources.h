#pragma once

#include <cstddef>
#include <span>

// Files compiled into the program (assets/). Each array has a companion byte count.
namespace zarnith::res {

#define ZARNITH_RESOURCE(name)                                                                     \
    extern const unsigned char name[];                                                             \
    extern const std::size_t name##Size;

// Fonts.
ZARNITH_RESOURCE(kPixelifyRegular)
ZARNITH_RESOURCE(kPixelifyMedium)
ZARNITH_RESOURCE(kNotoRegular)
ZARNITH_RESOURCE(kNotoBold)
ZARNITH_RESOURCE(kNotoExtraBold)
// WenQuanYi Micro Hei cut to the Chinese characters of the catalog, merged into every face.
ZARNITH_RESOURCE(kCjkSubset)

// Concept art (JPEG) of the install tab and the success screen.
ZARNITH_RESOURCE(kArtHome)
ZARNITH_RESOURCE(kArtDone)

// 256 x 256 PNG that becomes the launcher profile's icon.
ZARNITH_RESOURCE(kIcon)

// Launcher marks (PNG) at 32, 64 and 128 pixels.
ZARNITH_RESOURCE(kMinecraft32)
ZARNITH_RESOURCE(kMinecraft64)
ZARNITH_RESOURCE(kMinecraft128)
ZARNITH_RESOURCE(kCurseForge32)
ZARNITH_RESOURCE(kCurseForge64)
ZARNITH_RESOURCE(kCurseForge128)
ZARNITH_RESOURCE(kModrinth32)
ZARNITH_RESOURCE(kModrinth64)
ZARNITH_RESOURCE(kModrinth128)
ZARNITH_RESOURCE(kPrism32)
ZARNITH_RESOURCE(kPrism64)
ZARNITH_RESOURCE(kPrism128)

#undef ZARNITH_RESOURCE

inline constexpr int kMarkPlatforms = 4; // Destination 0 to 3
inline constexpr int kMarkSizes = 3;     // 32, 64, 128 pixels
inline constexpr int kMarkPixels[kMarkSizes] = {32, 64, 128};

// The bytes of one launcher mark: platform is the Destination value 0 to 3, size the index
// 0, 1, 2 for 32, 64, 128 pixels. Out of range gives an empty span.
std::span<const unsigned char> platformMark(int platform, int size);

} // namespace zarnith::res
