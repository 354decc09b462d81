#!/usr/bin/env bash
# Times tessarin on two sparse files (disk images, say) against dd reading their data regions,
# each region a dd: both files side by side and one after the other, the faster counting.
# The files are SPARSE_GIB long (default 64) with DATA_MIB of data each (default 1024) in 64
# stretches; most lie at the same places in both, some meet holes of the other file. Every
# run of tessarin must end with status 0 and write exactly the report known from the files'
# layout, or the benchmark fails. Goals: cold (the files' cache dropped before every run) at
# most 1.2 times the faster dd, and a peak under 100 MiB; warm, the same ratio.
# Pin it to processors to compare like with like:
#   taskset -c 1-7 bench/compare_sparse.sh [build-folder] [runs]
# TESSARIN names another build of the command to time in its place (an earlier one, say).
# Dropping the files' cache needs the right to (any owner of the files). The files take only
# their data on the disk: twice DATA_MIB in the folder BENCH_DIR (default /tmp).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/lib/compare_bench.sh"
build="$(cd "${1:-$root/build}" && pwd)"
runs=${2:-5}
gib=${SPARSE_GIB:-64}
mib=${DATA_MIB:-1024}
cmake --build "$build" --target tessarin bench_sparse_files bench_measure >/dev/null
measure="$build/bench/bench_measure"
files="$build/bench/bench_sparse_files"
tessarin="${TESSARIN:-$build/tessarin}"

dir=${BENCH_DIR:-/tmp}
free_mib=$(df --output=avail -m "$dir" | tail -1 | tr -d ' ')
if ((free_mib < 2 * mib + 256)); then
    echo "$dir has $free_mib MiB free; the files need $((2 * mib)) MiB (set DATA_MIB lower, or BENCH_DIR)" >&2
    exit 1
fi
work=$(mktemp -d "$dir/compare-sparse.XXXXXX")
trap 'rm -rf "$work"' EXIT
a=$work/sparse_a.img
b=$work/sparse_b.img
"$files" write "$work" "$gib" "$mib"
if (($(stat -c %b "$a") * 512 >= $(stat -c %s "$a"))); then
    echo "the file system of $dir stores no holes: nothing to measure" >&2
    exit 1
fi
"$files" expect "$gib" "$mib" >"$work/expected.out" 2>"$work/expected.err"
"$files" regions "$a" >"$work/regions_a"
"$files" regions "$b" >"$work/regions_b"
# One file's data regions read by dd, a dd each: sh dd_regions.sh file regions-file.
dd_regions=$work/dd_regions.sh
cat >"$dd_regions" <<'SCRIPT'
while read -r at n; do dd if="$1" of=/dev/null bs=4M skip="$at" count="$n" iflag=skip_bytes,count_bytes status=none; done <"$2"
SCRIPT

# Runs one program once; sets $t, $kib. A status other than 0 fails the benchmark, and so does
# a report of tessarin's other than the one expected.
run() {  # tag program arguments...
    local tag=$1 status
    shift
    read -r t kib status < <("$measure" "$work/out.$tag" "$work/err.$tag" "$@" || true)
    [[ $status == 0 ]] || fail "$row_name: $tag ended with status ${status:-unknown}"
    if [[ $tag == tessarin ]] &&
        { ! cmp -s "$work/expected.out" "$work/out.$tag" || ! cmp -s "$work/expected.err" "$work/err.$tag"; }; then
        fail "$row_name: the report of tessarin is not the one expected"
    fi
}

# A row: tessarin, then dd of both files' data regions side by side, then one after the other,
# each from a dropped cache when cold.
sparse_row() {  # name cold(0|1)
    row_name=$1
    local cold=$2 i peak=0
    local -a tt=() tp=() ts=() r=()
    ((cold)) || run tessarin "$tessarin" "$a" "$b"  # warms the cache
    for ((i = 0; i < runs; i++)); do
        ((cold)) && drop "$a" "$b"
        run tessarin "$tessarin" "$a" "$b"
        local x=$t
        ((kib > peak)) && peak=$kib
        ((cold)) && drop "$a" "$b"
        run ddpar sh -c 'sh "$0" "$1" "$3" & sh "$0" "$2" "$4" & wait' "$dd_regions" "$a" "$b" "$work/regions_a" \
            "$work/regions_b"
        local p=$t
        ((cold)) && drop "$a" "$b"
        run ddseq sh -c 'sh "$0" "$1" "$3" && sh "$0" "$2" "$4"' "$dd_regions" "$a" "$b" "$work/regions_a" \
            "$work/regions_b"
        tt+=("$x") tp+=("$p") ts+=("$t")
        r+=("$(awk -v x="$x" -v p="$p" -v s="$t" 'BEGIN { print x / (p < s ? p : s) }')")
    done
    printf '%-40s %8.3fs %8.3fs %8.3fs %9.1f\n' "$row_name" "$(median <<<"${tt[*]}")" "$(median <<<"${tp[*]}")" \
        "$(median <<<"${ts[*]}")" "$(awk -v p="$peak" 'BEGIN { print p / 1024 }')"
    goal "/the faster dd" "$(median <<<"${r[*]}")" 1.2
    goal "peak MiB" "$(awk -v p="$peak" 'BEGIN { print p / 1024 }')" 100
}

echo "processors: $(nproc) of $(nproc --all); load average: $(cut -d' ' -f1-3 /proc/loadavg); medians of $runs runs"
echo "two files of $gib GiB with $mib MiB of data each, $(wc -l <"$work/regions_a") and $(wc -l <"$work/regions_b") data regions"
printf '%-40s %9s %9s %9s %9s\n' "" tessarin "dd side" "dd seq" "peak MiB"
sparse_row "cold cache" 1
sparse_row "warm" 0

if ((failed)); then
    echo "the benchmark FAILED" >&2
    exit 1
fi
