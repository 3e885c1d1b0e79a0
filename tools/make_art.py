#!/usr/bin/python3
"""Generates the installer's pictures into assets/ (run by hand; the output is committed).

Two pieces of pixel-art concept art (JPEG), the 256 x 256 launcher-profile icon and the
launcher marks at 32, 64 and 128 pixels (PNG). Everything is drawn here from code with a fixed
random seed, so running it again gives the same files.

usage: make_art.py [ASSETS_DIR]
"""

import math
import os
import random
import sys

from PIL import Image, ImageDraw

# The installer's palette.
NIGHT = (0x0E, 0x0D, 0x0C)
CHARCOAL = (0x17, 0x16, 0x15)
STONE = (0x26, 0x24, 0x23)
STONE_LIGHT = (0x3D, 0x39, 0x38)
STONE_EDGE = (0x57, 0x50, 0x4D)
SLATE = (0x8A, 0x81, 0x7D)
MIST = (0xB8, 0xAD, 0xA4)
BONE = (0xF4, 0xED, 0xE7)
COPPER = (0xB9, 0x7B, 0x4B)
COPPER_LIGHT = (0xE7, 0xA6, 0x6B)
COPPER_DARK = (0x75, 0x46, 0x2D)
EMBER = (0x4F, 0x2E, 0x1D)
MOSS = (0xA3, 0xB4, 0x7F)

BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def dithered(stops, t, x, y):
    """Colour of a banded gradient at t (0..1), dithered between neighbouring stops."""
    t = min(max(t, 0.0), 1.0) * (len(stops) - 1)
    i = min(int(t), len(stops) - 2)
    f = t - i
    return stops[i + 1] if f * 16 > BAYER4[y % 4][x % 4] + 0.5 else stops[i]


def ridge(rng, width, base, amplitude, roughness, octaves=5):
    """A 1-D height line by midpoint displacement."""
    size = 1
    while size < width:
        size *= 2
    heights = [0.0] * (size + 1)
    heights[0] = rng.uniform(-1, 1)
    heights[size] = rng.uniform(-1, 1)
    step, scale = size, 1.0
    while step > 1:
        half = step // 2
        for i in range(half, size, step):
            heights[i] = (heights[i - half] + heights[i + half]) / 2 + rng.uniform(-scale, scale)
        step, scale = half, scale * roughness
    return [int(base + heights[x] * amplitude) for x in range(width)]


def glow(img, cx, cy, radius, colour, strength):
    """Dithered additive light around a point, in a few hard steps."""
    px = img.load()
    w, h = img.size
    for y in range(max(0, int(cy - radius)), min(h, int(cy + radius) + 1)):
        for x in range(max(0, int(cx - radius)), min(w, int(cx + radius) + 1)):
            d = math.hypot(x - cx, y - cy) / radius
            if d >= 1:
                continue
            k = (1 - d) ** 2 * strength
            level = int(k * 16)
            if k * 16 - level > BAYER4[y % 4][x % 4] / 16:
                level += 1
            k = min(level / 16, 1)
            p = px[x, y]
            px[x, y] = tuple(min(255, int(p[i] + (colour[i] - p[i]) * k)) for i in range(3))


def fill_below(img, line, colour_at):
    px = img.load()
    w, h = img.size
    for x in range(w):
        for y in range(max(0, line[x]), h):
            px[x, y] = colour_at(x, y, y - line[x])


def monolith(draw, px, x0, base, width, height, lit, carved=True):
    """A standing stone with a carved rune; `lit` makes the carving glow."""
    top = base - height
    draw.rectangle([x0, top + 3, x0 + width - 1, base], fill=STONE_LIGHT)
    draw.rectangle([x0 + 1, top + 1, x0 + width - 2, top + 2], fill=STONE_LIGHT)
    draw.rectangle([x0 + 2, top, x0 + width - 3, top], fill=STONE_EDGE)
    draw.rectangle([x0, top + 3, x0, base], fill=STONE_EDGE)           # lit left edge
    draw.rectangle([x0 + width - 3, top + 3, x0 + width - 1, base], fill=STONE)  # shaded side
    for y in range(top + 6, base, 5):                                   # weathering
        draw.point((x0 + 2 + (y * 7) % (width - 5), y), fill=STONE)
    if not carved:
        for y in range(top + 6, base - 4, 6):  # worn notches
            draw.point((x0 + width // 2, y), fill=STONE)
        return
    # A zig-zag rune, the lightning the name comes from.
    cx = x0 + width // 2
    carve = [(cx - 3, top + 8), (cx + 3, top + 8), (cx - 3, top + 18), (cx + 3, top + 18),
             (cx - 2, top + 28), (cx + 2, top + 28)]
    ink, edge = (COPPER_LIGHT, COPPER) if lit else (COPPER_DARK, EMBER)
    for a, b in zip(carve, carve[1:]):
        draw.line([a, b], fill=edge, width=2)
        draw.line([a, b], fill=ink, width=1)


def figure(draw, x, base, cloak):
    """A small traveller seen from behind."""
    draw.rectangle([x - 1, base - 11, x + 1, base - 9], fill=CHARCOAL)      # head
    draw.rectangle([x - 2, base - 8, x + 2, base - 3], fill=cloak)         # cloak
    draw.rectangle([x - 3, base - 6, x - 3, base - 3], fill=cloak)
    draw.rectangle([x - 2, base - 2, x - 1, base], fill=CHARCOAL)          # legs
    draw.rectangle([x + 1, base - 2, x + 2, base], fill=CHARCOAL)
    draw.line([(x + 4, base - 12), (x + 4, base)], fill=COPPER_DARK)        # staff
    draw.point((x + 4, base - 13), fill=COPPER_LIGHT)


def stars(img, rng, count, limit_y):
    px = img.load()
    w, _ = img.size
    for _ in range(count):
        x, y = rng.randrange(w), rng.randrange(limit_y)
        c = rng.choice([MIST, SLATE, SLATE, BONE, COPPER_LIGHT])
        px[x, y] = c
        if rng.random() < 0.08 and 1 < x < w - 2 and 1 < y < limit_y - 2:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                px[x + dx, y + dy] = mix(c, px[x + dx, y + dy], 0.5)


def grass(draw, rng, line, colours, density):
    for x in range(len(line)):
        if rng.random() < density:
            h = rng.randint(1, 4)
            draw.line([(x, line[x]), (x, line[x] - h)], fill=rng.choice(colours))


def clouds(draw, rng, count, y_range, x_range, colours):
    """Long flat cloud bands, each a few stacked strokes."""
    for _ in range(count):
        y = rng.randint(*y_range)
        x = rng.randint(*x_range)
        length = rng.randint(30, 90)
        for i, colour in enumerate(colours):
            inset = i * rng.randint(3, 9)
            draw.line([(x + inset, y + i), (x + length - inset, y + i)], fill=colour)


def lightning(img, draw, rng, x, y, length, colour, core):
    """A forking bolt of heat lightning inside a cloud bank."""
    glow(img, x, y + length // 2, length * 0.9, COPPER_DARK, 0.6)
    points = [(x, y)]
    for _ in range(length // 4):
        x += rng.choice([-2, -1, 1, 2])
        y += rng.randint(2, 4)
        points.append((x, y))
    draw.line(points, fill=colour, width=2)
    draw.line(points, fill=core, width=1)
    fork = points[len(points) // 2]
    end = (fork[0] + rng.choice([-9, 9]), fork[1] + 7)
    draw.line([fork, end], fill=colour)


def arch(draw, x, base, height, width):
    """A broken gateway on the ridge."""
    draw.rectangle([x, base - height, x + 3, base], fill=STONE)
    draw.rectangle([x + width - 3, base - height + 5, x + width, base], fill=STONE)
    draw.rectangle([x - 1, base - height - 3, x + width - 6, base - height], fill=STONE)
    draw.point((x + width - 7, base - height - 4), fill=STONE)
    draw.line([(x, base - height), (x, base)], fill=STONE_LIGHT)


def pine(draw, x, base, height, dark, light):
    draw.line([(x, base), (x, base - 2)], fill=EMBER)
    for i in range(height // 2):
        y = base - 2 - i * 2
        half = max(0, (height // 2 - i) // 2)
        draw.line([(x - half, y), (x + half, y)], fill=dark)
        draw.point((x - half, y), fill=light)


def rock(draw, x, base, w, h, face, edge):
    draw.rectangle([x + 1, base - h, x + w - 2, base - h], fill=edge)
    draw.rectangle([x, base - h + 1, x + w - 1, base], fill=face)
    draw.line([(x, base - h + 1), (x, base)], fill=edge)


def home_scene():
    """Night over the old stones: the world remembers."""
    rng = random.Random(1917)
    w, h = 320, 160
    img = Image.new("RGB", (w, h))
    px = img.load()
    sky = [(0x0B, 0x0B, 0x10), (0x10, 0x10, 0x18), (0x17, 0x15, 0x20), (0x22, 0x1C, 0x26),
           (0x33, 0x22, 0x22), EMBER, COPPER_DARK]
    for y in range(h):
        for x in range(w):
            px[x, y] = dithered(sky, (y / 108) ** 1.6, x, y)
    stars(img, rng, 260, 80)
    draw = ImageDraw.Draw(img)
    # Moon, high on the right.
    mx, my, mr = 256, 40, 11
    glow(img, mx, my, 34, (0x3A, 0x36, 0x3C), 0.9)
    draw.ellipse([mx - mr, my - mr, mx + mr, my + mr], fill=MIST)
    draw.ellipse([mx - mr + 3, my - mr - 2, mx + mr + 3, my + mr - 2], fill=BONE)
    for cx, cy, r in ((mx - 4, my + 3, 2), (mx + 3, my - 3, 1), (mx + 1, my + 6, 1)):
        draw.ellipse([cx - r, cy - r, cx + r, cy + r], fill=MIST)
    # A cloud bank far away, lit from inside by summer lightning.
    lightning(img, draw, rng, 92, 44, 34, COPPER, BONE)
    lightning(img, draw, rng, 140, 50, 20, COPPER_DARK, COPPER_LIGHT)
    clouds(draw, rng, 9, (52, 74), (20, 200), [(0x2A, 0x24, 0x2C), (0x22, 0x1E, 0x26), (0x1A, 0x18, 0x20)])
    clouds(draw, rng, 4, (56, 68), (70, 130), [(0x4A, 0x32, 0x2C), (0x35, 0x26, 0x26)])
    # Three ridges, far to near.
    far = ridge(rng, w, 86, 16, 0.55)
    fill_below(img, far, lambda x, y, d: dithered([STONE_LIGHT, STONE], d / 18, x, y))
    arch(draw, 276, far[280] + 4, 16, 16)
    mid = ridge(rng, w, 104, 12, 0.5)
    fill_below(img, mid, lambda x, y, d: STONE if d > 1 else STONE_EDGE)
    for x in (40, 47, 61, 300, 309):
        pine(draw, x, mid[x] + 2, rng.randint(8, 12), CHARCOAL, STONE)
    near = [int(124 + 6 * math.sin(x / 37.0) + 3 * math.sin(x / 11.0 + 1)) for x in range(w)]
    fill_below(img, near, lambda x, y, d: dithered([CHARCOAL, NIGHT], d / 30, x, y))
    # The stone circle, right of centre where the screens look.
    base = near[210]
    for x0, height in ((178, 26), (236, 30), (252, 20), (163, 14)):
        monolith(draw, px, x0, near[x0] + 2, 9, height, False, carved=False)
    glow(img, 214, base - 24, 46, COPPER, 0.75)
    monolith(draw, px, 205, base + 2, 15, 46, True)
    # A path of worn slabs to the great stone.
    for i, x in enumerate(range(120, 205, 9)):
        y = near[x] + 4 + (205 - x) // 10
        draw.rectangle([x, y, x + 5 + i % 3, y + 1], fill=STONE)
        draw.point((x, y), fill=STONE_LIGHT)
    figure(draw, 196, near[196] + 3, STONE_EDGE)
    grass(draw, rng, near, [STONE, EMBER, (0x2E, 0x30, 0x24)], 0.35)
    # Tall grass along the bottom edge.
    bottom = [h - 3 - int(2 * math.sin(x / 9.0)) for x in range(w)]
    grass(draw, rng, [b for b in bottom], [STONE, (0x2E, 0x30, 0x24), EMBER], 0.6)
    # Rocks framing the foreground.
    for x, wid, hgt in ((6, 14, 7), (18, 8, 4), (292, 18, 9), (308, 10, 5)):
        rock(draw, x, h - 4, wid, hgt, STONE, STONE_LIGHT)
    # Fireflies over the grass.
    for _ in range(26):
        x, y = rng.randrange(100, w), rng.randrange(118, h - 6)
        px[x, y] = COPPER_LIGHT
        if rng.random() < 0.4:
            glow(img, x, y, 3, COPPER, 0.5)
    # Embers drifting up from the carving.
    for _ in range(40):
        x = int(212 + rng.gauss(0, 9))
        y = int(base - 40 - abs(rng.gauss(0, 22)))
        if 0 <= x < w and 0 <= y < h:
            px[x, y] = rng.choice([COPPER_LIGHT, COPPER, COPPER_DARK])
    return img


def done_scene():
    """Dawn after the journey: the way is open."""
    rng = random.Random(2231)
    w, h = 320, 150
    img = Image.new("RGB", (w, h))
    px = img.load()
    sky = [(0x1A, 0x1A, 0x26), (0x2D, 0x27, 0x36), (0x58, 0x3C, 0x3A), (0x9A, 0x5E, 0x40),
           COPPER, COPPER_LIGHT, (0xF6, 0xCF, 0x96)]
    for y in range(h):
        for x in range(w):
            px[x, y] = dithered(sky, (y / 96) ** 1.15, x, y)
    stars(img, rng, 50, 22)
    draw = ImageDraw.Draw(img)
    sx, sy = 176, 72
    # Soft rays: every other wedge around the sun is lightened in three hard steps.
    for y in range(0, sy + 20):
        for x in range(w):
            a = math.degrees(math.atan2(y - sy, x - sx))
            dist = math.hypot(x - sx, y - sy)
            if int((a + 180) / 9) % 2 or dist > 180:
                continue
            step = 3 - int(dist / 60)
            px[x, y] = mix(px[x, y], (0xFF, 0xE6, 0xC0), 0.05 * step)
    glow(img, sx, sy, 70, (0xFF, 0xE2, 0xB0), 0.8)
    draw.ellipse([sx - 13, sy - 13, sx + 13, sy + 13], fill=(0xFF, 0xEA, 0xC4))
    for i in range(6):  # thin cloud bands across the sun
        y = 50 + i * 9 + rng.randint(-2, 2)
        x0 = rng.randint(0, 200)
        draw.line([(x0, y), (x0 + rng.randint(40, 120), y)], fill=(0xC8, 0x84, 0x5A))
        draw.line([(x0 + 6, y + 1), (x0 + rng.randint(30, 90), y + 1)], fill=(0x9A, 0x5E, 0x40))
    far = ridge(rng, w, 88, 10, 0.5)
    fill_below(img, far, lambda x, y, d: dithered([(0x8E, 0x6A, 0x5C), (0x6E, 0x55, 0x4E)], d / 12, x, y))
    mid = [int(100 + 8 * math.sin(x / 45.0 + 2) + 3 * math.sin(x / 13.0)) for x in range(w)]
    greens = [(0x7E, 0x8E, 0x5E), (0x5E, 0x6E, 0x48), (0x44, 0x50, 0x38)]
    fill_below(img, mid, lambda x, y, d: MOSS if d < 1 else dithered(greens, d / 16, x, y))
    near = [int(122 + 5 * math.sin(x / 29.0) + 2 * math.sin(x / 7.0)) for x in range(w)]
    fill_below(img, near, lambda x, y, d: (0x8E, 0xA0, 0x68) if d < 1 else
               dithered([(0x5A, 0x6A, 0x44), (0x3A, 0x44, 0x30), (0x26, 0x2C, 0x22)], d / 28, x, y))
    for x in (28, 36, 44, 236, 252, 262, 300):
        pine(draw, x, mid[x] + 2, rng.randint(8, 14), (0x3A, 0x48, 0x2E), (0x6E, 0x80, 0x50))
    # A path winding up to the stone.
    for y in range(h - 1, near[170], -1):
        t = (h - y) / (h - near[170])
        cx = int(110 + 60 * t + 10 * math.sin(t * 5))
        half = int(10 * (1 - t)) + 1
        draw.line([(cx - half, y), (cx + half, y)], fill=(0xC8, 0xA8, 0x7C) if y % 3 else (0xB0, 0x90, 0x68))
    # The great stone, awake, with a banner.
    base = near[170]
    glow(img, 170, base - 22, 30, COPPER_LIGHT, 0.5)
    monolith(draw, px, 163, base + 2, 15, 44, True)
    pole = 190
    draw.line([(pole, near[pole] + 1), (pole, near[pole] - 34)], fill=COPPER_DARK)
    for i in range(10):
        wave = int(1.5 * math.sin(i / 2.0))
        draw.line([(pole + 1 + i, near[pole] - 33 + wave), (pole + 1 + i, near[pole] - 26 + wave)],
                  fill=COPPER if i % 3 else COPPER_LIGHT)
    figure(draw, 150, near[150] + 2, COPPER_DARK)
    grass(draw, rng, near, [MOSS, (0x6E, 0x80, 0x50), (0xC8, 0xD4, 0x9A)], 0.5)
    for _ in range(30):  # flowers
        x = rng.randrange(w)
        y = near[x] + rng.randint(2, 14)
        if y < h:
            px[x, y] = rng.choice([BONE, COPPER_LIGHT, (0xE8, 0xD0, 0x70)])
    # Birds.
    for bx, by in ((120, 40), (131, 35), (140, 44)):
        draw.point([(bx - 1, by - 1), (bx, by), (bx + 1, by - 1)], fill=STONE_LIGHT)
    return img


def upscale_jpeg(img, size, path):
    img.resize(size, Image.NEAREST).save(path, "JPEG", quality=85, optimize=True)


# 16 x 16 lightning mark for the icon: e frame, s ground, h/c/d the stroke from light to dark.
ICON = [
    "................",
    ".eeeeeeeeeeeeee.",
    ".essssssssssssse",
    ".eshhhhhhhhhcdse",
    ".esssssssshcdsse",
    ".essssssshcdssse",
    ".esssssshcdsssse",
    ".essssshhhhhcdse",
    ".eshhhhhhcddssse",
    ".essssshcdsssse.",
    ".esssshcdssssse.",
    ".essshcdsssssse.",
    ".esshhhhhhhhcdse",
    ".essssssssssssse",
    ".eeeeeeeeeeeeeee",
    "................",
]


def icon():
    colours = {"e": CHARCOAL, "s": STONE, "h": COPPER_LIGHT, "c": COPPER, "d": COPPER_DARK}
    img = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    px = img.load()
    for y, row in enumerate(ICON):
        for x, ch in enumerate(row):
            if ch in colours:
                px[x, y] = colours[ch] + (255,)
    return img.resize((256, 256), Image.NEAREST)


def mark(name, size):
    """A launcher mark drawn large and reduced, so the small sizes stay smooth."""
    big = 512
    rgba = name != "minecraft"
    img = Image.new("RGBA" if rgba else "RGB", (big, big), (0, 0, 0, 0) if rgba else (0x1E, 0x1C, 0x1B))
    d = ImageDraw.Draw(img)
    if name == "minecraft":
        # A grass block on a dark tile.
        d.rectangle([96, 96, 416, 416], fill=(0x79, 0x55, 0x3A))
        d.rectangle([96, 96, 416, 196], fill=(0x5D, 0xA1, 0x3B))
        rng = random.Random(7)
        for _ in range(90):
            x, y = rng.randrange(96, 400, 16), rng.randrange(196, 400, 16)
            d.rectangle([x, y, x + 15, y + 15], fill=rng.choice([(0x5E, 0x40, 0x2A), (0x96, 0x6C, 0x4A)]))
        for x in range(96, 416, 32):
            drop = rng.choice([0, 16, 32])
            d.rectangle([x, 196, x + 31, 196 + drop], fill=(0x5D, 0xA1, 0x3B))
        d.rectangle([96, 96, 416, 112], fill=(0x8A, 0xC8, 0x5A))
        d.rectangle([80, 80, 432, 432], outline=(0x0E, 0x0D, 0x0C), width=16)
    elif name == "curseforge":
        # An anvil in orange.
        orange, dark = (0xF1, 0x64, 0x36), (0xB8, 0x44, 0x20)
        d.polygon([(40, 150), (472, 150), (440, 250), (330, 270), (300, 330), (212, 330), (182, 270),
                   (110, 250)], fill=orange)
        d.rectangle([196, 330, 316, 380], fill=orange)
        d.polygon([(140, 420), (372, 420), (332, 370), (180, 370)], fill=dark)
        d.rectangle([60, 150, 472, 172], fill=(0xFF, 0x8E, 0x62))
    elif name == "modrinth":
        # A green ring with a path cut through it.
        green = (0x1B, 0xD9, 0x6A)
        d.ellipse([48, 48, 464, 464], fill=green)
        d.ellipse([112, 112, 400, 400], fill=(0, 0, 0, 0))
        d.ellipse([196, 196, 316, 316], fill=green)
        d.line([(120, 330), (256, 256), (430, 170)], fill=(0, 0, 0, 0), width=44)
        d.line([(120, 330), (256, 256), (430, 170)], fill=green, width=20)
    elif name == "prism":
        # A prism splitting light into bands.
        d.polygon([(256, 56), (470, 436), (42, 436)], fill=(0x2E, 0x2A, 0x3A))
        bands = [(0xE0, 0x4F, 0x5F), (0xF2, 0x9E, 0x4C), (0xF1, 0xD0, 0x4B), (0x59, 0xC1, 0x6C),
                 (0x44, 0x8F, 0xE0), (0x8A, 0x5C, 0xD8)]
        for i, c in enumerate(bands):
            t0, t1 = i / len(bands), (i + 1) / len(bands)
            d.polygon([(256, 120), (256 + (-170 + 340 * t0), 400), (256 + (-170 + 340 * t1), 400)], fill=c)
        d.polygon([(256, 56), (470, 436), (42, 436)], outline=(0xDD, 0xDD, 0xE6), width=14)
    return img.resize((size, size), Image.LANCZOS)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets")
    os.makedirs(os.path.join(root, "art"), exist_ok=True)
    os.makedirs(os.path.join(root, "marks"), exist_ok=True)
    upscale_jpeg(home_scene(), (1920, 960), os.path.join(root, "art", "home.jpg"))
    upscale_jpeg(done_scene(), (1920, 900), os.path.join(root, "art", "done.jpg"))
    icon().save(os.path.join(root, "icon.png"), optimize=True)
    for name in ("minecraft", "curseforge", "modrinth", "prism"):
        for size in (32, 64, 128):
            mark(name, size).save(os.path.join(root, "marks", "%s%d.png" % (name, size)), optimize=True)


if __name__ == "__main__":
    main()
