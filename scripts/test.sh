#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test: the normal build with the
# end-to-end tests under Xvfb, then the sanitizer build of the unit suites.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh --tests
jobs=$(nproc)

scripts/build.sh build
(cd build && ctest --output-on-failure -j"$jobs" --timeout 600)

scripts/build.sh build-asan -DVORK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j"$jobs" --timeout 900 -LE e2e)
echo "All tests passed."
