#!/usr/bin/env bash
# Redirect to Clipboard of a large report in the real vork window under Xvfb: the comparison of
# two files that differ at every one of their 7,000,000 bytes (a report of about 266 MB, long
# reports not paused), chosen from the File menu by keyboard. Checked first: xclip reads the
# whole report back from the host clipboard (every line, LF line ends, the closing line).
# Then the peak resident memory of vork (VmHWM) against the size of the text: the goal is at
# most 3 times the text (the store, the clipboard's block, at most one copy served; the host's
# offer is converted from the block piece by piece, so it adds none). The idle window's
# resident memory is shown beside it. Status 1 when missed or when the clipboard does not hold
# the report (VORK_BENCH_GOAL_SCALE scales the goal).
#   usage: bench/clipboard_peak.sh [build-folder or vork binary] [bytes]
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/tests/e2e/lib/xvfb.sh"
. "$root/bench/lib/real_window.sh"

if [ "${1:-}" != --inner ]; then
    bench_target_vork "${1:-}"
    bytes=${2:-7000000}
    bench_need_tools Xvfb xvfb-run xdotool xclip
    bench_work_folder clipboard-peak-bench
    head -c "$bytes" /dev/zero | tr '\0' 'a' >"$work/m.bin"
    head -c "$bytes" /dev/zero | tr '\0' 'b' >"$work/c.bin"
    mkdir -p "$work/config/vork"
    printf '[vork]\nPauseLongReports=0\n' >"$work/config/vork/win.ini"
    echo "processors: $(nproc); load average: $(cut -d' ' -f1-3 /proc/loadavg); vork: $target"
    XDG_CONFIG_HOME="$work/config" xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$0" --inner "$target" "$work" "$bytes"
    exit $?
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
vork=$2
work=$3
bytes=$4
cd "$work"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset VORK_DISPLAY

bench_start_vork
idle=$(awk '/^VmRSS:/ { print $2 }' /proc/"$pid"/status)
xdotool key alt+f
sleep 0.3
xdotool key r
sleep 0.3
xdotool type --delay 0 "m.bin c.bin"
xdotool key Return

# The report reaches the clipboard when the run has ended: its last line is the closing one.
got=0
for _ in $(seq 600); do
    sleep 0.5
    timeout 60 xclip -selection clipboard -o >clip.txt 2>/dev/null || continue
    if tail -c 200 clip.txt | grep -q "Thanks for using Tessarin"; then got=1; break; fi
done
peak=$(awk '/^VmHWM:/ { print $2 }' /proc/"$pid"/status)
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
failed=0
if [ $got = 1 ]; then
    lines=$(grep -c '    61     62' clip.txt)
    crs=$(head -c 100000 clip.txt | tr -cd '\r' | wc -c)
    [ "$lines" = "$bytes" ] && [ "$crs" = 0 ] || { echo "the clipboard holds $lines report lines (wanted $bytes), $crs CRs: FAILED"; failed=1; }
else
    echo "the report did not reach the clipboard: FAILED"
    failed=1
fi
size=$(stat -c %s clip.txt)
echo "text on the clipboard: $((size / 1048576)) MiB; vork's peak resident memory: $((peak / 1024)) MiB ($(awk -v p="$peak" -v s="$size" 'BEGIN { printf "%.2f", p * 1024 / s }') times the text)"
echo "the idle window before the run: $((idle / 1024)) MiB; the peak above it: $(((peak - idle) / 1024)) MiB ($(awk -v p="$((peak - idle))" -v s="$size" 'BEGIN { printf "%.2f", p * 1024 / s }') times the text)"
scale=${VORK_BENCH_GOAL_SCALE:-1}
if awk -v p="$peak" -v s="$size" -v g="$scale" 'BEGIN { exit !(p * 1024 <= 3 * g * s) }'; then
    echo "goal met: peak at most 3 times the text"
else
    echo "GOAL MISSED: peak at most 3 times the text"
    failed=1
fi
exit $failed
