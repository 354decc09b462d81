#!/usr/bin/env bash
# vork under Xvfb keeps what a close keeps however it ends: SIGTERM, SIGINT and SIGHUP end it
# with 128 + the signal's number and the display going away (its X server killed) with 255;
# each time win.ini holds the window's size and place as it was moved and resized, and the
# runtime folder ($XDG_RUNTIME_DIR/vork) holds none of its socket and handle claims.
#   usage: vork_end_keeps_geometry.sh <build-dir> <source-dir>
set -u

. "$(dirname "$0")/lib/xvfb.sh"
. "$(dirname "$0")/lib/vork.sh"

if [ "${1:-}" != --inner ]; then
    run_vork_script "$0" "${1:?usage: vork_end_keeps_geometry.sh <build-dir> <source-dir>}" 180 xdotool Xvfb
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
start_inner "$@"
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
ini=$XDG_CONFIG_HOME/vork/win.ini

geometry() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdo getwindowgeometry --shell "$1")"
    echo "$X $Y $WIDTH $HEIGHT"
}

# Starts vork (its own output in $work/log) and gives its window the place $1,$2 and the size
# $3 x $4; sets $pid and $wid.
start_placed() {
    rm -f "$ini"
    "$vork" >>"$work/log" 2>&1 &
    pid=$!
    wid=$(wait_for_window '^VORK 3.0B$') || { cat "$work/log"; fail "the window did not appear"; }
    sleep 0.3
    xdo windowmove "$wid" "$1" "$2"
    xdo windowsize "$wid" "$3" "$4"
    for _ in $(seq 50); do
        [ "$(geometry "$wid")" = "$1 $2 $3 $4" ] && break
        sleep 0.1
    done
    [ "$(geometry "$wid")" = "$1 $2 $3 $4" ] || bad "the window did not take $1,$2 $3x$4: $(geometry "$wid")"
    # The socket and the claims are there while it runs.
    ls "$XDG_RUNTIME_DIR/vork" | grep -q '\.sock$' || bad "no socket in the runtime folder while vork runs"
    sleep 0.3
}

# After vork ended with status $2 ($1 names the end): win.ini keeps X=$3 Y=$4 Width=$5
# Height=$6 and the runtime folder is empty.
expect_kept() {
    local what=$1
    if ! wait_end "$pid"; then
        bad "$what: vork did not end"
        return
    fi
    [ "$ended" = "$2" ] && ok "$what: status $2" || bad "$what: status $ended, not $2"
    if [ -f "$ini" ] && grep -qx "X=$3" "$ini" && grep -qx "Y=$4" "$ini" && grep -qx "Width=$5" "$ini" &&
        grep -qx "Height=$6" "$ini"; then
        ok "$what: win.ini keeps X=$3 Y=$4 Width=$5 Height=$6"
    else
        bad "$what: win.ini holds: $(tr '\n' ' ' <"$ini" 2>/dev/null)"
    fi
    local left
    left=$(ls -A "$XDG_RUNTIME_DIR/vork" 2>/dev/null)
    [ -z "$left" ] && ok "$what: no socket or claim is left" || bad "$what: the runtime folder holds: $left"
}

x=120
for signal in TERM INT HUP; do
    start_placed "$x" 90 700 500
    kill -"$signal" "$pid"
    expect_kept "SIG$signal" $((128 + $(kill -l "$signal"))) "$x" 90 700 500
    x=$((x + 10))
done

# The display goes away: an X server of its own, killed under the window.
Xvfb -displayfd 5 -screen 0 1024x768x24 -noreset 5>"$work/display" 2>/dev/null &
xpid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "a second X server did not come up"
outer=$DISPLAY
export DISPLAY=:$(cat "$work/display")
start_placed 200 150 660 480
kill "$xpid"
wait "$xpid" 2>/dev/null
expect_kept "the display went away" 255 200 150 660 480
grep -q "went away" "$work/log" && ok "the display's going is said" || bad "the display's going is not said: $(cat "$work/log")"
export DISPLAY=$outer

[ "$failures" -eq 0 ] || exit 1
echo "all checks passed"
