#!/bin/sh
# Has pdf.js, in headless Chromium, read the files the example programs write.
#
#   check_examples.sh files REPORT DRAWING TEXTFILE OUTDIR
#       the report (embedded fonts, referenced fonts, protected with a 128-bit
#       key: opened with the user and with the owner password, with a 40-bit
#       key, and with AES-256 and Greek passwords) and the drawing sample must
#       read cleanly, and so must a text set in a CFF-flavoured OpenType face
#       (Nimbus Sans, embedded as an OpenType subset) by the textfile sample;
#   check_examples.sh damaged REPORT OUTDIR
#       a report whose cross-reference offset is wrong must draw pdf.js's
#       repair warning, which shows that the test hears the worker's messages.
#
# Exits 77 (the test is skipped) when Node.js, Chromium or the node packages
# (npm ci in this folder) are missing, unless FOLIUM_REQUIRE_BROWSER_TESTS=1,
# as scripts/test.sh sets: there a missing tool is a failure.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

missing=""
command -v node >/dev/null 2>&1 || missing="$missing node"
[ -x /usr/bin/chromium ] || missing="$missing /usr/bin/chromium"
for package in pdfjs-dist playwright-core; do
  [ -f "$here/node_modules/$package/package.json" ] || missing="$missing $here/node_modules/$package"
done
if [ -n "$missing" ]; then
  echo "missing:$missing"
  if [ "${FOLIUM_REQUIRE_BROWSER_TESTS:-0}" = 1 ]; then exit 1; fi
  echo "skipped (scripts/test.sh installs them)"
  exit 77
fi

mode=$1
shift
case $mode in
files)
  report=$1 drawing=$2 textfile=$3 out=$4
  mkdir -p "$out"
  printf 'Set in Nimbus Sans\n\nOpenType outlines\n' >"$out/opentype.txt"
  "$textfile" "$out/opentype.txt" "$out/opentype.pdf" --font "Nimbus Sans"
  "$report" "$out/report.pdf"
  "$report" "$out/report-ref.pdf" --fonts reference
  "$report" "$out/report-prot.pdf" --security 128 --user u --owner o --permissions print
  "$report" "$out/report-prot40.pdf" --security 40 --user u --owner o --permissions print,copy
  "$report" "$out/report-prot256.pdf" --security 256 --user Ω --owner ΩΩ
  "$drawing" "$out/drawing.pdf"
  # Text from the first and the last chapter: the fonts' character maps
  # (and, for the protected file, the decryption of the strings) work.
  exec node "$here/render_pdfs.mjs" \
    --pdf "$out/report.pdf" --text "Getting started" --text "Visit the project" \
    --pdf "$out/report-ref.pdf" --text "Getting started" --text "Visit the project" \
    --pdf "$out/report-prot.pdf" --password u --wrong-password o2 --wrong-password "" \
      --text "Getting started" --text "Visit the project" \
    --pdf "$out/report-prot.pdf" --password o --text "Tables across pages" \
    --pdf "$out/report-prot40.pdf" --password u --wrong-password o2 --text "Visit the project" \
    --pdf "$out/report-prot256.pdf" --password Ω --wrong-password ΩΩΩ --wrong-password "" \
      --text "Getting started" --text "Visit the project" \
    --pdf "$out/report-prot256.pdf" --password ΩΩ --text "Tables across pages" \
    --pdf "$out/opentype.pdf" --text "Set in Nimbus Sans" --text "OpenType outlines" \
    --pdf "$out/drawing.pdf"
  ;;
damaged)
  report=$1 out=$2
  mkdir -p "$out"
  "$report" "$out/report.pdf"
  LC_ALL=C sed '/^startxref\r\{0,1\}$/{n;s/[0-9][0-9]*/1/}' "$out/report.pdf" >"$out/damaged.pdf"
  status=0
  node "$here/render_pdfs.mjs" --pdf "$out/damaged.pdf" >"$out/damaged.log" 2>&1 || status=$?
  cat "$out/damaged.log"
  if [ "$status" -ne 1 ]; then
    echo "render_pdfs.mjs exits with $status on a damaged file, not 1"
    exit 1
  fi
  grep -q "PROBLEM: console warning: Warning: Indexing all PDF objects" "$out/damaged.log"
  ;;
*)
  echo "usage: check_examples.sh files REPORT DRAWING TEXTFILE OUTDIR | damaged REPORT OUTDIR" >&2
  exit 2
  ;;
esac
