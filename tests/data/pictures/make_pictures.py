#!/usr/bin/env python3
"""Writes the JPEG and PNG pictures the platform tests decode (needs Pillow:
Debian's python3-pil).

Run from this folder: python3 make_pictures.py
BMP and EMF test pictures are built byte by byte in the tests themselves.
"""
from PIL import Image


def halves(mode, left, right, size=(16, 8)):
    """A picture whose left half is one colour and right half another."""
    im = Image.new(mode, size, left)
    for y in range(size[1]):
        for x in range(size[0] // 2, size[0]):
            im.putpixel((x, y), right)
    return im


# JPEG: red | blue in RGB, grey levels, and CMYK red | blue. Pillow writes CMYK
# the way Adobe's applications do: with the APP14 "Adobe" marker and inverted samples.
halves("RGB", (255, 0, 0), (0, 0, 255)).save("rgb.jpg", quality=95)
halves("RGB", (255, 0, 0), (0, 0, 255)).save("progressive.jpg", quality=95, progressive=True)
halves("L", 40, 200).save("grey.jpg", quality=95)
halves("CMYK", (0, 255, 255, 0), (255, 255, 0, 0)).save("cmyk.jpg", quality=95)

# PNG: 2 x 1 RGBA, left red at half opacity, right blue fully transparent.
rgba = Image.new("RGBA", (2, 1))
rgba.putpixel((0, 0), (255, 0, 0, 128))
rgba.putpixel((1, 0), (0, 0, 255, 0))
rgba.save("rgba.png")

# Palette PNG, 3 x 1: red, blue, and a green entry made transparent by tRNS.
pal = Image.new("P", (3, 1))
pal.putpalette([255, 0, 0, 0, 0, 255, 0, 255, 0])
for x in range(3):
    pal.putpixel((x, 0), x)
pal.save("palette.png", transparency=2)

# 1-bit grey, 2 x 1: black, white.
one = Image.new("1", (2, 1))
one.putpixel((1, 0), 1)
one.save("grey1.png")

# 16-bit grey, 2 x 1: 0x0000 and 0xFFFF.
g16 = Image.new("I;16", (2, 1))
g16.putpixel((1, 0), 65535)
g16.save("grey16.png")

# Grey with alpha, 2 x 1: black opaque, black fully transparent.
la = Image.new("LA", (2, 1))
la.putpixel((0, 0), (0, 255))
la.putpixel((1, 0), (0, 0))
la.save("grey_alpha.png")

# Interlaced (Adam7) RGB, 2 x 1: red, blue. Pillow cannot write interlaced
# files, so the chunks are written here: pass 1 holds pixel 0, pass 6 pixel 1.
import struct
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


raw = b"\x00\xff\x00\x00" + b"\x00\x00\x00\xff"
with open("interlaced.png", "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n")
    f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 1, 8, 2, 0, 0, 1)))
    f.write(chunk(b"IDAT", zlib.compress(raw)))
    f.write(chunk(b"IEND", b""))
