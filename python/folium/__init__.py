"""Folium: PDF documents from Python.

``render`` turns a description (a dict, JSON text or a file in Folium's JSON
format) into a PDF; ``Document`` builds such a description with Python calls;
``render_many`` renders batches on local threads or on a Dask cluster.

    import folium
    pdf = folium.render({"sections": [[{"paragraph": "Hello"}]]})

Errors in a description raise ``DocumentError``, whose ``pointer`` is the JSON
pointer of the value at fault. With SOURCE_DATE_EPOCH set in the environment
the documents' dates and file identifiers are fixed (the same bytes each run),
as with the folium command.
"""

from __future__ import annotations

import os
import warnings as _warnings
from typing import Optional, Tuple

from . import _folium
from ._description import Description, read as _read
from ._errors import DocumentError, Error, RenderError, RenderWarning
from .batch import render_many
from .builder import Bookmark, Cell, Document, Paragraph, Row, Section, Table

__all__ = [
    "render", "render_many", "Document", "Section", "Paragraph", "Table", "Row", "Cell", "Bookmark",
    "Error", "DocumentError", "RenderError", "RenderWarning", "PRODUCER",
]

PRODUCER: str = _folium.PRODUCER


def _render(description: Description, output: Optional[str], base_dir, strict: bool,
            epoch: Optional[str] = None) -> Tuple[Optional[bytes], int, list]:
    """render() without its warnings: (pdf or None, pages, warnings)."""
    text, base, path = _read(description, base_dir)
    if output is not None:
        output = os.fspath(output)
        if path is not None and os.path.exists(output) and os.path.samefile(path, output):
            raise Error("%s: is the description itself; give another output file" % output)
    return _folium.render(text, base, output, epoch, strict)


def render(description: Description, output: "str | os.PathLike[str] | None" = None, *,
           base_dir: "str | os.PathLike[str] | None" = None, strict: bool = False) -> Optional[bytes]:
    """Renders a description into a PDF.

    description: a dict (or a ``Document``), JSON text, bytes, or the path of a
    JSON file, in the format of the folium command (docs/json-format.md), with
    the same checks. output: a file to write (under a temporary name, renamed
    when complete); None returns the PDF's bytes. base_dir: the folder relative
    picture paths are taken from (by default the JSON file's folder, or the
    current folder for a dict or text). strict: raise ``RenderError`` instead of
    warning (``RenderWarning``) when something cannot be shown as described,
    such as a character no installed font has.

    Raises ``DocumentError`` (with ``pointer``) for an invalid description,
    ``RenderError`` when the PDF cannot be made, ``OSError`` for files. The
    interpreter lock is released while the document is laid out and written,
    so threads render in parallel.
    """
    pdf, _pages, warnings = _render(description, output, base_dir, strict)
    for warning in warnings:
        _warnings.warn(warning, RenderWarning, stacklevel=2)
    return pdf
