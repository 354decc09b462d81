#!/usr/bin/env bash
# A paged report in the real vork window under Xvfb (sdl back end), answered by keys typed as
# fast as xdotool types them: the comparison of two 64 KB files that differ everywhere (65,536
# report lines, a pause every 21) is started with Enter, and right after it one space for every
# pause is typed (with a few to spare, which end up in the edit line). The report goes to a
# redirect file as well, which is written out whole when the run ends; it is looked at every
# 10 ms. Reports Enter to the end of the run, and how long xdotool
# took to type the keys: when the two are close, the window kept up with the typing and the
# figure is the typing's, not the window's (bench_paged_report measures the window alone with
# keys queued before the run).
# There is no speed goal (the figure is the typing's); a run whose report does not come whole
# fails the bench (status 1).
#   usage: bench/paged_report_window.sh [build-folder or vork binary] [runs]
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/tests/e2e/lib/xvfb.sh"
. "$root/bench/lib/real_window.sh"

if [ "${1:-}" != --inner ]; then
    bench_target_vork "${1:-}"
    runs=${2:-3}
    bench_need_tools Xvfb xvfb-run xdotool cc
    bench_work_folder paged-bench
    cc -O2 -o "$work/send_close" "$root/tests/e2e/lib/send_close.c" -lX11 || exit 1
    head -c 65536 /dev/zero | tr '\0' 'a' >"$work/m.bin"
    head -c 65536 /dev/zero | tr '\0' 'b' >"$work/c.bin"
    # 65,536 lines with a pause after every 21 of them (the first after 18), and 20 to spare.
    awk 'BEGIN { for (i = 0; i < 65536 / 21 + 20; i++) printf " " }' >"$work/keys.txt"
    echo "processors: $(nproc); load average: $(cut -d' ' -f1-3 /proc/loadavg); vork: $target"
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$0" --inner "$target" "$work" "$runs"
    exit $?
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
vork=$2
work=$3
runs=$4
cd "$work"

bench_start_vork

failed=0
for run in $(seq "$runs"); do
    xdotool key End shift+Home BackSpace
    rm -f out.txt
    xdotool type --delay 0 "m.bin c.bin >out.txt"
    t0=$(now_ms)
    xdotool key Return
    xdotool type --delay 0 --file keys.txt
    t1=$(now_ms)
    # The redirect file is written out whole when the run ends.
    done=0
    for _ in $(seq 30000); do
        [ "$(grep -c '    61     62' out.txt 2>/dev/null)" = 65536 ] && { done=1; break; }
        sleep 0.01
    done
    t2=$(now_ms)
    [ $done = 1 ] || { echo "run $run: the run did not end with the whole report: FAILED"; failed=1; continue; }
    echo "run $run: Enter to the end of the run $((t2 - t0)) ms ($((65536 * 1000 / (t2 - t0))) lines/s); typing the keys took $((t1 - t0)) ms"
done

./send_close "$wid"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill "$pid" 2>/dev/null
exit $failed
