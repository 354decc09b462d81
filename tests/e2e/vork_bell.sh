#!/usr/bin/env bash
# The bell of the real vork window under Xvfb rings the display's bell and marks the window
# urgent while it has no focus:
#  - a middle click on the edit line with a primary selection too long for it (the paste is
#    cut short, and the window beeps) rings the X bell for vork's window (an XkbBellNotify);
#  - with the focus in the window its WM_HINTS carry no urgency; with the focus in another
#    window the same beep sets the urgency hint, and the focus coming back clears it.
#   usage: vork_bell.sh <build-dir> <source-dir>
# Screenshots stay in <build-dir>/e2e-shots/vork_bell/.
set -u

. "$(dirname "$0")/lib/xvfb.sh"
. "$(dirname "$0")/lib/vork.sh"

if [ "${1:-}" != --inner ]; then
    run_vork_script "$0" "${1:?usage: vork_bell.sh <build-dir> <source-dir>}" 120 xdotool xclip import
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
start_inner "$@"
cc -o "$work/x11_watch" "$(dirname "$0")/lib/x11_watch.c" -lX11 || fail "x11_watch does not build"
"$work/x11_watch" bells >"$work/bells.txt" 2>/dev/null &
watch_pid=$!
decoy_pid= xclip_pid=
trap 'kill $watch_pid $decoy_pid $xclip_pid 2>/dev/null' EXIT
start_vork
hex=$(printf '0x%x' "$wid")

# More than the edit line holds (30,000 characters) as the primary selection.
head -c 31000 /dev/zero | tr '\0' y >"$work/long.txt"
xclip -selection primary -loops 0 "$work/long.txt" 2>/dev/null &
xclip_pid=$!
sleep 0.5

# Waits up to 3 s for the $1-th bell of vork's window.
wait_bells() {
    for _ in $(seq 30); do
        [ "$(grep -c "^bell $hex\$" "$work/bells.txt")" -ge "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
middle_click_edit() {
    xdo mousemove $((X + 450)) $((Y + HEIGHT - 28))
    sleep 0.2
    xdo click 2
}

middle_click_edit
if wait_bells 1; then ok "the beep rings the X bell for vork's window"; else bad "no X bell for $hex: $(cat "$work/bells.txt")"; fi
shot focused
if "$work/x11_watch" urgent "$wid"; then bad "the focused window was marked urgent"; else ok "a focused window is not marked urgent"; fi

"$work/x11_watch" decoy >"$work/decoy.txt" 2>/dev/null &
decoy_pid=$!
for _ in $(seq 30); do [ -s "$work/decoy.txt" ] && break; sleep 0.1; done
sleep 0.5
middle_click_edit
wait_bells 2 || bad "no X bell while the window has no focus"
urgent=no
for _ in $(seq 20); do
    "$work/x11_watch" urgent "$wid" && { urgent=yes; break; }
    sleep 0.1
done
[ $urgent = yes ] && ok "without the focus the beep marks the window urgent" || bad "the window has no urgency hint"
shot unfocused

xdo windowfocus --sync "$wid"
xdo mousemove $((X + 300)) $((Y + 200))
cleared=no
for _ in $(seq 30); do
    "$work/x11_watch" urgent "$wid" || { cleared=yes; break; }
    sleep 0.1
done
[ $cleared = yes ] && ok "the focus clears the urgency hint" || bad "the urgency hint stayed after the focus came"

close_vork "vork ends when closed"
[ $failures -eq 0 ] && echo "PASS: the bell rings the display's bell and marks an unfocused window urgent"
exit $((failures > 0))
