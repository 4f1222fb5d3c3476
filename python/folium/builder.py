"""Documents built with Python calls.

A ``Document`` holds what a JSON description holds (information, page, fonts,
security, styles, header, footer, sections and outline) and becomes one with
``to_dict``; ``render`` renders it. Lengths are points, except the page's size
and margins (millimetres); colours are "#rrggbb"::

    doc = Document(title="Quarterly report")
    doc.style("h1", family="Arial", size=16, bold=True)
    doc.footer.paragraph("Page @PAGE@ of @PAGES@", align="center")
    body = doc.section()
    body.paragraph("Results", style="h1", anchor="results")
    table = body.table([300, 100], header_rows=1)
    table.row("Item", "Amount", background="#a6caf0")
    table.row("Widgets", "1 200.00")
    doc.bookmark("Results", "results")
    pdf = doc.render()
"""

from __future__ import annotations

import json
import os
from typing import Any, Dict, List, Mapping, Optional, Sequence, Union

Padding = Union[float, Sequence[float], Mapping[str, float]]
Color = str


def _set(target: Dict[str, Any], **values: Any) -> Dict[str, Any]:
    """Puts the values that are not None into target."""
    for key, value in values.items():
        if value is not None:
            target[key] = value
    return target


class Blocks:
    """A sequence of blocks: a section, the header or footer, or a table cell."""

    def __init__(self) -> None:
        self.blocks: List[Any] = []

    def paragraph(self, text: Optional[str] = None, *, style: Optional[str] = None, align: Optional[str] = None,
                  indent: Optional[float] = None, link: Optional[str] = None, anchor: Optional[str] = None,
                  padding: Optional[Padding] = None, background: Optional[Color] = None,
                  lang: Optional[str] = None, hyphenate: Optional[bool] = None,
                  line_height: Optional[float] = None, direction: Optional[str] = None, **more: Any) -> "Paragraph":
        """Adds a paragraph (text in its style, more runs with ``Paragraph.text``
        and ``Paragraph.image``). align: "left", "center", "right", "justify" or
        "terminal" (lines kept as written). lang: the text's language (a BCP 47
        tag), when not the document's; hyphenate=False keeps its words whole;
        line_height: the least height of every line, points; direction: "auto"
        (from the first letter), "ltr" or "rtl". Other keys of the JSON format
        (keep_with_next, widows, heading, ...) pass through as given."""
        paragraph = Paragraph(style=style, align=align, indent=indent, line_height=line_height, link=link,
                              anchor=anchor, padding=padding, background=background, lang=lang,
                              hyphenate=hyphenate, direction=direction, **more)
        if text is not None:
            paragraph.text(text)
        self.blocks.append(paragraph)
        return paragraph

    def table(self, widths: Sequence[float], *, border: Union[float, str, None] = None,
              padding: Optional[Padding] = None, header_rows: Optional[int] = None, footer_rows: Optional[int] = None,
              background: Optional[Color] = None, style: Optional[str] = None,
              align: Union[str, Sequence[str], None] = None, anchor: Optional[str] = None,
              block_padding: Optional[Padding] = None, block_background: Optional[Color] = None,
              rows_csv: Optional[Mapping[str, Any]] = None, border_color: Optional[Color] = None,
              keep_with_next: Optional[bool] = None, keep_together: Optional[bool] = None, **more: Any) -> "Table":
        """Adds a table of columns widths points wide; add rows with ``Table.row``.
        border: grid line width ("none": no lines); border_color: its colour; padding: every cell's;
        header_rows, footer_rows: 0 or 1 (repeated on every page the table
        covers); align: one for all cells or one per column. block_padding and
        block_background: the block's own, around the table. rows_csv: rows read
        from a CSV file as the table is laid out ({"file": ..., "header": ...,
        "align": [...], "style": ...}). keep_with_next, keep_together: the
        block's wishes; other keys of the table object (position, widows, ...)
        pass through as given."""
        table = Table(widths, border=border, border_color=border_color, padding=padding, header_rows=header_rows,
                      footer_rows=footer_rows,
                      background=background, style=style, align=align, anchor=anchor, block_padding=block_padding,
                      block_background=block_background, keep_with_next=keep_with_next, keep_together=keep_together,
                      rows_csv=dict(rows_csv) if rows_csv is not None else None, **more)
        self.blocks.append(table)
        return table

    def image(self, path: "str | os.PathLike[str]", *, width: Optional[float] = None, height: Optional[float] = None,
              raster: Optional[bool] = None, align: Optional[str] = None, link: Optional[str] = None,
              anchor: Optional[str] = None, padding: Optional[Padding] = None,
              background: Optional[Color] = None, **more: Any) -> "Blocks":
        """Adds a picture (BMP, JPEG, PNG or EMF file). With only width or height
        the other keeps the proportions. raster: draw a vector picture as pixels.
        Other keys of the JSON format (fit, alt, ...) pass through as given."""
        self.blocks.append(_set({"image": os.fspath(path)}, width=width, height=height, raster=raster, align=align,
                                link=link, anchor=anchor, padding=padding, background=background, **more))
        return self

    def barcode(self, kind: str, value: str, *, size: float, height: Optional[float] = None,
                align: Optional[str] = None, link: Optional[str] = None, anchor: Optional[str] = None,
                padding: Optional[Padding] = None, background: Optional[Color] = None, **more: Any) -> "Blocks":
        """Adds a barcode drawn as vectors: kind "qr", "code128" or "ean13"; size
        its width in points with the quiet zone; height that of a linear code
        (a QR code is square)."""
        self.blocks.append(_set({"barcode": _set({"type": kind, "value": value, "size": size}, height=height)},
                                align=align, link=link, anchor=anchor, padding=padding, background=background,
                                **more))
        return self

    def block(self, description: Mapping[str, Any]) -> "Blocks":
        """Adds a block given as its JSON description (a list, a page break, ...)."""
        self.blocks.append(dict(description))
        return self

    def _blocks(self) -> List[Dict[str, Any]]:
        return [block.to_dict() if hasattr(block, "to_dict") else dict(block) for block in self.blocks]

    def _add_dicts(self, blocks: Sequence[Mapping[str, Any]]) -> None:
        for block in blocks:
            block = dict(block)
            if "paragraph" in block:
                runs = block.pop("paragraph")
                paragraph = self.paragraph(**block)
                for run in [runs] if isinstance(runs, str) else runs:
                    if isinstance(run, str):
                        paragraph.text(run)
                    elif "leader" in run:
                        paragraph.leader(run["leader"])
                    elif "image" in run:
                        run = dict(run)
                        paragraph.image(run.pop("image"), **run)
                    else:
                        run = dict(run)
                        paragraph.text(run.pop("text", ""), **run)
            elif "table" in block:
                table_keys = dict(block.pop("table"))
                rows = table_keys.pop("rows", [])
                table = self.table(table_keys.pop("widths"), block_padding=block.pop("padding", None),
                                   block_background=block.pop("background", None), **table_keys, **block)
                for row in rows:
                    row_keys = {} if isinstance(row, list) else dict(row)
                    cells = row if isinstance(row, list) else row_keys.pop("cells", [])
                    built = table.row(**row_keys)
                    for cell in cells:
                        if isinstance(cell, Mapping):
                            cell = dict(cell)
                            content = cell.pop("content", None)
                            built_cell = built.cell(content if isinstance(content, str) else None, **cell)
                            if isinstance(content, list):
                                built_cell._add_dicts(content)
                        elif isinstance(cell, str):
                            built.cell(cell)
                        else:
                            built.cell()._add_dicts(cell)
            elif "image" in block:
                self.image(block.pop("image"), **block)
            elif "barcode" in block:
                code = dict(block.pop("barcode"))
                self.barcode(code.pop("type"), code.pop("value"), **code, **block)
            else:
                self.block(block)


class Section(Blocks):
    """A body section: its blocks start on a new page. keys: a section's own
    "page", "first_header", "first_footer" and "watermark", as the JSON format
    gives them."""

    def __init__(self, **keys: Any) -> None:
        super().__init__()
        self.keys = _set({}, **keys)

    def to_list(self) -> Any:
        return {**self.keys, "blocks": self._blocks()} if self.keys else self._blocks()


class Paragraph:
    """A paragraph: a sequence of runs (texts and pictures in the line)."""

    def __init__(self, **keys: Any) -> None:
        self.keys = _set({}, **keys)
        self.runs: List[Any] = []

    def text(self, text: str, *, style: Optional[str] = None, link: Optional[str] = None,
             family: Optional[str] = None, size: Optional[float] = None, bold: Optional[bool] = None,
             italic: Optional[bool] = None, underline: Optional[bool] = None,
             color: Optional[Color] = None, strike: Optional[bool] = None, lang: Optional[str] = None,
             features: Union[Sequence[str], Mapping[str, Any], None] = None,
             letter_spacing: Optional[float] = None) -> "Paragraph":
        """Adds a run of text; style names a style, and family, size, bold,
        italic, underline, strike, color, lang, features (OpenType features)
        and letter_spacing (points) change it for this run. The words @PAGE@
        and @PAGES@ show the page number and the page count. Returns the
        paragraph, so runs chain."""
        run = _set({}, style=style, link=link, family=family, size=size, bold=bold, italic=italic,
                   underline=underline, strike=strike, color=color, lang=lang, features=features,
                   letter_spacing=letter_spacing)
        self.runs.append(_set({"text": text}, **run) if run else text)
        return self

    def leader(self, kind: str = "dots") -> "Paragraph":
        """Adds a leader ("dots", "dash", "line" or "space") filling the line up
        to the next run, which ends at the right edge (contents pages)."""
        self.runs.append({"leader": kind})
        return self

    def image(self, path: "str | os.PathLike[str]", *, width: Optional[float] = None,
              height: Optional[float] = None, raster: Optional[bool] = None,
              link: Optional[str] = None, **more: Any) -> "Paragraph":
        """Adds a picture set in the line like a word (other keys, fit and alt,
        pass through as given)."""
        self.runs.append(_set({"image": os.fspath(path)}, width=width, height=height, raster=raster, link=link,
                              **more))
        return self

    def to_dict(self) -> Dict[str, Any]:
        runs: Any = self.runs[0] if len(self.runs) == 1 and isinstance(self.runs[0], str) else list(self.runs)
        return {"paragraph": runs, **self.keys}


class Cell(Blocks):
    """A table cell: a text, or blocks (nested tables too)."""

    def __init__(self, text: Optional[str] = None, **keys: Any) -> None:
        super().__init__()
        self.text = text
        self.keys = _set({}, **keys)

    def to_dict(self) -> Dict[str, Any]:
        content: Any = self.text if self.text is not None and not self.blocks else self._blocks()
        return {"content": content, **self.keys}


class Row:
    """A table row."""

    def __init__(self, background: Optional[Color] = None, **more: Any) -> None:
        self.background = background
        self.more = _set({}, **more)
        self.cells: List[Cell] = []

    def cell(self, text: Optional[str] = None, *, background: Optional[Color] = None,
             padding: Optional[Padding] = None, valign: Optional[str] = None, style: Optional[str] = None,
             align: Optional[str] = None, border: Union[float, str, Mapping[str, Union[float, str]], None] = None,
             direction: Optional[str] = None, **more: Any) -> Cell:
        """Adds a cell: text, or blocks added to the returned cell. valign: "top",
        "center" or "bottom"; border: its edges' width ("none": no line), or a
        dict of some of "left", "top", "right", "bottom" (the others the table's)."""
        cell = Cell(text, background=background, padding=padding, border=border, valign=valign, style=style,
                    align=align, direction=direction, **more)
        self.cells.append(cell)
        return cell

    def to_dict(self) -> Dict[str, Any]:
        return _set({"cells": [cell.to_dict() for cell in self.cells]}, background=self.background, **self.more)


class Table:
    """A table; rows split between pages."""

    def __init__(self, widths: Sequence[float], *, anchor: Optional[str] = None,
                 block_padding: Optional[Padding] = None, block_background: Optional[Color] = None,
                 keep_with_next: Optional[bool] = None, keep_together: Optional[bool] = None, **keys: Any) -> None:
        self.widths = list(widths)
        self.keys = _set({}, **keys)
        self.block = _set({}, anchor=anchor, padding=block_padding, background=block_background,
                          keep_with_next=keep_with_next, keep_together=keep_together)
        self.rows: List[Row] = []

    def row(self, *cells: str, background: Optional[Color] = None, **more: Any) -> Row:
        """Adds a row, with a text cell for each of cells; add more with ``Row.cell``.
        Other keys of a row object (keep_with_next, keep_together) pass through."""
        row = Row(background, **more)
        for text in cells:
            row.cell(text)
        self.rows.append(row)
        return row

    def to_dict(self) -> Dict[str, Any]:
        table = {"widths": self.widths, "rows": [row.to_dict() for row in self.rows], **self.keys}
        return {"table": table, **self.block}


class Bookmark:
    """An outline entry leading to an anchor; entries nest."""

    def __init__(self, title: str, anchor: str) -> None:
        self.title, self.anchor = title, anchor
        self.children: List[Bookmark] = []

    def bookmark(self, title: str, anchor: str) -> "Bookmark":
        """Adds an entry under this one and returns it."""
        child = Bookmark(title, anchor)
        self.children.append(child)
        return child

    def to_dict(self) -> Dict[str, Any]:
        entry: Dict[str, Any] = {"title": self.title, "anchor": self.anchor}
        if self.children:
            entry["children"] = [child.to_dict() for child in self.children]
        return entry


class Document:
    """A whole document: ``to_dict`` gives its JSON description, ``render`` its PDF.

    fonts: "embed" (subsets in the file, the default) or "reference".
    """

    def __init__(self, *, title: Optional[str] = None, author: Optional[str] = None,
                 subject: Optional[str] = None, keywords: Optional[str] = None, creator: Optional[str] = None,
                 fonts: Optional[str] = None, lang: Optional[str] = None,
                 hyphenate: Optional[bool] = None) -> None:
        self.info = _set({}, title=title, author=author, subject=subject, keywords=keywords, creator=creator)
        self.fonts = fonts
        self.lang = lang
        self.hyphenate = hyphenate
        self.page_settings: Dict[str, Any] = {}
        self.security_settings: Optional[Dict[str, Any]] = None
        self.styles: Dict[str, Dict[str, Any]] = {}
        self.header = Section()
        self.footer = Section()
        self.sections: List[Section] = []
        self.outline = Bookmark("", "")
        self.watermark_settings: Optional[Dict[str, Any]] = None
        self.standard_names: List[str] = []
        self.attachments: List[Dict[str, Any]] = []
        self.more: Dict[str, Any] = {}  # other keys of the description, as given

    def page(self, size: Optional[str] = None, *, width: Optional[float] = None, height: Optional[float] = None,
             orientation: Optional[str] = None, margins: Optional[Padding] = None, **more: Any) -> "Document":
        """Sets the page: size "A4" (default), "Letter" or "Legal", or width and
        height in millimetres; orientation "portrait" or "landscape"; margins in
        millimetres (one number, [left, top, right, bottom] or a dict). Other
        keys (spacing, margin_model) pass through as given."""
        self.page_settings = _set({}, size=size, width=width, height=height, orientation=orientation, margins=margins,
                                  **more)
        return self

    def security(self, bits: int, *, user: Optional[str] = None, owner: Optional[str] = None,
                 permissions: Optional[Sequence[str]] = None) -> "Document":
        """Protects the file: bits 40 or 128 (RC4) or 256 (AES); permissions of "print", "copy",
        "modify" granted to the user password."""
        self.security_settings = _set({"bits": bits}, user=user, owner=owner,
                                      permissions=list(permissions) if permissions is not None else None)
        return self

    def style(self, name: str, *, family: Optional[str] = None, size: Optional[float] = None,
              bold: Optional[bool] = None, italic: Optional[bool] = None, underline: Optional[bool] = None,
              color: Optional[Color] = None, strike: Optional[bool] = None, lang: Optional[str] = None,
              features: Union[Sequence[str], Mapping[str, Any], None] = None,
              letter_spacing: Optional[float] = None) -> "Document":
        """Defines a named style ("default" applies where no style is named)."""
        self.styles[name] = _set({}, family=family, size=size, bold=bold, italic=italic, underline=underline,
                                 strike=strike, color=color, lang=lang, features=features,
                                 letter_spacing=letter_spacing)
        return self

    def watermark(self, text: Optional[str] = None, *, image: "str | os.PathLike[str] | None" = None,
                  family: Optional[str] = None, size: Optional[float] = None, bold: Optional[bool] = None,
                  color: Optional[Color] = None, width: Optional[float] = None, height: Optional[float] = None,
                  angle: Optional[float] = None, opacity: Optional[float] = None,
                  position: Optional[str] = None, **more: Any) -> "Document":
        """Marks every page with a text or a picture (image, width and height in
        points), turned angle degrees about the page's centre, at opacity (0 to
        1), "behind" the content (the default) or "over" it."""
        self.watermark_settings = _set({}, text=text, image=os.fspath(image) if image is not None else None,
                                       family=family, size=size, bold=bold, color=color, width=width, height=height,
                                       angle=angle, opacity=opacity, position=position, **more)
        return self

    def standards(self, *names: str) -> "Document":
        """Asks the document to meet standards: a PDF/A level such as
        "pdf/a-2b", "pdf/a-2u", "pdf/a-3b" or "pdf/a-3u"."""
        self.standard_names = list(names)
        return self

    def attach(self, file: "str | os.PathLike[str]", *, name: Optional[str] = None, mime: Optional[str] = None,
               description: Optional[str] = None, relationship: Optional[str] = None) -> "Document":
        """Carries a file inside the document (relative paths as for pictures):
        name to save it under, MIME type, description, and relationship "Source",
        "Data", "Alternative", "Supplement" or "Unspecified"."""
        self.attachments.append(_set({"file": os.fspath(file)}, name=name, mime=mime, description=description,
                                     relationship=relationship))
        return self

    def section(self, **keys: Any) -> Section:
        """Adds a body section (it starts on a new page) and returns it; keys: its
        own "page", "first_header", "first_footer" or "watermark"."""
        section = Section(**keys)
        self.sections.append(section)
        return section

    def bookmark(self, title: str, anchor: str) -> Bookmark:
        """Adds a top-level outline entry and returns it (add children to it)."""
        return self.outline.bookmark(title, anchor)

    def to_dict(self) -> Dict[str, Any]:
        """The JSON description (docs/json-format.md) as a dict."""
        description: Dict[str, Any] = {}
        if self.info:
            description["info"] = dict(self.info)
        if self.page_settings:
            description["page"] = dict(self.page_settings)
        _set(description, fonts=self.fonts, security=self.security_settings, lang=self.lang,
             hyphenate=self.hyphenate)
        if self.styles:
            description["styles"] = {name: dict(style) for name, style in self.styles.items()}
        if self.watermark_settings:
            description["watermark"] = dict(self.watermark_settings)
        if self.header.blocks:
            description["header"] = self.header.to_list()
        if self.footer.blocks:
            description["footer"] = self.footer.to_list()
        if self.sections:
            description["sections"] = [section.to_list() for section in self.sections]
        if self.outline.children:
            description["outline"] = [entry.to_dict() for entry in self.outline.children]
        if self.standard_names:
            description["standards"] = list(self.standard_names)
        if self.attachments:
            description["attachments"] = [dict(a) for a in self.attachments]
        description.update(self.more)
        return description

    def to_json(self, indent: Optional[int] = None) -> str:
        """The JSON description as text."""
        return json.dumps(self.to_dict(), ensure_ascii=False, indent=indent)

    def render(self, output: "str | os.PathLike[str] | None" = None, *, base_dir: "str | os.PathLike[str] | None" = None,
               strict: bool = False) -> Optional[bytes]:
        """Renders the document like ``folium.render``: bytes, or written to output."""
        from . import render

        return render(self.to_dict(), output, base_dir=base_dir, strict=strict)

    @classmethod
    def from_dict(cls, description: Mapping[str, Any]) -> "Document":
        """A document built from a JSON description (a dict), through the calls above."""
        description = dict(description)
        description.pop("$schema", None)
        document = cls(fonts=description.pop("fonts", None), lang=description.pop("lang", None),
                       hyphenate=description.pop("hyphenate", None), **description.pop("info", {}))
        if "page" in description:
            document.page(**description.pop("page"))
        if "security" in description:
            document.security(**description.pop("security"))
        for name, style in description.pop("styles", {}).items():
            document.style(name, **style)
        if "watermark" in description:
            document.watermark(**description.pop("watermark"))
        document.header._add_dicts(description.pop("header", []))
        document.footer._add_dicts(description.pop("footer", []))
        for section in description.pop("sections", []):
            if isinstance(section, Mapping):
                section = dict(section)
                blocks = section.pop("blocks", [])
                document.section(**section)._add_dicts(blocks)
            else:
                document.section()._add_dicts(section)

        def add_entries(parent: Any, entries: Sequence[Mapping[str, Any]]) -> None:
            for entry in entries:
                add_entries(parent.bookmark(entry["title"], entry["anchor"]), entry.get("children", []))

        add_entries(document, description.pop("outline", []))
        if "standards" in description:
            document.standards(*description.pop("standards"))
        for attachment in description.pop("attachments", []):
            document.attach(**attachment)
        # The other keys ("tagged", "first_header", ...) as they are.
        document.more.update(description)
        return document
