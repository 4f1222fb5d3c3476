#!/usr/bin/env python3
"""Checks a PDF/A-2 or PDF/A-3 file against the archival rules a script can
judge (docs/standards.md lists them, and those left to a validator).

    check_pdfa.py FILE.pdf LEVEL [--factur-x]

LEVEL is 2b, 2u, 2a, 3b, 3u or 3a (level a: tagged, and its text Unicode as
level u asks; tests/pdf/check_tagged.py checks the tagging). --factur-x also checks the Factur-X parts: the
attached factur-x.xml (relationship Alternative, MIME text/xml) and the fx
schema of the XMP packet. Exits 1 listing every rule broken.
"""

import re
import struct
import sys
import xml.etree.ElementTree as ET
from datetime import datetime, timedelta, timezone

import pikepdf
from pikepdf import Array, Dictionary, Name, Stream

NS = {
    "x": "adobe:ns:meta/",
    "rdf": "http://www.w3.org/1999/02/22-rdf-syntax-ns#",
    "dc": "http://purl.org/dc/elements/1.1/",
    "xmp": "http://ns.adobe.com/xap/1.0/",
    "pdf": "http://ns.adobe.com/pdf/1.3/",
    "pdfaid": "http://www.aiim.org/pdfa/ns/id/",
    "pdfaExtension": "http://www.aiim.org/pdfa/ns/extension/",
    "pdfaSchema": "http://www.aiim.org/pdfa/ns/schema#",
    "pdfaProperty": "http://www.aiim.org/pdfa/ns/property#",
    "fx": "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#",
}
# Schemas PDF/A predefines: their properties need no extension schema.
PREDEFINED = {NS[k] for k in ("x", "rdf", "dc", "xmp", "pdf", "pdfaid", "pdfaExtension", "pdfaSchema", "pdfaProperty")}
PREDEFINED.add("http://www.w3.org/XML/1998/namespace")

failures = []


def fail(rule, message):
    failures.append("%s: %s" % (rule, message))


def pdf_date(text):
    m = re.fullmatch(r"D:(\d{4})(\d\d)(\d\d)(\d\d)(\d\d)(\d\d)(Z|([+-])(\d\d)'(\d\d)'?)", text)
    if not m:
        return None
    offset = timedelta(0)
    if m[7] != "Z":
        offset = timedelta(hours=int(m[9]), minutes=int(m[10])) * (1 if m[8] == "+" else -1)
    return datetime(*map(int, m.groups()[:6]), tzinfo=timezone(offset))


def xmp_date(text):
    return datetime.fromisoformat(text.replace("Z", "+00:00")) if text else None


# ---- TrueType tables: the advance widths of the embedded programs -------------

def sfnt_tables(data):
    count = struct.unpack(">H", data[4:6])[0]
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i : 28 + 16 * i])
        tables[tag.decode("latin-1")] = data[offset : offset + length]
    return tables


def unicode_to_glyph(cmap):
    """The (3,1) or (3,10) subtable of a cmap table as {code point: glyph}."""
    count = struct.unpack(">H", cmap[2:4])[0]
    found = {}
    for i in range(count):
        platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * i : 12 + 8 * i])
        if platform != 3 or encoding not in (1, 10):
            continue
        sub = cmap[offset:]
        fmt = struct.unpack(">H", sub[:2])[0]
        if fmt == 4:
            segs = struct.unpack(">H", sub[6:8])[0] // 2
            ends = struct.unpack(">%dH" % segs, sub[14 : 14 + 2 * segs])
            base = 16 + 2 * segs
            starts = struct.unpack(">%dH" % segs, sub[base : base + 2 * segs])
            deltas = struct.unpack(">%dh" % segs, sub[base + 2 * segs : base + 4 * segs])
            range_at = base + 4 * segs
            offsets = struct.unpack(">%dH" % segs, sub[range_at : range_at + 2 * segs])
            for s in range(segs):
                for c in range(starts[s], ends[s] + 1):
                    if c == 0xFFFF:
                        continue
                    if offsets[s] == 0:
                        g = (c + deltas[s]) & 0xFFFF
                    else:
                        at = range_at + 2 * s + offsets[s] + 2 * (c - starts[s])
                        g = struct.unpack(">H", sub[at : at + 2])[0]
                        g = (g + deltas[s]) & 0xFFFF if g else 0
                    found.setdefault(c, g)
        elif fmt == 12:
            groups = struct.unpack(">I", sub[12:16])[0]
            for k in range(groups):
                start, end, glyph = struct.unpack(">III", sub[16 + 12 * k : 28 + 12 * k])
                for c in range(start, end + 1):
                    found.setdefault(c, glyph + c - start)
    return found


def advances(tables):
    units = struct.unpack(">H", tables["head"][18:20])[0]
    metrics = struct.unpack(">H", tables["hhea"][34:36])[0]
    hmtx = tables["hmtx"]
    widths = [struct.unpack(">H", hmtx[4 * i : 4 * i + 2])[0] for i in range(metrics)]
    return units, widths


def to_unicode(font):
    text = bytes(font.ToUnicode.read_bytes()).decode("latin-1")
    codes = {}
    for a, b, u in re.findall(r"<([0-9A-Fa-f]+)> <([0-9A-Fa-f]+)> <([0-9A-Fa-f]+)>", text):
        u16 = bytes.fromhex(u).decode("utf-16-be")
        for code in range(int(a, 16), int(b, 16) + 1):
            codes[code] = ord(u16[0]) + code - int(a, 16)
    return codes


# ---- the checks ---------------------------------------------------------------

def check_file_structure(raw, level):
    if not re.match(rb"%PDF-1\.[0-7]\r?\n", raw):
        fail("6.1.2", "the header is not %PDF-1.n on a line of its own")
    comment = re.match(rb"%PDF-1\.\d\r?\n%(....)", raw, re.S)
    if not comment or any(b <= 127 for b in comment[1]):
        fail("6.1.2", "the header is not followed by a comment of four bytes above 127")
    if not re.search(rb"%%EOF\r?\n?$", raw):
        fail("6.1.3", "data follows the last %%EOF")
    last = re.search(rb"startxref\r?\n(\d+)\r?\n%%EOF\r?\n?$", raw)
    if last and re.match(rb"\d+ \d+ obj\r?\n<< ?/Type /XRef", raw[int(last[1]):]):
        # A cross-reference stream (allowed since PDF/A-2): the table's rules
        # do not apply; pikepdf reads it below.
        pass
    elif not re.search(rb"\nxref\r?\n\d+ \d+\r?\n", raw):
        fail("6.1.4", "xref and the subsection header are not separated by one line break")
    starts = re.findall(rb"(?:^|[\r\n])(\d+) (\d+) obj(\r?\n)?", raw)
    if any(not eol for _, _, eol in starts):
        fail("6.1.9", "an 'obj' keyword is not followed by a line break")
    if len(re.findall(rb"[^\r\n]endobj", raw)) > 0:
        fail("6.1.9", "an 'endobj' keyword is not preceded by a line break")
    # Streams: "stream" then one line break, the Length bytes, a line break, "endstream".
    for m in re.finditer(rb"/Length (\d+)(?:[^\n]*?)>> stream(\r\n|\n)", raw):
        start = m.end()
        end = start + int(m[1])
        if not re.match(rb"\r?\nendstream", raw[end : end + 12]):
            fail("6.1.7.1", "a stream's Length does not end its data before a line break and endstream (at %d)" % start)


def check_trailer(pdf):
    trailer = pdf.trailer
    ids = trailer.get("/ID")
    if not isinstance(ids, Array) or len(ids) != 2 or any(len(bytes(i)) == 0 for i in ids):
        fail("6.1.3", "the trailer has no file identifier")
    if "/Encrypt" in trailer:
        fail("6.1.3", "the trailer has /Encrypt")


def walk(obj, seen, visit):
    if isinstance(obj, (Dictionary, Stream, Array)):
        if obj.is_indirect:
            key = obj.objgen
            if key in seen:
                return
            seen.add(key)
        visit(obj)
        items = obj.items() if not isinstance(obj, Array) else enumerate(obj)
        for _, value in items:
            walk(value, seen, visit)


def check_objects(pdf):
    allowed_actions = {"/GoTo", "/GoToR", "/GoToE", "/Thread", "/URI", "/Named", "/SubmitForm"}

    def visit(obj):
        if isinstance(obj, Stream):
            for key in ("/F", "/FFilter", "/FDecodeParms"):
                if key in obj.stream_dict and obj.stream_dict.get("/Type") != Name.EmbeddedFile:
                    fail("6.1.7.1", "a stream's dictionary has %s" % key)
            filters = obj.stream_dict.get("/Filter")
            for f in filters if isinstance(filters, Array) else [filters] if filters is not None else []:
                if f in (Name.LZWDecode, Name.Crypt):
                    fail("6.1.7.2", "a stream uses the filter %s" % f)
            if obj.stream_dict.get("/Subtype") == Name.Image:
                if obj.stream_dict.get("/Interpolate") is True:
                    fail("6.2.8", "an image has /Interpolate true")
                for key in ("/Alternates", "/OPI"):
                    if key in obj.stream_dict:
                        fail("6.2.8", "an image has %s" % key)
                if obj.stream_dict.get("/ColorSpace") == Name.DeviceCMYK:
                    fail("6.2.4.3", "a CMYK image under an RGB output intent")
            if obj.stream_dict.get("/Subtype") == Name.PS or obj.stream_dict.get("/Subtype2") == Name.PS:
                fail("6.2.9", "a PostScript XObject")
            return
        if isinstance(obj, Array):
            return
        if obj.get("/Type") == Name.ExtGState:
            if "/SMask" in obj and obj.SMask != Name("/None"):
                fail("6.2.10", "a graphics state with a soft mask other than /None")
            bm = obj.get("/BM")
            standard = {"/Normal", "/Compatible", "/Multiply", "/Screen", "/Overlay", "/Darken", "/Lighten",
                        "/ColorDodge", "/ColorBurn", "/HardLight", "/SoftLight", "/Difference", "/Exclusion",
                        "/Hue", "/Saturation", "/Color", "/Luminosity"}
            if bm is not None and str(bm) not in standard:
                fail("6.2.10", "the blend mode %s" % bm)
            if "/TR" in obj or ("/TR2" in obj and obj.TR2 != Name.Default):
                fail("6.2.5", "a graphics state with a transfer function")
            if "/HTP" in obj:
                fail("6.2.5", "a graphics state with /HTP")
        s = obj.get("/S")
        if obj.get("/Type") == Name.Action and str(s) not in allowed_actions:
            fail("6.5.1", "an action of type %s" % s)
        if "/JS" in obj:
            fail("6.5.1", "a JavaScript action")
        if "/AA" in obj:
            fail("6.5.2", "an additional-actions entry")

    walk(pdf.trailer, set(), visit)
    if "/AA" in pdf.Root:
        fail("6.5.2", "the catalog has /AA")
    for bad in ("/NeedsRendering",):
        if bad in pdf.Root:
            fail("6.11", "the catalog has %s" % bad)
    if "/AcroForm" in pdf.Root and "/XFA" in pdf.Root.AcroForm:
        fail("6.4.2", "an XFA form")


def check_output_intent(pdf):
    intents = pdf.Root.get("/OutputIntents")
    if not isinstance(intents, Array):
        fail("6.2.3", "the catalog has no output intents")
        return
    profiles = set()
    for intent in intents:
        if intent.get("/S") != Name.GTS_PDFA1:
            continue
        profile = intent.get("/DestOutputProfile")
        if profile is None:
            fail("6.2.3", "the PDF/A output intent has no profile")
            continue
        profiles.add(profile.objgen)
        data = bytes(profile.read_bytes())
        if len(data) < 128 or data[36:40] != b"acsp":
            fail("6.2.3", "the output profile is not an ICC profile")
            continue
        if data[12:16] not in (b"mntr", b"prtr"):
            fail("6.2.3", "the output profile's class is %r, not an output or monitor profile" % data[12:16])
        if data[16:20] != b"RGB " or int(profile.get("/N", 0)) != 3:
            fail("6.2.3", "the output profile is not an RGB profile with /N 3")
        if data[8] > 4 or (data[8] == 4 and data[9] > 0x20):
            fail("6.2.3", "the output profile's version %d.%d is past 4.2" % (data[8], data[9] >> 4))
        if int.from_bytes(data[0:4], "big") != len(data):
            fail("6.2.3", "the output profile's size field does not match its length")
    if len(profiles) != 1:
        fail("6.2.3", "%d PDF/A output profiles; one is embedded" % len(profiles))


def check_fonts_and_content(pdf, level):
    for number, page in enumerate(pdf.pages, 1):
        resources = page.obj.get("/Resources") or pdf.Root.Pages.get("/Resources")
        fonts = resources.get("/Font", Dictionary()) if resources is not None else Dictionary()
        used = {}
        current = None
        for operands, operator in pikepdf.parse_content_stream(page):
            op = str(operator)
            if op in ("k", "K"):
                fail("6.2.4.3", "page %d paints in DeviceCMYK under an RGB output intent" % number)
            if op == "Tf":
                current = str(operands[0])
            elif op in ("Tj", "'", '"', "TJ"):
                strings = operands[-1] if op == "TJ" else [operands[-1]]
                for s in strings:
                    if isinstance(s, pikepdf.String):
                        used.setdefault(current, set()).update(bytes(s))
        for name, codes in used.items():
            font = fonts.get(name)
            if font is None:
                fail("6.2.2", "page %d selects the font %s its resources lack" % (number, name))
                continue
            check_font(font, codes, level, "page %d font %s" % (number, name))


def check_font(font, codes, level, where):
    subtype = font.get("/Subtype")
    for key in ("/Type", "/Subtype", "/FirstChar", "/LastChar", "/Widths"):
        if key not in font:
            fail("6.2.11.2", "%s has no %s" % (where, key))
            return
    if subtype != Name.Type3 and "/BaseFont" not in font:
        fail("6.2.11.2", "%s has no /BaseFont" % where)
    first, last, widths = int(font.FirstChar), int(font.LastChar), [float(w) for w in font.Widths]
    if len(widths) != last - first + 1:
        fail("6.2.11.2", "%s has %d widths for codes %d to %d" % (where, len(widths), first, last))
    if "/ToUnicode" not in font and level[1] in "ua":
        fail("6.2.11.7", "%s has no ToUnicode map" % where)
    differences = {}
    encoding = font.get("/Encoding")
    if isinstance(encoding, Dictionary):
        code = 0
        for item in encoding.get("/Differences", Array()):
            if isinstance(item, Name):
                differences[code] = str(item)[1:]
                code += 1
            else:
                code = int(item)
    for code in codes:
        if code < first or code > last or differences.get(code) in (None, ".notdef") and subtype != Name.Type3:
            fail("6.2.11.8", "%s draws code %d, which names no glyph (.notdef)" % (where, code))
    if subtype == Name.Type3:
        return
    descriptor = font.get("/FontDescriptor")
    program = None
    for key in ("/FontFile", "/FontFile2", "/FontFile3"):
        if descriptor is not None and key in descriptor:
            program = descriptor[key]
    if program is None:
        fail("6.2.11.4", "%s is not embedded" % where)
        return
    if subtype == Name.TrueType:
        flags = int(descriptor.get("/Flags", 0))
        if flags & 4 == 0:  # non-symbolic
            base = encoding.get("/BaseEncoding") if isinstance(encoding, Dictionary) else encoding
            if base not in (Name.WinAnsiEncoding, Name.MacRomanEncoding):
                fail("6.2.11.6", "%s is a non-symbolic TrueType font without WinAnsi or MacRoman encoding" % where)
    data = bytes(program.read_bytes())
    tables = sfnt_tables(data)
    if "cmap" in tables and not unicode_to_glyph(tables["cmap"]):
        fail("6.2.11.6", "%s's program has no (3,1) cmap subtable" % where)
    if not {"head", "hhea", "hmtx", "cmap"} <= tables.keys() or "/ToUnicode" not in font:
        return
    units, advance = advances(tables)
    glyphs = unicode_to_glyph(tables["cmap"])
    unicode = to_unicode(font)
    for code in codes:
        if code not in unicode or unicode[code] not in glyphs:
            continue
        glyph = glyphs[unicode[code]]
        program_width = advance[min(glyph, len(advance) - 1)] * 1000.0 / units
        if abs(program_width - widths[code - first]) > 1:
            fail("6.2.11.5", "%s: the width of code %d is %g, its glyph's %g" %
                 (where, code, widths[code - first], program_width))


def check_annotations(pdf):
    for number, page in enumerate(pdf.pages, 1):
        for annot in page.obj.get("/Annots", Array()):
            subtype = annot.get("/Subtype")
            if str(subtype) in ("/Sound", "/Movie", "/Screen", "/3D", "/RichMedia"):
                fail("6.3.1", "page %d has an annotation of type %s" % (number, subtype))
            flags = int(annot.get("/F", 0))
            if flags & 4 == 0 or flags & (1 | 2 | 32):
                fail("6.3.2", "page %d: an annotation is not printed or is hidden (F %d)" % (number, flags))
            if subtype not in (Name.Link, Name.Popup) and "/AP" not in annot:
                fail("6.3.3", "page %d: an annotation of type %s has no appearance" % (number, subtype))


def check_metadata(pdf, level, facturx):
    metadata = pdf.Root.get("/Metadata")
    if metadata is None:
        fail("6.6.2.1", "the catalog has no /Metadata")
        return None
    if metadata.get("/Type") != Name.Metadata or metadata.get("/Subtype") != Name.XML:
        fail("6.6.2.1", "the metadata stream is not /Type /Metadata /Subtype /XML")
    if "/Filter" in metadata:
        fail("6.6.2.1", "the metadata stream is filtered")
    packet = bytes(metadata.read_bytes())
    header = re.match(rb"<\?xpacket ([^?]*)\?>", packet)
    if not header or b"bytes=" in header[1] or b"encoding=" in header[1]:
        fail("6.6.2.2", "the packet header is missing or has bytes/encoding attributes")
    if not packet.rstrip().endswith(b"<?xpacket end=\"w\"?>"):
        fail("6.6.2.2", "the packet does not end with a writable xpacket trailer")
    try:
        root = ET.fromstring(packet)
    except ET.ParseError as e:
        fail("6.6.2.1", "the XMP packet is not well-formed XML: %s" % e)
        return None

    def text(path):
        node = root.find(path, NS)
        return None if node is None else (node.text or "")

    part, conformance = text(".//pdfaid:part"), text(".//pdfaid:conformance")
    if part != level[0] or (conformance or "").lower() != level[1]:
        fail("6.6.4", "pdfaid says part %s conformance %s, not %s" % (part, conformance, level))

    info = pdf.trailer.get("/Info")
    pairs = [("/Title", ".//dc:title/rdf:Alt/rdf:li"), ("/Author", ".//dc:creator/rdf:Seq/rdf:li"),
             ("/Subject", ".//dc:description/rdf:Alt/rdf:li"), ("/Keywords", ".//pdf:Keywords"),
             ("/Creator", ".//xmp:CreatorTool"), ("/Producer", ".//pdf:Producer")]
    for key, path in pairs:
        value = str(info[key]) if info is not None and key in info else None
        if value != text(path):
            fail("6.6.3", "Info %s is %r, the XMP %r" % (key, value, text(path)))
    for key, path in (("/CreationDate", ".//xmp:CreateDate"), ("/ModDate", ".//xmp:ModifyDate")):
        value = pdf_date(str(info[key])) if info is not None and key in info else None
        if value is None or value != xmp_date(text(path)):
            fail("6.6.3", "Info %s %s differs from the XMP's %s" % (key, value, text(path)))

    # Every property outside the predefined schemas is described by an extension schema.
    described = {}
    for schema in root.findall(".//pdfaExtension:schemas/rdf:Bag/rdf:li", NS):
        uri = schema.findtext("pdfaSchema:namespaceURI", namespaces=NS)
        names = set()
        for prop in schema.findall("pdfaSchema:property/rdf:Seq/rdf:li", NS):
            for field in ("name", "valueType", "category", "description"):
                if not prop.findtext("pdfaProperty:" + field, namespaces=NS):
                    fail("6.6.2.3.1", "a property of the extension schema %s has no %s" % (uri, field))
            names.add(prop.findtext("pdfaProperty:name", namespaces=NS))
        for field in ("schema", "prefix"):
            if not schema.findtext("pdfaSchema:" + field, namespaces=NS):
                fail("6.6.2.3.1", "the extension schema %s has no %s" % (uri, field))
        described[uri] = names
    for description in root.findall(".//rdf:RDF/rdf:Description", NS):
        for prop in description:
            uri, _, local = prop.tag[1:].partition("}")
            if uri not in PREDEFINED and local not in described.get(uri, set()):
                fail("6.6.2.3.1", "the property %s of %s is not described by an extension schema" % (local, uri))
    if facturx:
        expect = {"DocumentType": "INVOICE", "DocumentFileName": "factur-x.xml", "Version": "1.0",
                  "ConformanceLevel": "EN 16931"}
        for key, value in expect.items():
            if text(".//fx:" + key) != value:
                fail("Factur-X", "fx:%s is %r, not %r" % (key, text(".//fx:" + key), value))
    return root


def check_attachments(pdf, level, facturx):
    names = pdf.Root.get("/Names", Dictionary()).get("/EmbeddedFiles")
    filespecs = []
    if names is not None:
        flat = names.get("/Names", Array())
        keys = [bytes(flat[i]) for i in range(0, len(flat), 2)]
        if keys != sorted(keys):
            fail("name tree", "the EmbeddedFiles names are not in order")
        filespecs = [flat[i] for i in range(1, len(flat), 2)]
    if level[0] == "2" and filespecs:
        fail("6.8", "a PDF/A-2 file carries attached files")
    associated = {s.objgen for s in pdf.Root.get("/AF", Array())}
    for filespec in filespecs:
        where = "the attached file %s" % filespec.get("/UF")
        for key in ("/F", "/UF", "/AFRelationship", "/EF"):
            if key not in filespec:
                fail("6.8", "%s has no %s" % (where, key))
        if filespec.objgen not in associated:
            fail("6.8", "%s is not among the catalog's /AF" % where)
        stream = filespec.get("/EF", Dictionary()).get("/F")
        if stream is None:
            continue
        if "/Subtype" not in stream:
            fail("6.8", "%s has no MIME type" % where)
        params = stream.get("/Params", Dictionary())
        if "/ModDate" not in params or pdf_date(str(params.ModDate)) is None:
            fail("6.8", "%s has no modification date" % where)
        if "/Size" in params and int(params.Size) != len(stream.read_bytes()):
            fail("6.8", "%s's /Size is not its length" % where)
    if facturx:
        xml = [s for s in filespecs if str(s.get("/UF")) == "factur-x.xml"]
        if len(xml) != 1:
            fail("Factur-X", "no attached factur-x.xml")
        else:
            if xml[0].get("/AFRelationship") != Name.Alternative:
                fail("Factur-X", "factur-x.xml's relationship is %s" % xml[0].get("/AFRelationship"))
            if xml[0].EF.F.get("/Subtype") != Name("/text#2Fxml") and str(xml[0].EF.F.get("/Subtype")) != "/text/xml":
                fail("Factur-X", "factur-x.xml's MIME type is %s" % xml[0].EF.F.get("/Subtype"))


def check_tagged(pdf):
    """Level a: a marked document with a structure tree."""
    mark = pdf.Root.get("/MarkInfo")
    if mark is None or not bool(mark.get("/Marked", False)):
        fail("6.8.2.2", "the catalog's MarkInfo does not say Marked true")
    if "/StructTreeRoot" not in pdf.Root:
        fail("6.8.3.3", "the document has no structure tree")


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    facturx = "--factur-x" in sys.argv
    if len(args) != 2 or args[1] not in ("2b", "2u", "2a", "3b", "3u", "3a"):
        sys.exit(__doc__)
    path, level = args
    raw = open(path, "rb").read()
    check_file_structure(raw, level)
    with pikepdf.open(path) as pdf:
        check_trailer(pdf)
        check_objects(pdf)
        check_output_intent(pdf)
        check_fonts_and_content(pdf, level)
        check_annotations(pdf)
        check_metadata(pdf, level, facturx)
        check_attachments(pdf, level, facturx)
        if level[1] == "a":
            check_tagged(pdf)
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("%s: PDF/A-%s rules hold" % (path, level))


if __name__ == "__main__":
    main()
