#!/usr/bin/env bash
# The window while a long command runs, in the real vork window under Xvfb with the sdl back end:
#  - how fast the window answers: the _NET_WM_PING a window manager sends to see whether a
#    program is alive (bench/ping_window.c), idle, during `type` of a 2 GiB text file and during
#    a comparison with no difference and no end (two names for /dev/zero, read at memory speed;
#    sparse files no longer take long, their holes being passed over);
#    the goal is every answer within 100 ms (status 1 when one is late or missing;
#    VORK_BENCH_GOAL_SCALE scales the goal as in the other benches);
#  - the time from Ctrl+C to the prompt being ready again, during `type` of the 2 GiB file and
#    during that comparison: Ctrl+C is sent, then Shift+Home and Ctrl+Insert, which the edit line
#    takes only once the run has stopped (they wait in its queue until then) and which copy the
#    edit line to the clipboard; the clipboard is polled every 10 ms. The figure is thus Ctrl+C
#    to the end of the run, plus the copy and at most one poll (xclip takes a few ms a call).
#    A run that Ctrl+C does not stop (the clipboard is polled for several seconds) fails the bench;
#  - the time from a close (the window manager's close request) during a long report that
#    pages, with keys typed ahead so that it runs on, to the end of the program; the goal is
#    every end within 500 ms (scaled as above); a program that does not end fails the bench.
#
#   usage: bench/stop_and_answer.sh [build-folder] [runs]
# Needs Xvfb, xdotool, xclip and a C compiler with libx11-dev (the test tools); about 2 GiB of
# space in $TMPDIR (default /tmp).
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/tests/e2e/lib/xvfb.sh"
. "$root/bench/lib/real_window.sh"

if [ "${1:-}" != --inner ]; then
    bench_build_vork "${1:-}"
    runs=${2:-3}
    bench_need_tools Xvfb xvfb-run xdotool xclip cc
    bench_work_folder stop-bench
    cc -O2 -o "$work/ping_window" "$root/bench/ping_window.c" -lX11 || exit 1
    cc -O2 -o "$work/send_close" "$root/tests/e2e/lib/send_close.c" -lX11 || exit 1
    yes 'a line of text for the pane, of a length that many reports have' | head -c $((2 << 30)) >"$work/big.txt"
    ln -s /dev/zero "$work/m.bin"
    ln -s /dev/zero "$work/c.bin"
    # Two 512 KB files that differ at every position: a report of 524,288 lines that pauses.
    head -c 524288 /dev/zero | tr '\0' 'a' >"$work/pm.bin"
    head -c 524288 /dev/zero | tr '\0' 'b' >"$work/pc.bin"
    echo "processors: $(nproc); load average: $(cut -d' ' -f1-3 /proc/loadavg); big.txt: $(wc -c <"$work/big.txt") bytes"
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$0" --inner "$build/vork" "$work" "$runs"
    exit $?
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
vork=$2
work=$3
runs=$4
cd "$work"

failed=0
goal_ms=$(awk -v s="${VORK_BENCH_GOAL_SCALE:-1}" 'BEGIN { print 100 * s }')
# Fails the bench when an answer in file $1 is missing or later than the goal.
check_answers() {  # file label
    local worst
    worst=$(sed 's/timeout/5000/' "$1" | sort -n | tail -1)
    if [ -z "$worst" ] || awk -v w="$worst" -v g="$goal_ms" 'BEGIN { exit !(w > g) }'; then
        echo "  goal: answers $2 within $goal_ms ms: MISSED (worst ${worst:-none})"
        failed=1
    else
        echo "  goal: answers $2 within $goal_ms ms: met"
    fi
}
# Fails the bench when a stop in file $1 timed out.
check_stops() {  # file label
    if grep -q timeout "$1" || [ ! -s "$1" ]; then
        echo "  the prompt did not come back after Ctrl+C $2: FAILED"
        failed=1
    fi
}

# Median and worst of the numbers on standard input ("timeout" counts as 5000).
summary() { sed 's/timeout/5000/' | sort -n | awk '{ v[NR] = $1 } END { printf "median %.1f ms, worst %.1f ms (%d answers)", v[int((NR + 1) / 2)], v[NR], NR }'; }

bench_start_vork

./ping_window "$wid" 20 20 >"$work/pings"
echo "answers, idle: $(summary <"$work/pings")"
check_answers "$work/pings" "idle"

# Runs line $1, lets it work for a second, then measures.
start_run() {
    xdotool key ctrl+a BackSpace
    xdotool type --delay 0 "$1"
    xdotool key Return
    sleep 1
}

# The same keys with no run in progress: what the measuring itself costs.
xdotool key ctrl+a BackSpace
xdotool type --delay 0 "idle line"
: >"$work/stops"
for _ in $(seq "$runs"); do stop_run "idle line" >>"$work/stops"; sleep 0.3; done
echo "the same keys with no run (the cost of measuring): $(summary <"$work/stops")"
check_stops "$work/stops" "with no run"

for what in "type big.txt" "m.bin c.bin"; do
    : >"$work/pings"
    : >"$work/stops"
    for _ in $(seq "$runs"); do
        start_run "$what"
        ./ping_window "$wid" 20 30 >>"$work/pings"
        stop_run "$what" >>"$work/stops"
        sleep 0.3
    done
    echo "answers during \`$what\`: $(summary <"$work/pings")"
    check_answers "$work/pings" "during \`$what\`"
    echo "Ctrl+C to the prompt during \`$what\`: $(summary <"$work/stops")"
    check_stops "$work/stops" "during \`$what\`"
done

./send_close "$wid"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill "$pid" 2>/dev/null

# A close while the paging report runs on through the keys typed ahead: to the program's end.
close_goal_ms=$(awk -v s="${VORK_BENCH_GOAL_SCALE:-1}" 'BEGIN { print 500 * s }')
: >"$work/closes"
for _ in $(seq "$runs"); do
    rm -f out.txt
    bench_start_vork pm.bin pc.bin ">out.txt"
    sleep 0.5
    for _ in $(seq 30); do xdotool key --delay 0 space space space space space space space space space space; done
    t0=$(now_ms)
    ./send_close "$wid"
    while kill -0 "$pid" 2>/dev/null && [ $(($(now_ms) - t0)) -lt 5000 ]; do sleep 0.005; done
    if kill -0 "$pid" 2>/dev/null; then
        echo timeout >>"$work/closes"
        kill "$pid"
    else
        echo $(($(now_ms) - t0)) >>"$work/closes"
    fi
    wait "$pid" 2>/dev/null
done
echo "a close during a paging report to the program's end: $(summary <"$work/closes")"
worst=$(sed 's/timeout/5000/' "$work/closes" | sort -n | tail -1)
if grep -q timeout "$work/closes" || awk -v w="$worst" -v g="$close_goal_ms" 'BEGIN { exit !(w > g) }'; then
    echo "  goal: the program ends within $close_goal_ms ms of a close during a paging report: MISSED (worst $worst)"
    failed=1
else
    echo "  goal: the program ends within $close_goal_ms ms of a close during a paging report: met"
fi
exit $failed
