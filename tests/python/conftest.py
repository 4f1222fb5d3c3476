"""Shared set-up of the Python package's tests: the built command, the
documented examples, fixed dates and identifiers, and small invoices."""

import os
import pathlib
import subprocess

import pytest

DOCS = pathlib.Path(os.environ.get("FOLIUM_DOCS_DIR", pathlib.Path(__file__).resolve().parents[2] / "docs"))
EXAMPLES = DOCS / "json-examples"
EPOCH = "1767225600"  # 2026-01-01 00:00:00 UT


@pytest.fixture
def command():
    path = os.environ.get("FOLIUM_COMMAND")
    if not path:
        pytest.skip("FOLIUM_COMMAND names the built folium command (CTest sets it)")
    return path


@pytest.fixture
def fixed(monkeypatch):
    """Fixed date and file identifier, here and in the commands the test runs."""
    monkeypatch.setenv("SOURCE_DATE_EPOCH", EPOCH)
    return EPOCH


def run_command(command, *args, **kwargs):
    return subprocess.run([command, *map(str, args)], capture_output=True, text=True, **kwargs)


def invoice(number, lines=3):
    """A small invoice: header, a table of lines with a total, page numbers."""
    rows = [{"background": "#dddddd", "cells": ["Item", "Qty", "Amount"]}]
    total = 0
    for line in range(lines):
        amount = (number * 7 + line * 13) % 500 + 1
        total += amount
        rows.append(["Article %d-%d" % (number, line), str(line + 1), "%d.00" % amount])
    rows.append(["Total", "", "%d.00" % total])
    return {
        "info": {"title": "Invoice %06d" % number, "author": "Billing"},
        "styles": {"default": {"family": "Arial", "size": 10}, "h1": {"size": 16, "bold": True}},
        "footer": [{"paragraph": "Page @PAGE@ of @PAGES@", "align": "center"}],
        "sections": [[
            {"paragraph": "Invoice %06d" % number, "style": "h1"},
            {"paragraph": "Customer %d, %d Main Street" % (number % 97, number)},
            {"table": {"widths": [300, 60, 100], "header_rows": 1, "align": ["left", "right", "right"], "rows": rows}},
        ]],
    }


def invoices(count, start=0):
    return [("invoice-%06d" % n, invoice(n, lines=1 + n % 5)) for n in range(start, start + count)]


def listing(folder):
    """The names in folder, sorted (temporaries and strays included)."""
    return sorted(os.listdir(folder))
