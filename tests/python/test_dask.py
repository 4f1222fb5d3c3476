"""render_many over a local Dask cluster of two worker processes."""

import os
import signal
import threading
import time

import pytest

distributed = pytest.importorskip("distributed")

import folium
from conftest import invoices, listing


@pytest.fixture(scope="module")
def client():
    # The workers inherit the environment: the package from PYTHONPATH.
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       dashboard_address=None, silence_logs=40)
    with distributed.Client(cluster) as connected:
        yield connected
    cluster.close()


def pdf_files(folder):
    return [name for name in listing(folder) if name.endswith(".pdf")]


def test_two_workers_render_what_one_process_renders(client, fixed, tmp_path):
    jobs = invoices(200)
    local = folium.render_many(jobs, tmp_path / "local", threads=2, progress=False)
    spread = folium.render_many(jobs, tmp_path / "dask", client=client, progress=False)

    assert all(entry["status"] == "ok" for entry in spread)
    assert [(e["name"], e["pages"], e["bytes"]) for e in spread] == [(e["name"], e["pages"], e["bytes"]) for e in local]
    names = [name + ".pdf" for name, _ in jobs]
    assert pdf_files(tmp_path / "dask") == sorted(names)
    assert listing(tmp_path / "dask") == sorted(names + ["manifest.jsonl"])
    for name in names:
        assert (tmp_path / "dask" / name).read_bytes() == (tmp_path / "local" / name).read_bytes(), name
    # Both workers took part.
    assert len(client.nthreads()) == 2


def test_a_bad_description_among_them(client, tmp_path):
    jobs = invoices(40)
    jobs[17] = ("invoice-bad", {"sections": [[{"table": {"widths": [100], "rows": [["a", "b"]]}}]]})
    manifest = folium.render_many(jobs, tmp_path, client=client, progress=False, chunk_size=4)
    failed = [entry for entry in manifest if entry["status"] != "ok"]
    assert [entry["name"] for entry in failed] == ["invoice-bad"]
    assert failed[0]["pointer"].startswith("/sections/0/0/table/rows/0")
    assert len(pdf_files(tmp_path)) == 39 and "invoice-bad.pdf" not in pdf_files(tmp_path)


def test_a_worker_killed_while_jobs_run(client, fixed, tmp_path):
    """One worker process is ended mid-batch; its chunks run again elsewhere,
    and every file is there once, whole, and as a local run makes it."""
    jobs = invoices(200, start=1000)
    local = folium.render_many(jobs, tmp_path / "local", threads=2, progress=False)
    pids = client.run(os.getpid)
    victim = sorted(pids.values())[0]
    out = tmp_path / "dask"
    result = {}

    def run():
        result["manifest"] = folium.render_many(jobs, out, client=client, progress=False, chunk_size=2)

    batch = threading.Thread(target=run)
    batch.start()
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and len(pdf_files(out) if out.exists() else []) < 20:
        time.sleep(0.005)
    done_before = len(pdf_files(out))
    running = batch.is_alive()
    os.kill(victim, signal.SIGKILL)
    batch.join(timeout=120)
    assert not batch.is_alive()
    assert running and 0 < done_before < len(jobs), "the worker was not killed while jobs ran"
    # What the killed worker left half-written went with the batch's end.

    manifest = result["manifest"]
    assert all(entry["status"] == "ok" for entry in manifest), [e for e in manifest if e["status"] != "ok"][:3]
    names = [name + ".pdf" for name, _ in jobs]
    assert listing(out) == sorted(names + ["manifest.jsonl"])  # no duplicates, no temporaries
    for name in names:
        assert (out / name).read_bytes() == (tmp_path / "local" / name).read_bytes(), name
    # The nanny started a new worker in the killed one's place.
    client.wait_for_workers(2, timeout=30)
    assert victim not in client.run(os.getpid).values()


def test_the_batch_command_on_local_workers(tmp_path):
    import json
    import subprocess
    import sys

    jobs = invoices(12)
    jobs[3] = ("bad", {"sections": [[{"paragraph": "x", "align": "middle"}]]})
    jobs_file = tmp_path / "jobs.ndjson"
    jobs_file.write_text("".join(json.dumps({"name": n, "document": d}) + "\n" for n, d in jobs))
    result = subprocess.run([sys.executable, "-m", "folium", "batch", str(jobs_file), "--out", str(tmp_path / "out"),
                             "--local-workers", "2"], capture_output=True, text=True, timeout=120)
    assert result.returncode == 1, result.stderr
    manifest = [json.loads(line) for line in (tmp_path / "out" / "manifest.jsonl").read_text().splitlines()]
    assert [e["name"] for e in manifest if e["status"] != "ok"] == ["bad"]
    assert manifest[3]["pointer"] == "/sections/0/0/align"
    assert len(pdf_files(tmp_path / "out")) == 11
