#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test: the normal build with the
# end-to-end tests under Xvfb, the unit suites again with the Terminus faces hidden, then the
# sanitizer build of the unit suites and of the end-to-end scripts, the fuzz targets (clang,
# libFuzzer; VORK_FUZZ_SECONDS sets each one's time, 20 s by default), and the suites that run
# threads under ThreadSanitizer.
# Every run sees only the fonts the install script installs, so that no test depends on what
# else the machine has.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh --tests
jobs=$(nproc)

fonts=$(mktemp -d)
trap 'rm -rf "$fonts"' EXIT
installed_fonts=$(scripts/font-config.sh "$fonts/installed")
without_terminus=$(scripts/font-config.sh "$fonts/without-terminus" --no-terminus)
# Font caches built once here rather than by every test process at once.
if command -v fc-cache >/dev/null 2>&1; then
    FONTCONFIG_FILE=$installed_fonts fc-cache >/dev/null 2>&1 || true
    FONTCONFIG_FILE=$without_terminus fc-cache >/dev/null 2>&1 || true
fi

# Runs ctest in build folder $1 with the arguments that follow. The install script installed
# everything the tests need, so a skipped test (an end-to-end or packaging script's status 77,
# a GTEST_SKIP) fails the run as a failing one does; so does a selection that matches no test.
checked_ctest() {
    local dir=$1 log
    shift
    log=$(mktemp "$fonts/ctest.XXXXXX")
    (cd "$dir" && ctest --no-tests=error --output-on-failure "$@") | tee "$log"
    if grep -q "tests did not run" "$log"; then
        echo "Some tests were skipped (listed above); the test command needs every one of them to run." >&2
        exit 1
    fi
}

scripts/build.sh build
FONTCONFIG_FILE=$installed_fonts checked_ctest build -j"$jobs" --timeout 600
echo "Unit tests again without the Terminus faces:"
# The tests of the Terminus faces themselves (their crisp cells, the text sizes they come in,
# a selection kept while their size changes) have nothing to look at there (they ran above).
FONTCONFIG_FILE=$without_terminus checked_ctest build -j"$jobs" --timeout 600 -LE e2e \
    -E 'GdiText\.TerminusCellsAreCrispTwoColourPixels|TextSizeTest\.TheKeysStepThroughTheTerminusSizes|TextSizeTest\.TheSizeKeptInWinIniIsTheNextStarts|TextSizeTest\.AKeptSizeIsUsedWithinItsRangeOnly|WrapLinesTest\.ASelectionKeepsItsTextAcrossATextSizeChange'

scripts/build.sh build-asan -DVORK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
FONTCONFIG_FILE=$installed_fonts ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   checked_ctest build-asan -j"$jobs" --timeout 900 -LE e2e
# The end-to-end scripts once more against the sanitizer build's programs. The libraries' own
# lasting allocations (fontconfig, D-Bus) are suppressed, and the suppressions are not listed,
# so that nothing of the sanitizer reaches what a script compares.
FONTCONFIG_FILE=$installed_fonts ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
   checked_ctest build-asan -j"$jobs" --timeout 900 -L e2e
# The fuzz targets under libFuzzer with ASan and UBSan, all at once: each replays its kept
# inputs (tests/fuzz/corpus/<target>/) and fuzzes for VORK_FUZZ_SECONDS seconds (default 20).
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVORK_FUZZ=ON -DVORK_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz
fuzz_jobs=$(ls tests/fuzz/fuzz_*.cpp | wc -l)
(( fuzz_jobs > jobs )) && fuzz_jobs=$jobs
FONTCONFIG_FILE=$installed_fonts checked_ctest build-fuzz -j"$fuzz_jobs" -L fuzz
cat build-fuzz/fuzz-work/*/summary
# The suites whose code runs threads (the comparison's scan workers, the window server of the
# cross-process windows, the find's helpers and the store's readers) once more under
# ThreadSanitizer; a suite:filter entry runs only the tests the filter names.
threaded=(test_compare test_platform_rtl test_platform_remote test_frontend_handoff test_frontend_core
    "test_frontend_window:FindScanTest.*")
cmake -S . -B build-tsan -DVORK_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-tsan -j"$jobs" --target tessarin vork "${threaded[@]%%:*}"
for entry in "${threaded[@]}"; do
    suite=${entry%%:*}
    filter='*'
    [[ $entry == *:* ]] && filter=${entry#*:}
    (cd build-tsan && VORK_DISPLAY=headless XDG_RUNTIME_DIR="$PWD/rt/${suite#test_}" TSAN_OPTIONS=halt_on_error=1 \
        timeout 900 "tests/$suite" --gtest_brief=1 --gtest_filter="$filter") | tee "$fonts/tsan.log"
    if grep -q '^\[  SKIPPED \]' "$fonts/tsan.log"; then
        echo "$suite skipped tests under ThreadSanitizer (listed above)." >&2
        exit 1
    fi
done
echo "All tests passed."
