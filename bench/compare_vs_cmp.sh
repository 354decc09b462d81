#!/usr/bin/env bash
# Times tessarin against GNU cmp on the same files and prints the ratios (tessarin / cmp).
# Both write to files, since cmp does no work for /dev/null; both run without a controlling
# terminal, so the pager does not wait. Best of several runs after a warm-up.
# Usage: bench/compare_vs_cmp.sh [build-folder] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs=${2:-5}
cmake --build "$build" --target tessarin bench_compare_files >/dev/null
command -v cmp >/dev/null || { echo "GNU cmp is not installed" >&2; exit 1; }

work=$(mktemp -d /tmp/compare-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_compare_files" "$work"

# Best wall time in seconds of `runs` runs of the command given.
best() {
    local best="" t0 t1 t
    setsid -w "$@" >"$work/out" 2>"$work/err" </dev/null || true
    for ((i = 0; i < runs; i++)); do
        t0=$(date +%s%N)
        setsid -w "$@" >"$work/out" 2>"$work/err" </dev/null || true
        t1=$(date +%s%N)
        t=$(( t1 - t0 ))
        if [[ -z $best || $t -lt $best ]]; then best=$t; fi
    done
    awk -v ns="$best" 'BEGIN { printf "%.4f", ns / 1e9 }'
}

row() {  # name goal tessarin-args... -- cmp-args...
    local name=$1 goal=$2; shift 2
    local targs=() cargs=()
    while [[ $1 != -- ]]; do targs+=("$1"); shift; done; shift
    cargs=("$@")
    local t c
    t=$(best "$build/tessarin" "${targs[@]}")
    c=$(best cmp "${cargs[@]}")
    awk -v n="$name" -v t="$t" -v c="$c" -v g="$goal" \
        'BEGIN { r = t / c; printf "%-34s tessarin %7.3f s  cmp %7.3f s  ratio %5.2f  (goal <= %s) %s\n", n, t, c, r, g, (r <= g ? "met" : "MISSED") }'
}

row "256 MiB, a difference every 64 KiB" 0.5 "$work/big.bin" "$work/big_64k.bin" -- -l "$work/big.bin" "$work/big_64k.bin"
row "256 MiB, identical" 0.75 "$work/big.bin" "$work/big_same.bin" -- "$work/big.bin" "$work/big_same.bin"
row "8 MiB, every byte differs" 1.0 "$work/small_a.bin" "$work/small_b.bin" -- -l "$work/small_a.bin" "$work/small_b.bin"
