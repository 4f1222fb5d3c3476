#!/usr/bin/python3
"""Checks a tagged PDF with pikepdf, operator by operator.

usage: check_tagged.py FILE [ua]

Every page's content stream is walked: each painting operator (paths painted,
text shown, images and forms drawn, shadings) must lie inside a marked-content
sequence that is an /Artifact or carries an MCID, and each MCID must lead
through the parent tree to a structure element of the tag the sequence has.
The catalog must say the document is marked, give a language and ask for the
title as the window's title; pages tab in structure order; every link
annotation is the object of a Link element. With "ua", PDF/UA-1's rules that
need no validator are checked too: a title, figures with alternative text,
pdfuaid:part 1 in the XMP packet, fonts embedded.

Grouping elements hold only the elements they may (a list its items, an item
its label and body, a table of contents its entries, a table its rows and a
row its cells); a table cell's attributes are the /Table owner's, its spans at
least 2.

Prints the structure tree in reading order (role, a figure's alternative text
and a cell's spans; the text of its marked content is not printed), one
element a line, indented.
Each failed rule is printed as "rule: message"; the exit status is 1 then.
"""

import sys
from xml.etree import ElementTree

import pikepdf

PAINTING = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "sh", "Do", "Tj", "TJ", "'", '"', "INLINE IMAGE", "BI"}

# The elements a grouping element may hold (ISO 32000-1, 14.8.4.3).
CHILDREN = {
    "/L": {"/LI", "/L", "/Caption"},
    "/LI": {"/Lbl", "/LBody"},
    "/TOC": {"/TOCI", "/TOC", "/Caption"},
    "/Table": {"/TR", "/THead", "/TBody", "/TFoot", "/Caption"},
    "/THead": {"/TR"},
    "/TBody": {"/TR"},
    "/TFoot": {"/TR"},
    "/TR": {"/TH", "/TD"},
}

problems = []


def fail(rule, message):
    problems.append("%s: %s" % (rule, message))


def name(obj):
    return str(obj) if obj is not None else None


def main():
    path = sys.argv[1]
    ua = len(sys.argv) > 2 and sys.argv[2] == "ua"
    with pikepdf.open(path) as pdf:
        root = pdf.Root
        if not (root.get("/MarkInfo") and bool(root.MarkInfo.get("/Marked"))):
            fail("marked", "the catalog has no /MarkInfo with /Marked true")
        if "/Lang" not in root or not str(root.Lang):
            fail("lang", "the catalog has no /Lang")
        prefs = root.get("/ViewerPreferences")
        if prefs is None or not bool(prefs.get("/DisplayDocTitle", False)):
            fail("title-shown", "the viewer preferences do not show the title as the window's title")
        tree = root.get("/StructTreeRoot")
        if tree is None:
            fail("tree", "no structure tree")
            report()
        nums = tree.ParentTree.Nums
        parents = {int(nums[i]): nums[i + 1] for i in range(0, len(nums), 2)}

        for number, page in enumerate(pdf.pages, start=1):
            if name(page.obj.get("/Tabs")) != "/S":
                fail("tabs", "page %d does not tab in structure order" % number)
            key = page.obj.get("/StructParents")
            marks = parents.get(int(key)) if key is not None else None
            stack = []
            for operands, operator in pikepdf.parse_content_stream(page):
                op = str(operator)
                if op in ("BDC", "BMC"):
                    tag = str(operands[0])
                    mcid = None
                    if op == "BDC" and isinstance(operands[1], pikepdf.Dictionary) and "/MCID" in operands[1]:
                        mcid = int(operands[1].MCID)
                        if marks is None or mcid >= len(marks):
                            fail("parent-tree", "page %d: MCID %d is not in the parent tree" % (number, mcid))
                        elif name(marks[mcid].get("/S")) != tag:
                            fail("parent-tree", "page %d: MCID %d is tagged %s, its element is %s"
                                 % (number, mcid, tag, marks[mcid].get("/S")))
                    stack.append((tag, mcid))
                elif op == "EMC":
                    if not stack:
                        fail("nesting", "page %d: EMC without a sequence" % number)
                    else:
                        stack.pop()
                elif op in PAINTING:
                    if not any(tag == "/Artifact" or mcid is not None for tag, mcid in stack):
                        fail("untagged", "page %d: %s outside every structure element and artifact" % (number, op))
            if stack:
                fail("nesting", "page %d ends inside %d marked-content sequences" % (number, len(stack)))
            for annot in page.obj.get("/Annots", []):
                if name(annot.get("/Subtype")) != "/Link":
                    continue
                key = annot.get("/StructParent")
                element = parents.get(int(key)) if key is not None else None
                if element is None or name(element.get("/S")) != "/Link":
                    fail("link", "page %d: a link annotation is not the object of a Link element" % number)
                if "/Contents" not in annot:
                    fail("link", "page %d: a link annotation has no /Contents" % number)

        def walk(element, depth):
            role = name(element.get("/S"))
            line = "  " * depth + role[1:]
            if "/Alt" in element:
                line += " alt=%r" % str(element.Alt)
            elif role == "/Figure" and ua:
                fail("figure-alt", "a figure without alternative text")
            if role == "/TH":
                attrs = element.get("/A")
                if attrs is None or name(attrs.get("/Scope")) not in ("/Column", "/Row", "/Both"):
                    fail("th-scope", "a header cell without /Scope")
            if role in ("/TH", "/TD") and "/A" in element:
                attrs = element.A
                if name(attrs.get("/O")) != "/Table":
                    fail("cell-attributes", "a table cell's attributes are not of the /Table owner")
                for key in ("/ColSpan", "/RowSpan"):
                    if key in attrs:
                        value = attrs[key]
                        if not isinstance(value, int) or int(value) < 2:
                            fail("cell-span", "a table cell's %s is %s" % (key, value))
                        line += " %s=%d" % (key[1:].lower(), int(value))
            print(line)
            kids = element.get("/K")
            if kids is None:
                return
            if not isinstance(kids, pikepdf.Array):
                kids = [kids]
            for kid in kids:
                if isinstance(kid, pikepdf.Dictionary) and name(kid.get("/Type")) not in ("/MCR", "/OBJR"):
                    allowed = CHILDREN.get(role)
                    if allowed is not None and name(kid.get("/S")) not in allowed:
                        fail("nesting", "a %s element holds a %s" % (role[1:], kid.get("/S")))
                    walk(kid, depth + 1)

        top = tree.K
        for element in top if isinstance(top, pikepdf.Array) else [top]:
            walk(element, 0)

        if ua:
            info_title = str(pdf.docinfo.get("/Title", ""))
            if not info_title:
                fail("ua-title", "no title")
            packet = ElementTree.fromstring(pdf.Root.Metadata.read_bytes())
            parts = [e.text for e in packet.iter("{http://www.aiim.org/pdfua/ns/id/}part")]
            if parts != ["1"]:
                fail("ua-xmp", "the XMP packet has no pdfuaid:part 1")
            for page in pdf.pages:
                fonts = page.obj.get("/Resources", {}).get("/Font", {})
                for key in fonts.keys():
                    font = fonts[key]
                    descendants = font.get("/DescendantFonts")
                    target = descendants[0] if descendants else font
                    descriptor = target.get("/FontDescriptor")
                    if name(font.get("/Subtype")) != "/Type3" and (
                            descriptor is None or not any(k in descriptor for k in ("/FontFile", "/FontFile2", "/FontFile3"))):
                        fail("ua-fonts", "the font %s is not embedded" % font.get("/BaseFont"))
    report()


def report():
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
