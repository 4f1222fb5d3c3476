#!/usr/bin/env bash
# Builds Folium and runs its main job: writes a sample PDF and has qpdf check it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
mkdir -p out
./build/examples/pdf_skeleton out/skeleton.pdf --pages 3 --title "Folium" --author "Folium developers"
qpdf --check out/skeleton.pdf
echo "Wrote out/skeleton.pdf"
