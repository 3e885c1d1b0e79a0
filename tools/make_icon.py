#!/usr/bin/env python3
"""Builds the Windows program icon (.ico) from the project's own icon art, assets/icon.png.

usage: make_icon.py <icon.png> <out.ico>

The art is a 16 x 16 pixel drawing enlarged without smoothing, so each size Windows asks for
(the taskbar, Explorer's views, the title bar) is reduced the same way and stays sharp. Every
size is stored as PNG inside the .ico, which Windows Vista and later read; the PNGs carry no
dates, so the file depends on the art alone.
"""
import io
import os
import struct
import sys

from PIL import Image

SIZES = (16, 24, 32, 48, 64, 128, 256)


def png_bytes(image):
    out = io.BytesIO()
    image.save(out, "PNG", optimize=True)
    return out.getvalue()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[2])
    source, target = sys.argv[1], sys.argv[2]
    art = Image.open(source).convert("RGBA")
    images = [png_bytes(art.resize((size, size), Image.NEAREST)) for size in SIZES]
    header = struct.pack("<HHH", 0, 1, len(images))  # reserved, type 1 = icon, count
    directory = b""
    offset = len(header) + 16 * len(images)
    for size, data in zip(SIZES, images):
        # Width and height 0 mean 256; no palette; 1 plane; 32 bits per pixel.
        side = size % 256
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(target + ".part", "wb") as out:
        out.write(header + directory + b"".join(images))
    os.replace(target + ".part", target)


if __name__ == "__main__":
    main()
