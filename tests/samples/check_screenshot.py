"""Runs a sample program's "--screenshot FILE" and checks the picture.

    check_screenshot.py PROGRAM FILE WIDTH HEIGHT [more options for the program]

The file must be a PNG picture of WIDTH x HEIGHT pixels that shows something:
a window with controls has many colours, a blank or black one a single one.
"""
import struct
import subprocess
import sys
import zlib

program, path, width, height, *more = sys.argv[1:]
subprocess.run([program, "--screenshot", path, *more], check=True)
with open(path, "rb") as f:
    data = f.read()
if data[:8] != b"\x89PNG\r\n\x1a\n":
    sys.exit("%s is not a PNG picture" % path)
size = struct.unpack(">II", data[16:24])
if size != (int(width), int(height)):
    sys.exit("the picture is %dx%d, not %sx%s" % (size + (width, height)))
# Gather the image data and count the distinct byte values of its rows: enough
# to tell a drawn window from an empty picture without decoding the filters.
pos, chunks = 8, []
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    if kind == b"IDAT":
        chunks.append(data[pos + 8:pos + 8 + length])
    pos += 12 + length
if len(set(zlib.decompress(b"".join(chunks)))) < 32:
    sys.exit("the picture is nearly empty")
