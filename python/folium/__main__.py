"""python3 -m folium batch JOBS.ndjson --out DIR [--threads N | --local-workers N | --scheduler ADDRESS]

JOBS.ndjson has one job a line: {"name": "...", "document": {...}} (the
document in the JSON format, or the path of a description file). Every job
becomes DIR/<name>.pdf, and DIR/manifest.jsonl says how each went.

Exit status: 0 when every job succeeded, 1 when some failed (the manifest
says which), 2 for a wrong command line or a jobs file that cannot be read.
"""

from __future__ import annotations

import argparse
import json
import os
import sys
from typing import Any, List, Optional, Tuple


def _read_jobs(path: str) -> Tuple[List[Tuple[Any, Any]], List[dict]]:
    """The jobs, and manifest entries for the lines that are not jobs."""
    jobs: List[Tuple[Any, Any]] = []
    bad: List[dict] = []
    stream = sys.stdin if path == "-" else open(path, encoding="utf-8")
    with stream:
        for number, line in enumerate(stream, 1):
            if not line.strip():
                continue
            problem = None
            try:
                job = json.loads(line)
                if not isinstance(job, dict) or "name" not in job or "document" not in job:
                    problem = 'expected {"name": ..., "document": ...}'
                elif set(job) - {"name", "document"}:
                    problem = "unknown key %r" % sorted(set(job) - {"name", "document"})[0]
            except ValueError as error:
                problem = "not JSON: %s" % error
            if problem:
                bad.append({"name": "line %d" % number, "status": "failed", "pages": 0, "bytes": 0,
                            "seconds": 0.0, "error": "%s: line %d: %s" % (path, number, problem)})
            else:
                jobs.append((job["name"], job["document"]))
    return jobs, bad


def _positive(text: str) -> int:
    try:
        value = int(text)
    except ValueError:
        value = 0
    if value < 1:
        raise argparse.ArgumentTypeError("expected a whole number from 1, not %r" % text)
    return value


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(prog="python3 -m folium", description="PDF documents from JSON descriptions.")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")
    batch = commands.add_parser("batch", help="render a file of jobs, one JSON object a line",
                                description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    batch.add_argument("jobs", metavar="JOBS.ndjson", help='one {"name": ..., "document": {...}} a line ("-": standard input)')
    batch.add_argument("--out", required=True, metavar="DIR", help="the folder the PDF files and manifest.jsonl go to")
    where = batch.add_mutually_exclusive_group()
    where.add_argument("--threads", type=_positive, metavar="N", help="render on N threads here (default: one per processor)")
    where.add_argument("--local-workers", type=_positive, metavar="N", help="start a local Dask cluster of N worker processes")
    where.add_argument("--scheduler", metavar="ADDRESS", help="use the Dask cluster at ADDRESS (tcp://host:8786)")
    batch.add_argument("--no-progress", action="store_true", help="no progress bar")
    args = parser.parse_args(argv)

    from . import render_many

    try:
        jobs, bad = _read_jobs(args.jobs)
    except (OSError, UnicodeDecodeError) as error:
        print("python3 -m folium: %s: %s" % (args.jobs, getattr(error, "strerror", None) or error), file=sys.stderr)
        return 2

    client = cluster = None
    try:
        if args.local_workers or args.scheduler:
            from distributed import Client, LocalCluster

            if args.scheduler:
                client = Client(args.scheduler)
            else:
                threads = max(1, (os.cpu_count() or 1) // args.local_workers)
                cluster = LocalCluster(n_workers=args.local_workers, threads_per_worker=threads,
                                       processes=True, dashboard_address=None)
                client = Client(cluster)
        manifest = render_many(jobs, args.out, threads=args.threads, client=client, progress=not args.no_progress)
    finally:
        if client is not None:
            client.close()
        if cluster is not None:
            cluster.close()
    if bad:
        manifest = bad + manifest
        with open(os.path.join(args.out, "manifest.jsonl"), "w", encoding="utf-8") as stream:
            for entry in manifest:
                stream.write(json.dumps(entry, ensure_ascii=False) + "\n")
    failed = [entry for entry in manifest if entry["status"] != "ok"]
    for entry in failed:
        print("python3 -m folium: %s: %s" % (entry["name"], entry["error"]), file=sys.stderr)
    print("%d of %d documents written to %s" % (len(manifest) - len(failed), len(manifest), args.out), file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
