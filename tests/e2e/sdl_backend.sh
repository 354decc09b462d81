#!/usr/bin/env bash
# The sdl back end under Xvfb: a window with a known pattern, keys, text, mouse, wheel, resize,
# the host clipboard both ways and native message boxes, checked through the events the smoke
# program prints, xclip and screenshots.
#   usage: sdl_backend.sh <build-dir> <source-dir>
set -u

. "$(dirname "$0")/lib/xvfb.sh"

if [ "${1:-}" != --inner ]; then
    build=${1:?usage: sdl_backend.sh <build-dir> <source-dir>}
    need_tools xdotool xclip import convert timeout xwininfo
    smoke=$build/tests/sdl_smoke
    [ -x "$smoke" ] || fail "$smoke is not built"
    make_work_folder
    run_inside_xvfb 150 "$0" "$smoke" "$work"
    status=$?
    if [ $status -ne 0 ] && [ -f "$work/log" ]; then
        echo "--- smoke program output"
        cat "$work/log"
    fi
    [ -n "${SDL_E2E_KEEP:-}" ] && cp "$work"/*.png "$SDL_E2E_KEEP"/ 2>/dev/null
    exit $status
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
smoke=$2
work=$3
log=$work/log
failures=0
check() {  # check <description> <command...>
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
# Waits up to 10 s for a line of the log matching a fixed string.
wait_for() {
    local i
    for i in $(seq 100); do
        grep -qF -- "$1" "$log" && return 0
        sleep 0.1
    done
    return 1
}
has() { grep -qF -- "$1" "$log"; }
# The colour of a screen pixel in the last screenshot, as RRGGBB.
pixel() { timeout 20 convert "$work/shot.png" -format "%[hex:p{$1,$2}]" info: | cut -c1-6; }
shot() { timeout 20 import -window root "$work/$1.png" && cp "$work/$1.png" "$work/shot.png"; }
xdo() { timeout 10 xdotool "$@"; }

"$smoke" --seconds 90 >"$log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null' EXIT

if ! wait_for "started sdl"; then
    grep -q "cannot open a display" "$log" && exit 75
    echo "FAIL: the program did not start"
    exit 1
fi
check "the wait returns on a wake from another thread" wait_for "wake thread ok"
check "a wake before the wait returns at once, and wakes coalesce" wait_for "wake early ok"
wait_for "ready win=" || { echo "FAIL: the window never came up"; cat "$log"; exit 1; }
wid=$(xdo search --sync --name "sdl smoke")
[ -n "$wid" ] || { echo "FAIL: no X window named sdl smoke"; exit 1; }
wid=${wid%%$'\n'*}
check "the title keeps its UTF-8" [ "$(xdo getwindowname "$wid")" = "sdl smoke é" ]
eval "$(xdo getwindowgeometry --shell "$wid")"
ox=$X
oy=$Y
check "the window has the asked size" [ "${WIDTH}x${HEIGHT}" = "320x240" ]

# The pattern: red square at 20..60, green one 60..20 from the bottom right, blue elsewhere;
# its rows were handed over bottom to top through the row table.
sleep 0.3
shot pattern
check "red square at the top left" [ "$(pixel $((ox + 30)) $((oy + 30)))" = FF0000 ]
check "green square at the bottom right" [ "$(pixel $((ox + 280)) $((oy + 200)))" = 00FF00 ]
check "background in the middle" [ "$(pixel $((ox + 160)) $((oy + 120)))" = 2040C0 ]

# Keyboard focus follows the pointer without a window manager.
xdo mousemove $((ox + 100)) $((oy + 80))
xdo windowfocus --sync "$wid" 2>/dev/null
sleep 0.2
xdo type --delay 30 "aZ5"
xdo key --delay 30 F5 Home Next BackSpace Return Tab ctrl+Left shift+F12 Delete KP_Enter
wait_for "vk=0x2E" >/dev/null
sleep 0.3
check "letter a: key A, text a" has "event KEY_DOWN win=1 vk=0x41 mods=0"
check "text of a" has "cp=U+0061"
check "Z with Shift" has "vk=0x5A mods=1"
check "text of Z" has "cp=U+005A"
check "digit 5" has "vk=0x35 mods=0"
check "key up reported" has "event KEY_UP win=1 vk=0x41"
check "F5" has "vk=0x74 mods=0"
check "Home" has "vk=0x24 mods=0"
check "Page Down" has "vk=0x22 mods=0"
check "Backspace" has "vk=0x08 mods=0"
check "Enter" has "vk=0x0D mods=0"
check "Tab" has "vk=0x09 mods=0"
check "Ctrl+Left" has "vk=0x25 mods=2"
check "Shift+F12" has "vk=0x7B mods=1"
check "Delete" has "vk=0x2E mods=0"
check "control keys type no text (three texts only)" [ "$(grep -c 'event TEXT' "$log")" = 3 ]
xdo key alt+f
xdo keydown Alt_R key q keyup Alt_R
check "left Alt is Alt" wait_for "vk=0x46 mods=4"
check "right Alt (AltGr) is Ctrl+Alt" wait_for "vk=0x51 mods=6"
# xdotool types é by remapping a spare key for a moment; under load the program may look the
# key up after the mapping is gone, so give it a few tries.
type_eacute() {
    local try i
    for try in 1 2 3; do
        xdo type --delay 100 "é"
        for i in $(seq 20); do has "cp=U+00E9" && return 0; sleep 0.1; done
    done
    return 1
}
check "non-ASCII text comes as its code point" type_eacute

# Mouse: positions in window pixels, the three buttons, wheel notches; a click paints.
xdo mousemove $((ox + 100)) $((oy + 80)) click 1
xdo mousemove $((ox + 200)) $((oy + 150)) click 3
xdo click 2
xdo click 4
xdo click 5
sleep 0.5
check "left press at 100,80" has "event MOUSE_DOWN win=1 x=100 y=80 button=0"
check "left release" has "event MOUSE_UP win=1 x=100 y=80 button=0"
check "right press at 200,150" has "event MOUSE_DOWN win=1 x=200 y=150 button=1"
check "middle press" has "event MOUSE_DOWN win=1 x=200 y=150 button=2"
check "motion" has "event MOUSE_MOVE win=1 x=200 y=150"
check "wheel away from the user" has "event WHEEL win=1 x=200 y=150 wheel=1"
check "wheel toward the user" has "event WHEEL win=1 x=200 y=150 wheel=-1"
shot clicked
check "the click's square was presented" [ "$(pixel $((ox + 100)) $((oy + 80)))" = FFFF00 ]
check "the squares of the right and middle clicks" [ "$(pixel $((ox + 205)) $((oy + 155)))" = FFFF00 ]

# Host clipboard: ours to the host, and the host's back with CR LF made LF.
xdo key ctrl+c
check "Ctrl+C reaches the program" wait_for "clipboard set"
check "the host clipboard has our UTF-8 text" \
    [ "$(timeout 5 xclip -o -selection clipboard)" = "$(printf 'smoke clipboard \303\251\nline two')" ]
printf 'from host \342\202\254\r\nsecond\rthird' | timeout 20 xclip -i -selection clipboard 2>/dev/null
xdo key ctrl+v
check "the host clipboard read back with LF line ends" \
    wait_for "clipboard get [from host €\\nsecond\\nthird]"
printf 'bad \377 byte' | timeout 20 xclip -i -selection clipboard 2>/dev/null
xdo key ctrl+v
check "malformed UTF-8 from the host becomes U+FFFD" wait_for "clipboard get [bad $(printf '\357\277\275') byte]"

# Resize from outside: one RESIZED with the new size, and the new image fills the window.
xdo windowsize --sync "$wid" 400 300
check "resize reported" wait_for "event RESIZED win=1 size=400x300"
sleep 0.5
shot resized
check "green square moved with the bottom right" [ "$(pixel $((ox + 360)) $((oy + 260)))" = 00FF00 ]

# Message boxes: modal, answered from the keyboard. The box's window has no name xdotool can
# search for, so xwininfo finds it.
answer_box() {  # answer_box <key> <answer key> <expected answer> [shot]
    local before info box bx by i
    before=$(grep -c "messagebox answer" "$log")
    xdo windowfocus --sync "$wid" 2>/dev/null
    xdo mousemove $((ox + 100)) $((oy + 80))
    xdo key "$1"
    for i in $(seq 50); do
        info=$(timeout 5 xwininfo -name "smoke box" 2>/dev/null) && break
        sleep 0.1
    done
    [ -n "$info" ] || { echo "no message box window"; return 1; }
    box=$(sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p' <<<"$info")
    bx=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    by=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    xdo mousemove $((bx + 5)) $((by + 5))
    xdo windowfocus "$((box))" 2>/dev/null
    sleep 0.3
    [ "${4:-}" = shot ] && shot messagebox
    xdo key "$2"
    for i in $(seq 50); do
        [ "$(grep -c "messagebox answer" "$log")" -gt "$before" ] && break
        sleep 0.1
    done
    [ "$(grep "messagebox answer" "$log" | tail -1)" = "messagebox answer=$3" ]
}
check "OK/Cancel box: Enter answers OK" answer_box m Return 1 shot
check "OK/Cancel box: Esc answers Cancel" answer_box m Escape 2
check "Yes/No box: Enter answers Yes" answer_box y Return 6
check "Yes/No box: Esc answers No" answer_box y Escape 7

# The bell never blocks, with or without audio.
xdo windowfocus --sync "$wid" 2>/dev/null
xdo mousemove $((ox + 100)) $((oy + 80))
xdo key b
check "beep returns" wait_for "beep done"

xdo key Escape
for i in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && kill $pid
wait $pid
status=$?
check "ends on Esc with status 0" [ $status -eq 0 ]
check "said goodbye" has "bye escape"

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all sdl back-end checks passed"
