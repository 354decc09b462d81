#!/usr/bin/env bash
# Display > Wrap Long Lines in the real vork window under Xvfb with the sdl back end: a line of
# 200 characters is cut at the pane's edge, then (Alt+D, W) shows on as many rows as it needs;
# a drag across the wrap copies the stored text without a line end where it wrapped, and the
# next line follows the long line's last row; a run then draws its output in rows as it comes;
# a selection held across Ctrl+plus copies the same text; off again, the line is cut once more.
# Screenshots stay in <build-dir>/e2e-shots/vork_wrap/.
#   usage: vork_wrap.sh <build-dir> <source-dir>
set -u

. "$(dirname "$0")/lib/xvfb.sh"
. "$(dirname "$0")/lib/vork.sh"

if [ "${1:-}" != --inner ]; then
    run_vork_script "$0" "${1:?usage: vork_wrap.sh <build-dir> <source-dir>}" 180 xdotool xclip import
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
start_inner "$@"
cd "$work"
long=$(for _ in $(seq 8); do printf 'abcdefghijklmnopqrstuvwxy'; done)  # 200 characters
printf '%s\nend of the text\n' "$long" >long.txt

start_vork type long.txt
wrap_item() {
    xdo key alt+d
    sleep 0.4
    xdo key w
    sleep 0.8
}
copy_drag() {
    drag "$@"
    edit_copy
    sleep 0.3
    clip
}

# Off at start: the second row shows the next stored line.
shot wrap-off
got=$(copy_drag 0 1 3 1)
[ "$got" = "end" ] && ok "off: the long line is cut, the next line on the second row" || bad "off: the second row copies \"$got\""

wrap_item
shot wrap-on
# From the first row's first cell to the second row's first: the first row's text, which is
# the first W characters of the line and no line end.
first=$(copy_drag 0 0 0 1)
w=${#first}
if [ "$w" -gt 20 ] && [ "$w" -lt 200 ] && [ "$first" = "${long:0:$w}" ]; then
    ok "on: the first row holds the line's first $w characters"
else
    bad "on: the first row copies \"$first\""
    w=72
fi

# Across the wrap: three cells before the first row's end to the second row's third cell.
printf '%s\n' "${long:$((w - 3)):5}" >want.txt
drag $((w - 3)) 0 2 1
shot wrap-copy-highlight
edit_copy
expect_clip "a copy across the wrap takes the stored text, no line end where it wrapped" want.txt

# The next stored line follows the long line's last row.
rows=$(((200 + w - 1) / w))
got=$(copy_drag 0 "$rows" 3 "$rows")
[ "$got" = "end" ] && ok "on: the long line takes $rows rows, the next line follows" || bad "on: row $rows copies \"$got\""

# A run while wrapping is on draws its output in rows as it comes: the picture it leaves is the
# one a repaint of the same rows draws (wrapping off and on again repaints).
xdo key Escape
xdo type --delay 30 "type long.txt"
xdo key Return
sleep 1
pane_shot "$shots/wrap-run.png"
wrap_item
wrap_item
pane_shot "$shots/wrap-run-repainted.png"
got=$(copy_drag 0 "$rows" 3 "$rows")
if [ "$got" = "end" ] &&
    [ "$(compare -metric AE "$shots/wrap-run.png" "$shots/wrap-run-repainted.png" null: 2>&1 | cut -d' ' -f1)" = 0 ]; then
    ok "a run draws its long line in rows as it comes, as a repaint does"
else
    bad "the run's picture differs from the repainted rows"
fi

# A selection held across a text-size change stays on its stored text (the rows are laid out
# anew in the larger cells, 10 x 18).
drag $((w - 3)) 0 2 1
xdo key ctrl+plus
sleep 0.8
shot wrap-larger-selection
cw=$((10 * sc)) lh=$((18 * sc))
edit_copy
expect_clip "a selection kept across Ctrl+plus copies the same stored text" want.txt
xdo key ctrl+0
sleep 0.8
cw=$((8 * sc)) lh=$((16 * sc))

wrap_item
shot wrap-off-again
got=$(copy_drag 0 1 3 1)
[ "$got" = "end" ] && ok "off again: the line is cut at the edge" || bad "off again: the second row copies \"$got\""

close_vork "vork ends with status 0"
[ $failures -eq 0 ] || { cat "$work/log"; exit 1; }
echo "all checks passed"
