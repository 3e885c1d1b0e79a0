#!/usr/bin/python3
"""Builds the five embedded fonts from the installed packages.

Noto Sans comes from Debian's fonts-noto-core/fonts-noto-extra, Pixelify Sans from the
@fontsource/pixelify-sans npm package (WOFF) that tools/bootstrap.sh unpacks. Each font is cut
down to the Latin coverage the installer draws with and written as plain TrueType, which is
what Dear ImGui's rasteriser reads.

usage: make_fonts.py OUTPUT_DIR [--notice FILE]
"""

import argparse
import os
import sys

from fontTools import subset
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

NOTO_DIR = "/usr/share/fonts/truetype/noto"
PIXELIFY_DIR = os.path.join(
    os.environ.get("ZARNITH_DEPS_CACHE", os.path.expanduser("~/.cache/zarnith-deps")),
    "pixelify-sans-5.3.0", "files")

# Basic Latin, Latin-1, General Punctuation and the few signs a Western text needs
# (quotes, dashes, ellipsis, euro, trade mark, minus, replacement character).
LATIN = (
    list(range(0x0000, 0x0100))
    + [0x0131, 0x0152, 0x0153, 0x02BB, 0x02BC, 0x02C6, 0x02DA, 0x02DC, 0x0304, 0x0308, 0x0329]
    + list(range(0x2000, 0x2070))
    + [0x2074, 0x20AC, 0x2122, 0x2191, 0x2193, 0x2212, 0x2215, 0xFEFF, 0xFFFD]
)
# The pixel font also keeps its combining grave, acute and tilde.
PIXEL = LATIN + [0x0300, 0x0301, 0x0303]

# output file name, source file, coverage
FONTS = [
    ("PixelifySans-Regular.ttf", os.path.join(PIXELIFY_DIR, "pixelify-sans-latin-400-normal.woff"), PIXEL),
    ("PixelifySans-Medium.ttf", os.path.join(PIXELIFY_DIR, "pixelify-sans-latin-500-normal.woff"), PIXEL),
    ("NotoSans-Regular.ttf", os.path.join(NOTO_DIR, "NotoSans-Regular.ttf"), LATIN),
    ("NotoSans-Bold.ttf", os.path.join(NOTO_DIR, "NotoSans-Bold.ttf"), LATIN),
    ("NotoSans-ExtraBold.ttf", os.path.join(NOTO_DIR, "NotoSans-ExtraBold.ttf"), LATIN),
]


def add_minus_sign(font):
    """Debian's Noto Sans has no U+2212; draw it as the horizontal bar of its plus sign."""
    cmap = font.getBestCmap()
    if 0x2212 in cmap or 0x2B not in cmap or "glyf" not in font:
        return
    glyf, hmtx = font["glyf"], font["hmtx"]
    plus = cmap[0x2B]
    contour = glyf[plus]
    coords = contour.getCoordinates(glyf)[0]
    ys = sorted(set(y for _, y in coords))
    if len(ys) < 4:
        return
    bottom, top = ys[len(ys) // 2 - 1], ys[len(ys) // 2]  # the bar lies between the middle two
    pen = TTGlyphPen(None)
    pen.moveTo((contour.xMin, bottom))
    pen.lineTo((contour.xMin, top))
    pen.lineTo((contour.xMax, top))
    pen.lineTo((contour.xMax, bottom))
    pen.closePath()
    name = "uni2212"
    glyph = pen.glyph()
    glyph.recalcBounds(glyf)
    glyf[name] = glyph
    hmtx[name] = (hmtx[plus][0], contour.xMin)
    font.setGlyphOrder(font.getGlyphOrder() + [name])
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap[0x2212] = name


def build(source, target, unicodes):
    options = subset.Options()
    options.flavor = None          # plain TrueType, even from WOFF
    options.hinting = False        # the rasteriser ignores hints
    options.desubroutinize = True
    options.name_IDs = ["*"]       # keep copyright and licence records
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.recalc_timestamp = False  # keep the source's date: the same input gives the same bytes
    options.layout_features = ["kern", "liga", "calt"]
    font = subset.load_font(source, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)
    if 0x2212 in unicodes:
        add_minus_sign(font)
    tmp = target + ".tmp"
    subset.save_font(font, tmp, options)
    os.replace(tmp, target)
    return len(TTFont(target).getBestCmap())


def name_record(font, name_id):
    record = font["name"].getName(name_id, 3, 1, 0x409) or font["name"].getName(name_id, 1, 0, 0)
    return record.toUnicode() if record else ""


def write_notice(path, outputs):
    lines = [
        "Fonts embedded in the ZARNITH Installer",
        "=======================================",
        "",
        "The installer carries subsets of the following fonts, converted to TrueType.",
        "Each is licensed under the SIL Open Font License, Version 1.1",
        "(https://openfontlicense.org/open-font-license-official-text/).",
        "The subsets are Modified Versions under that licence; they keep the",
        "fonts' own names, copyright and licence records.",
        "",
    ]
    for target in outputs:
        font = TTFont(target)
        lines.append("- " + name_record(font, 4))
        lines.append("  " + name_record(font, 0))
        url = name_record(font, 14)
        if url:
            lines.append("  Licence: " + url)
        lines.append("")
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))
    os.replace(tmp, path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("output_dir")
    parser.add_argument("--notice")
    args = parser.parse_args()
    os.makedirs(args.output_dir, exist_ok=True)
    outputs = []
    for name, source, unicodes in FONTS:
        if not os.path.isfile(source):
            sys.exit("make_fonts: missing %s (run tools/bootstrap.sh)" % source)
        target = os.path.join(args.output_dir, name)
        count = build(source, target, unicodes)
        print("make_fonts: %s: %d code points, %d bytes" % (name, count, os.path.getsize(target)))
        outputs.append(target)
    if args.notice:
        write_notice(args.notice, outputs)


if __name__ == "__main__":
    main()
