"""The sample programs' command lines, run as a person runs them, with no
display and no QT_QPA_PLATFORM.

    check_command_line.py INVOICER PROSEFLOW GRAPHSHEET STYLEDTEXT

Three tables: mistakes on the command line (exit 2, a message naming the
argument at fault, then the usage, and no file written), input files that are
not text (exit 2, a message naming the file, nothing written), and runs that
write a file without a window (exit 0, the file passes qpdf --check).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zlib

programs = dict(zip(["invoicer", "proseflow", "graphsheet", "styledtext"], sys.argv[1:5]))
env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}

# program, arguments, the words the first line of the message must hold
MISTAKES = [
    ("invoicer", ["--items", "-1"], ["--items", "-1", "out of range"]),
    ("invoicer", ["--items", "10001"], ["--items", "10001", "out of range"]),
    ("invoicer", ["--items", "99999999999999999999999"], ["--items", "out of range"]),
    ("invoicer", ["--items", "x"], ["--items", '"x"', "whole number"]),
    ("invoicer", ["--items", "3.5"], ["--items", '"3.5"']),
    ("invoicer", ["--items"], ["--items", "needs a value"]),
    ("invoicer", ["--output"], ["--output", "needs a value"]),
    ("invoicer", ["--output", ""], ["--output", "needs a value"]),
    ("invoicer", ["--output", "--open"], ["--output", "needs a value"]),
    ("invoicer", ["--open"], ["--open needs --output"]),
    ("invoicer", ["--bogus"], ['unknown option "--bogus"']),
    ("invoicer", ["-x"], ['unknown option "-x"']),
    ("invoicer", ["--output", "a.pdf", "extra.pdf"], ['"extra.pdf"']),
    ("invoicer", ["--output", "a.pdf", "--screenshot", "a.png"], ["--output", "--screenshot"]),
    ("proseflow", ["--input"], ["--input", "needs a value"]),
    ("proseflow", ["--output", "a.pdf", "--input"], ["--input", "needs a value"]),
    ("proseflow", ["--items", "3"], ['unknown option "--items"']),
    ("proseflow", ["--output", "a.pdf", "memo.txt"], ['"memo.txt"']),
    ("proseflow", ["--screenshot", "a.png", "--open"], ["--open needs --output"]),
    ("graphsheet", ["--data"], ["--data", "needs a value"]),
    ("graphsheet", ["--output", "a.pdf", "--data", "--open"], ["--data", "needs a value"]),
    ("graphsheet", ["--input", "x.csv"], ['unknown option "--input"']),
    ("graphsheet", ["--output", "a.pdf", "country.csv"], ['"country.csv"']),
    ("graphsheet", ["--screenshot", "a.png", "--output", "a.pdf"], ["--screenshot", "--output"]),
    ("styledtext", ["--output"], ["--output", "needs a value"]),
    ("styledtext", ["--to-rtf"], ["--to-rtf", "needs a value"]),
    ("styledtext", ["--to-rtf", "out.rtf"], ["--to-rtf", "file to read"]),
    ("styledtext", ["--output", "a.pdf", "in.rtf", "more.rtf"], ['"more.rtf"']),
    ("styledtext", ["one.rtf", "two.rtf"], ['"two.rtf"']),
    ("styledtext", ["--output", "a.pdf", "--to-rtf", "b.rtf", "in.rtf"], ["--output", "--to-rtf"]),
    ("styledtext", ["--bogus"], ['unknown option "--bogus"']),
    ("styledtext", ["--open"], ['unknown option "--open"']),
]


def png():
    row = b"\0" + b"\xff\x00\x00" * 4
    chunk = lambda kind, data: (len(data).to_bytes(4, "big") + kind + data +
                                zlib.crc32(kind + data).to_bytes(4, "big"))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", (4).to_bytes(4, "big") * 2 + b"\x08\x02\0\0\0") +
            chunk(b"IDAT", zlib.compress(row * 4)) + chunk(b"IEND", b""))


def pdf():
    stream = zlib.compress(b"BT /F1 12 Tf 72 712 Td (Hello) Tj ET")
    return (b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Length " + str(len(stream)).encode() +
            b" /Filter /FlateDecode >>\nstream\n" + stream + b"\nendstream\nendobj\n")


INPUTS = {
    "picture.png": png(),
    "document.pdf": pdf(),
    # A PDF without compression is printable ASCII, and still no memo.
    "plain.pdf": b"%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n",
    "nul.txt": b"one line\n\0two\n",
    "escape.txt": b"\x1b[31mred\x1b[0m\n",
    "utf8.txt": "Caf\u00e9 au lait\r\n\r\nsecond\tparagraph\f\n".encode(),
    "cp1252.txt": b"Caf\xe9 \x80 4\n",
}

# program, arguments, the input file named in the message
REFUSED = [
    ("proseflow", ["--output", "out.pdf", "--input", "picture.png"], "picture.png"),
    ("proseflow", ["--output", "out.pdf", "--input", "document.pdf"], "document.pdf"),
    ("proseflow", ["--output", "out.pdf", "--input", "plain.pdf"], "plain.pdf"),
    ("proseflow", ["--output", "out.pdf", "--input", "nul.txt"], "nul.txt"),
    ("proseflow", ["--output", "out.pdf", "--input", "escape.txt"], "escape.txt"),
    # UTF-8 is the memo's encoding: older single-byte text is not read as garbage.
    ("proseflow", ["--output", "out.pdf", "--input", "cp1252.txt"], "cp1252.txt"),
    ("proseflow", ["--screenshot", "out.png", "--input", "picture.png"], "picture.png"),
    ("styledtext", ["--output", "out.pdf", "picture.png"], "picture.png"),
    ("styledtext", ["--output", "out.pdf", "document.pdf"], "document.pdf"),
    ("styledtext", ["--output", "out.pdf", "nul.txt"], "nul.txt"),
    ("styledtext", ["--output", "out.pdf", "escape.txt"], "escape.txt"),
    ("styledtext", ["--to-rtf", "out.rtf", "picture.png"], "picture.png"),
    ("styledtext", ["--screenshot", "out.png", "document.pdf"], "document.pdf"),
]

# program, arguments, the PDF written
WRITTEN = [
    ("invoicer", ["--output", "out.pdf", "--items", "0"], "out.pdf"),
    ("proseflow", ["--output", "out.pdf", "--input", "utf8.txt"], "out.pdf"),
    ("graphsheet", ["--output", "out.pdf"], "out.pdf"),
    ("styledtext", ["--output", "out.pdf", "utf8.txt"], "out.pdf"),
    ("styledtext", ["--output", "out.pdf", "cp1252.txt"], "out.pdf"),
    ("styledtext", ["--output", "out.pdf"], "out.pdf"),
]

failures = []


def run(program, args, folder):
    return subprocess.run([programs[program], *args], cwd=folder, env=env, capture_output=True, text=True,
                          errors="replace", timeout=120)


def fresh_folder():
    folder = tempfile.mkdtemp(dir=os.environ.get("TMPDIR"))
    for name, data in INPUTS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return folder


def written(folder):
    return sorted(set(os.listdir(folder)) - set(INPUTS))


for program, args, words in MISTAKES:
    folder = fresh_folder()
    result = run(program, args, folder)
    case = "%s %s" % (program, " ".join(repr(a) for a in args))
    first, _, rest = result.stderr.partition("\n")
    if result.returncode != 2:
        failures.append("%s: exit %d, not 2" % (case, result.returncode))
    if not first.startswith(program + ": ") or not all(w in first for w in words):
        failures.append("%s: the message %r lacks %s" % (case, first, words))
    if not rest.startswith("usage: "):
        failures.append("%s: no usage after the message, but %r" % (case, rest[:60]))
    if written(folder):
        failures.append("%s: wrote %s" % (case, written(folder)))
    shutil.rmtree(folder)

for program, args, name in REFUSED:
    folder = fresh_folder()
    result = run(program, args, folder)
    case = "%s %s" % (program, " ".join(args))
    if result.returncode != 2:
        failures.append("%s: exit %d, not 2" % (case, result.returncode))
    # Qt may say something about the environment first.
    message = [l for l in result.stderr.splitlines() if l.startswith(program + ": ")]
    if len(message) != 1 or '"%s"' % name not in message[0]:
        failures.append("%s: the message %r does not name %s" % (case, result.stderr, name))
    if written(folder):
        failures.append("%s: wrote %s" % (case, written(folder)))
    shutil.rmtree(folder)

for program, args, name in WRITTEN:
    folder = fresh_folder()
    result = run(program, args, folder)
    case = "%s %s" % (program, " ".join(args))
    if result.returncode != 0:
        failures.append("%s: exit %d: %s" % (case, result.returncode, result.stderr))
    elif subprocess.run(["qpdf", "--check", os.path.join(folder, name)], capture_output=True).returncode != 0:
        failures.append("%s: %s fails qpdf --check" % (case, name))
    shutil.rmtree(folder)

for failure in failures:
    print(failure)
cases = len(MISTAKES) + len(REFUSED) + len(WRITTEN)
failed = len({f.partition(": ")[0] for f in failures})
print("%d passed, %d failed" % (cases - failed, failed))
sys.exit(1 if failures else 0)
