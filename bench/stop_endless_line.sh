#!/usr/bin/env bash
# `type /dev/zero` in the real vork window under Xvfb with the sdl back end: one line that never
# ends, stored as it grows (to 4 GiB, the most a line holds; what comes after is dropped).
#  - how fast the window answers _NET_WM_PING (bench/ping_window.c) while the line grows, after
#    1 s and after 6 s of growth, just after the window was given a new size (which draws the
#    pane again, the growing line included); goal: every answer within 100 ms;
#  - the time from Ctrl+C to the prompt being ready again after those times, measured as
#    bench/stop_and_answer.sh does (Ctrl+C, then Shift+Home and Ctrl+Insert, which copy the edit
#    line once the run has stopped; the clipboard polled every 10 ms), less the median of the
#    same keys with no run; goal: within 100 ms (median).
# Exits non-zero when a goal is missed (VORK_BENCH_GOAL_SCALE scales the goals as in the other
# benches).
#   usage: bench/stop_endless_line.sh [build-folder] [runs]
# Needs Xvfb, xdotool, xclip and a C compiler with libx11-dev (the test tools), and about 5 GiB
# of memory.
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/tests/e2e/lib/xvfb.sh"
. "$root/bench/lib/real_window.sh"

if [ "${1:-}" != --inner ]; then
    bench_build_vork "${1:-}"
    runs=${2:-3}
    bench_need_tools Xvfb xvfb-run xdotool xclip cc
    bench_work_folder stop-line-bench
    cc -O2 -o "$work/ping_window" "$root/bench/ping_window.c" -lX11 || exit 1
    cc -O2 -o "$work/send_close" "$root/tests/e2e/lib/send_close.c" -lX11 || exit 1
    echo "processors: $(nproc); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$0" --inner "$build/vork" "$work" "$runs"
    exit $?
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
vork=$2
work=$3
runs=$4
cd "$work"

median() { sed 's/timeout/5000/' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] + 0 }'; }
worst() { sed 's/timeout/5000/' | sort -n | tail -1 | cut -d. -f1; }

bench_start_vork


xdotool key ctrl+a BackSpace
xdotool type --delay 0 "idle line"
: >"$work/idle"
for _ in $(seq "$runs"); do stop_run "idle line" >>"$work/idle"; sleep 0.3; done
idle=$(median <"$work/idle")
echo "the same keys with no run (the cost of measuring): median $idle ms"

status=0
goal=$(awk -v s="${VORK_BENCH_GOAL_SCALE:-1}" 'BEGIN { print 100 * s }')
line="type /dev/zero"
for grow in 1 6; do
    : >"$work/pings"
    : >"$work/stops"
    for _ in $(seq "$runs"); do
        xdotool key ctrl+a BackSpace
        xdotool type --delay 0 "$line"
        xdotool key Return
        sleep "$grow"
        # The pane is drawn again while the line grows: a new size repaints every visible line.
        xdotool windowsize "$wid" $((WIDTH - 40)) $((HEIGHT - 40))
        ./ping_window "$wid" 10 20 >>"$work/pings"
        xdotool windowsize "$wid" "$WIDTH" "$HEIGHT"
        stop_run "$line" >>"$work/stops"
        sleep 0.5
    done
    stop=$(( $(median <"$work/stops") - idle ))
    answer=$(worst <"$work/pings")
    echo "after ${grow} s of growth: answers worst $answer ms (goal $goal), Ctrl+C to the prompt median $stop ms beyond the measuring (goal $goal), rss $(awk '/VmHWM/ { print int($2 / 1024) " MB peak" }' /proc/$pid/status)"
    awk -v v="$stop" -v g="$goal" 'BEGIN { exit !(v <= g) }' || { echo "MISSED: Ctrl+C to the prompt"; status=1; }
    awk -v v="$answer" -v g="$goal" 'BEGIN { exit !(v <= g) }' || { echo "MISSED: the window's answers"; status=1; }
done

./send_close "$wid"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill "$pid" 2>/dev/null
exit $status
