#include "host/rune.h"

#include "host/palette.h"

namespace zarnith::ui {

namespace {

// The rune: a lightning stroke inside a charcoal frame, each stroke shaded light to dark from its
// left edge ('h' copper light, 'c' copper, 'd' copper dark) on stone ('s'); the frame is 'e'.
constexpr RuneRows kRune = {
    "eeeeeeeeeeeeeeee",
    "esssssssssssssse",
    "essssssssshcdsse",
    "esssssssshcdssse",
    "essssssshcdsssse",
    "esssssshcdssssse",
    "essssshcdsssssse",
    "esssshcccccccdse",
    "esssshcccccccdse",
    "essssssssshcdsse",
    "esssssssshcdssse",
    "essssssshcdsssse",
    "esssssshcdssssse",
    "essssshcdsssssse",
    "esssssssssssssse",
    "eeeeeeeeeeeeeeee",
};

} // namespace

const RuneRows& runeRows() {
    return kRune;
}

ImU32 runeColor(char letter) {
    switch (letter) {
    case 'c': return kCopper;
    case 'd': return kCopperDark;
    case 'e': return kCharcoal;
    case 'h': return kCopperLight;
    default: return kStone;
    }
}

} // namespace zarnith::ui
