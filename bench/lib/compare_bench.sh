# Shared by the comparison benchmarks (sourced): verdicts, medians and the page cache.

failed=0

# Notes a failure of the benchmark; the script ends non-zero at its end.
fail() {
    echo "FAILED: $*" >&2
    failed=1
}

# The median of the numbers on standard input, separated by spaces or lines.
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Drops the page cache of the files given (written out first).
drop() {
    sync "$@"
    for f in "$@"; do dd if="$f" iflag=nocache count=0 status=none; done
}

# Checks `value <= goal` (or `value >= goal` with a fourth argument ">=") and prints the
# verdict; a miss fails the benchmark, named by $row_name. VORK_BENCH_GOAL_SCALE (default 1)
# scales every goal as in the other benches (0.001: a thousand times harder).
goal() {  # label value goal [>=]
    local op=${4:-<=} scale=${VORK_BENCH_GOAL_SCALE:-1}
    set -- "$1" "$2" "$(awk -v g="$3" -v s="$scale" -v op="$op" 'BEGIN { print (op == ">=") ? g / s : g * s }')" "$op"
    if awk -v v="$2" -v g="$3" -v op="$op" 'BEGIN { exit !(op == ">=" ? v >= g : v <= g) }'; then
        printf '  %s %.2f %s %s met\n' "$1" "$2" "$op" "$3"
    else
        printf '  %s %.2f %s %s MISSED\n' "$1" "$2" "$op" "$3"
        fail "$row_name: $1 $2, goal $op $3"
    fi
}
