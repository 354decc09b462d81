#!/usr/bin/env bash
# Times tessarin against GNU cmp -l on files that cannot be mapped: both read through pipes,
# `tessarin <(cat a) <(cat b)` beside `cmp -l <(cat a) <(cat b)`, the files warm in the cache.
# PIPE_MIB (default 3072) sizes the files: a pair with a difference every 64 KiB, and one file
# against itself. Before timing, the report of the files read directly must say what cmp -l
# says of them; every run of tessarin must end with status 0 and write that report, every run
# of cmp its verdict, or the benchmark fails. Goal: at most the time of cmp -l (ratio 1), warm
# and with the files' cache dropped before every run (which needs the right to).
# Pin it to processors to compare like with like:
#   taskset -c 1-7 bench/compare_pipes.sh [build-folder] [runs]
# TESSARIN names another build of the command to time in its place (an earlier one, say).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/lib/compare_bench.sh"
build="$(cd "${1:-$root/build}" && pwd)"
runs=${2:-5}
pipe_mib=${PIPE_MIB:-3072}
cmake --build "$build" --target tessarin bench_compare_files bench_measure >/dev/null
command -v cmp >/dev/null || { echo "GNU cmp is not installed" >&2; exit 1; }
measure="$build/bench/bench_measure"
tessarin="${TESSARIN:-$build/tessarin}"

work=$(mktemp -d "${BENCH_DIR:-/tmp}/compare-pipes.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_compare_files" "$work"
copies=$(((pipe_mib + 255) / 256))
for ((k = 0; k < copies; k++)); do cat "$work/big.bin"; done >"$work/a.bin"
for ((k = 0; k < copies; k++)); do cat "$work/big_64k.bin"; done >"$work/b.bin"
rm -f "$work"/big*.bin "$work"/small*.bin

# Tessarin's report lines in the form of cmp -l: the position from 1 in decimal, both bytes
# in octal.
as_cmp() {
    local at m c x d
    { grep -E '^ +[0-9A-F]+ +[0-9A-F]+ +[0-9A-F]+ +[0-9A-F]+ +[0-9]+$' "$1" || true; } | while read -r at m c x d; do
        printf '%d %o %o\n' $((16#$at + 1)) $((16#$m)) $((16#$c))
    done
}

# Runs one program once; sets $t, $kib. The status must be $expected; tessarin's report must be
# the reference.
run() {  # tag expected-status program arguments...
    local tag=$1 expected=$2 status
    shift 2
    read -r t kib status < <("$measure" "$work/out.$tag" "$work/err.$tag" "$@" || true)
    [[ $status == "$expected" ]] || fail "$row_name: $tag ended with status ${status:-unknown}"
    if [[ $tag == tessarin ]] && { ! cmp -s "$work/out.ref" "$work/out.$tag" || ! cmp -s "$work/err.ref" "$work/err.$tag"; }; then
        fail "$row_name: the report of tessarin through pipes is not that of the files read directly"
    fi
}

pipe_row() {  # name master check [cold]
    row_name=$1
    local m=$2 c=$3 cold=${4:-} i peak=0 verdict=0
    local -a tt=() tc=() r=()
    cmp -s "$m" "$c" || verdict=1
    # The reference: the files read directly, checked against cmp -l.
    "$measure" "$work/out.ref" "$work/err.ref" "$tessarin" "$m" "$c" >/dev/null || fail "$row_name: tessarin failed"
    cmp -l "$m" "$c" | tr -s ' ' | sed 's/^ //' >"$work/cmp.ref" || true
    as_cmp "$work/out.ref" >"$work/tessarin.ref"
    cmp -s "$work/cmp.ref" "$work/tessarin.ref" || fail "$row_name: the report does not say what cmp -l says"
    for ((i = 0; i <= runs; i++)); do  # the first round warms the cache
        [[ -n $cold ]] && drop "$m" "$c"
        run tessarin 0 bash -c 'exec "$0" <(cat "$1") <(cat "$2")' "$tessarin" "$m" "$c"
        local a=$t
        ((kib > peak)) && peak=$kib
        [[ -n $cold ]] && drop "$m" "$c"
        run cmp "$verdict" bash -c 'exec cmp -l <(cat "$0") <(cat "$1")' "$m" "$c"
        ((i)) || continue
        tt+=("$a") tc+=("$t")
        r+=("$(awk -v a="$a" -v b="$t" 'BEGIN { print a / b }')")
    done
    printf '%-40s %8.3fs %8.3fs %9.1f\n' "$row_name" "$(median <<<"${tt[*]}")" "$(median <<<"${tc[*]}")" \
        "$(awk -v p="$peak" 'BEGIN { print p / 1024 }')"
    goal "/cmp -l" "$(median <<<"${r[*]}")" 1.0
}

echo "processors: $(nproc) of $(nproc --all); load average: $(cut -d' ' -f1-3 /proc/loadavg); medians of $runs runs"
printf '%-40s %9s %9s %9s\n' "through pipes, $((copies * 256)) MiB" tessarin "cmp -l" "peak MiB"
pipe_row "a difference every 64 KiB" "$work/a.bin" "$work/b.bin"
pipe_row "identical (one file twice)" "$work/a.bin" "$work/a.bin"
pipe_row "a difference every 64 KiB, cold cache" "$work/a.bin" "$work/b.bin" cold

if ((failed)); then
    echo "the benchmark FAILED" >&2
    exit 1
fi
