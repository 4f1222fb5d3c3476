"""render_many on local threads, and the python3 -m folium batch command."""

import json
import os
import shutil
import subprocess
import sys

import pytest

import folium
from conftest import invoices, listing


def test_a_failed_job_is_reported_and_the_others_complete(fixed, tmp_path):
    jobs = invoices(20)
    jobs[5] = ("invoice-bad", {"sections": [[{"paragraph": "x", "style": "missing"}]]})
    jobs.append(("../escape", jobs[0][1]))
    jobs.append(("invoice-000001", jobs[1][1]))  # a name given twice
    manifest = folium.render_many(jobs, tmp_path, threads=3, progress=False)

    assert [entry["name"] for entry in manifest] == [name for name, _ in jobs]
    failed = {entry["name"]: entry for entry in manifest if entry["status"] != "ok"}
    assert sorted(failed) == ["../escape", "invoice-000001", "invoice-bad"]
    assert failed["invoice-bad"]["pointer"] == "/sections/0/0/style"
    assert "unknown style" in failed["invoice-bad"]["error"]
    assert "not a plain file name" in failed["../escape"]["error"]
    assert "earlier job" in failed["invoice-000001"]["error"]

    good = [entry for entry in manifest if entry["status"] == "ok"]
    assert len(good) == 19
    assert listing(tmp_path) == sorted([entry["name"] + ".pdf" for entry in good] + ["manifest.jsonl"])
    for entry in good:
        data = (tmp_path / (entry["name"] + ".pdf")).read_bytes()
        assert entry["bytes"] == len(data) and entry["pages"] == 1 and entry["error"] is None
        assert entry["seconds"] >= 0
    assert data == folium.render(dict(jobs)[entry["name"]])
    lines = (tmp_path / "manifest.jsonl").read_text(encoding="utf-8").splitlines()
    assert [json.loads(line) for line in lines] == manifest


def test_what_a_lost_process_left_half_written_goes(tmp_path):
    """A process ended while writing leaves its temporary file; the batch that
    writes that name again removes it, and nothing else."""
    (tmp_path / "invoice-000000.pdf.partial-Ab12Cd").write_bytes(b"%PDF-1.0 half")
    (tmp_path / "invoice-000000.pdf.backup").write_bytes(b"mine")
    (tmp_path / "other.pdf.partial-Ab12Cd").write_bytes(b"not this batch's")
    folium.render_many(invoices(2), tmp_path, progress=False)
    assert listing(tmp_path) == ["invoice-000000.pdf", "invoice-000000.pdf.backup", "invoice-000001.pdf",
                                 "manifest.jsonl", "other.pdf.partial-Ab12Cd"]


def test_pages_are_counted(tmp_path):
    """The manifest's page counts are what a reader finds (poppler's pdfinfo)."""
    if not shutil.which("pdfinfo"):
        pytest.skip("pdfinfo (poppler-utils) is not installed")
    long_table = {"sections": [[{"table": {"widths": [200], "rows": [["row %d" % i] for i in range(150)]}}],
                               [{"paragraph": "after"}]]}
    manifest = folium.render_many([("long", long_table), ("short", {"sections": [[]]})], tmp_path, progress=False)
    for entry in manifest:
        info = subprocess.run(["pdfinfo", str(tmp_path / (entry["name"] + ".pdf"))], capture_output=True, text=True)
        pages = [line.split()[-1] for line in info.stdout.splitlines() if line.startswith("Pages:")]
        assert [str(entry["pages"])] == pages
    assert manifest[0]["pages"] > 2


def batch_command(*args, **kwargs):
    return subprocess.run([sys.executable, "-m", "folium", "batch", *map(str, args)], capture_output=True,
                          text=True, timeout=120, **kwargs)


@pytest.mark.parametrize("case,status", [
    ("good", 0),
    ("one bad document", 1),
    ("one line that is not JSON", 1),
    ("no --out", 2),
    ("--threads 0", 2),
    ("--threads and --scheduler", 2),
    ("no such jobs file", 2),
])
def test_batch_command_exit_status(case, status, tmp_path):
    jobs = [{"name": name, "document": document} for name, document in invoices(4)]
    lines = [json.dumps(job) for job in jobs]
    if case == "one bad document":
        lines[2] = json.dumps({"name": "bad", "document": {"page": {"size": "A0"}}})
    if case == "one line that is not JSON":
        lines[1] = "{not json"
    jobs_file = tmp_path / "jobs.ndjson"
    jobs_file.write_text("\n".join(lines) + "\n", encoding="utf-8")
    out = tmp_path / "out"
    args = {
        "no --out": [jobs_file],
        "--threads 0": [jobs_file, "--out", out, "--threads", "0"],
        "--threads and --scheduler": [jobs_file, "--out", out, "--threads", "2", "--scheduler", "tcp://127.0.0.1:1"],
        "no such jobs file": [tmp_path / "none.ndjson", "--out", out],
    }.get(case, [jobs_file, "--out", out, "--threads", "2"])
    result = batch_command(*args)
    assert result.returncode == status, result.stderr
    if status == 2:
        assert not out.exists() or listing(out) == []
        return
    manifest = [json.loads(line) for line in (out / "manifest.jsonl").read_text(encoding="utf-8").splitlines()]
    assert len(manifest) == 4
    failed = [entry["name"] for entry in manifest if entry["status"] != "ok"]
    assert failed == {"good": [], "one bad document": ["bad"], "one line that is not JSON": ["line 2"]}[case]
    assert len([name for name in listing(out) if name.endswith(".pdf")]) == 4 - len(failed)
    for name in failed:
        assert name in result.stderr


def test_a_progress_bar_on_a_terminal_only(tmp_path):
    """The bar is drawn when standard error is a terminal, and not into a file."""
    import pty

    jobs_file = tmp_path / "jobs.ndjson"
    jobs_file.write_text("".join(json.dumps({"name": n, "document": d}) + "\n" for n, d in invoices(6)))
    controller, terminal = pty.openpty()
    try:
        result = subprocess.run([sys.executable, "-m", "folium", "batch", str(jobs_file), "--out", str(tmp_path / "a")],
                                stdout=subprocess.DEVNULL, stderr=terminal, timeout=120)
        os.close(terminal)
        terminal = None
        shown = b""
        while True:
            try:
                chunk = os.read(controller, 4096)
            except OSError:  # the terminal's other side is closed
                break
            if not chunk:
                break
            shown += chunk
    finally:
        if terminal is not None:
            os.close(terminal)
        os.close(controller)
    assert result.returncode == 0
    assert b"] 6/6" in shown and b"#" * 30 in shown
    piped = batch_command(jobs_file, "--out", tmp_path / "b")
    assert piped.returncode == 0 and "/6" not in piped.stderr and "6 of 6 documents" in piped.stderr
