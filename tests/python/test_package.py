"""folium.render and the builder against the folium command."""

import json
import os
import shutil
import stat
import sys
import threading
import warnings

import pytest

import folium
from folium import _folium
from conftest import EXAMPLES, invoice, run_command

EXAMPLE_FILES = sorted(path.name for path in EXAMPLES.glob("*.json"))


def test_examples_are_found():
    assert len(EXAMPLE_FILES) >= 10 and "hello.json" in EXAMPLE_FILES


@pytest.mark.parametrize("name", EXAMPLE_FILES)
def test_same_bytes_as_the_command(name, command, fixed, tmp_path):
    """Every documented example gives the command's bytes from a path, JSON
    text, a dict and the builder (the builder reproduces the description
    through its own calls)."""
    source = EXAMPLES / name
    out = tmp_path / "command.pdf"
    result = run_command(command, "render", source, "-o", out)
    assert result.returncode == 0, result.stderr
    expected = out.read_bytes()
    assert expected.startswith(b"%PDF-")

    description = json.loads(source.read_text(encoding="utf-8"))
    built = folium.Document.from_dict(description)
    assert folium.render(source) == expected
    assert folium.render(source.read_text(encoding="utf-8"), base_dir=EXAMPLES) == expected
    assert folium.render(description, base_dir=EXAMPLES) == expected
    assert built.render(base_dir=EXAMPLES) == expected
    # To a file, as the command writes it.
    assert folium.render(source, tmp_path / "package.pdf") is None
    assert (tmp_path / "package.pdf").read_bytes() == expected
    umask = os.umask(0)
    os.umask(umask)
    assert stat.S_IMODE((tmp_path / "package.pdf").stat().st_mode) == 0o666 & ~umask
    assert sorted(p.name for p in tmp_path.iterdir()) == ["command.pdf", "package.pdf"]


def test_builder_calls_give_the_description(command, fixed, tmp_path):
    """A document written with the builder's calls is the JSON it stands for."""
    doc = folium.Document(title="Quarterly report", author="Finance")
    doc.page("A4", margins=[15, 15, 15, 15])
    doc.style("body", family="Arial", size=10).style("h1", family="Arial", size=16, bold=True, color="#000080")
    doc.footer.paragraph("Page @PAGE@ of @PAGES@", style="body", align="center")
    body = doc.section()
    body.paragraph(anchor="results").text("Results", style="h1")
    body.paragraph(align="justify").text("Revenue grew. See ", style="body").text(
        "our site", style="body", link="https://example.org")
    table = body.table([300, 100], header_rows=1)
    heading = table.row(background="#a6caf0")
    heading.cell().paragraph("Item", style="body")
    heading.cell().paragraph("Amount", style="body")
    line = table.row()
    line.cell().paragraph("Widgets", style="body")
    line.cell().paragraph("1 200.00", style="body", align="right")
    body.image("photo.jpg", width=120)
    doc.bookmark("Results", "results").bookmark("Detail", "results")

    expected = {
        "info": {"title": "Quarterly report", "author": "Finance"},
        "page": {"size": "A4", "margins": [15, 15, 15, 15]},
        "styles": {"body": {"family": "Arial", "size": 10},
                   "h1": {"family": "Arial", "size": 16, "bold": True, "color": "#000080"}},
        "footer": [{"paragraph": "Page @PAGE@ of @PAGES@", "style": "body", "align": "center"}],
        "sections": [[
            {"paragraph": [{"text": "Results", "style": "h1"}], "anchor": "results"},
            {"paragraph": [{"text": "Revenue grew. See ", "style": "body"},
                           {"text": "our site", "style": "body", "link": "https://example.org"}], "align": "justify"},
            {"table": {"widths": [300, 100], "header_rows": 1, "rows": [
                {"background": "#a6caf0", "cells": [{"content": [{"paragraph": "Item", "style": "body"}]},
                                                    {"content": [{"paragraph": "Amount", "style": "body"}]}]},
                {"cells": [{"content": [{"paragraph": "Widgets", "style": "body"}]},
                           {"content": [{"paragraph": "1 200.00", "style": "body", "align": "right"}]}]}]}},
            {"image": "photo.jpg", "width": 120}]],
        "outline": [{"title": "Results", "anchor": "results",
                     "children": [{"title": "Detail", "anchor": "results"}]}],
    }
    assert doc.to_dict() == expected
    source = tmp_path / "first.json"
    source.write_text(doc.to_json(indent=1), encoding="utf-8")
    shutil.copy(EXAMPLES / "photo.jpg", tmp_path)
    out = tmp_path / "first.pdf"
    result = run_command(command, "render", source, "-o", out)
    assert result.returncode == 0, result.stderr
    assert doc.render(base_dir=tmp_path) == out.read_bytes()


BAD = [
    # (description, pointer)
    ({"sections": [[{"paragraph": "x", "style": "h2"}]], "styles": {"h1": {}}}, "/sections/0/0/style"),
    ({"styles": {"h1": {"colour": "#ff0000"}}}, "/styles/h1/colour"),
    ({"page": {"size": "A3"}}, "/page/size"),
    ({"sections": [[{"table": {"widths": [100], "rows": [["a", "b"]]}}]]}, "/sections/0/0/table/rows/0"),
    ({"sections": [[{"image": "missing.png"}]]}, "/sections/0/0/image"),
    ({"outline": [{"title": "A", "anchor": "nowhere"}]}, "/outline/0/anchor"),
    ({"security": {"bits": 56}}, "/security/bits"),
    ({"fonts": "subset"}, "/fonts"),
    ([1, 2], ""),
    ('{"sections": [[{"paragraph": "x"}]', ""),
]


@pytest.mark.parametrize("description,pointer", BAD, ids=[str(i) for i in range(len(BAD))])
def test_errors_carry_the_pointer_and_the_commands_message(description, pointer, command, tmp_path):
    text = description if isinstance(description, str) else json.dumps(description)
    source = tmp_path / "bad.json"
    source.write_text(text, encoding="utf-8")
    result = run_command(command, "render", source, "-o", tmp_path / "bad.pdf")
    assert result.returncode == 2
    prefix = "folium: %s: " % source
    assert result.stderr.startswith(prefix)
    message = result.stderr[len(prefix):].rstrip("\n")

    for given in (description, source):
        with pytest.raises(folium.DocumentError) as caught:
            folium.render(given, tmp_path / "bad.pdf", base_dir=tmp_path)
        error = caught.value
        assert isinstance(error, folium.Error) and isinstance(error, ValueError)
        assert str(error) == message
        if pointer:
            assert error.pointer.startswith(pointer), error.pointer
        assert message.startswith(error.pointer or "(root)")
        assert error.problem and error.problem in message
    assert not (tmp_path / "bad.pdf").exists()


def test_inputs_that_are_not_descriptions(tmp_path):
    with pytest.raises(FileNotFoundError):
        folium.render(tmp_path / "none.json")
    with pytest.raises(IsADirectoryError):
        folium.render(tmp_path)
    with pytest.raises(TypeError):
        folium.render(42)
    with pytest.raises(folium.DocumentError) as caught:
        folium.render({"sections": [[{"paragraph": float("nan")}]]})
    assert caught.value.pointer == ""
    source = tmp_path / "doc.json"
    source.write_text('{"sections": [[{"paragraph": "x"}]]}')
    with pytest.raises(folium.Error, match="is the description itself"):
        folium.render(source, source)
    assert source.read_text() == '{"sections": [[{"paragraph": "x"}]]}'
    with pytest.raises(OSError):
        folium.render(source, tmp_path / "no-such-folder" / "out.pdf")


def test_strict_refuses_what_cannot_be_shown(tmp_path):
    # A character of CJK Extension B, which no face the tests install draws.
    description = {"sections": [[{"paragraph": "box: \U00020000"}]]}
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        assert folium.render(description).startswith(b"%PDF-")
    assert [w.category for w in caught] == [folium.RenderWarning]
    with pytest.raises(folium.RenderError) as refused:
        folium.render(description, tmp_path / "strict.pdf", strict=True)
    assert refused.value.warnings and not (tmp_path / "strict.pdf").exists()


def test_threads_render_at_once_and_alike(fixed):
    documents = [invoice(n, lines=20 + n) for n in range(12)]
    alone = [folium.render(d) for d in documents]
    results = [None] * len(documents)

    def work(index):
        results[index] = folium.render(documents[index])

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(documents))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == alone
    assert len(set(alone)) == len(alone)


def test_the_interpreter_runs_while_a_document_is_made(monkeypatch):
    """With switching between threads all but turned off, the main thread can
    only run during the render if the native call lets go of the lock."""
    text = (EXAMPLES / "report.json").read_text(encoding="utf-8")
    state = {"done": False}

    def work():
        _folium.render(text, str(EXAMPLES))
        state["done"] = True

    previous = sys.getswitchinterval()
    sys.setswitchinterval(100)
    try:
        thread = threading.Thread(target=work)
        thread.start()
        seen_during = not state["done"]
        thread.join()
    finally:
        sys.setswitchinterval(previous)
    assert seen_during and state["done"]


@pytest.mark.parametrize("epoch,date", [("0", b"D:19700101000000"), ("1767225599", b"D:20251231235959"),
                                        ("951782400", b"D:20000229000000")])
def test_source_date_epoch_fixes_the_bytes(epoch, date, command, tmp_path, monkeypatch):
    monkeypatch.setenv("SOURCE_DATE_EPOCH", epoch)
    source = EXAMPLES / "hello.json"
    runs = []
    for n in range(2):
        out = tmp_path / ("%d.pdf" % n)
        assert run_command(command, "render", source, "-o", out).returncode == 0
        runs.append(out.read_bytes())
    assert runs[0] == runs[1] == folium.render(source)
    assert b"/CreationDate (" + date + b"Z)" in runs[0]
    monkeypatch.setenv("SOURCE_DATE_EPOCH", str(int(epoch) + 1))
    assert folium.render(source) != runs[0]


@pytest.mark.parametrize("epoch", ["yesterday", "-1", "253402300800", "1e9"])
def test_a_wrong_source_date_epoch_is_refused(epoch, command, tmp_path, monkeypatch):
    monkeypatch.setenv("SOURCE_DATE_EPOCH", epoch)
    result = run_command(command, "render", EXAMPLES / "hello.json", "-o", tmp_path / "out.pdf")
    assert result.returncode == 2 and "SOURCE_DATE_EPOCH" in result.stderr
    with pytest.raises(folium.DocumentError, match="SOURCE_DATE_EPOCH"):
        folium.render(EXAMPLES / "hello.json")
    assert not (tmp_path / "out.pdf").exists()
