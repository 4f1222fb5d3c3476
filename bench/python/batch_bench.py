"""Documents per second of folium.render_many, and the cost per document of
rendering from Python against running the folium command once per document.

    PYTHONPATH=build/python python3 bench/python/batch_bench.py \
        --command build/tools/folium/folium [--documents 1000] [--single 200] [--lines N]

Prints a Markdown table. Each figure is one timed run after one warm-up; the
Dask figures leave out starting the cluster.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import folium

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "python"))
from conftest import invoice, invoices  # noqa: E402  (the tests' invoices)


def timed(function):
    start = time.perf_counter()
    function()
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--command", required=True)
    parser.add_argument("--documents", type=int, default=1000)
    parser.add_argument("--single", type=int, default=200)
    parser.add_argument("--lines", type=int, default=0, help="lines per invoice (default: the tests' 1 to 5)")
    args = parser.parse_args()
    os.environ["SOURCE_DATE_EPOCH"] = "1767225600"
    if args.lines:
        jobs = [("invoice-%06d" % n, invoice(n, lines=args.lines)) for n in range(args.documents)]
    else:
        jobs = invoices(args.documents)
    scratch = tempfile.mkdtemp(prefix="folium-bench-")
    rows = []

    def batch(label, **options):
        folder = os.path.join(scratch, label.replace(" ", "-"))
        folium.render_many(jobs[:50], folder + "-warm", progress=False, **options)
        seconds = timed(lambda: folium.render_many(jobs, folder, progress=False, **options))
        rows.append((label, args.documents, seconds, args.documents / seconds))

    batch("render_many, 1 thread", threads=1)
    batch("render_many, 2 threads", threads=2)
    from distributed import Client, LocalCluster

    for workers in (1, 2):
        with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None,
                          silence_logs=40) as cluster, Client(cluster) as client:
            batch("Dask, %d local worker%s" % (workers, "s" if workers > 1 else ""), client=client)

    # One document at a time: the command (a process each) against the package.
    single = jobs[:args.single]
    sources = []
    for name, description in single:
        path = os.path.join(scratch, name + ".json")
        with open(path, "w", encoding="utf-8") as stream:
            json.dump(description, stream)
        sources.append(path)
    out = os.path.join(scratch, "one.pdf")

    def command():
        for path in sources:
            subprocess.run([args.command, "render", path, "-o", out], check=True)

    def package_file():
        for path in sources:
            folium.render(path, out)

    def package_dict():
        for _name, description in single:
            folium.render(description)

    for label, function in (("folium render, a process each", command),
                            ("folium.render(path, out)", package_file),
                            ("folium.render(dict) -> bytes", package_dict)):
        function()
        seconds = timed(function)
        rows.append((label, len(single), seconds, len(single) / seconds))

    print("| run | documents | seconds | documents/s | ms/document |")
    print("|---|---:|---:|---:|---:|")
    for label, count, seconds, rate in rows:
        print("| %s | %d | %.2f | %.0f | %.2f |" % (label, count, seconds, rate, 1000 * seconds / count))
    shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
