"""Prints where the outline entries and the link annotations of a PDF lead.

One line per outline entry: "outline <level> <title> -> page <n>"; one line
per link annotation: "link page <n> -> page <m>" or "link page <n> -> uri <address>".
Pages count from 1. Used by the component tests, through pikepdf (Debian's
python3-pikepdf), as an independent reader of what the library writes.
"""
import sys

import pikepdf

pdf = pikepdf.open(sys.argv[1], password=sys.argv[2] if len(sys.argv) > 2 else "")
pages = {page.objgen: i + 1 for i, page in enumerate(pdf.pages)}


def target(dest):
    if len(dest) == 0:
        return "nowhere"
    return "page %d" % pages[dest[0].objgen]


with pdf.open_outline() as outline:
    def walk(items, level):
        for item in items:
            print("outline %d %s -> %s" % (level, item.title, target(item.destination)))
            walk(item.children, level + 1)
    walk(outline.root, 0)

for n, page in enumerate(pdf.pages, start=1):
    for annot in page.obj.get("/Annots", []):
        if "/A" in annot:
            print("link page %d -> uri %s" % (n, annot.A.URI))
        else:
            print("link page %d -> %s" % (n, target(annot.Dest)))
