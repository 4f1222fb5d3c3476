#!/usr/bin/env bash
# Builds Folium twice (a normal build and one with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs the whole test suite in each; then
# builds the library and the threaded tests with ThreadSanitizer and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
# The browser test's node packages, at the versions package-lock.json pins
# (again whenever the lock file is newer than what is installed).
if [ ! -f tests/browser/node_modules/.package-lock.json ] ||
   [ tests/browser/package-lock.json -nt tests/browser/node_modules/.package-lock.json ]; then
  (cd tests/browser && npm ci --omit=optional --no-audit --no-fund --loglevel=error)
fi
# The e-invoice reader and the Factur-X schema, the same way.
if [ ! -f tests/einvoice/node_modules/.package-lock.json ] ||
   [ tests/einvoice/package-lock.json -nt tests/einvoice/node_modules/.package-lock.json ]; then
  (cd tests/einvoice && npm ci --omit=optional --no-audit --no-fund --loglevel=error)
fi
# Here a missing browser tool fails the browser test instead of skipping it.
export FOLIUM_REQUIRE_BROWSER_TESTS=1
jobs=$(nproc)

echo "== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== sanitizer build (address, undefined)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFOLIUM_SANITIZE=ON \
  -DFOLIUM_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== thread sanitizer build (threaded tests only)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLIUM_TSAN=ON \
  -DFOLIUM_BUILD_BENCH=OFF -DFOLIUM_BUILD_EXAMPLES=OFF -DFOLIUM_BUILD_SAMPLES=OFF
cmake --build build-tsan -j "$jobs" --target folium_threads_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -R '^Threaded'
