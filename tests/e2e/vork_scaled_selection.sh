#!/usr/bin/env bash
# Marking and copying at VORK_SCALE=2 in the real vork window under Xvfb: the pointer's screen
# pixels are divided by the scale before they reach the window, so a drag between two known
# cells marks exactly those cells, a double click its word and Edit > Copy (clicked on the
# scaled menu bar) gives their text. Read back with xclip. Screenshots stay in
# <build-dir>/e2e-shots/vork_scaled_selection/.
#   usage: vork_scaled_selection.sh <build-dir> <source-dir>
set -u

. "$(dirname "$0")/lib/xvfb.sh"
. "$(dirname "$0")/lib/vork.sh"

if [ "${1:-}" != --inner ]; then
    # A screen that holds the doubled window whole.
    export XVFB_SCREEN=1600x1200x24
    run_vork_script "$0" "${1:?usage: vork_scaled_selection.sh <build-dir> <source-dir>}" 120 xdotool xclip import
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
start_inner "$@"
export VORK_SCALE=2
cd "$work"
printf 'first line here\nsecond: alpha beta gamma\nthird\n' >scaled.txt

start_vork type scaled.txt
[ "$WIDTH" -ge 1280 ] && ok "the window is doubled (${WIDTH}x$HEIGHT)" || bad "the window is ${WIDTH}x$HEIGHT at scale 2"

# Columns 8 to 18 of row 1: "alpha beta" and the blank before "gamma" excluded.
drag 8 1 18 1
shot drag-highlight
edit_copy
printf 'alpha beta\n' >want.txt
expect_clip "a drag from cell 8 to cell 18 of row 1 copies exactly \"alpha beta\"" want.txt

# Two rows: from column 7 of row 0 to column 6 of row 1.
drag 7 0 6 1
edit_copy
printf 'ine here\nsecond\n' >want.txt
expect_clip "a drag over two rows copies from its first cell to its last" want.txt

# A double click on "gamma" marks that word.
xdo mousemove "$(cellX 20)" "$(cellY 1)"
xdo click --repeat 2 --delay 80 1
sleep 0.6
edit_copy
printf 'gamma\n' >want.txt
expect_clip "a double click at cell 20 of row 1 marks the word gamma" want.txt

close_vork "the window closes at scale 2"
[ $failures -eq 0 ] || { cat "$work/log"; exit 1; }
echo "all checks passed"
