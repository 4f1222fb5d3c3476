#!/usr/bin/env python3
"""Draws the plug-in's two pictures and writes them as 8-bit BMP files.

    make_bitmaps.py [OUTDIR]

splash.bmp (128 x 128) is the product's picture for splash screens and about
boxes; tfolium.bmp (24 x 24) is the component's palette icon. Both show a sheet
of paper with a folded corner, lines of text and a green leaf. The files are
committed beside this script; run it again after changing the drawing.
"""
import math
import os
import struct
import sys

WHITE = (255, 255, 255)
PAPER = (250, 250, 245)
EDGE = (90, 90, 100)
FOLD = (205, 205, 215)
TEXT = (150, 160, 185)
NAVY = (0, 0, 128)
LEAF = (46, 139, 87)
LEAF_DARK = (20, 90, 50)
BAND = (166, 202, 240)


class Canvas:
    def __init__(self, width, height, background):
        self.width, self.height = width, height
        self.pixels = [[background] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, colour)

    def polygon(self, points, colour):
        """Fills the polygon by the even-odd rule, sampling pixel centres."""
        for y in range(self.height):
            for x in range(self.width):
                px, py = x + 0.5, y + 0.5
                inside = False
                for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                    if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
                        inside = not inside
                if inside:
                    self.put(x, y, colour)

    def line(self, x0, y0, x1, y1, colour, width=1.0):
        """A straight stroke: every pixel whose centre is within width/2 of the segment."""
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy or 1e-9
        for y in range(self.height):
            for x in range(self.width):
                px, py = x + 0.5, y + 0.5
                t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2))
                if math.hypot(px - (x0 + t * dx), py - (y0 + t * dy)) <= width / 2:
                    self.put(x, y, colour)


def leaf(canvas, cx, cy, length, breadth, angle, steps=48):
    """A pointed leaf along the angle (radians), with its midrib."""
    ux, uy = math.cos(angle), math.sin(angle)
    vx, vy = -uy, ux
    outline = []
    for i in range(steps + 1):
        t = i / steps
        along = (t - 0.5) * length
        half = math.sin(math.pi * t) ** 0.8 * breadth / 2
        outline.append((cx + ux * along + vx * half, cy + uy * along + vy * half))
    for i in range(steps, -1, -1):
        t = i / steps
        along = (t - 0.5) * length
        half = math.sin(math.pi * t) ** 0.8 * breadth / 2
        outline.append((cx + ux * along - vx * half, cy + uy * along - vy * half))
    canvas.polygon(outline, LEAF)
    stem = max(1.0, length / 40)
    canvas.line(cx - ux * length * 0.62, cy - uy * length * 0.62, cx + ux * length * 0.45, cy + uy * length * 0.45,
                LEAF_DARK, stem)


def sheet(canvas, x0, y0, x1, y1, fold, line_rows):
    """A sheet of paper with its top-right corner folded over."""
    canvas.polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], EDGE)
    canvas.polygon([(x0 + 1, y0 + 1), (x1 - fold - 0.5, y0 + 1), (x1 - 1, y0 + fold + 0.5), (x1 - 1, y1 - 1),
                    (x0 + 1, y1 - 1)], PAPER)
    canvas.polygon([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], FOLD)
    canvas.line(x1 - fold, y0, x1 - fold, y0 + fold, EDGE, 1)
    canvas.line(x1 - fold, y0 + fold, x1, y0 + fold, EDGE, 1)
    for y, right in line_rows:
        canvas.rect(x0 + 3 + (x1 - x0) // 12, y, right, y + max(1, (y1 - y0) // 40), TEXT)


def splash():
    c = Canvas(128, 128, WHITE)
    c.rect(0, 0, 128, 128, BAND)
    c.rect(0, 108, 128, 128, NAVY)
    sheet(c, 22, 10, 98, 104, 20, [(y, 70 if y < 30 else 88) for y in range(22, 64, 7)])
    leaf(c, 72, 78, 58, 30, -math.pi / 4)
    return c


def icon():
    c = Canvas(24, 24, WHITE)
    sheet(c, 3, 1, 20, 23, 6, [(5, 13), (8, 17), (11, 17)])
    leaf(c, 14, 17, 13, 7, -math.pi / 4)
    return c


def write_bmp(canvas, path):
    """An uncompressed 8-bit BMP with the canvas's colours as its palette, rows bottom-up."""
    colours = sorted({p for row in canvas.pixels for p in row})
    if len(colours) > 256:
        raise SystemExit("too many colours for an 8-bit picture")
    index = {colour: i for i, colour in enumerate(colours)}
    stride = (canvas.width + 3) & ~3
    rows = b"".join(bytes(index[p] for p in row) + b"\0" * (stride - canvas.width)
                    for row in reversed(canvas.pixels))
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in colours) + b"\0" * 4 * (256 - len(colours))
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 8, 0, len(rows), 3780, 3780, 256, 0)
    with open(path, "wb") as f:
        f.write(header + info + palette + rows)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    write_bmp(splash(), os.path.join(out, "splash.bmp"))
    write_bmp(icon(), os.path.join(out, "tfolium.bmp"))


if __name__ == "__main__":
    main()
