#!/usr/bin/env bash
# Starting on an X server whose only client is the program: Xvfb started without -noreset
# resets whenever its last client leaves and may then refuse a connection being set up, so a
# back end that opens the display, closes it and opens it again fails now and then. The
# server's audit log shows it at every start: the program's connections all close (the server
# resets) before it connects again. Each start must keep a connection until it ends.
#   usage: display_start.sh <build-dir> <source-dir>
set -u

. "$(dirname "$0")/lib/xvfb.sh"

build=${1:?usage: display_start.sh <build-dir> <source-dir>}
smoke=$build/tests/sdl_smoke
[ -x "$smoke" ] || fail "$smoke is not built"
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "SKIP: Xvfb is not installed"
    exit 77
fi
work=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A free display number, and the server on it, deliberately without -noreset; -audit 4 logs
# every client's connection and disconnection.
for _ in $(seq 20); do
    n=$((200 + RANDOM % 700))
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 640x480x24 -nolisten tcp -audit 4 >"$work/xvfb.log" 2>&1 &
    server=$!
    for _ in $(seq 50); do
        [ -S "/tmp/.X11-unix/X$n" ] && break
        kill -0 "$server" 2>/dev/null || break
        sleep 0.1
    done
    [ -S "/tmp/.X11-unix/X$n" ] && kill -0 "$server" 2>/dev/null && break
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=
done
[ -n "$server" ] || { cat "$work/xvfb.log"; fail "no X server came up"; }

# How often the server was left without clients: once per start that kept its connection.
times_left_alone() {
    awk '/ connected from /{n++} / disconnected/{n--; if (n == 0) z++} END{print z + 0}' "$work/xvfb.log"
}

failures=0
starts=4
for i in $(seq "$starts"); do
    before=$(times_left_alone)
    # The smoke program opens its window and, given no time to run, ends at once (status 4).
    DISPLAY=":$n" SDL_VIDEODRIVER= timeout 30 "$smoke" --seconds 0 >"$work/run.log" 2>&1
    if ! grep -q "^ready win=" "$work/run.log"; then
        echo "FAIL: start $i:"
        cat "$work/run.log"
        failures=$((failures + 1))
    fi
    # Let the server see the program's connections close.
    for _ in $(seq 30); do
        [ "$(times_left_alone)" -gt "$before" ] && break
        sleep 0.1
    done
    sleep 0.2
    alone=$(( $(times_left_alone) - before ))
    if [ "$alone" -ne 1 ]; then
        echo "FAIL: start $i closed all its connections $alone times (the server reset in between)"
        failures=$((failures + 1))
    fi
done
[ $failures -eq 0 ] || { grep AUDIT "$work/xvfb.log" | cut -c1-120; fail "$failures failed checks"; }
echo "ok: $starts starts, each on one connection to a server that resets when its last client leaves"
