#!/usr/bin/env bash
# The wait for a key at "-- more --" costs nothing: the CPU time and the wake-ups (context
# switches of all threads) over 5 s while a report waits at its first pause, beside the same
# window idle at its prompt (the floor), in the real vork window under Xvfb without the focus
# and with it, and tessarin itself waiting at the pause in a terminal (tmux), when tmux is
# installed. Checked: the report's lines stop coming at the pause (its redirect file holds the
# lines up to it) and do not go on during the measuring, and a space takes it on by one page.
# Goal: no wake-up and under 0.05 ms of CPU at the pause, wherever it waits. Status 1 when
# missed (VORK_BENCH_GOAL_SCALE scales the CPU goal and allows as many wake-ups as it is above 1).
#   usage: bench/more_wait.sh [build-folder or vork binary] [seconds]
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/tests/e2e/lib/xvfb.sh"
. "$root/bench/lib/real_window.sh"

if [ "${1:-}" != --inner ]; then
    target=${1:-$root/build}
    seconds=${2:-5}
    if [ -d "$target" ]; then
        cmake --build "$target" --target vork tessarin >/dev/null || exit 1
        target="$(cd "$target" && pwd)/vork"
    fi
    bench_need_tools Xvfb xvfb-run xdotool xwininfo
    bench_work_folder more-wait-bench
    head -c 4096 /dev/zero | tr '\0' 'a' >"$work/m.bin"
    head -c 4096 /dev/zero | tr '\0' 'b' >"$work/c.bin"
    echo "processors: $(nproc); load average: $(cut -d' ' -f1-3 /proc/loadavg); vork: $target"
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$0" --inner "$target" "$work" "$seconds"
    exit $?
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
vork=$2
work=$3
seconds=$4
cd "$work"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
scale=${VORK_BENCH_GOAL_SCALE:-1}
failed=0

# CPU milliseconds and context switches summed over the threads of process $1.
times_of() {
    local cpu=0 sw=0 t ns v n
    for t in /proc/"$1"/task/*; do
        read -r ns _ <"$t/schedstat" || continue
        cpu=$((cpu + ns))
        while read -r n v; do
            case $n in voluntary_ctxt_switches:|nonvoluntary_ctxt_switches:) sw=$((sw + v)) ;; esac
        done <"$t/status"
    done
    echo "$cpu $sw"
}

# Measures process $1 over $seconds; prints "cpu_ms wakeups".
measure_wait() {
    local a b
    a=$(times_of "$1")
    sleep "$seconds"
    b=$(times_of "$1")
    set -- $a $b
    awk -v c0="$1" -v s0="$2" -v c1="$3" -v s1="$4" 'BEGIN { printf "%.3f %d\n", (c1 - c0) / 1e6, s1 - s0 }'
}

report() {  # what, "cpu wakeups", whether it is held to the goal
    local cpu=${2% *} wake=${2#* }
    printf '%-40s %10s ms %8s wake-ups over %s s\n' "$1" "$cpu" "$wake" "$seconds"
    [ "$3" = goal ] || return 0
    if awk -v c="$cpu" -v w="$wake" -v s="$scale" 'BEGIN { exit !(c < 0.05 * s && w <= (s > 1 ? s - 1 : 0)) }'; then
        echo "goal met: $1: no CPU and no wake-up"
    else
        echo "GOAL MISSED: $1: $cpu ms and $wake wake-ups (goal: none)"
        failed=1
    fi
}

pause_lines() { grep -c '    61     62' out.txt 2>/dev/null || echo 0; }

# The X input focus to the window ("in") or to the root window ("out").
root_window=$(xwininfo -root 2>/dev/null | awk '/Window id:/ { print $4 }')
set_focus() {
    if [ "$1" = in ]; then xdotool windowfocus --sync "$wid"; else xdotool windowfocus "$root_window"; fi
}

# ---- The window ----------------------------------------------------------------------------
bench_start_vork
for focus in out in; do
    set_focus $focus
    sleep 0.5
    report "vork idle at its prompt, focus $focus" "$(measure_wait "$pid")" floor

    [ $focus = in ] || xdotool windowfocus --sync "$wid"
    rm -f out.txt
    xdotool key End shift+Home BackSpace
    xdotool type --delay 0 "m.bin c.bin >out.txt"
    xdotool key Return
    # The report stops at a pause: its lines stop coming (the pager's count goes on from the
    # run before, so the first pause of the second run comes earlier).
    first=-1
    for _ in $(seq 100); do
        sleep 0.1
        now=$(pause_lines)
        [ "$now" -gt 0 ] && [ "$now" = "$first" ] && break
        first=$now
    done
    [ "$first" -gt 0 ] && [ "$first" -lt 4096 ] || { echo "the report did not stop at a pause (it has $first lines): FAILED"; failed=1; }
    set_focus $focus
    sleep 0.5
    report "vork at -- more --, focus $focus" "$(measure_wait "$pid")" goal
    [ "$(pause_lines)" = "$first" ] || { echo "the report went on without a key: FAILED"; failed=1; }
    xdotool windowfocus --sync "$wid"
    xdotool key space
    for _ in $(seq 100); do [ "$(pause_lines)" -gt "$first" ] && break; sleep 0.05; done
    sleep 0.3
    [ "$(pause_lines)" = $((first + 21)) ] || { echo "a space did not take the report on by one page ($first lines, then $(pause_lines)): FAILED"; failed=1; }
    xdotool key ctrl+c
    sleep 0.3
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

# ---- The command in a terminal ---------------------------------------------------------------
tessarin="$(dirname "$vork")/tessarin"
if command -v tmux >/dev/null 2>&1 && [ -x "$tessarin" ]; then
    sock="$work/tmux.sock"
    tmux -S "$sock" new-session -d -x 100 -y 40 "$tessarin m.bin c.bin; sleep 60"
    for _ in $(seq 100); do tmux -S "$sock" capture-pane -p | grep -q -- '-- more --' && break; sleep 0.05; done
    if tmux -S "$sock" capture-pane -p | grep -q -- '-- more --'; then
        tpid=$(pgrep -n -f "^$tessarin m.bin c.bin")
        sleep 0.3
        report "tessarin at -- more -- in a terminal" "$(measure_wait "$tpid")" goal
        tmux -S "$sock" send-keys q
    else
        echo "tessarin did not stop at -- more -- in the terminal: FAILED"
        failed=1
    fi
    tmux -S "$sock" kill-server 2>/dev/null
else
    echo "(tmux or tessarin not there: the terminal's wait is not measured)"
fi
exit $failed
