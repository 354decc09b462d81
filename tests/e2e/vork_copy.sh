#!/usr/bin/env bash
# Copies in the real vork window under Xvfb with the sdl back end hold exactly what the pane
# shows: the cells of a line of TABs, a zero byte (copied as a blank), the bytes 0xE0-0xE2 in the
# OEM and in the ANSI set, and a block dragged upward, whose highlight covers the line it was
# started on. Each copy is read back from the host clipboard with xclip and compared byte for
# byte. Screenshots stay in <build-dir>/e2e-shots/vork_copy/.
#   usage: vork_copy.sh <build-dir> <source-dir>
set -u

. "$(dirname "$0")/lib/xvfb.sh"

if [ "${1:-}" != --inner ]; then
    run_vork_script "$0" "${1:?usage: vork_copy.sh <build-dir> <source-dir>}" 180 xdotool xclip import
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
vork=$2
work=$3
shots=$4
use_real_display

cd "$work"
# Row 0: a TAB line drawn "a       b       c       d"; row 1: the bytes E0 E1 E2 and " x";
# row 2: a zero byte in the middle of a line.
printf 'a\tb\tc\td\n\340\341\342 x\nline2 before\000after\nline3\n' >copy.txt

failures=0
ok() { echo "ok: $*"; }
bad() { echo "FAIL: $*"; failures=$((failures + 1)); }
xdo() { timeout 10 xdotool "$@"; }
shot() { import -window root "$shots/$1.png"; }
clip_to() { timeout 2 xclip -selection clipboard -o >"$1" 2>/dev/null; }

# Waits up to 5 s until the host clipboard holds exactly the bytes of file $2.
expect_clip() {
    local what=$1 want=$2
    for _ in $(seq 50); do
        clip_to got.txt
        cmp -s got.txt "$want" && { ok "$what"; return 0; }
        sleep 0.1
    done
    bad "$what: the clipboard holds:"
    od -c got.txt | head -8
    echo "wanted:"
    od -c "$want" | head -8
}

"$vork" type copy.txt >"$work/log" 2>&1 &
pid=$!
wid=$(wait_for_window '^VORK 3.0B$') || { cat "$work/log"; fail "the window did not appear"; }
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "window $WINDOW at $X,$Y, ${WIDTH}x$HEIGHT"
xdo windowfocus --sync "$wid"
xdo mousemove $((X + 300)) $((Y + 200))
sleep 1

# The default window: a 640 x 440 client area below the menu bar, the pane at (21, 13) with a
# one-pixel border, 8 x 16 character cells.
bar=$((HEIGHT - 440))
cw=8
lh=16
paneX=$((X + 22))
paneY=$((Y + bar + 14))
cellX() { echo $((paneX + $1 * cw + 2)); }
cellY() { echo $((paneY + $1 * lh + 4)); }

drag() {  # col0 row0 col1 row1
    xdo mousemove "$(cellX "$1")" "$(cellY "$2")"
    sleep 0.1
    xdo mousedown 1
    xdo mousemove "$(cellX $((($1 + $3) / 2)))" "$(cellY $((($2 + $4) / 2)))"
    sleep 0.1
    xdo mousemove "$(cellX "$3")" "$(cellY "$4")"
    sleep 0.1
    xdo mouseup 1
    sleep 0.3
}

# Edit > Copy with the mouse: the Edit title on the bar, then its first item.
edit_copy() {
    xdo mousemove $((X + 68)) $((Y + bar / 2))
    xdo click 1
    sleep 0.4
    xdo mousemove $((X + 90)) $((Y + bar + bar / 2 + 2))
    xdo click 1
    sleep 0.3
}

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

"$work/send_close" "$wid"
wait_end "$pid" || bad "closing the window did not end vork"

[ $failures -eq 0 ] || { cat "$work/log"; exit 1; }
echo "all checks passed"
