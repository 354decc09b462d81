#!/usr/bin/env bash
# Times tessarin against GNU cmp and against three limit programs on the same files, and shows
# tessarin's peak memory:
#   mapped  both files mapped whole, one stretch per thread, the same threads as tessarin
#   reads   both files read at their offsets in 1 MiB blocks, one stretch per thread, likewise
#   blocks  both files read in 128 KiB blocks on one thread
# and, for the large files, against the memory limit: two equal buffers in memory compared by
# the same threads (bytes of both over the time);
# and, with the files' cache dropped first, against reading both files with dd, side by side
# and one after the other.
# The limit programs write the very report tessarin writes, pauses included: every run of every
# program must end with status 0 and write the same bytes on both streams as the first run of
# tessarin, or the benchmark fails. It fails as well when a goal is missed.
# Every program writes to files, since cmp does no work for /dev/null, and runs without a
# controlling terminal, so the pager does not wait. The programs take turns, run after run;
# the median of each counts, and the ratios are medians of the ratios run by run, since other
# work on the machine moves the times. Pin it to processors to compare like with like:
#   taskset -c 1-7 bench/compare_vs_cmp.sh [build-folder] [runs]
# LARGE_MIB (default 2048; 0 leaves them out) sizes the large identical files: one pair
# written in large blocks, a copy of it made by cp (whose cached pages are small), and the
# cold-cache case, which needs the right to drop the files' cache (any owner of the files).
# TESSARIN names another build of the command to time in its place (an earlier one, say).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/lib/compare_bench.sh"
build="$(cd "${1:-$root/build}" && pwd)"
runs=${2:-7}
large_mib=${LARGE_MIB:-2048}
cmake --build "$build" --target tessarin bench_compare_files bench_compare_limit_mapped \
    bench_compare_limit_reads bench_compare_limit_blocks bench_compare_limit_memory bench_measure >/dev/null
command -v cmp >/dev/null || { echo "GNU cmp is not installed" >&2; exit 1; }

work=$(mktemp -d "${BENCH_DIR:-/tmp}/compare-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_compare_files" "$work"
measure="$build/bench/bench_measure"
tessarin="${TESSARIN:-$build/tessarin}"
mapped="$build/bench/bench_compare_limit_mapped"
reads="$build/bench/bench_compare_limit_reads"
blocks="$build/bench/bench_compare_limit_blocks"
memory="$build/bench/bench_compare_limit_memory"
# Runs one program once; sets $t, $kib. A status other than 0 (for cmp: other than its own
# verdict on the files) fails the benchmark; so does a report other than the reference (the
# first run of tessarin in the row).
# Usage: run tag program arguments...
run() {
    local tag=$1 status expected=0
    shift
    [[ $tag == cmp ]] && expected=$cmp_expected  # 1 when the files differ
    read -r t kib status < <("$measure" "$work/out.$tag" "$work/err.$tag" "$@" || true)
    [[ $status == "$expected" ]] || fail "$row_name: $tag ended with status ${status:-unknown}"
    if [[ $tag != cmp && $tag != dd* ]]; then
        if [[ ! -e $work/out.ref ]]; then
            cp "$work/out.$tag" "$work/out.ref"
            cp "$work/err.$tag" "$work/err.ref"
        elif ! cmp -s "$work/out.ref" "$work/out.$tag" || ! cmp -s "$work/err.ref" "$work/err.$tag"; then
            fail "$row_name: the report of $tag differs from tessarin's"
        fi
    fi
}

# A row: tessarin beside cmp and the limit programs, warm.
row() {  # name goal-vs-cmp master check cmp-option goal-vs-limit limit(mapped|best) [share of memory limit]
    row_name=$1
    local cmp_goal=$2 m=$3 c=$4 opt=$5 limit_goal=$6 limit=$7 share=${8:-}
    local -a tt=() tc=() tm=() tr=() tb=() rc=() rl=()
    local peak=0 i
    rm -f "$work/out.ref" "$work/err.ref"
    cmp_expected=0
    cmp -s "$m" "$c" || cmp_expected=1
    for ((i = 0; i <= runs; i++)); do  # the first round warms the page cache
        run tessarin "$tessarin" "$m" "$c"
        local a=$t
        ((kib > peak)) && peak=$kib
        run cmp cmp $opt "$m" "$c"
        local b=$t
        run mapped "$mapped" "$m" "$c"
        local x=$t
        run reads "$reads" "$m" "$c"
        local y=$t
        run blocks "$blocks" "$m" "$c"
        ((i)) || continue
        tt+=("$a") tc+=("$b") tm+=("$x") tr+=("$y") tb+=("$t")
        rc+=("$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')")
        if [[ $limit == best ]]; then
            rl+=("$(awk -v a="$a" -v x="$x" -v y="$y" 'BEGIN { print a / (x < y ? x : y) }')")
        else
            rl+=("$(awk -v a="$a" -v x="$x" 'BEGIN { print a / x }')")
        fi
    done
    printf '%-44s %8.3fs %8.3fs %8.3fs %8.3fs %8.3fs %9.1f\n' "$row_name" "$(median <<<"${tt[*]}")" \
        "$(median <<<"${tc[*]}")" "$(median <<<"${tm[*]}")" "$(median <<<"${tr[*]}")" "$(median <<<"${tb[*]}")" \
        "$(awk -v p="$peak" 'BEGIN { print p / 1024 }')"
    [[ $cmp_goal == - ]] || goal "/cmp" "$(median <<<"${rc[*]}")" "$cmp_goal"
    if [[ $limit == best ]]; then
        goal "/the better of mapped and reads" "$(median <<<"${rl[*]}")" "$limit_goal"
    else
        goal "/mapped" "$(median <<<"${rl[*]}")" "$limit_goal"
    fi
    goal "peak MiB" "$(awk -v p="$peak" 'BEGIN { print p / 1024 }')" 96
    if [[ -n $share ]] && awk -v m="$(median <<<"${tm[*]}")" -v r="$(median <<<"${tr[*]}")" 'BEGIN { exit !(m > r) }'; then
        echo "  note: mapping was slower than reading here: the files' cache came out in small pages (memory" \
            "too fragmented for large ones), so this row does not measure large pages"
    fi
    if [[ -n $share ]]; then
        local -a limits=()
        for ((i = 0; i < 3; i++)); do limits+=("$("$memory")") || fail "$row_name: the memory limit program failed"; done
        local bytes rate limit_rate
        bytes=$(stat -c %s "$m")
        rate=$(awk -v b="$bytes" -v t="$(median <<<"${tt[*]}")" 'BEGIN { print 2 * b / t / 1e9 }')
        limit_rate=$(median <<<"${limits[*]}")
        printf '  tessarin %.1f GB/s, the memory limit %.1f GB/s\n' "$rate" "$limit_rate"
        goal "of the memory limit" "$(awk -v r="$rate" -v l="$limit_rate" 'BEGIN { print r / l }')" "$share" ">="
    fi
}

# The cold row: tessarin, then dd of both files side by side, then one after the other, each
# from a dropped cache.
cold_row() {  # name master check goal
    row_name=$1
    local m=$2 c=$3 g=$4 i
    local -a tt=() tp=() ts=() r=()
    # The reference stays that of the warm row on the same bytes.
    for ((i = 0; i < runs; i++)); do
        drop "$m" "$c"
        run tessarin "$tessarin" "$m" "$c"
        local a=$t
        drop "$m" "$c"
        run ddpar sh -c 'dd if="$1" of=/dev/null bs=4M status=none & dd if="$2" of=/dev/null bs=4M status=none & wait' sh "$m" "$c"
        local p=$t
        drop "$m" "$c"
        run ddseq sh -c 'dd if="$1" of=/dev/null bs=4M status=none && dd if="$2" of=/dev/null bs=4M status=none' sh "$m" "$c"
        tt+=("$a") tp+=("$p") ts+=("$t")
        r+=("$(awk -v a="$a" -v p="$p" -v s="$t" 'BEGIN { print a / (p < s ? p : s) }')")
    done
    printf '%-44s %8.3fs %18s %8.3fs %8.3fs\n' "$row_name" "$(median <<<"${tt[*]}")" "dd side by side," \
        "$(median <<<"${tp[*]}")" "$(median <<<"${ts[*]}")"
    goal "/the faster dd" "$(median <<<"${r[*]}")" "$g"
}

echo "processors: $(nproc) of $(nproc --all); load average: $(cut -d' ' -f1-3 /proc/loadavg); medians of $runs runs"
printf '%-44s %9s %9s %9s %9s %9s %9s\n' "" tessarin cmp mapped reads blocks "peak MiB"

row "256 MiB, a difference every 64 KiB" 0.4 "$work/big.bin" "$work/big_64k.bin" -l 1.1 mapped
row "256 MiB, identical" 0.35 "$work/big.bin" "$work/big_same.bin" "" 1.1 mapped
row "8 MiB, every byte differs" 0.5 "$work/small_a.bin" "$work/small_b.bin" -l 1.1 mapped

if ((large_mib > 0)); then
    # Large blocks: the pages of both files are cached large, where the system has free large
    # pages (it is asked to make them first, when this may). cp's copies are cached small.
    [[ -w /proc/sys/vm/compact_memory ]] && echo 1 >/proc/sys/vm/compact_memory
    large() { for ((k = 0; k < large_mib / 256; k++)); do cat "$work/big.bin"; done | dd of="$1" bs=64M iflag=fullblock status=none; }
    large "$work/large.bin"
    head -c 1G "$work/large.bin" | dd of="$work/mid.bin" bs=64M iflag=fullblock status=none
    dd if="$work/mid.bin" of="$work/mid_same.bin" bs=64M status=none
    large "$work/large_same.bin"
    cp "$work/large.bin" "$work/large_cp.bin"
    cp "$work/large_same.bin" "$work/large_cp_same.bin"
    row "$large_mib MiB identical, warm" - "$work/large.bin" "$work/large_same.bin" "" 1.1 mapped 0.8
    row "1024 MiB identical, warm" - "$work/mid.bin" "$work/mid_same.bin" "" 1.1 mapped
    row "$large_mib MiB identical, small pages (by cp)" - "$work/large_cp.bin" "$work/large_cp_same.bin" "" 1.2 best
    cold_row "$large_mib MiB identical, cold cache" "$work/large.bin" "$work/large_same.bin" 1.1
fi

if ((failed)); then
    echo "the benchmark FAILED" >&2
    exit 1
fi
