"""Turns what render() accepts into the JSON text and base folder the reader takes."""

from __future__ import annotations

import json
import os
import stat
from typing import Any, Mapping, Tuple, Union

from ._errors import DocumentError

# The command's default limit: a description larger than this is far beyond
# any document's.
MAX_INPUT = 256 << 20

Description = Union[Mapping[str, Any], str, bytes, "os.PathLike[str]"]


def _size_text(size: int) -> str:
    for shift, unit in ((30, "GiB"), (20, "MiB"), (10, "KiB")):
        if size % (1 << shift) == 0:
            return "%d %s" % (size >> shift, unit)
    return "%d bytes" % size


def _too_large(shown: str) -> DocumentError:
    problem = "the description is larger than %s (the limit)" % _size_text(MAX_INPUT)
    return DocumentError("%s: %s" % (shown, problem), "", problem)


def _looks_like_json(text: str) -> bool:
    stripped = text.lstrip()
    return stripped[:1] in ("{", "[") or stripped[:1] == ""


def read(description: Description, base_dir: str | os.PathLike[str] | None) -> Tuple[str, str, str | None]:
    """Returns (JSON text, base folder, the file's path when read from one).

    A mapping (or a list, which the reader refuses with its message) is serialised; bytes and a str that starts like JSON ("{") are the
    text itself; any other str or a path-like is a file, whose folder is the
    base for relative picture paths unless base_dir is given (else the current
    folder).
    """
    path: str | None = None
    if hasattr(description, "to_dict") and not isinstance(description, Mapping):
        description = description.to_dict()  # a builder's Document
    if isinstance(description, (Mapping, list)):
        try:
            text = json.dumps(description, ensure_ascii=False, allow_nan=False, check_circular=True)
        except (TypeError, ValueError) as error:
            raise DocumentError("(root): %s" % error, "", str(error)) from None
    elif isinstance(description, (bytes, bytearray, memoryview)):
        if len(description) > MAX_INPUT:
            raise _too_large("<bytes>")
        try:
            text = bytes(description).decode("utf-8")
        except UnicodeDecodeError as error:
            raise DocumentError("(root): not UTF-8 text: %s" % error, "", "not UTF-8 text") from None
    elif isinstance(description, str) and _looks_like_json(description):
        text = description
    elif isinstance(description, (str, os.PathLike)):
        path = os.fspath(description)
        info = os.stat(path)  # FileNotFoundError and the like, as Python raises them
        if stat.S_ISDIR(info.st_mode):
            raise IsADirectoryError(21, "is a folder, not a description", path)
        if stat.S_ISREG(info.st_mode) and info.st_size > MAX_INPUT:
            raise _too_large(path)
        with open(path, "rb") as stream:
            data = stream.read(MAX_INPUT + 1)
        if len(data) > MAX_INPUT:
            raise _too_large(path)
        try:
            text = data.decode("utf-8")
        except UnicodeDecodeError as error:
            raise DocumentError("(root): not UTF-8 text: %s" % error, "", "not UTF-8 text") from None
    else:
        raise TypeError("a description is a dict, JSON text, bytes or a path, not %s" % type(description).__name__)
    if len(text) > MAX_INPUT and len(text.encode("utf-8")) > MAX_INPUT:
        raise _too_large("<text>")
    if base_dir is not None:
        base = os.fspath(base_dir)
    elif path is not None:
        base = os.path.dirname(path) or "."
    else:
        base = "."
    return text, base, path
