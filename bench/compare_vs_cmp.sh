#!/usr/bin/env bash
# Times tessarin against GNU cmp and against two limit programs on the same files, and shows
# tessarin's peak memory:
#   mapped  both files mapped whole, one stretch per thread, the same threads as tessarin
#   blocks  both files read in 128 KiB blocks on one thread
# The limit programs write the very report tessarin writes (checked here), pauses included.
# Every program writes to files, since cmp does no work for /dev/null, and runs without a
# controlling terminal, so the pager does not wait. The programs take turns, run after run,
# and the best time of each counts. Pin it to processors to compare like with like:
#   taskset -c 0,1 bench/compare_vs_cmp.sh [build-folder] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs=${2:-7}
cmake --build "$build" --target tessarin bench_compare_files bench_compare_limit_mapped \
    bench_compare_limit_blocks bench_measure >/dev/null
command -v cmp >/dev/null || { echo "GNU cmp is not installed" >&2; exit 1; }

work=$(mktemp -d /tmp/compare-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_compare_files" "$work"
measure="$build/bench/bench_measure"
tessarin="$build/tessarin"
mapped="$build/bench/bench_compare_limit_mapped"
blocks="$build/bench/bench_compare_limit_blocks"

echo "processors: $(nproc) of $(nproc --all); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-36s %9s %9s %9s %9s %7s %7s %9s\n' "" tessarin cmp mapped blocks "/cmp" "/mapped" "peak MiB"

# The lesser of two times; the second is empty before the first timed run.
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

row() {  # name goal master check cmp-option
    local name=$1 goal=$2 m=$3 c=$4 opt=$5
    local bt="" bc="" bm="" bb="" peak=0 t kib
    for ((i = 0; i <= runs; i++)); do  # the first round warms the page cache
        read -r t kib < <("$measure" "$work/out.t" "$work/err.t" "$tessarin" "$m" "$c")
        ((kib > peak)) && peak=$kib
        ((i)) && bt=$(least "$t" "$bt")
        read -r t kib < <("$measure" "$work/out.c" "$work/err.c" cmp $opt "$m" "$c")
        ((i)) && bc=$(least "$t" "$bc")
        read -r t kib < <("$measure" "$work/out.m" "$work/err.m" "$mapped" "$m" "$c")
        ((i)) && bm=$(least "$t" "$bm")
        read -r t kib < <("$measure" "$work/out.b" "$work/err.b" "$blocks" "$m" "$c")
        ((i)) && bb=$(least "$t" "$bb")
    done
    for f in out.m err.m out.b err.b; do
        cmp -s "$work/${f%.*}.t" "$work/$f" || echo "  the report of a limit program differs from tessarin's ($f)" >&2
    done
    awk -v n="$name" -v t="$bt" -v c="$bc" -v m="$bm" -v b="$bb" -v g="$goal" -v p="$peak" 'BEGIN {
        rc = t / c; rm = t / m; mib = p / 1024
        printf "%-36s %8.3fs %8.3fs %8.3fs %8.3fs %7.2f %7.2f %9.1f\n", n, t, c, m, b, rc, rm, mib
        printf "%-36s goals: /cmp <= %s %s, /mapped <= 1.3 %s, peak <= 64 MiB %s\n", "", g,
            (rc <= g ? "met" : "MISSED"), (rm <= 1.3 ? "met" : "MISSED"), (mib <= 64 ? "met" : "MISSED") }'
}

row "256 MiB, a difference every 64 KiB" 0.4 "$work/big.bin" "$work/big_64k.bin" -l
row "256 MiB, identical" 0.35 "$work/big.bin" "$work/big_same.bin" ""
row "8 MiB, every byte differs" 0.5 "$work/small_a.bin" "$work/small_b.bin" -l
