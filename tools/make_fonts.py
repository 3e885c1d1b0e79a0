#!/usr/bin/python3
"""Builds the embedded fonts from the installed packages.

Noto Sans comes from Debian's fonts-noto-core/fonts-noto-extra, Pixelify Sans from the
@fontsource/pixelify-sans npm package (WOFF, one file per script) that tools/bootstrap.sh unpacks,
WenQuanYi Micro Hei from Debian's fonts-wqy-microhei. The five faces are cut down to Latin
(with Latin Extended-A) and Cyrillic; the Chinese font to exactly the characters of the given
texts (the Simplified Chinese catalog) that the faces lack. All are written as plain TrueType,
which is what Dear ImGui's rasteriser reads.

usage: make_fonts.py OUTPUT_DIR [--cjk-text FILE]... [--notice FILE]
"""

import argparse
import ast
import os
import re
import sys

from fontTools import subset
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

NOTO_DIR = "/usr/share/fonts/truetype/noto"
PIXELIFY_DIR = os.path.join(
    os.environ.get("ZARNITH_DEPS_CACHE", os.path.expanduser("~/.cache/zarnith-deps")),
    "pixelify-sans-5.3.0", "files")
WQY = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"

# Basic Latin, Latin-1, General Punctuation and the few signs a Western text needs
# (quotes, dashes, ellipsis, euro, trade mark, minus, replacement character).
LATIN = (
    list(range(0x0000, 0x0100))
    + [0x0131, 0x0152, 0x0153, 0x02BB, 0x02BC, 0x02C6, 0x02DA, 0x02DC, 0x0304, 0x0308, 0x0329]
    + list(range(0x2000, 0x2070))
    + [0x2074, 0x20AC, 0x2122, 0x2191, 0x2193, 0x2212, 0x2215, 0xFEFF, 0xFFFD]
)
# Latin Extended-A (Polish, Czech, Hungarian, French œ and Ÿ...), the comma-below letters of
# Romanian and the capital sharp s; Cyrillic with Ukrainian Ґ and the numero sign.
EUROPEAN = (
    list(range(0x0100, 0x0180)) + [0x0218, 0x0219, 0x021A, 0x021B, 0x1E9E]
    + list(range(0x0400, 0x0460)) + [0x0490, 0x0491, 0x2116]
)
# The pixel font lacks the Bulgarian Ѝ and ѝ: the few Cyrillic letters of Bulgarian are not needed.
PIXEL_MISSING = [0x040D, 0x045D]
TEXT = LATIN + EUROPEAN
# The pixel font also keeps its combining grave, acute and tilde.
PIXEL = [c for c in TEXT if c not in PIXEL_MISSING] + [0x0300, 0x0301, 0x0303]


def pixelify(script, weight):
    return os.path.join(PIXELIFY_DIR, "pixelify-sans-%s-%d-normal.woff" % (script, weight))


# output file name, source files (the first is the base, the others add what it lacks), coverage
FONTS = [
    ("PixelifySans-Regular.ttf", [pixelify(s, 400) for s in ("latin", "latin-ext", "cyrillic")], PIXEL),
    ("PixelifySans-Medium.ttf", [pixelify(s, 500) for s in ("latin", "latin-ext", "cyrillic")], PIXEL),
    ("NotoSans-Regular.ttf", [os.path.join(NOTO_DIR, "NotoSans-Regular.ttf")], TEXT),
    ("NotoSans-Bold.ttf", [os.path.join(NOTO_DIR, "NotoSans-Bold.ttf")], TEXT),
    ("NotoSans-ExtraBold.ttf", [os.path.join(NOTO_DIR, "NotoSans-ExtraBold.ttf")], TEXT),
]
CJK_NAME = "WenQuanYiMicroHei-Subset.ttf"
# Dear ImGui sizes a merged font by its ascent minus descent: this makes its em the Noto faces' em
# (their ascent minus descent is 1.362 em, the faces' scale).
CJK_HEIGHT_EM = 1.362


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


def simple_glyph(glyph_set, name):
    """The glyph drawn without components, so that it stands on its own in another font."""
    recording = DecomposingRecordingPen(glyph_set)
    glyph_set[name].draw(recording)
    pen = TTGlyphPen(None)
    recording.replay(pen)
    return pen.glyph()


def add_glyph(font, name, glyph, metrics, unicodes):
    glyf = font["glyf"]
    while name in glyf.glyphs:
        name += ".alt"
    glyph.recalcBounds(glyf)
    glyf[name] = glyph
    font["hmtx"][name] = metrics
    font.setGlyphOrder(font.getGlyphOrder() + [name])
    map_code_points(font, unicodes, name)


def map_code_points(font, unicodes, name):
    for table in font["cmap"].tables:
        if table.isUnicode():
            for c in unicodes:
                if c <= 0xFFFF or table.format in (12, 13):
                    table.cmap[c] = name


def add_script(font, source):
    """Copies into `font` every glyph of another subset of the same family that it does not map."""
    other = TTFont(source)
    have = font.getBestCmap()
    glyph_set = other.getGlyphSet()
    by_glyph = {}
    for c, name in other.getBestCmap().items():
        if c not in have:
            by_glyph.setdefault(name, []).append(c)
    for name, unicodes in by_glyph.items():
        add_glyph(font, name, simple_glyph(glyph_set, name), other["hmtx"][name], unicodes)


def complete_cyrillic(font):
    """The pixel font's Cyrillic lacks a few capitals that Russian needs: О, І, Ѐ and ѐ are
    the Latin glyphs; П is drawn from Н, with its bar moved to the top. Its К carries the acute
    that belongs to Ќ, and Ќ has none: the two are swapped back."""
    cmap = font.getBestCmap()
    glyf = font["glyf"]
    if 0x041A in cmap and 0x040C in cmap and \
            glyf[cmap[0x041A]].numberOfContours > glyf[cmap[0x040C]].numberOfContours:
        ka, kje = cmap[0x041A], cmap[0x040C]
        map_code_points(font, [0x041A], kje)
        map_code_points(font, [0x040C], ka)
        cmap = font.getBestCmap()
    for cyrillic, latin in ((0x041E, 0x4F), (0x0406, 0x49), (0x0400, 0xC8), (0x0450, 0xE8)):
        if cyrillic not in cmap and latin in cmap:
            map_code_points(font, [cyrillic], cmap[latin])
    if 0x041F in cmap or 0x041D not in cmap:
        return
    en = glyf[cmap[0x041D]]
    coords = en.getCoordinates(glyf)[0]
    xs = sorted(set(x for x, _ in coords))
    if en.isComposite() or en.numberOfContours != 1 or len(xs) != 4:
        sys.exit("make_fonts: unexpected outline of U+041D, cannot draw U+041F")
    left, left_inner, right_inner, right = xs
    bottom, top = en.yMin, en.yMax
    bar = left_inner - left  # the stems' thickness
    pen = TTGlyphPen(None)
    pen.moveTo((left, bottom))
    for point in ((left, top), (right, top), (right, bottom), (right_inner, bottom),
                  (right_inner, top - bar), (left_inner, top - bar), (left_inner, bottom)):
        pen.lineTo(point)
    pen.closePath()
    add_glyph(font, "uni041F", pen.glyph(), font["hmtx"][cmap[0x041D]], [0x041F])


def redraw_cyrillic_u(font):
    """The pixel font draws У exactly as the Latin Y, so "УСТАНОВКА" reads "YCTAHOBKA". It is
    drawn from Ч instead: the arms and the step of Ч, its stem ending one cell short, and a tail
    one cell lower to the left of the stem, as handwritten У turns."""
    cmap = font.getBestCmap()
    glyf = font["glyf"]
    if not all(c in cmap for c in (0x0423, 0x59, 0x0427)):
        return
    if glyf[cmap[0x0423]].getCoordinates(glyf)[0] != glyf[cmap[0x59]].getCoordinates(glyf)[0]:
        return  # a font that draws its own У keeps it
    che = glyf[cmap[0x0427]]
    coords = list(che.getCoordinates(glyf)[0])
    if che.isComposite() or che.numberOfContours != 1 or len(coords) != 12:
        sys.exit("make_fonts: unexpected outline of U+0427, cannot draw U+0423")
    bottom = che.yMin
    xs = sorted(set(x for x, _ in coords))
    left, step_left, arm_right, stem_left = xs[0], xs[1], xs[2], xs[3]
    cell = arm_right - left  # the strokes' thickness
    stem_bottom = bottom + cell
    pen = TTGlyphPen(None)
    raised = [(x, stem_bottom if y == bottom else y) for x, y in coords]
    pen.moveTo(raised[0])
    for point in raised[1:]:
        pen.lineTo(point)
    pen.closePath()
    pen.moveTo((step_left, bottom))
    for point in ((step_left, stem_bottom), (stem_left, stem_bottom), (stem_left, bottom)):
        pen.lineTo(point)
    pen.closePath()
    add_glyph(font, "uni0423.pixel", pen.glyph(), font["hmtx"][cmap[0x0427]], [0x0423])


def options_for_subset():
    options = subset.Options()
    options.flavor = None          # plain TrueType, even from WOFF
    options.hinting = False        # the rasteriser ignores hints
    options.desubroutinize = True
    options.name_IDs = ["*"]       # keep copyright and licence records
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.recalc_timestamp = False  # keep the source's date: the same input gives the same bytes
    options.layout_features = ["kern", "liga", "calt"]
    return options


def save(font, target, options):
    tmp = target + ".tmp"
    subset.save_font(font, tmp, options)
    os.replace(tmp, target)
    return len(TTFont(target).getBestCmap())


def build(sources, target, unicodes):
    options = options_for_subset()
    font = subset.load_font(sources[0], options)
    if len(sources) > 1:
        for source in sources[1:]:
            add_script(font, source)
        complete_cyrillic(font)
        redraw_cyrillic_u(font)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)
    if 0x2212 in unicodes:
        add_minus_sign(font)
    return save(font, target, options)


def po_messages(path):
    """The translated texts (msgstr, msgstr[n]) of a PO file."""
    texts, current = [], None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("msgstr"):
                current = [ast.literal_eval(line[line.index(" ") + 1:])]
                texts.append(current)
            elif line.startswith('"') and current is not None:
                current.append(ast.literal_eval(line))
            else:
                current = None
    return ["".join(pieces) for pieces in texts]


def cjk_text(path):
    """A PO file gives its translations; a C++ source its string literals (the languages' own names)."""
    if path.endswith(".po"):
        return "".join(po_messages(path))
    with open(path, encoding="utf-8") as f:
        return "".join(re.findall(r'"((?:[^"\\\n]|\\.)*)"', f.read()))


def build_cjk(target, texts):
    """The Chinese font, cut to the characters of the texts that the five faces do not map."""
    covered = set(PIXEL) & set(TEXT)
    wanted = sorted(set(ord(c) for c in "".join(texts)) - covered - {0x0A})
    options = options_for_subset()
    options.font_number = 0  # the proportional face of the collection
    options.layout_features = []
    font = subset.load_font(WQY, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=wanted)
    subsetter.subset(font)
    missing = [c for c in wanted if c not in font.getBestCmap()]
    if missing:
        print("make_fonts: not in %s: %s" % (os.path.basename(WQY), " ".join("U+%04X" % c for c in missing)))
    hhea = font["hhea"]
    height = round(CJK_HEIGHT_EM * font["head"].unitsPerEm)
    ascent = round(height * hhea.ascent / (hhea.ascent - hhea.descent))
    hhea.ascent, hhea.descent = ascent, ascent - height
    return save(font, target, options)


def name_record(font, name_id):
    record = font["name"].getName(name_id, 3, 1, 0x409) or font["name"].getName(name_id, 1, 0, 0)
    return record.toUnicode() if record else ""


def write_notice(path, outputs):
    lines = [
        "Fonts embedded in the ZARNITH Installer",
        "=======================================",
        "",
        "The installer carries subsets of the following fonts, converted to TrueType.",
        "Pixelify Sans and Noto Sans are licensed under the SIL Open Font License,",
        "Version 1.1 (https://openfontlicense.org/open-font-license-official-text/).",
        "WenQuanYi Micro Hei is licensed under the Apache License, Version 2.0",
        "(https://www.apache.org/licenses/LICENSE-2.0; on Debian systems the full text",
        "is /usr/share/common-licenses/Apache-2.0), or at your choice under the GNU",
        "General Public License, version 3 or later, with the font embedding exception.",
        "The subsets are modified versions under those licences: they are cut down to",
        "the characters the installer shows; the Pixelify Sans files of one weight are",
        "joined into one font, with its Cyrillic \u041f drawn from \u041d, \u0423 drawn",
        "from \u0427, and \u041a and \u040c swapped back; the vertical metrics of",
        "WenQuanYi Micro Hei are changed. They keep the fonts' own names, copyright",
        "and licence records.",
        "",
    ]
    for target in outputs:
        font = TTFont(target)
        lines.append("- " + name_record(font, 4))
        lines.extend("  " + line.strip() for line in name_record(font, 0).splitlines() if line.strip())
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
    parser.add_argument("--cjk-text", action="append", default=[])
    parser.add_argument("--notice")
    args = parser.parse_args()
    os.makedirs(args.output_dir, exist_ok=True)
    outputs = []
    for name, sources, unicodes in FONTS:
        for source in sources:
            if not os.path.isfile(source):
                sys.exit("make_fonts: missing %s (run tools/bootstrap.sh)" % source)
        target = os.path.join(args.output_dir, name)
        count = build(sources, target, unicodes)
        print("make_fonts: %s: %d code points, %d bytes" % (name, count, os.path.getsize(target)))
        outputs.append(target)
    if not os.path.isfile(WQY):
        sys.exit("make_fonts: missing %s (run tools/bootstrap.sh)" % WQY)
    target = os.path.join(args.output_dir, CJK_NAME)
    count = build_cjk(target, [cjk_text(path) for path in args.cjk_text])
    print("make_fonts: %s: %d code points, %d bytes" % (CJK_NAME, count, os.path.getsize(target)))
    outputs.append(target)
    if args.notice:
        write_notice(args.notice, outputs)


if __name__ == "__main__":
    main()
