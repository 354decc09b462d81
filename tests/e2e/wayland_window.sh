#!/usr/bin/env bash
# The real vork window on a Wayland compositor, with no X server for it: weston runs nested in
# Xvfb (its X11 back end gives it a seat, which its headless back end lacks), vork is started
# with WAYLAND_DISPLAY only, and
#  - its window appears on weston's output (the white of the pane and the edit line), with a
#    title bar above it (libdecor's plugin draws it: weston draws no decorations);
#  - Shift+Home and Ctrl+C in the edit line put the line on the Wayland clipboard (wl-paste);
#  - text offered with wl-copy is pasted into the edit line with Ctrl+V (the line copied again
#    and read back);
#  - on a compositor without a seat (weston's headless back end) vork says so and ends with
#    status 255.
# Keys and clicks go to weston's X window with xdotool; weston hands them to the window that has
# its focus. Screenshots stay in <build-dir>/e2e-shots/wayland_window/.
#   usage: wayland_window.sh <build-dir> <source-dir>
set -u

. "$(dirname "$0")/lib/xvfb.sh"

if [ "${1:-}" != --inner ]; then
    run_vork_script "$0" "${1:?usage: wayland_window.sh <build-dir> <source-dir>}" 120 xdotool import convert \
        weston wl-copy wl-paste
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
vork=$2
work=$3
shots=$4
use_real_display
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
weston_pid= vork_pid=
cleanup() {
    [ -n "$vork_pid" ] && kill "$vork_pid" 2>/dev/null && wait "$vork_pid" 2>/dev/null
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# No seat: no window can take input there.
weston --backend=headless-backend.so --socket=wl-noseat --idle-time=0 >"$work/weston-noseat.log" 2>&1 &
noseat_pid=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/wl-noseat" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/wl-noseat" ] || { cat "$work/weston-noseat.log"; fail "weston's headless back end did not start"; }
env -u DISPLAY WAYLAND_DISPLAY=wl-noseat timeout 10 "$vork" >"$work/noseat.out" 2>&1
status=$?
kill "$noseat_pid" 2>/dev/null
wait "$noseat_pid" 2>/dev/null
[ $status -eq 255 ] || { cat "$work/noseat.out"; fail "on a compositor without a seat vork ended with $status, not 255"; }
grep -q "offers no seat" "$work/noseat.out" || { cat "$work/noseat.out"; fail "the message does not say the seat is missing"; }

weston --backend=x11-backend.so --use-pixman --socket=wl-e2e --width=800 --height=600 --idle-time=0 \
    >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/wl-e2e" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/wl-e2e" ] || { cat "$work/weston.log"; fail "weston did not start"; }
compositor=
for _ in $(seq 100); do
    compositor=$(xdotool search --onlyvisible --class weston 2>/dev/null | head -1)
    [ -n "$compositor" ] && break
    sleep 0.1
done
[ -n "$compositor" ] || fail "weston's window did not appear"
xdotool windowfocus --sync "$compositor"

# The white pixels of weston's output below its panel (whose clock is white too): vork's menu
# bar, pane and edit line, nothing else.
PANEL=32
white_box() {  # prints "width height x y" of their bounding box, nothing when there are none
    import -window root "$1"
    convert "$1" -crop 800x$((600 - PANEL))+0+$PANEL +repage -fill black +opaque white -format '%@' info: 2>/dev/null |
        sed -n 's/^\([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)$/\1 \2 \3 \4/p' |
        awk -v p=$PANEL '{ print $1, $2, $3, $4 + p }'
}

cd "$work" || exit 1
# vork, wl-copy and wl-paste speak to weston; only xdotool and the screenshots use X.
export WAYLAND_DISPLAY=wl-e2e
env -u DISPLAY "$vork" "wayland line" >"$work/vork.log" 2>&1 &
vork_pid=$!
box=
for _ in $(seq 50); do
    sleep 0.2
    kill -0 "$vork_pid" 2>/dev/null || { cat "$work/vork.log"; fail "vork ended on Wayland"; }
    box=$(white_box "$shots/started.png")
    [ -n "$box" ] && set -- $box && [ "$1" -gt 300 ] && [ "$2" -gt 200 ] && break
    box=
done
[ -n "$box" ] || fail "no window appeared on weston's output (see $shots/started.png)"
set -- $box
# Decorations: weston draws none for its clients, so the title bar is the one libdecor's plugin
# draws above the window's own image: a dark band with the title in light letters, where
# without the plugin weston's grey background would show.
title_bar() {  # prints "dark light": the band's fractions of dark and of light pixels
    local band="$(($1 - 120))x16+$(($3 + 20))+$(($4 - 20))"
    local dark light
    dark=$(convert "$shots/decorated.png" -crop "$band" +repage -colorspace Gray -threshold 25% -format '%[fx:1-mean]' info:)
    light=$(convert "$shots/decorated.png" -crop "$band" +repage -colorspace Gray -threshold 75% -format '%[fx:mean]' info:)
    echo "$dark $light"
}
titled=
for _ in $(seq 10); do
    import -window root "$shots/decorated.png"
    read -r dark light <<<"$(title_bar "$@")"
    awk -v d="$dark" -v l="$light" 'BEGIN { exit !(d > 0.6 && l > 0.005) }' && { titled=yes; break; }
    sleep 0.3
done
[ -n "$titled" ] || fail "the window has no title bar above it (band ${dark:-?} dark, ${light:-?} light; see $shots/decorated.png): is libdecor-0-plugin-1-cairo installed?"
echo "the window has a title bar: the band above it is $dark dark with ${light} light (the title)"

# The edit line is the lowest white; its right part holds no text.
edit_x=$(($3 + $1 * 3 / 4)) edit_y=$(($4 + $2 - 6))
echo "vork's window on weston: ${1}x${2} at $3,$4; the edit line at $edit_x,$edit_y"

click_edit() {
    # Screen coordinates: weston's window is at the top left of the X screen (no window manager).
    # The pointer comes in from outside it, so that weston sees it enter and move.
    xdotool mousemove --sync 1000 700
    sleep 0.1
    xdotool mousemove --sync "$edit_x" "$edit_y"
    sleep 0.2
    xdotool click 1
    sleep 0.3
}
# The window may take weston's keyboard focus a moment after it shows: tried a few times.
copied=
for _ in 1 2 3 4 5; do
    click_edit
    xdotool key End
    xdotool key shift+Home
    sleep 0.2
    xdotool key ctrl+c
    for _ in $(seq 5); do
        copied=$(timeout 5 wl-paste -n 2>/dev/null)
        [ "$copied" = "wayland line" ] && break 2
        sleep 0.2
    done
done
[ "$copied" = "wayland line" ] || fail "the Wayland clipboard holds \"$copied\", not the edit line"

# The paste, read back by copying the whole line again. Keys that came before the window had
# weston's focus back paste nothing: then it is tried again.
want="wayland line and more pasted text"
for _ in 1 2 3 4 5; do
    printf ' and more pasted text' | timeout 5 wl-copy
    # wl-copy takes weston's focus to offer the text: the window is clicked again.
    sleep 0.5
    click_edit
    xdotool key End
    xdotool key ctrl+v
    sleep 0.3
    xdotool key shift+Home
    sleep 0.2
    xdotool key ctrl+c
    for _ in $(seq 5); do
        sleep 0.2
        copied=$(timeout 5 wl-paste -n 2>/dev/null)
        [ "$copied" = "$want" ] && break 2
    done
    [ "$copied" = "wayland line" ] || break
done
import -window root "$shots/pasted.png"
[ "$copied" = "$want" ] || fail "after the paste the edit line copies as \"$copied\", not \"$want\""
echo "PASS: the window opens on Wayland and copies to and pastes from its clipboard; without a seat it says so"
exit 0
