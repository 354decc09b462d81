#!/usr/bin/env bash
# Times "type" of a 1,388,888-line file (the output of `seq 1388888`) in the real vork window
# under Xvfb with the sdl back end, beside xterm's time for `cat` of the same file on the same
# X server. The goal: vork in at most a tenth of xterm's time (status 1 when missed;
# VORK_BENCH_GOAL_SCALE scales it as in the other benches).
#
# vork: the line is typed into the edit line and the clock starts as Enter is sent. Right after
# Enter the keys Shift+Home and Ctrl+Insert are sent as well; the window takes them only when
# the run has returned (they wait in its queue until then) and copies the edit line to the
# clipboard, which is polled every 20 ms. (Not Ctrl+C: during a run that stops the command.) The time is thus Enter to the end of the run, plus at
# most one poll. After each run the pane is checked against the picture of the last lines
# (taken once after a first, untimed run), so the last line is seen to be shown.
# xterm: `cat` runs inside xterm (80 x 24, its default font and scrolling) and is timed there,
# from just before cat starts until it has written the last byte to the terminal.
#
#   usage: bench/type_vs_xterm.sh [build-folder] [runs]
# Needs Xvfb, xdotool, xclip and ImageMagick (the test tools) and xterm, which the project does
# not install: apt-get install -y xterm.
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/tests/e2e/lib/xvfb.sh"
. "$root/bench/lib/real_window.sh"

if [ "${1:-}" != --inner ]; then
    bench_build_vork "${1:-}"
    runs=${2:-3}
    bench_need_tools Xvfb xvfb-run xdotool xclip import
    command -v xterm >/dev/null 2>&1 || { echo "xterm is not installed (apt-get install -y xterm)" >&2; exit 1; }
    bench_work_folder type-bench
    seq 1388888 >"$work/seq.txt"
    echo "processors: $(nproc); load average: $(cut -d' ' -f1-3 /proc/loadavg); file: $(wc -l <"$work/seq.txt") lines, $(wc -c <"$work/seq.txt") bytes"
    # A win.ini of the bench's own: the window opens at its standard size, whatever the user's
    # window was left at.
    XDG_CONFIG_HOME="$work/config" xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$0" --inner "$build/vork" "$work" "$runs"
    exit $?
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
vork=$2
work=$3
runs=$4
unset VORK_DISPLAY
cd "$work"
xdo() { timeout 10 xdotool "$@"; }
clip() { timeout 2 xclip -selection clipboard -o 2>/dev/null; }
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
best() { printf '%s\n' "$@" | sort -n | head -1; }

bench_pause=0.5 bench_start_vork cls
bar=$((HEIGHT - 440))
pane_shot() { import -window root -crop "580x368+$((X + 22))+$((Y + bar + 14))" "$1"; }

line="type seq.txt"
xdo key Home shift+End BackSpace
xdo type --delay 10 -- "$line"
sleep 0.3

# One run: Enter, then the copy that waits behind the run; the time until the copy is seen.
timed_run() {
    printf 'marker' | timeout 2 xclip -selection clipboard -i
    local t0 t1
    t0=$(now)
    xdo key Return shift+Home ctrl+Insert End
    for _ in $(seq 3000); do
        [ "$(clip)" = "$line" ] && break
        sleep 0.02
    done
    t1=$(now)
    [ "$(clip)" = "$line" ] || { echo "the run did not end within a minute" >&2; return 1; }
    elapsed "$t0" "$t1"
}

timed_run >/dev/null || exit 1  # warms the page cache; its end state is the reference picture
sleep 0.5
pane_shot "$work/last-lines.png"
[ -n "${TYPE_BENCH_SHOT:-}" ] && cp "$work/last-lines.png" "$TYPE_BENCH_SHOT"
vork_times=()
for ((i = 0; i < runs; i++)); do
    t=$(timed_run) || exit 1
    sleep 0.3
    pane_shot "$work/after.png"
    cmp -s "$work/after.png" "$work/last-lines.png" || { echo "run $((i + 1)): the pane does not show the last lines" >&2; exit 1; }
    vork_times+=("$t")
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

xterm_times=()
for ((i = 0; i < runs; i++)); do
    rm -f "$work/xterm.time"
    timeout 600 xterm -geometry 80x24+0+0 -e bash -c \
        's=$(date +%s.%N); cat seq.txt; e=$(date +%s.%N); awk -v a="$s" -v b="$e" "BEGIN { printf \"%.3f\", b - a }" >xterm.time' \
        2>/dev/null
    [ -s "$work/xterm.time" ] || { echo "xterm run $((i + 1)) did not finish" >&2; exit 1; }
    xterm_times+=("$(cat "$work/xterm.time")")
done

vb=$(best "${vork_times[@]}")
xb=$(best "${xterm_times[@]}")
echo "vork  type seq.txt (s): ${vork_times[*]}   best $vb"
echo "xterm cat seq.txt  (s): ${xterm_times[*]}   best $xb"
goal=$(awk -v s="${VORK_BENCH_GOAL_SCALE:-1}" 'BEGIN { print 0.1 * s }')
awk -v v="$vb" -v x="$xb" -v g="$goal" 'BEGIN {
    met = v <= g * x
    printf "vork takes %.3f of xterm'\''s time (%.1f times faster); goal at most %g: %s\n", v / x, x / v, g, met ? "met" : "MISSED"
    exit !met
}'
