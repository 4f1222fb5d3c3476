#!/usr/bin/env bash
# Builds Folium and runs its main job: the report sample writes a multi-page PDF,
# and qpdf checks it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
mkdir -p out
./build/examples/report out/report.pdf
qpdf --check out/report.pdf
pdffonts out/report.pdf
echo "Wrote out/report.pdf"
