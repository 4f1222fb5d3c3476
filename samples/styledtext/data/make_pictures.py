#!/usr/bin/env python3
"""Makes the pictures the styledtext export puts in its page header:
logo-orvex.jpg (a JPEG) and slogan.bmp (a 24-bit Windows bitmap).

Each is drawn as SVG, turned into PDF by Inkscape and rasterised by poppler's
pdftoppm at 72 dots per inch, so one pixel is one point of the page.
Usage: make_pictures.py [OUTPUT_DIR]   (default: this script's folder)
"""
import os
import struct
import subprocess
import sys
import tempfile

LOGO = """<svg xmlns="http://www.w3.org/2000/svg" width="180pt" height="48pt" viewBox="0 0 180 48">
  <rect width="180" height="48" fill="#ffffff"/>
  <circle cx="24" cy="24" r="20" fill="#1f4e9c"/>
  <path d="M14 30 Q24 6 34 30 Z" fill="#ffffff"/>
  <circle cx="24" cy="24" r="20" fill="none" stroke="#f2a900" stroke-width="3"/>
  <text x="52" y="32" font-family="Liberation Sans" font-weight="bold" font-size="24" fill="#1f4e9c">Orvex</text>
  <text x="132" y="32" font-family="Liberation Sans" font-size="12" fill="#f2a900">soft</text>
</svg>"""

SLOGAN = """<svg xmlns="http://www.w3.org/2000/svg" width="220pt" height="40pt" viewBox="0 0 220 40">
  <rect width="220" height="40" fill="#eef3fb"/>
  <rect x="0" y="36" width="220" height="4" fill="#1f4e9c"/>
  <text x="110" y="25" text-anchor="middle" font-family="Liberation Serif" font-style="italic"
        font-size="16" fill="#1f4e9c">Documents that look right</text>
</svg>"""


def rasterise(svg, tmp, name, fmt):
    src = os.path.join(tmp, name + ".svg")
    pdf = os.path.join(tmp, name + ".pdf")
    with open(src, "w") as f:
        f.write(svg)
    subprocess.run(["inkscape", "--export-type=pdf", "--export-filename=" + pdf, src], check=True,
                   capture_output=True)
    stem = os.path.join(tmp, name)
    subprocess.run(["pdftoppm", "-r", "72", "-singlefile"] + fmt + [pdf, stem], check=True)
    return stem


def ppm_to_bmp(ppm_path, bmp_path):
    data = open(ppm_path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:  # magic, width, height, maximum
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos:]
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(height)):  # bottom-up, BGR
        row = bytearray()
        for x in range(width):
            r, g, b = pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]
            row += bytes((b, g, r))
        rows.append(bytes(row) + b"\0" * (stride - width * 3))
    image = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(image), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    with open(bmp_path, "wb") as f:
        f.write(header + info + image)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as tmp:
        logo = rasterise(LOGO, tmp, "logo", ["-jpeg", "-jpegopt", "quality=92"])
        os.replace(logo + ".jpg", os.path.join(out, "logo-orvex.jpg"))
        slogan = rasterise(SLOGAN, tmp, "slogan", [])
        ppm_to_bmp(slogan + ".ppm", os.path.join(out, "slogan.bmp"))


if __name__ == "__main__":
    main()
