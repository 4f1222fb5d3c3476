#!/bin/sh
# Names that begin with an underscore and a capital letter are reserved for
# the C++ implementation. No source of the library uses one, and every public
# header compiles clean under clang's -Wreserved-identifier (clang does not
# look at parameters of declarations, hence the search as well). The clang
# pass is skipped where clang++ is not installed.
# Usage: check_reserved_identifiers.sh SOURCE_DIR SCRATCH_DIR
set -eu
src=$1/foliumrt
scratch=$2
found=$(grep -rnE '(^|[^A-Za-z0-9_"])_[A-Z][A-Za-z0-9_]*' "$src" --include='*.h' --include='*.cpp' |
  grep -vE '^[^:]*:[0-9]+:[[:space:]]*#' || true)
if [ -n "$found" ]; then
  echo "reserved identifiers:"
  echo "$found"
  exit 1
fi
clang=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$clang" ]; then
  echo "clang++ not found: only the search ran"
  exit 0
fi
mkdir -p "$scratch"
tu=$scratch/public_headers.cpp
: > "$tu"
(cd "$src/include" && find folium -name '*.h' | sort) | while read -r header; do
  echo "#include <$header>" >> "$tu"
done
exec "$clang" -std=c++20 -fsyntax-only -Wreserved-identifier -Werror -I "$src/include" "$tu"
