#!/usr/bin/env bash
# Runs one fuzz target: first every input kept in its corpus folder (the regression cases),
# then new inputs for VORK_FUZZ_SECONDS seconds (default 20). Prints the number of executions.
# A crash leaves its input in <work>/artifacts/; copy it into the corpus folder to keep it.
#   usage: run_fuzzer.sh <fuzz-binary> <corpus-folder> <work-folder>
set -u
binary=${1:?usage: run_fuzzer.sh <fuzz-binary> <corpus-folder> <work-folder>}
# Absolute paths: the targets work in a fixture folder of their own.
seeds=$(realpath -m "${2:?}")
work=$(realpath -m "${3:?}")
binary=$(realpath -m "$binary")
seconds=${VORK_FUZZ_SECONDS:-20}
name=$(basename "$binary")

rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts" "$work/session" "$work/config" "$work/state"
chmod 700 "$work/session"
# The target's windows, settings and history stay in the work folder.
export VORK_DISPLAY=headless XDG_RUNTIME_DIR="$work/session" XDG_CONFIG_HOME="$work/config" \
       XDG_STATE_HOME="$work/state"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$(realpath "$0")")/../lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1:halt_on_error=1"

dirs=("$work/corpus")
[ -d "$seeds" ] && dirs+=("$seeds")
# New inputs go to the first folder (the work folder); the kept corpus is only read.
timeout -k 10 $((seconds * 2 + 120)) "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" "${dirs[@]}" >"$work/fuzz.log" 2>&1
status=$?
executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz.log" | tail -1)
if [ "$status" -ne 0 ]; then
    tail -n 100 "$work/fuzz.log"
    [ "$status" -eq 124 ] && echo "$name: did not end within its time (a hang)"
    echo "$name: FAILED (status $status) after ${executions:-?} executions; the input is in $work/artifacts/:"
    ls -l "$work/artifacts/"
    echo "$name: FAILED after ${executions:-?} executions" >"$work/summary"
    exit 1
fi
echo "$name: ${executions:-?} executions in $seconds s, corpus $(ls "$work/corpus" | wc -l) inputs" | tee "$work/summary"
