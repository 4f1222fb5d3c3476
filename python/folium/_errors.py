"""The package's exceptions."""

from __future__ import annotations


class Error(Exception):
    """Every error the package raises of its own."""


class DocumentError(Error, ValueError):
    """A description that is not a valid document.

    ``pointer`` is the JSON pointer (RFC 6901) of the value at fault ("" for the
    whole description) and ``problem`` what was expected there; ``str(error)``
    reads "<pointer>: <problem>", as the folium command prints it.
    """

    def __init__(self, message: str, pointer: str = "", problem: str | None = None) -> None:
        super().__init__(message)
        self.pointer = pointer
        self.problem = message if problem is None else problem


class RenderError(Error):
    """A valid description whose PDF could not be made (or, with strict=True,
    could only be made with something not shown as asked: ``warnings``)."""

    def __init__(self, message: str, warnings: list[str] | None = None) -> None:
        super().__init__(message)
        self.warnings = list(warnings or [])


class RenderWarning(UserWarning):
    """Something the document could not show as asked (a character no installed
    font has, a damaged font file passed over); the PDF was made without it."""
