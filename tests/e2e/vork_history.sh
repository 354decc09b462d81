#!/usr/bin/env bash
# The edit line and the pane from the keyboard in the real vork window under Xvfb with the sdl
# back end, driven with xdotool: Shift+PgUp/PgDn and Ctrl+Home/End page the pane (the first
# row read back through a selection copied with Ctrl+C and xclip), a dragged thumb moves the
# text before it is released, Up recalls a run line that then runs again, also after a restart,
# a middle click pastes the primary selection, Ctrl+R searches the history and runs the match,
# Ctrl+W and Ctrl+Z edit the line. The history lives in the work folder.
# Screenshots stay in <build-dir>/e2e-shots/vork_history/.
#   usage: vork_history.sh <build-dir> <source-dir>
set -u

. "$(dirname "$0")/lib/xvfb.sh"
. "$(dirname "$0")/lib/vork.sh"

if [ "${1:-}" != --inner ]; then
    run_vork_script "$0" "${1:?usage: vork_history.sh <build-dir> <source-dir>}" 180 xdotool xclip import compare
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
start_inner "$@"

cd "$work"
export XDG_STATE_HOME=$work/state
history=$XDG_STATE_HOME/vork/history
for i in $(seq 1 200); do printf 'line %04d abcdefghijklmnopqrstuvwxyz\n' "$i"; done >lines.txt
printf 'small one\nsmall two\n' >small.txt  # compared with itself: a run that writes a file
line() { sed -n "${1}p" lines.txt; }

# Waits up to 5 s for the redirect file $2 of a comparison to hold its closing message.
expect_file() {
    local what=$1 file=$2
    for _ in $(seq 50); do
        [ -s "$file" ] && { ok "$what"; return 0; }
        sleep 0.1
    done
    bad "$what: no $file"
}

start_vork type lines.txt

# The default window's 23 whole rows show lines 178-200 after the run. The edit line's middle
# lies at (390, 412) of the client area.
editX=$((X + 390))
editY=$((Y + bar + 412))
barX=$((X + 21 + 598 - 1 - 8))

# Selects the first 9 characters of the pane's first row and copies them with Ctrl+C.
copy_first_row() {
    xdo mousemove "$(cellX 0)" "$(cellY 0)"
    sleep 0.1
    xdo mousedown 1
    xdo mousemove "$(cellX 4)" "$(cellY 0)"
    sleep 0.1
    xdo mousemove "$(cellX 9)" "$(cellY 0)"
    sleep 0.1
    xdo mouseup 1
    sleep 0.2
    xdo key ctrl+c
    sleep 0.2
}

expect_first_row() {  # what, line number (from 1)
    line "$2" | cut -c1-9 >want-row.txt
    copy_first_row
    expect_clip "$1: the first row shows line $2" want-row.txt
}

# ---- The pane from the keyboard; the caret stays in the edit line --------------------------
expect_first_row "after the run" 178
xdo key shift+Prior
sleep 0.3
shot shift-pgup
expect_first_row "Shift+PgUp pages up" 155
xdo key shift+Up
sleep 0.2
expect_first_row "Shift+Up a line up" 154
xdo key ctrl+Home
sleep 0.2
expect_first_row "Ctrl+Home the first page" 1
xdo key shift+Next
sleep 0.2
expect_first_row "Shift+PgDn pages down" 24
xdo key ctrl+End
sleep 0.2
expect_first_row "Ctrl+End the last page" 178

# ---- A live thumb drag ------------------------------------------------------------------------
# The pane's client area is 372 rows: arrows of 16, a thumb of 16, 324 rows of travel; after
# the run the thumb is at the bottom of the track.
crop="590x360+$((paneX))+$((paneY))"
import -window root -crop "$crop" before-drag.png
thumbY=$((paneY + 16 + 324 + 8))
xdo mousemove "$barX" "$thumbY"
sleep 0.1
xdo mousedown 1
for dy in 20 40 60 80 100; do
    xdo mousemove "$barX" $((thumbY - dy))
    sleep 0.05
done
sleep 0.4
import -window root -crop "$crop" during-drag.png
shot thumb-held
changed=$(compare -metric AE before-drag.png during-drag.png null: 2>&1 | cut -d' ' -f1)
if [ "${changed:-0}" != 0 ] 2>/dev/null && [ "${changed:-0}" -gt 100 ] 2>/dev/null; then
    ok "the text moves while the thumb is held ($changed pixels changed)"
else
    bad "the text did not move during the drag (compare said: $changed)"
fi
xdo mouseup 1
sleep 0.3
# Released 100 rows up: thumb position (224 x 100 + 162) / 324 = 69, top line 69 x 177 / 100.
expect_first_row "the released thumb" $((69 * 177 / 100 + 1))
xdo key ctrl+End
sleep 0.2

# ---- History ----------------------------------------------------------------------------------
xdo key Escape
xdo type --delay 30 'small.txt small.txt >out1.txt'
xdo key Return
sleep 0.5
expect_file "a typed line runs" out1.txt
rm -f out1.txt
xdo key Escape Up
sleep 0.2
shot history-up
xdo key Return
expect_file "Escape, Up, Enter runs the last line again" out1.txt
rm -f out1.txt
printf 'type lines.txt\nsmall.txt small.txt >out1.txt\n' >want-history.txt
cmp -s "$history" want-history.txt && ok "the history file holds the run lines once each" ||
    bad "the history file holds: $(cat "$history" 2>&1)"

# ---- Middle click pastes the primary selection ------------------------------------------------
printf 'small.txt small.txt >out2.txt' | xclip -selection primary
sleep 0.3
xdo key Escape
xdo mousemove "$editX" "$editY"
sleep 0.1
xdo click 2
sleep 0.3
shot middle-click
xdo key Return
expect_file "a middle click pasted the primary selection into the edit line" out2.txt

# ---- Ctrl+R searches the history; the shell's line keys ---------------------------------------
# History now: type lines.txt, small.txt small.txt >out1.txt, small.txt small.txt >out2.txt.
rm -f out1.txt out2.txt
xdo key Escape
xdo type --delay 30 'kept text'
xdo key ctrl+r
sleep 0.2
xdo type --delay 30 'out'
sleep 0.2
shot ctrl-r
xdo key ctrl+r
sleep 0.2
xdo key Return
expect_file "Ctrl+R, 'out', Ctrl+R again, Enter runs the older line that holds it" out1.txt
[ ! -e out2.txt ] && ok "the newer match did not run" || bad "out2.txt was written"
rm -f out1.txt
xdo key ctrl+r
xdo type --delay 30 'out2'
xdo key Escape
sleep 0.2
xdo key ctrl+a ctrl+c
sleep 0.2
printf 'small.txt small.txt >out1.txt' >want-line.txt
expect_clip "Escape gives the command line back as it was" want-line.txt
xdo key End ctrl+w ctrl+w
sleep 0.2
xdo type --delay 30 'other.txt'
sleep 0.2
xdo key ctrl+z
sleep 0.2
xdo key ctrl+a ctrl+c
sleep 0.2
printf 'small.txt ' >want-line.txt
expect_clip "Ctrl+W twice takes two words, Ctrl+Z takes back what was typed after" want-line.txt

close_vork

# ---- After a restart -------------------------------------------------------------------------
# The history ends with the line Ctrl+R ran again (>out1.txt), after >out2.txt.
rm -f out1.txt out2.txt
start_vork
xdo key Up Up
sleep 0.2
shot history-after-restart
xdo key Return
expect_file "after a restart Up recalls the lines of the session before" out2.txt

close_vork

[ $failures -eq 0 ] || { cat "$work/log"; exit 1; }
echo "all checks passed"
