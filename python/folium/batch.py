"""Batches of documents: on local threads, or in chunks on a Dask cluster.

Every job is a (name, description) pair and becomes out_dir/<name>.pdf. Each
file is written under a temporary name in out_dir and renamed when complete,
so a job that runs twice (a chunk retried after its worker was lost) replaces
its file with the same bytes, never leaves half a file, and never adds a
second one. A failed job is recorded in the manifest and the others go on.
"""

from __future__ import annotations

import glob
import json
import math
import os
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from typing import Any, Dict, Iterable, List, Optional, Sequence, Tuple

from ._errors import DocumentError

MANIFEST = "manifest.jsonl"

Job = Tuple[str, Any]
Entry = Dict[str, Any]


def file_name(name: str) -> str:
    """The file a job's name becomes: the name, with ".pdf" unless it has it."""
    return name if name.lower().endswith(".pdf") else name + ".pdf"


def _name_problem(name: Any) -> Optional[str]:
    if not isinstance(name, str) or not name:
        return "a job's name is a non-empty text, not %r" % (name,)
    if "/" in name or "\\" in name or "\0" in name or name in (".", "..") or name.startswith("."):
        return "the name %r is not a plain file name" % name
    return None


def _render_job(name: str, description: Any, out_dir: str, epoch: Optional[str]) -> Entry:
    """Renders one job into out_dir; never raises (a failure is in the entry)."""
    from . import _render  # the package's own render, without its warnings

    entry: Entry = {"name": name, "status": "ok", "pages": 0, "bytes": 0, "seconds": 0.0, "error": None}
    start = time.perf_counter()
    try:
        problem = _name_problem(name)
        if problem:
            raise ValueError(problem)
        path = os.path.join(out_dir, file_name(name))
        _pdf, pages, _warnings = _render(description, path, None, False, epoch)
        entry["pages"] = pages
        entry["bytes"] = os.path.getsize(path)
    except Exception as error:  # recorded, and the batch goes on
        entry["status"] = "failed"
        entry["error"] = str(error) or type(error).__name__
        if isinstance(error, DocumentError):
            entry["pointer"] = error.pointer
    entry["seconds"] = round(time.perf_counter() - start, 6)
    return entry


def render_chunk(chunk: Sequence[Job], out_dir: str, epoch: Optional[str] = None, threads: int = 1) -> List[Entry]:
    """Renders a chunk of jobs where it runs (a Dask worker) with threads threads."""
    if threads <= 1 or len(chunk) <= 1:
        return [_render_job(name, description, out_dir, epoch) for name, description in chunk]
    with ThreadPoolExecutor(max_workers=threads) as pool:
        return list(pool.map(lambda job: _render_job(job[0], job[1], out_dir, epoch), chunk))


class _Progress:
    """A one-line progress bar on standard error, when it is a terminal."""

    def __init__(self, total: int, enabled: bool) -> None:
        self.total, self.done, self.failed = total, 0, 0
        self.enabled = enabled and total > 0 and sys.stderr.isatty()
        self.lock = threading.Lock()
        self.last = 0.0

    def advance(self, entries: Iterable[Entry]) -> None:
        with self.lock:
            for entry in entries:
                self.done += 1
                self.failed += entry["status"] != "ok"
            if not self.enabled:
                return
            now = time.monotonic()
            if now - self.last < 0.1 and self.done < self.total:
                return
            self.last = now
            width = 30
            filled = width * self.done // self.total
            failed = " (%d failed)" % self.failed if self.failed else ""
            sys.stderr.write("\r[%s%s] %d/%d%s" % ("#" * filled, "." * (width - filled), self.done, self.total, failed))
            if self.done == self.total:
                sys.stderr.write("\n")
            sys.stderr.flush()


def _write_manifest(out_dir: str, entries: List[Entry]) -> None:
    path = os.path.join(out_dir, MANIFEST)
    temporary = "%s.tmp-%d" % (path, os.getpid())
    with open(temporary, "w", encoding="utf-8") as stream:
        for entry in entries:
            stream.write(json.dumps(entry, ensure_ascii=False) + "\n")
    os.replace(temporary, path)


def _remove_temporaries(out_dir: str, names: Iterable[str]) -> None:
    """Removes what a lost worker left half-written (its files' temporaries)."""
    for name in names:
        if _name_problem(name) is None:
            for leftover in glob.glob(glob.escape(os.path.join(out_dir, file_name(name))) + ".partial-??????"):
                try:
                    os.remove(leftover)
                except OSError:
                    pass


def render_many(jobs: Iterable[Job], out_dir: "str | os.PathLike[str]", *, threads: Optional[int] = None,
                client: Any = None, progress: bool = True, chunk_size: Optional[int] = None) -> List[Entry]:
    """Renders every job into out_dir/<name>.pdf and returns the manifest.

    jobs: (name, description) pairs; a description is what ``render`` takes.
    Without client, a pool of threads threads (default: one per processor)
    renders them here. With a ``dask.distributed.Client``, chunks of
    chunk_size jobs go to its workers, each chunk rendered with threads threads
    (default 1: a worker runs as many chunks at once as it has threads); out_dir
    must be a folder every worker sees, and descriptions given as paths must be
    readable there. SOURCE_DATE_EPOCH, when set here, applies on the workers.

    The manifest has one entry per job, in the jobs' order: name, status ("ok"
    or "failed"), pages, bytes, seconds and error (None, or the message; a
    description's error adds its JSON pointer as pointer). It is also written
    to out_dir/manifest.jsonl, one JSON object a line. A failed job never stops
    the others. progress shows a bar on standard error when it is a terminal.
    """
    out_dir = os.fspath(out_dir)
    os.makedirs(out_dir, exist_ok=True)
    jobs = [tuple(job) for job in jobs]
    epoch = os.environ.get("SOURCE_DATE_EPOCH") or None
    entries: List[Optional[Entry]] = [None] * len(jobs)
    bar = _Progress(len(jobs), progress)

    # A name given twice would have two jobs write one file.
    seen: Dict[str, int] = {}
    runnable: List[int] = []
    for index, (name, _description) in enumerate(jobs):
        key = file_name(name).lower() if isinstance(name, str) else None
        if key is not None and key in seen:
            entries[index] = {"name": name, "status": "failed", "pages": 0, "bytes": 0, "seconds": 0.0,
                              "error": "the name %r is given to an earlier job as well" % name}
            bar.advance([entries[index]])
            continue
        if key is not None:
            seen[key] = index
        runnable.append(index)

    if client is None:
        with ThreadPoolExecutor(max_workers=threads or os.cpu_count() or 1) as pool:
            futures = {pool.submit(_render_job, jobs[i][0], jobs[i][1], out_dir, epoch): i for i in runnable}
            for future, index in futures.items():
                future.add_done_callback(lambda done: bar.advance([done.result()]))
            for future, index in futures.items():
                entries[index] = future.result()
    else:
        from distributed import as_completed

        workers_threads = sum(client.nthreads().values()) or 1
        if chunk_size is None:
            chunk_size = max(1, min(64, math.ceil(len(runnable) / (workers_threads * 4))))
        chunks = [runnable[start:start + chunk_size] for start in range(0, len(runnable), chunk_size)]
        futures = {}
        for chunk in chunks:
            future = client.submit(render_chunk, [jobs[i] for i in chunk], out_dir, epoch, threads or 1, pure=False)
            futures[future] = chunk
        for future in as_completed(list(futures)):
            chunk = futures[future]
            try:
                results = future.result()
            except Exception as error:  # the chunk was lost more often than the scheduler retries
                results = [{"name": jobs[i][0], "status": "failed", "pages": 0, "bytes": 0, "seconds": 0.0,
                            "error": "%s: %s" % (type(error).__name__, error)} for i in chunk]
            for index, entry in zip(chunk, results):
                entries[index] = entry
            bar.advance(results)
    _remove_temporaries(out_dir, [jobs[i][0] for i in runnable])

    manifest = [entry for entry in entries if entry is not None]
    _write_manifest(out_dir, manifest)
    return manifest
