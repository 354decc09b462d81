#!/usr/bin/env bash
# The whole platform on a real display: the controls demo under Xvfb with the sdl back end,
# driven with xdotool. A menu bar command by mouse, a popup item by keyboard mnemonic, the edit
# line's copy reaching the host clipboard, and File > Exit ending the program.
#   usage: controls_window.sh <build-dir> <source-dir>
set -u

. "$(dirname "$0")/lib/xvfb.sh"

if [ "${1:-}" != --inner ]; then
    build=${1:?usage: controls_window.sh <build-dir> <source-dir>}
    need_tools xdotool xclip import convert timeout
    demo=$build/tests/controls_demo
    [ -x "$demo" ] || fail "$demo is not built"
    make_work_folder
    run_inside_xvfb 120 "$0" "$demo" "$work"
    exit_with_inner_status $?
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
demo=$2
work=$3
use_real_display

"$demo" >"$work/log" 2>&1 &
pid=$!
wid=$(wait_for_window '^Controls demo') || { cat "$work/log"; fail "the window did not appear"; }
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "window $WINDOW at $X,$Y, ${WIDTH}x$HEIGHT"

failures=0
title() { xdotool getwindowname "$wid" 2>/dev/null; }
# Waits up to 5 s for the window title to become $1.
expect_title() {
    local what=$1 want=$2
    for _ in $(seq 50); do
        [ "$(title)" = "$want" ] && { echo "ok: $what"; return 0; }
        sleep 0.1
    done
    echo "FAIL: $what: title is '$(title)', wanted '$want'"
    failures=$((failures + 1))
}

# The plain command on the bar: "About!" follows File, Edit and Display. Where it ends depends
# on the face the machine has for the menu font: click just left of the bar's last ink.
bar_end() {
    import -window root "$work/bar.png"
    convert "$work/bar.png" -crop "${WIDTH}x12+${X}+$((Y + 3))" +repage -colorspace Gray -threshold 40% txt:- |
        awk -F'[,:]' '/#000000|black/ { if ($1 > m) m = $1 } END { print m + 0 }'
}
last=0
for _ in $(seq 50); do  # the first paint may still be on its way
    last=$(bar_end)
    [ "$last" -gt 20 ] && break
    sleep 0.1
done
[ "$last" -gt 20 ] || fail "no titles on the menu bar"
xdotool mousemove $((X + last - 4)) $((Y + 8)) click 1
expect_title "a click on the bar command sends its id" "Controls demo: command 106"

# Alt+D opens Display; A is the mnemonic of its first item.
xdotool mousemove $((X + 300)) $((Y + 200))
xdotool key alt+d
sleep 0.3
import -window root "$work/popup.png"
xdotool key a
expect_title "Alt+D then A chooses the ANSI item" "Controls demo: command 108"

# The edit line has the focus: select everything and copy it to the host clipboard.
xdotool key Home shift+End ctrl+c
got=
for _ in $(seq 50); do
    got=$(timeout 2 xclip -selection clipboard -o 2>/dev/null)
    [ "$got" = "compare first.bin second.bin -b 16" ] && break
    sleep 0.1
done
if [ "$got" = "compare first.bin second.bin -b 16" ]; then
    echo "ok: Ctrl+C in the edit line reaches the host clipboard"
else
    echo "FAIL: host clipboard holds '$got'"
    failures=$((failures + 1))
fi

# A bare Alt press and release opens the menu bar: then D opens Display (nothing is typed into
# the edit line) and O chooses its OEM item.
xdotool key alt
sleep 0.3
xdotool key d
sleep 0.3
xdotool key o
expect_title "Alt alone, then D and O, chooses the OEM item" "Controls demo: command 109"

# File > Exit by keyboard ends the program normally.
xdotool key alt+f
sleep 0.3
xdotool key x
if ! wait_end "$pid"; then
    echo "FAIL: File > Exit did not end the program"
    failures=$((failures + 1))
elif [ "$ended" -eq 0 ]; then
    echo "ok: File > Exit ends with status 0"
else
    echo "FAIL: exit status $ended"
    failures=$((failures + 1))
fi

[ $failures -eq 0 ] || { cat "$work/log"; exit 1; }
echo "all checks passed"
