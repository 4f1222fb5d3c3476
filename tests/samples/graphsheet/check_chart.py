"""The chart reaches the PDF as vector graphics: no page of the file uses an
image, the page paints many path segments, and the chart's own texts (its
title and the value axis) are text a reader can extract."""
import subprocess
import sys

import pikepdf

program, path = sys.argv[1:]
subprocess.run([program, "--output", path], check=True)

with pikepdf.open(path) as pdf:
    if len(pdf.pages) != 1:
        sys.exit("%d pages, not 1" % len(pdf.pages))
    for number, page in enumerate(pdf.pages, start=1):
        xobjects = page.resources.get("/XObject", {})
        for name, xobject in xobjects.items():
            if xobject.get("/Subtype") == "/Image":
                sys.exit("page %d uses the image %s" % (number, name))
        operators = [op for _, op in pikepdf.parse_content_stream(page)]
        paths = sum(1 for op in operators if str(op) in ("l", "re", "c"))
        fills = sum(1 for op in operators if str(op) in ("f", "B", "b", "f*", "B*", "b*"))
        if paths < 60 or fills < 20:
            sys.exit("page %d paints %d path segments and %d fills: no chart" % (number, paths, fills))

text = subprocess.run(["pdftotext", "-layout", path, "-"], check=True, capture_output=True, text=True).stdout
for expected in ["Folium Suite Chart Demo", "Bar Chart", "10 000 000", "9 596 961", "Korea, South", "Côte d'Ivoire"]:
    if expected not in text:
        sys.exit("the text %r is missing" % expected)
