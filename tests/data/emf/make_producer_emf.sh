#!/bin/sh
# Writes EMF files with real producers (LibreOffice Draw, Inkscape, gnuplot)
# into this folder: the files the tests read were made by this script and are
# committed, so the tests never need the producers themselves.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A small diagram: boxes, an ellipse, a dashed connector and labels.
cat > "$work/diagram.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300" viewBox="0 0 400 300">
  <rect x="20" y="20" width="140" height="70" fill="#ffd040" stroke="#203080" stroke-width="3"/>
  <ellipse cx="290" cy="60" rx="80" ry="40" fill="#60b0ff" stroke="black"/>
  <line x1="160" y1="55" x2="210" y2="55" stroke="black" stroke-width="2" stroke-dasharray="8,4"/>
  <rect x="40" y="170" width="320" height="90" fill="#e0ffe0" stroke="#008000"/>
  <text x="45" y="62" font-family="Liberation Sans" font-size="22">Client</text>
  <text x="250" y="66" font-family="Liberation Sans" font-size="20">Server</text>
  <text x="200" y="222" font-family="Liberation Sans" font-size="24" text-anchor="middle">Database layer</text>
</svg>
SVG

inkscape "$work/diagram.svg" --export-type=emf --export-text-to-path=false \
  --export-filename="$work/inkscape.emf" >/dev/null 2>&1
cp "$work/inkscape.emf" "$here/emf_inkscape_diagram.emf"

soffice --headless -env:UserInstallation=file://"$work/profile" --convert-to emf --outdir "$work" \
  "$work/diagram.svg" >/dev/null 2>&1
cp "$work/diagram.emf" "$here/emf_libreoffice_diagram.emf"

# Lines in scripts Liberation Sans lacks (emoji, Chinese and Japanese, Arabic,
# Devanagari, Arabic among Latin): LibreOffice draws them from fallback faces
# and writes each line as one record with its advances.
cat > "$work/scripts.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="500" height="300" viewBox="0 0 500 300">
  <rect x="10" y="10" width="480" height="280" fill="#f0f0ff" stroke="#203080"/>
  <text x="20" y="50" font-family="Liberation Sans" font-size="22">Faces 😀 😍 done</text>
  <text x="20" y="100" font-family="Liberation Sans" font-size="22">中文字符测试 日本語</text>
  <text x="20" y="150" font-family="Liberation Sans" font-size="22">مرحبا بالعالم</text>
  <text x="20" y="200" font-family="Liberation Sans" font-size="22">हिन्दी क्षत्रिय</text>
  <text x="20" y="250" font-family="Liberation Sans" font-size="22">Price السعر 250 today</text>
</svg>
SVG

soffice --headless -env:UserInstallation=file://"$work/profile" --convert-to emf --outdir "$work" \
  "$work/scripts.svg" >/dev/null 2>&1
cp "$work/scripts.emf" "$here/emf_libreoffice_scripts.emf"

gnuplot <<GP
set terminal emf size 480,320 font "Liberation Sans,12"
set output "$work/gnuplot.emf"
set title "Growth curve"
set xlabel "Quarter"
set ylabel "Revenue"
set key top left
plot [0:6] x**2 title "Forecast" with lines dt 2, 2*x+1 title "Actual" with linespoints
GP
cp "$work/gnuplot.emf" "$here/emf_gnuplot_chart.emf"
