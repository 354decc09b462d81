#!/usr/bin/env bash
# Copies in the real vork window under Xvfb with the sdl back end hold exactly what the pane
# shows: the cells of a line of TABs, a zero byte (copied as a blank), the bytes 0xE0-0xE2 in the
# OEM and in the ANSI set, and a block dragged upward, whose highlight covers the line it was
# started on. Each copy is read back from the host clipboard with xclip and compared byte for
# byte; marking (a drag, a double click, the edit line's Shift+Home) sets the primary selection
# and leaves the clipboard. Screenshots stay in <build-dir>/e2e-shots/vork_copy/.
#   usage: vork_copy.sh <build-dir> <source-dir>
set -u

. "$(dirname "$0")/lib/xvfb.sh"
. "$(dirname "$0")/lib/vork.sh"

if [ "${1:-}" != --inner ]; then
    run_vork_script "$0" "${1:?usage: vork_copy.sh <build-dir> <source-dir>}" 180 xdotool xclip import
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
start_inner "$@"

cd "$work"
# Row 0: a TAB line drawn "a       b       c       d"; row 1: the bytes E0 E1 E2 and " x";
# row 2: a zero byte in the middle of a line.
printf 'a\tb\tc\td\n\340\341\342 x\nline2 before\000after\nline3\n' >copy.txt

start_vork type copy.txt



# A display mode from the Display menu by keyboard, then the start-up line (still in the edit
# line) run again with Enter so that the pane shows the output in the new set.
display_mode() {
    xdo key alt+d
    sleep 0.4
    xdo key "$1"
    sleep 0.3
    xdo key Return
    sleep 0.8
}

# ---- OEM, the start-up mode ------------------------------------------------------------------
drag 16 0 25 0
shot oem-tab-highlight
edit_copy
printf 'c\td\n' >want.txt
expect_clip "the highlighted cells of \"c       d\" copy c, TAB, d" want.txt

drag 3 0 9 0
edit_copy
printf '\tb\n' >want.txt
expect_clip "a highlight from inside a TAB takes the TAB" want.txt

drag 6 2 18 2
shot oem-zero-byte-highlight
edit_copy
printf 'before after\n' >want.txt
expect_clip "a zero byte keeps its cell and is copied as a blank" want.txt

drag 0 1 3 1
edit_copy
printf '\316\261\303\237\316\223\n' >want.txt
expect_clip "in the OEM set the bytes E0 E1 E2 copy as shown: alpha, sharp s, Gamma" want.txt

# ---- ANSI and Courier: the copy holds the ANSI characters shown --------------------------
for mode in c a; do
    display_mode $mode
    drag 0 1 3 1
    shot "mode-$mode-highlight"
    edit_copy
    printf '\303\240\303\241\303\242\n' >want.txt
    expect_clip "display mode $mode: the bytes E0 E1 E2 copy as shown, a with grave, acute, circumflex" want.txt
done

# ---- A block dragged upward lights and copies the line it started on -------------------------
xdo key alt+e
sleep 0.3
xdo key b
sleep 0.3
drag 2 3 0 1
shot block-upward-highlight
edit_copy
printf '\303\240\303\241\nli\nli\n' >want.txt
expect_clip "a block dragged upward copies its lines, the anchor's line included" want.txt

# ---- Marking sets the primary selection; the clipboard keeps the last copy ------------------
# Block Mode off again, then a drag, a double click and the edit line's Shift+Home.
xdo key alt+e
sleep 0.3
xdo key b
sleep 0.3
cp want.txt clipboard-before.txt
expect_primary() {
    local what=$1 want=$2
    for _ in $(seq 50); do
        timeout 2 xclip -selection primary -o >got-primary.txt 2>/dev/null
        cmp -s got-primary.txt "$want" && { ok "$what"; return 0; }
        sleep 0.1
    done
    bad "$what: the primary selection holds $(od -c got-primary.txt | head -3)"
}
drag 0 3 5 3
printf 'line3\n' >want.txt
expect_primary "a drag puts the marked text in the primary selection" want.txt
expect_clip "the drag left the clipboard as the last copy made it" clipboard-before.txt
xdo mousemove "$(cellX 2)" "$(cellY 2)"
xdo click --repeat 2 --delay 80 1
sleep 0.5
printf 'line2\n' >want.txt
expect_primary "a double click puts its word in the primary selection" want.txt
xdo mousemove $((X + 300)) $((Y + bar + 440 - 20))
xdo key End shift+Home
sleep 0.3
printf 'type copy.txt' >want.txt
expect_primary "Shift+Home in the edit line puts its text in the primary selection" want.txt
expect_clip "marking left the clipboard as the last copy made it" clipboard-before.txt

close_vork

[ $failures -eq 0 ] || { cat "$work/log"; exit 1; }
echo "all checks passed"
