#!/usr/bin/env bash
# The window as a user feels it, under Xvfb, beside xterm and st: the time from exec to the
# MapNotify of the window (median of paired rounds: every program once a round, in turn),
# the resident memory once settled, and the CPU time and wake-ups over 10 s idle without the
# focus (and, for vork, with it: the caret blinks then). vork is measured on its window-surface
# path, on the renderer path (VORK_PRESENT=renderer) and at scale 2 (VORK_SCALE=2).
# Goals for vork on its own path: start-up at most 0.045 s, RSS at most 30 MiB, no CPU and no
# wake-up while idle without the focus. Status 1 when one is missed (VORK_BENCH_GOAL_SCALE
# scales the goals as in the other benches).
#
#   usage: bench/window_vs_xterm.sh [build-folder] [rounds] [another-vork-to-compare]
# Needs Xvfb. xterm and st (Debian's stterm) are measured when installed; the project does
# not install them: apt-get install -y xterm stterm.
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ "${1:-}" != --inner ]; then
    build="$(cd "${1:-$root/build}" && pwd)"
    rounds=${2:-7}
    other=${3:-}
    cmake --build "$build" --target vork bench_window_measure >/dev/null || exit 1
    command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is not installed" >&2; exit 1; }
    work=$(mktemp -d /tmp/window-bench.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    echo "processors: $(nproc); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$0" --inner "$build" "$rounds" "$work" "$other"
    exit $?
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
build=$2
rounds=$3
work=$4
other=$5
measure="$build/bench/bench_window_measure"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# A configuration of its own: the window's kept place and size would change what is measured.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"

names=() commands=()
add() { names+=("$1"); commands+=("$2"); }
add "vork" "env -u VORK_PRESENT VORK_SCALE=1 $build/vork"
add "vork renderer" "env VORK_PRESENT=renderer VORK_SCALE=1 $build/vork"
add "vork scale 2" "env -u VORK_PRESENT VORK_SCALE=2 $build/vork"
[ -n "$other" ] && add "compared vork" "env -u VORK_PRESENT VORK_SCALE=1 $other"
command -v xterm >/dev/null 2>&1 && add "xterm" "xterm"
st=$(command -v st || command -v stterm || true)
[ -n "$st" ] && add "st" "$st"

field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p"; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

failed=0
for ((r = 1; r <= rounds; r++)); do
    for i in "${!names[@]}"; do
        # shellcheck disable=SC2086
        if ! out=$("$measure" --settle 200 --idle 0 -- ${commands[$i]} 2>"$work/err"); then
            echo "${names[$i]}: the measurement failed: $(cat "$work/err")" >&2
            failed=1
            continue
        fi
        echo "$out" | field startup_s >>"$work/startup.$i"
    done
done

printf '\n%-14s %10s %9s %16s %8s %16s %8s\n' program "start-up" "RSS" "idle CPU 10 s" wakeups "focused CPU" wakeups
for i in "${!names[@]}"; do
    s=$(median <"$work/startup.$i" 2>/dev/null)
    # shellcheck disable=SC2086
    idle=$("$measure" --settle 1000 --idle 10000 --focus out -- ${commands[$i]} 2>/dev/null) || failed=1
    focused=-
    if [[ ${names[$i]} == vork* || ${names[$i]} == "compared vork" ]]; then
        # shellcheck disable=SC2086
        focused=$("$measure" --settle 1000 --idle 10000 --focus in -- ${commands[$i]} 2>/dev/null) || failed=1
    fi
    rss=$(echo "$idle" | field rss_kib)
    printf '%-14s %9ss %6.1f MiB %13s ms %8s %13s ms %8s\n' "${names[$i]}" "$s" "$(awk -v k="${rss:-0}" 'BEGIN { print k / 1024 }')" \
        "$(echo "$idle" | field idle_cpu_ms)" "$(echo "$idle" | field wakeups)" \
        "$(echo "$focused" | field idle_cpu_ms)" "$(echo "$focused" | field wakeups)"
    if [ "$i" = 0 ]; then
        goal_startup=$s goal_rss=$rss goal_cpu=$(echo "$idle" | field idle_cpu_ms) goal_wake=$(echo "$idle" | field wakeups)
    fi
done
echo "(start-up: median of $rounds paired rounds; RSS after 1 s; idle over 10 s after it; other builds share this machine, so figures are noisy)"

. "$root/bench/lib/check_goal.sh"
scale=${VORK_BENCH_GOAL_SCALE:-1}
check "start-up ${goal_startup:-?} s <= $(awk "BEGIN { print 0.045 * $scale }") s" "${goal_startup:-99} <= 0.045 * $scale"
check "RSS ${goal_rss:-?} KiB <= $(awk "BEGIN { print 30 * $scale }") MiB" "${goal_rss:-999999} <= 30720 * $scale"
check "idle CPU ${goal_cpu:-?} ms and ${goal_wake:-?} wake-ups over 10 s without the focus: none" \
    "${goal_cpu:-99} < 0.05 * $scale && ${goal_wake:-99} == 0"
exit $failed
