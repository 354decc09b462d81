#!/usr/bin/env bash
# The pane's text size in the real vork window under Xvfb with the sdl back end: Ctrl+plus,
# Ctrl+minus and Ctrl+0 make the cell grow and shrink (a drag over the new cells copies the
# text they show), the window neither moves nor changes size, the typed line and the pane's
# first line stay. Screenshots stay in <build-dir>/e2e-shots/vork_text_size/.
#   usage: vork_text_size.sh <build-dir> <source-dir>
set -u

. "$(dirname "$0")/lib/xvfb.sh"
. "$(dirname "$0")/lib/vork.sh"

if [ "${1:-}" != --inner ]; then
    run_vork_script "$0" "${1:?usage: vork_text_size.sh <build-dir> <source-dir>}" 180 xdotool xclip import
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
start_inner "$@"
cd "$work"
for i in $(seq -w 0 199); do echo "row $i of the text"; done >rows.txt

start_vork type rows.txt
geometry() { xdotool getwindowgeometry "$wid" | tr -s ' ' | grep -v Window; }
before=$(geometry)

# Up a page, so that the first line shown is not the end's; then a line typed.
xdo key shift+Prior
sleep 0.3
first_row() {
    drag 0 0 18 0
    edit_copy
    clip_to row.txt
    cat row.txt
}
top=$(first_row)
[ -n "$top" ] && ok "the first row shows \"$top\"" || bad "nothing copied from the first row"
xdo key Escape
xdo type --delay 5 "typed line"
sleep 0.2
shot normal

# The cells of the Terminus faces: 8 x 16 normally, 10 x 18 one step larger, 8 x 14 one smaller.
cells() { cw=$(($1 * sc)); lh=$(($2 * sc)); }

xdo key ctrl+plus
sleep 0.8
shot larger
cells 10 18
now=$(first_row)
[ "$now" = "$top" ] && ok "Ctrl+plus: the cell grew and the first line stayed ($now)" || bad "Ctrl+plus: the first row copies \"$now\", wanted \"$top\""

xdo key ctrl+minus
sleep 0.5
xdo key ctrl+minus
sleep 0.8
shot smaller
cells 8 14
now=$(first_row)
[ "$now" = "$top" ] && ok "Ctrl+minus twice: the cell shrank and the first line stayed" || bad "Ctrl+minus: the first row copies \"$now\""

xdo key ctrl+0
sleep 0.8
shot normal-again
cells 8 16
now=$(first_row)
[ "$now" = "$top" ] && ok "Ctrl+0: the normal cell again" || bad "Ctrl+0: the first row copies \"$now\""

[ "$(geometry)" = "$before" ] && ok "the window kept its place and size" || bad "the window moved or changed size: $(geometry) (was $before)"

# The typed line is still there, nothing of the keys typed into it.
xdo key ctrl+a
xdo key ctrl+c
sleep 0.3
printf 'typed line' >want.txt
expect_clip "the typed line stayed as it was" want.txt

close_vork "vork ends with status 0"
[ $failures -eq 0 ] || { cat "$work/log"; exit 1; }
echo "all checks passed"
