# Shared by the window benchmarks (sourced): a goal's verdict.

# Prints "goal met: DESCRIPTION" when the awk condition holds, else "GOAL MISSED: DESCRIPTION"
# and sets failed=1, so the benchmark ends non-zero.
check() {  # description, condition for awk
    if awk "BEGIN { exit !($2) }" 2>/dev/null; then echo "goal met: $1"; else echo "GOAL MISSED: $1"; failed=1; fi
}
