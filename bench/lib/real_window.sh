# Shared by the benchmarks that time the real vork window under Xvfb (sourced after
# tests/e2e/lib/xvfb.sh).

# Ends the bench with a message when one of the tools named is not installed.
bench_need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed" >&2; exit 1; }
    done
}

# Sets $work to a fresh folder "<prefix>.XXXXXX" in $TMPDIR (/tmp by default), removed when the
# bench ends.
bench_work_folder() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    trap 'rm -rf "$work"' EXIT
}

# Builds vork in the build folder $1 ($root/build when empty) and sets $build to its full path.
bench_build_vork() {
    build="$(cd "${1:-$root/build}" && pwd)"
    cmake --build "$build" --target vork >/dev/null || exit 1
}

# The program to time, from the bench's first argument $1: a build folder (vork is built in it
# first) or a program; $root/build when empty. Sets $target to its full path.
bench_target_vork() {
    target=${1:-$root/build}
    if [ -d "$target" ]; then
        cmake --build "$target" --target vork >/dev/null || exit 1
        target="$(cd "$target" && pwd)/vork"
    fi
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Ctrl+C in the window, then the edit line's text copied (Shift+Home, Ctrl+Insert): prints the
# milliseconds until the clipboard holds $1, the edit line's text, or "timeout".
stop_run() {
    local line=$1 t0 t1 got
    timeout 2 xclip -selection clipboard -i </dev/null
    t0=$(now_ms)
    xdotool key ctrl+c shift+Home ctrl+Insert
    for _ in $(seq 1000); do
        got=$(timeout 1 xclip -selection clipboard -o 2>/dev/null)
        [ "$got" = "$line" ] && break
        sleep 0.01
    done
    t1=$(now_ms)
    [ "$got" = "$line" ] || { echo "timeout"; return; }
    echo $((t1 - t0))
}

# Starts $vork with the start-up line given, its output in $work/log; waits up to 10 s for its
# window, gives it the X focus and puts the pointer over it, then pauses $bench_pause s (0.3 by
# default). Sets $pid, $wid and the window's X, Y, WIDTH and HEIGHT; ends the bench when no
# window came.
bench_start_vork() {
    "$vork" "$@" >"$work/log" 2>&1 &
    pid=$!
    wid=$(wait_for_window '^VORK 3.0B$') || { echo "the vork window did not appear" >&2; cat "$work/log"; exit 1; }
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    xdotool windowfocus --sync "$wid"
    xdotool mousemove $((X + 300)) $((Y + 200))
    sleep "${bench_pause:-0.3}"
}
