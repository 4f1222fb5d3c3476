#!/bin/sh
# Runs a sample program's "--output FILE --open" on a virtual X display with a
# stand-in for xdg-open on the PATH, and checks that the desktop was asked to
# open the file that was written.
#
#   check_open.sh PROGRAM SCRATCH_DIR [more options for the program]
#
# SCRATCH_DIR is an absolute path, emptied first. Exits 77 (skipped) where
# xvfb-run is not installed.
set -eu
program=$1
dir=$2
shift 2
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is not installed"; exit 77; }
rm -rf "$dir"
mkdir -p "$dir/bin"
printf '#!/bin/sh\necho "$@" > "%s/opened.txt"\n' "$dir" > "$dir/bin/xdg-open"
chmod +x "$dir/bin/xdg-open"
env -u XDG_CURRENT_DESKTOP -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY PATH="$dir/bin:$PATH" \
  xvfb-run -a "$program" --output "$dir/out.pdf" --open "$@"
qpdf --check "$dir/out.pdf" >/dev/null
# The desktop starts the opener detached: give it a moment.
for _ in 1 2 3 4 5 6 7 8 9 10; do
  [ -s "$dir/opened.txt" ] && break
  sleep 0.5
done
grep -qx "file://$dir/out.pdf" "$dir/opened.txt" || { echo "the desktop was not asked to open $dir/out.pdf"; exit 1; }
