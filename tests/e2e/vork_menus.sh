#!/usr/bin/env bash
# The real vork window's popup menus under Xvfb are windows of their own on the screen:
#  - a popup is an override-redirect window of its own, shown below its title;
#  - with the window near the screen's bottom the Display menu opens above its title and
#    stays on the screen; near the right edge it is moved left to stay on it; on a window
#    smaller than the menu it is shown whole;
#  - its items answer the mouse there (a click chooses one: the check mark moves), a press on
#    the title dragged into the popup and let go on an item chooses it, and the keys work;
#  - while a report waits at "-- more --" a click opens the popup and a click on an item acts;
#  - under openbox, with the window near the bottom, the same (the frame's title bar between).
#   usage: vork_menus.sh <build-dir> <source-dir>
# Screenshots stay in <build-dir>/e2e-shots/vork_menus/.
set -u

. "$(dirname "$0")/lib/xvfb.sh"
. "$(dirname "$0")/lib/vork.sh"

if [ "${1:-}" != --inner ]; then
    run_vork_script "$0" "${1:?usage: vork_menus.sh <build-dir> <source-dir>}" 120 xdotool xwininfo xprop import compare openbox
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
start_inner "$@"
SCREEN_W=1024 SCREEN_H=768

# vork's mapped override-redirect window of the popup-menu type, as "id x y width height";
# nothing when there is none (a window manager has override-redirect windows of its own).
popup_window() {
    local w info
    for w in $(xwininfo -root -children | awk '/^ +0x/ { print $1 }'); do
        info=$(xwininfo -id "$w")
        grep -q "Override Redirect State: yes" <<<"$info" && grep -q "Map State: IsViewable" <<<"$info" || continue
        xprop -id "$w" WM_CLASS _NET_WM_WINDOW_TYPE | tr '\n' ' ' |
            grep -q '"vork".*_NET_WM_WINDOW_TYPE_POPUP_MENU' || continue
        awk -v id="$w" '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
            /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print id, x, y, w, h }' <<<"$info"
        return 0
    done
}
# Waits up to 3 s for a popup window ($1 yes) or for none ($1 no); sets PID_ PX PY PW PH.
wait_popup() {
    local found
    for _ in $(seq 30); do
        found=$(popup_window)
        if [ "$1" = yes ] && [ -n "$found" ]; then read -r PWIN PX PY PW PH <<<"$found"; return 0; fi
        [ "$1" = no ] && [ -z "$found" ] && return 0
        sleep 0.1
    done
    return 1
}
# The window's place now (it may have been moved): X Y of its own area on the screen.
where() {
    read -r X Y <<<"$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        END { print x, y }')"
}
# The Display title on the bar and the middle of the popup's item row $1 (0 first).
display_title() { echo "$((X + 112)) $((Y + bar / 2))"; }
item_y() { echo $((PY + 1 + $1 * bar + bar / 2)); }
# The check column of item row $1 of the open popup, into file $2.
check_column() { import -window root -crop "14x$((bar - 2))+$((PX + 2))+$((PY + 2 + $1 * bar))" "$2"; }
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
click_display() {
    read -r tx ty <<<"$(display_title)"
    xdo mousemove "$tx" "$ty"
    sleep 0.1
    xdo click 1
}

start_vork

# ---- Where the popup opens -----------------------------------------------------------------
where
click_display
if wait_popup yes; then
    ok "the Display menu is an override-redirect popup-menu window of its own (${PW}x$PH at $PX,$PY)"
    [ "$PY" -eq $((Y + bar)) ] && ok "it opens just below the menu bar" || bad "it opens at y $PY, not $((Y + bar))"
else
    bad "no override-redirect popup window appeared"
fi
shot below
xdo key Escape Escape
wait_popup no || bad "Escape left the popup window on the screen"

xdo windowmove "$wid" 300 $((SCREEN_H - 60))
sleep 0.5
where
click_display
if wait_popup yes; then
    shot near-bottom
    [ $((PY + PH)) -le $SCREEN_H ] && [ "$PY" -ge 0 ] && ok "near the screen's bottom the popup stays on the screen" ||
        bad "the popup runs off the screen: $PY..$((PY + PH))"
    [ $((PY + PH)) -le "$Y" ] && ok "it opens above its title" || bad "it does not open above the bar (${PY}+$PH, bar at $Y)"
    # Its pixels are the menu's: not the desktop's black.
    colours=$(import -window root -crop "${PW}x$PH+$PX+$PY" -format '%k' info:)
    [ "$colours" -gt 2 ] && ok "the popup is drawn on the screen ($colours colours)" || bad "the popup shows $colours colours"
else
    bad "no popup near the screen's bottom"
fi

# ---- The mouse and the keys on it ----------------------------------------------------------
check_column 1 oem-before.png  # the OEM set is the one checked at the start
xdo mousemove $((PX + 40)) "$(item_y 2)"  # Courier
sleep 0.2
xdo click 1
wait_popup no || bad "the click on an item left the popup open"
click_display
wait_popup yes || bad "the popup did not open again"
check_column 2 courier-after.png
check_column 1 oem-after.png
same oem-before.png courier-after.png && ! same oem-before.png oem-after.png &&
    ok "a click on Courier in the popup window chose it (the check mark moved)" || bad "the check mark did not move to Courier"
shot courier-chosen
xdo key Escape Escape
wait_popup no

# Pressed on the title, dragged into the popup and let go on OEM.
read -r tx ty <<<"$(display_title)"
xdo mousemove "$tx" "$ty"
xdo mousedown 1
wait_popup yes || bad "a press on the title opened no popup"
xdo mousemove $((PX + 40)) "$(item_y 3)"
sleep 0.1
xdo mousemove $((PX + 40)) "$(item_y 1)"
sleep 0.2
xdo mouseup 1
wait_popup no || bad "letting go on an item left the popup open"
click_display
wait_popup yes
check_column 1 oem-again.png
same oem-before.png oem-again.png && ok "a drag from the title let go on OEM chose it" || bad "the drag did not choose OEM"
xdo key Escape Escape
wait_popup no

# The keys: Alt+D, Down twice, Enter chooses Courier again.
xdo key alt+d
wait_popup yes || bad "Alt+D opened no popup window"
xdo key Down Down Return
wait_popup no || bad "Enter left the popup open"
click_display
wait_popup yes
check_column 2 courier-keys.png
same oem-before.png courier-keys.png && ok "Alt+D, Down, Down, Enter chose Courier" || bad "the keys did not choose Courier"
xdo key Escape Escape
wait_popup no

# Near the right edge: moved left onto the screen.
xdo windowmove "$wid" $((SCREEN_W - 150)) 100
sleep 0.5
where
click_display
if wait_popup yes; then
    shot near-right
    [ $((PX + PW)) -le $SCREEN_W ] && ok "near the right edge the popup is moved left onto the screen" ||
        bad "the popup runs off the right edge: $PX+$PW"
else
    bad "no popup near the right edge"
fi
xdo key Escape Escape
wait_popup no

# A window smaller than the menu: the popup is not cut at the window's edge.
xdo windowmove "$wid" 100 100
xdo windowsize "$wid" 400 120
sleep 0.5
read -r _ _ _ height <<<"$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }')"
where
click_display
if wait_popup yes; then
    shot small-window
    [ $((PY + PH)) -gt $((Y + height)) ] && ok "a popup taller than the window (${PH} px, the window ${height}) is shown whole" ||
        bad "the popup ends within the window: $PY+$PH, the window $Y+$height"
else
    bad "no popup on the small window"
fi
xdo key Escape Escape
wait_popup no

close_vork "vork ends when closed"
rm -f "$XDG_CONFIG_HOME/vork/win.ini"  # the next start opens at the default size, not the small one

# ---- At "-- more --" the menus answer the mouse, and their commands act; the report waits ----
report=$work/report.txt
head -c 4096 /dev/zero | tr '\0' 'a' >"$work/m.bin"
head -c 4096 /dev/zero | tr '\0' 'b' >"$work/c.bin"
start_vork "$work/m.bin" "$work/c.bin" ">$report"
sleep 1
where
lines_before=$(wc -l <"$report")
pane_shot "$work/more-before.png"
click_display
if wait_popup yes; then
    # Text Larger: below four items, a separator (7 px), two items and a separator.
    xdo mousemove $((PX + 40)) $((PY + 1 + 6 * bar + 14 + bar / 2))
    sleep 0.1
    xdo click 1
    wait_popup no || bad "at -- more -- the popup stayed open after a click on its item"
    sleep 0.5
    pane_shot "$work/more-larger.png"
    shot more-text-larger
    if ! same "$work/more-before.png" "$work/more-larger.png" && [ "$(wc -l <"$report")" = "$lines_before" ]; then
        ok "at -- more -- a click on Display and on Text Larger makes the text larger; the report waits"
    else bad "at -- more -- Display > Text Larger did nothing, or the report went on ($lines_before -> $(wc -l <"$report") lines)"; fi
else
    bad "at -- more -- a click on Display opened no popup"
fi
xdo key ctrl+0 space
sleep 0.5
[ "$(wc -l <"$report")" -gt "$lines_before" ] && ok "then a key goes on with the report" || bad "the report did not go on after a key"
close_vork "vork ends when closed at -- more --"
rm -f "$XDG_CONFIG_HOME/vork/win.ini"

# ---- Under openbox: the same place near the screen's bottom, the frame's title bar above ----
mkdir -p "$work/wm"  # openbox keeps its log there
HOME=$work/wm XDG_CACHE_HOME=$work/wm openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
trap 'kill $wm_pid 2>/dev/null' EXIT
sleep 1
start_vork
xdo windowmove "$wid" 300 $((SCREEN_H - 80))
sleep 0.5
xdo windowactivate --sync "$wid" 2>/dev/null
where
xdo key alt+d
if wait_popup yes; then
    shot openbox-near-bottom
    [ $((PY + PH)) -le "$Y" ] && [ "$PY" -ge 0 ] && ok "under openbox the popup opens above its title, on the screen" ||
        bad "under openbox the popup is at $PY+$PH (the window's area at $Y)"
    xdo mousemove $((PX + 40)) "$(item_y 0)"  # ANSI
    sleep 0.2
    xdo click 1
    wait_popup no || bad "under openbox the click on an item left the popup open"
    click_display  # opened by the mouse: no item is lit
    wait_popup yes
    check_column 0 ansi-openbox.png
    same oem-before.png ansi-openbox.png && ok "under openbox a click in the popup chose ANSI" || bad "under openbox the click chose nothing"
    xdo key Escape Escape
    wait_popup no
else
    bad "under openbox Alt+D opened no popup window"
fi
close_vork "vork ends when closed under openbox"
[ $failures -eq 0 ] && echo "PASS: popup menus are windows of their own that stay on the screen and answer mouse and keys"
exit $((failures > 0))
