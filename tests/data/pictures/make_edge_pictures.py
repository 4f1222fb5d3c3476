#!/usr/bin/env python3
"""Writes the pictures the edge-case tests place: JPEG files with every Exif
orientation, a PNG with partial transparency, a 32-bit BMP with alpha, and a
small PNG that declares a huge size (needs Pillow: Debian's python3-pil).

Run from this folder: python3 make_edge_pictures.py
"""
import struct
import zlib

from PIL import Image

# The upright picture: 32 x 16, a quadrant of its own colour in each corner.
QUADRANTS = [(255, 0, 0), (0, 160, 0), (0, 0, 255), (255, 200, 0)]  # top-left, top-right, bottom-left, bottom-right


def upright():
    im = Image.new("RGB", (32, 16))
    for y in range(16):
        for x in range(32):
            im.putpixel((x, y), QUADRANTS[(2 if y >= 8 else 0) + (1 if x >= 16 else 0)])
    return im


# The stored frame for each orientation: the upright picture turned the other
# way, so that a reader applying the orientation shows it upright again.
TO_STORED = {
    1: None,
    2: Image.Transpose.FLIP_LEFT_RIGHT,
    3: Image.Transpose.ROTATE_180,
    4: Image.Transpose.FLIP_TOP_BOTTOM,
    5: Image.Transpose.TRANSPOSE,
    6: Image.Transpose.ROTATE_90,
    7: Image.Transpose.TRANSVERSE,
    8: Image.Transpose.ROTATE_270,
}
for orientation, method in TO_STORED.items():
    stored = upright() if method is None else upright().transpose(method)
    exif = Image.Exif()
    exif[0x0112] = orientation
    stored.save("orient%d.jpg" % orientation, quality=95, exif=exif)

# RGBA PNG, 4 x 2: opaque red, half-transparent blue, fully transparent green,
# opaque white; second row the same.
rgba = Image.new("RGBA", (4, 2))
for y in range(2):
    for x, px in enumerate([(255, 0, 0, 255), (0, 0, 255, 128), (0, 255, 0, 0), (255, 255, 255, 255)]):
        rgba.putpixel((x, y), px)
rgba.save("alpha4.png")


def bmp_with_alpha(pixels, width, height):
    """A 32-bit top-down BMP with a BITMAPV5HEADER and an alpha mask."""
    header = struct.pack("<IiiHHIIiiII", 124, width, -height, 1, 32, 3, width * height * 4, 2835, 2835, 0, 0)
    header += struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    header += b"BGRs" + bytes(36) + struct.pack("<III", 0, 0, 0) + struct.pack("<IIII", 4, 0, 0, 0)
    assert len(header) == 124
    data = b"".join(struct.pack("<BBBB", b, g, r, a) for (r, g, b, a) in pixels)
    off = 14 + len(header)
    return b"BM" + struct.pack("<IHHI", off + len(data), 0, 0, off) + header + data


row = [(255, 0, 0, 255), (0, 0, 255, 128), (0, 255, 0, 0), (255, 255, 255, 255)]
with open("alpha4.bmp", "wb") as f:
    f.write(bmp_with_alpha(row * 2, 4, 2))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


# A PNG bomb: 65,280 x 769 RGB pixels declared, a few bytes of data.
ihdr = struct.pack(">IIBBBBB", 65280, 769, 8, 2, 0, 0, 0)
with open("bomb.png", "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(4), 9)) +
            chunk(b"IEND", b""))
