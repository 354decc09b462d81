#!/usr/bin/env bash
# The window's start-up and idle memory beside st, under Xvfb, in one run: the time from exec
# to the MapNotify of the window and the resident memory after a second without the focus
# (an idle window: no caret blinks), for vork, st and a
# bare window of the same SDL2 (bench/sdl_bare_window.c: the floor under vork on this SDL2), in
# paired rounds (every program once a round, in turn). The start-up ratio is the median of the
# rounds' ratios to st's time in the same round.
# Goals: vork's start-up at most 1.1 times st's; vork's resident memory at most 12 MiB.
# Started as root it measures as the user nobody (see below), as a user's start is.
# Status 1 when a goal is missed or a window did not appear (VORK_BENCH_GOAL_SCALE scales the
# goals as in the other benches).
#
#   usage: bench/start_and_idle_vs_st.sh [build-folder] [rounds]
# Needs Xvfb, a C compiler and st (Debian's stterm; the project does not install it:
# apt-get install -y stterm).
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ "${1:-}" != --inner ]; then
    build="$(cd "${1:-$root/build}" && pwd)"
    rounds=${2:-15}
    cmake --build "$build" --target vork bench_window_measure >/dev/null || exit 1
    command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is not installed" >&2; exit 1; }
    st=$(command -v st || command -v stterm || true)
    [ -n "$st" ] || { echo "st is not installed (apt-get install -y stterm)" >&2; exit 1; }
    work=$(mktemp -d /tmp/start-idle-bench.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    # shellcheck disable=SC2046
    cc -O2 -o "$work/sdl_bare_window" "$root/bench/sdl_bare_window.c" $(pkg-config --cflags --libs sdl2) || exit 1
    echo "processors: $(nproc); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
    # Started as root, the rounds run as the user nobody with a home of its own: libX11 keeps no
    # compose cache for root, so as root every program that opens the X input method parses the
    # Compose table at each start (about 6 ms here), which is not what a user's start costs.
    as_user=()
    if [ "$(id -u)" = 0 ] && [ -z "${VORK_BENCH_AS_ROOT:-}" ] && id nobody >/dev/null 2>&1; then
        mkdir -p "$work/home"
        chown -R nobody "$work"
        as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups env HOME="$work/home")
        echo "run as the user nobody (root gets no compose cache; VORK_BENCH_AS_ROOT=1 measures as root)"
    fi
    "${as_user[@]}" xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$0" --inner "$build" "$rounds" "$work" "$st"
    exit $?
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
build=$2
rounds=$3
work=$4
st=$5
measure="$build/bench/bench_window_measure"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# A configuration of its own: the window's kept place and size would change what is measured.
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -p "$XDG_CONFIG_HOME"
# Without a session bus vork tells the bus library not to start one; the bare window is told
# the same, so that neither waits for a bus nothing else is on.
bus=${DBUS_SESSION_BUS_ADDRESS:-disabled:}

names=(vork st "SDL2 bare window")
commands=("env -u VORK_PRESENT VORK_SCALE=1 $build/vork" "$st" "env DBUS_SESSION_BUS_ADDRESS=$bus $work/sdl_bare_window")

field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p"; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

failed=0
for ((r = 1; r <= rounds; r++)); do
    declare -A took=()
    for i in "${!names[@]}"; do
        # shellcheck disable=SC2086
        if ! out=$("$measure" --settle 1000 --idle 0 --focus out -- ${commands[$i]} 2>"$work/err"); then
            echo "${names[$i]}: the window did not appear: $(cat "$work/err")" >&2
            failed=1
            continue
        fi
        took[$i]=$(echo "$out" | field startup_s)
        echo "${took[$i]}" >>"$work/startup.$i"
        echo "$out" | field rss_kib >>"$work/rss.$i"
    done
    for i in 0 2; do
        [ -n "${took[$i]:-}" ] && [ -n "${took[1]:-}" ] && awk -v a="${took[$i]}" -v b="${took[1]}" 'BEGIN { print a / b }' >>"$work/ratio.$i"
    done
done

printf '\n%-18s %10s %12s %10s\n' program "start-up" "times st's" "RSS"
for i in "${!names[@]}"; do
    s=$(median <"$work/startup.$i" 2>/dev/null)
    rss=$(median <"$work/rss.$i" 2>/dev/null)
    ratio=1
    [ "$i" != 1 ] && ratio=$(median <"$work/ratio.$i" 2>/dev/null)
    printf '%-18s %9ss %12s %6.1f MiB\n' "${names[$i]}" "$s" "$ratio" "$(awk -v k="${rss:-0}" 'BEGIN { print k / 1024 }')"
    [ "$i" = 0 ] && goal_ratio=$ratio goal_rss=$rss
done
echo "(medians of $rounds paired rounds; RSS after 1 s without the focus; other work on this machine makes the times noisy)"

. "$root/bench/lib/check_goal.sh"
scale=${VORK_BENCH_GOAL_SCALE:-1}
check "start-up ${goal_ratio:-?} times st's <= $(awk "BEGIN { print 1.1 * $scale }")" "${goal_ratio:-99} <= 1.1 * $scale"
check "RSS ${goal_rss:-?} KiB <= $(awk "BEGIN { print 12 * $scale }") MiB" "${goal_rss:-999999} <= 12288 * $scale"
exit $failed
