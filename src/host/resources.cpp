#include "host/resources.h"

namespace zarnith::res {

std::span<const unsigned char> platformMark(int platform, int size) {
    if (platform < 0 || platform >= kMarkPlatforms || size < 0 || size >= kMarkSizes)
        return {};
    // Built on first use: the arrays live in other translation units, so a constant
    // initialiser here could read their sizes before they are set.
    static const std::span<const unsigned char> kMarks[kMarkPlatforms][kMarkSizes] = {
        {{kMinecraft32, kMinecraft32Size}, {kMinecraft64, kMinecraft64Size}, {kMinecraft128, kMinecraft128Size}},
        {{kCurseForge32, kCurseForge32Size}, {kCurseForge64, kCurseForge64Size}, {kCurseForge128, kCurseForge128Size}},
        {{kModrinth32, kModrinth32Size}, {kModrinth64, kModrinth64Size}, {kModrinth128, kModrinth128Size}},
        {{kPrism32, kPrism32Size}, {kPrism64, kPrism64Size}, {kPrism128, kPrism128Size}},
    };
    return kMarks[platform][size];
}

} // namespace zarnith::res
