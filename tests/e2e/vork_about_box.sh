#!/usr/bin/env bash
# The About box of the real vork window under Xvfb is a dialog box as desktops expect one:
# transient for the main window (WM_TRANSIENT_FOR), of the dialog type, out of the task bar,
# of a fixed size (minimum = maximum size hints) and centred over the main window. Then the
# same under openbox: the box opens over the window, a click on the main window leaves the box
# above it, it can be neither resized nor maximised, and Enter closes it; and under i3, which
# floats it at its own size over the tiled window and keeps it above.
#   usage: vork_about_box.sh <build-dir> <source-dir>
# Screenshots stay in <build-dir>/e2e-shots/vork_about_box/.
set -u

. "$(dirname "$0")/lib/xvfb.sh"
. "$(dirname "$0")/lib/vork.sh"

if [ "${1:-}" != --inner ]; then
    run_vork_script "$0" "${1:?usage: vork_about_box.sh <build-dir> <source-dir>}" 120 xdotool xprop xwininfo import openbox i3
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
start_inner "$@"
wm_pid=
trap '[ -n "$wm_pid" ] && kill $wm_pid 2>/dev/null' EXIT

# Where window $1 is on the screen, as "X Y WIDTH HEIGHT" of its own area (without a frame).
placed() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }'
}
# Opens the About box from the keyboard; sets $box and its place $BX $BY $BW $BH.
open_about() {
    xdo key alt+a
    box=$(wait_for_window '^About VORK$') || { bad "no About box opened"; return 1; }
    sleep 0.5
    read -r BX BY BW BH <<<"$(placed "$box")"
    echo "About box $box at $BX,$BY, ${BW}x$BH"
}
# The box's middle is within ${2:-2} px of the main window's.
check_centred() {
    local slack=${2:-2}
    local MX MY MW MH
    read -r MX MY MW MH <<<"$(placed "$wid")"
    local dx=$((BX + BW / 2 - MX - MW / 2)) dy=$((BY + BH / 2 - MY - MH / 2))
    if [ ${dx#-} -le "$slack" ] && [ ${dy#-} -le "$slack" ]; then ok "$1: the box is centred over the window"
    else bad "$1: the box's middle is off the window's by $dx,$dy (window at $MX,$MY ${MW}x$MH)"; fi
}

# ---- Without a window manager: the properties ----------------------------------------------
start_vork
open_about || exit 1
shot about
props=$(xprop -id "$box")
owner=$(printf '0x%x' "$wid")
grep -q "^WM_TRANSIENT_FOR(WINDOW): window id # $owner\$" <<<"$props" && ok "transient for the main window" ||
    bad "WM_TRANSIENT_FOR is not $owner: $(grep TRANSIENT <<<"$props")"
grep -q "^_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG\$" <<<"$props" && ok "of the dialog type" ||
    bad "window type: $(grep _NET_WM_WINDOW_TYPE <<<"$props")"
grep -q "^_NET_WM_STATE(ATOM) = .*_NET_WM_STATE_SKIP_TASKBAR" <<<"$props" && ok "out of the task bar" ||
    bad "state: $(grep _NET_WM_STATE <<<"$props")"
min=$(sed -n 's/^\t*program specified minimum size: //p' <<<"$props")
max=$(sed -n 's/^\t*program specified maximum size: //p' <<<"$props")
[ -n "$min" ] && [ "$min" = "$max" ] && ok "of a fixed size ($min)" || bad "size hints: minimum '$min', maximum '$max'"
check_centred "no window manager"
xdo key Return
sleep 0.5
xdotool search --onlyvisible --name '^About VORK$' >/dev/null && bad "Enter did not close the box"
close_vork "vork ends when closed"

# ---- Under openbox: placement, stacking, size ----------------------------------------------
mkdir -p "$work/wm"
# The window managers keep their logs and sockets in the work folder.
HOME=$work/wm XDG_CACHE_HOME=$work/wm openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 1
start_vork
open_about || exit 1
check_centred "openbox"
# A click on the main window (its pane) must not bring it over the box.
xdo mousemove $((X + 100)) $((Y + 300))
xdo click 1
sleep 0.5
shot openbox_after_click
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
pos_main= pos_box= i=0
for w in $stacking; do
    i=$((i + 1))
    [ $((w)) -eq "$wid" ] && pos_main=$i
    [ $((w)) -eq "$box" ] && pos_box=$i
done
[ -n "$pos_box" ] && [ -n "$pos_main" ] && [ "$pos_box" -gt "$pos_main" ] && ok "openbox keeps the box above the window after a click on it" ||
    bad "stacking after the click: $stacking (window $wid, box $box)"
actions=$(xprop -id "$box" _NET_WM_ALLOWED_ACTIONS)
grep -qE "_NET_WM_ACTION_(RESIZE|MAXIMIZE)" <<<"$actions" && bad "openbox lets the box be resized or maximised: $actions" ||
    ok "openbox allows neither resizing nor maximising the box"
xdo windowsize "$box" 900 700
sleep 0.5
read -r _ _ width height <<<"$(placed "$box")"
[ "$width" = "$BW" ] && [ "$height" = "$BH" ] && ok "openbox keeps the box's size" ||
    bad "the box was resized to ${width}x$height"
xdo windowactivate --sync "$box" 2>/dev/null
xdo key Return
sleep 0.5
xdotool search --onlyvisible --name '^About VORK$' >/dev/null && bad "Enter did not close the box under openbox"
close_vork "vork ends when closed under openbox"
kill $wm_pid
wait $wm_pid 2>/dev/null
wm_pid=

# ---- Under i3: a tiling window manager floats the box over the window ----------------------
printf '# i3 config file (v4)\nfont pango:monospace 8\n' >"$work/i3.conf"
XDG_RUNTIME_DIR=$work/wm i3 -c "$work/i3.conf" >"$work/i3.log" 2>&1 &
wm_pid=$!
sleep 1
start_vork
open_about || exit 1
shot i3
# i3 puts its title bar above the place asked for a floating window: a title bar's height off.
check_centred "i3" 24
[ "$BW" -lt 500 ] && [ "$BH" -lt 200 ] && ok "i3 floats the box at its own size (${BW}x$BH)" ||
    bad "i3 gave the box ${BW}x$BH"
xdo mousemove $((X + 50)) $((Y + 200))
xdo click 1
sleep 0.5
top=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g' | awk '{ print $NF }')
[ $((top)) -eq "$box" ] && ok "i3 keeps the box above the window after a click on it" || bad "i3 stacks $top on top"
xdo key Return
sleep 0.5
close_vork "vork ends when closed under i3"
[ $failures -eq 0 ] && echo "PASS: the About box is a fixed-size dialog of the window, over it, kept above it"
exit $((failures > 0))
