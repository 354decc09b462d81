#!/usr/bin/env bash
# Selection and copy in the real vork window under Xvfb with the sdl back end, driven with
# xdotool: a stream selection dragged with the mouse and copied with Edit > Copy, then Block Mode
# and a block selection copied the same way; the host clipboard read with xclip (UTF-8, LF).
# Also scrolls the pane with the scroll bar's arrow and track, opens the Display menu and the
# About box (a file dropped afterwards still reaches the command line), and checks each step. Screenshots of
# each stay in <build-dir>/e2e-shots/vork_selection/.
#   usage: vork_selection.sh <build-dir> <source-dir>
set -u

. "$(dirname "$0")/lib/xvfb.sh"
. "$(dirname "$0")/lib/vork.sh"

if [ "${1:-}" != --inner ]; then
    run_vork_script "$0" "${1:?usage: vork_selection.sh <build-dir> <source-dir>}" 180 xdotool xclip import convert compare xprop
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
start_inner "$@"
cc -o "$work/xdnd_drop" "$(dirname "$0")/lib/xdnd_drop.c" -lX11 || fail "xdnd_drop does not build"

cd "$work"
# 200 numbered lines; the window shows the last of them after the start-up run.
for i in $(seq 1 200); do printf 'line %04d abcdefghijklmnopqrstuvwxyz\n' "$i"; done >lines.txt
line() { sed -n "${1}p" lines.txt; }

start_vork type lines.txt

# The icon drawn in code is on the native window.
xprop -id "$wid" _NET_WM_ICON 2>/dev/null | grep -q 'Icon (32 x 32)' && ok "the window carries the 32 x 32 VorkIcon" ||
    bad "no 32 x 32 icon on the window: $(xprop -id "$wid" _NET_WM_ICON 2>&1 | head -c 200)"

# The default window's 23 whole rows show lines 178-200.
top=178  # the stored line (counted from 1) on the first row


# ---- A stream selection: line 180 column 5 to line 182 column 10 ---------------------------
drag 5 2 10 4
shot stream-highlight
edit_copy edit-menu-open
{ line $((top + 2)) | cut -c6-; line $((top + 3)); line $((top + 4)) | cut -c1-10; } >want-stream.txt
expect_clip "a dragged stream selection copied with Edit > Copy" want-stream.txt

# ---- Block Mode by keyboard, then a block: columns 3 to 8 of lines 184 to 187 ---------------
xdo key alt+e
sleep 0.3
xdo key b
sleep 0.3
drag 3 6 9 9
shot block-highlight
edit_copy edit-menu-block
for n in 184 185 186 187; do line $n | cut -c4-9; done >want-block.txt
expect_clip "a dragged block selection copied with Edit > Copy" want-block.txt

# ---- The scroll bar: three clicks on the up arrow, then one on the track above the thumb ----
barX=$((X + 21 + 598 - 1 - 8))
for _ in 1 2 3; do
    xdo mousemove "$barX" $((paneY + 6)) click 1
    sleep 0.15
done
sleep 0.3
shot scrolled-three-lines
# Copies the first row's first nine columns and checks they hold stored line $2.
expect_first_row() {
    drag 0 0 9 0
    edit_copy "$3"
    line "$2" | cut -c1-9 >want-row.txt
    expect_clip "$1" want-row.txt
}
# Block Mode off again; the copies below are stream selections.
xdo key alt+e
sleep 0.3
xdo key b
sleep 0.3
expect_first_row "after three line scrolls the first row shows line 175" 175 edit-menu-scrolled
# The thumb sits near the bottom of the track (the view is near the end), so a click just below
# the up arrow is on the track above it: one page up, 23 rows, to line 152.
xdo mousemove "$barX" $((paneY + 40)) click 1
sleep 0.5
shot paged-up
expect_first_row "a click on the track above the thumb pages up to line 152" 152 edit-menu-paged

# ---- The Display menu and the About box -----------------------------------------------------
# The Display popup appears under its title and goes away with Escape: the screen below the
# menu bar differs from before while it is open and is the same again after.
menu_area() { import -window root -crop "200x70+$((X + 100))+$((Y + bar + 1))" "$1"; }
differs() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" != 0 ]; }
menu_area menu-before.png
xdo key alt+d
sleep 0.4
shot display-menu-open
menu_area menu-open.png
differs menu-before.png menu-open.png && ok "Alt+D opens the Display popup" || bad "Alt+D drew no popup"
xdo key Escape Escape
sleep 0.3
menu_area menu-after.png
differs menu-before.png menu-after.png && bad "the Display popup stayed on the screen" || ok "Escape closes the Display popup"
xdo key alt+a
sleep 0.6
shot about-box
about=$(xdotool search --onlyvisible --name '^About VORK$' 2>/dev/null | head -1)
[ -n "$about" ] && ok "About! opens the About box" || bad "no About box"
xdo key Return
sleep 0.4
about=$(xdotool search --onlyvisible --name '^About VORK$' 2>/dev/null | head -1)
[ -z "$about" ] && ok "Enter closes the About box" || bad "the About box stayed open"

# A file dropped after the About box has been open still goes in at the caret of the command
# line (read back by selecting the line and copying it with Ctrl+C).
xdo windowfocus --sync "$wid"
xdo mousemove $((X + 300)) $((Y + 200))
sleep 0.3
printf 'dropped\n' >dropped.txt
xdo key End shift+Home Delete
"$work/xdnd_drop" "$wid" $((X + 300)) $((Y + 200)) "$work/dropped.txt" || bad "the drop after About was not taken"
sleep 0.4
shot dropped-after-about
xdo key End shift+Home ctrl+c
printf '%s' "$work/dropped.txt" >want-drop.txt
expect_clip "a file dropped after the About box was open goes into the command line" want-drop.txt

# The About box destroyed by another client (as a window manager's kill does): the main window
# is enabled again, so the close below still ends the program.
xdo windowfocus --sync "$wid"
xdo mousemove $((X + 300)) $((Y + 200))
sleep 0.3
xdo key alt+a
sleep 0.6
about=$(xdotool search --onlyvisible --name '^About VORK$' 2>/dev/null | head -1)
[ -n "$about" ] && xdo windowclose "$about"
sleep 0.5

# ---- Closing the window ends the program with status 0 --------------------------------------
"$work/send_close" "$wid"
if ! wait_end "$pid"; then
    bad "closing the window did not end vork"
elif [ "$ended" -eq 0 ]; then
    ok "closing the window ends vork with status 0"
else
    bad "vork ended with status $ended"
fi

[ $failures -eq 0 ] || { cat "$work/log"; exit 1; }
echo "all checks passed"
