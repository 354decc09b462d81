#!/usr/bin/env bash
# Find, save, Alt+drag and a dropped file in the real vork window under Xvfb with the sdl back
# end: Ctrl+F finds a line 900,000 of a 1,000,000-line `type` and marks it (Edit > Copy read
# back with xclip); Ctrl+S saves the output, whose bytes must be the typed file's; an Alt+drag
# and a Ctrl+drag copy a block while Block Mode is off; a file dropped through the XDND
# protocol puts its quoted name at the caret. Screenshots stay in <build-dir>/e2e-shots/vork_find/.
#   usage: vork_find.sh <build-dir> <source-dir>
set -u

. "$(dirname "$0")/lib/xvfb.sh"
. "$(dirname "$0")/lib/vork.sh"

if [ "${1:-}" != --inner ]; then
    run_vork_script "$0" "${1:?usage: vork_find.sh <build-dir> <source-dir>}" 240 xdotool xclip import
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
start_inner "$@"
cc -o "$work/xdnd_drop" "$(dirname "$0")/lib/xdnd_drop.c" -lX11 || fail "xdnd_drop does not build"

cd "$work"
export XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config
# 1,000,000 lines "row NNNNNNN of the listing"; line 900,000 is "row 0900000 of the listing".
awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "row %07d of the listing\n", i }' >big.txt
mkdir "drop folder"
printf 'dropped and typed\n' >"drop folder/the file.txt"

# Waits up to $3 s until file $2 exists with exactly the bytes of file $1.
expect_file() {
    local want=$1 got=$2 seconds=$3 what=$4
    for _ in $(seq $((seconds * 10))); do
        cmp -s "$want" "$got" 2>/dev/null && { ok "$what"; return 0; }
        sleep 0.1
    done
    bad "$what: $(cmp "$want" "$got" 2>&1 | head -1)"
}

start_vork type big.txt


# The run of the start-up line ends when the last line is on the pane's last row: the save of
# the store below only holds every line once the run is over, so wait for the file's end.
start=$(date +%s)
xdo key ctrl+s
sleep 0.3
xdo type --delay 5 "$work/early.txt"
xdo key Return
# (keys typed during the run go to the command, which reads none: they wait for the run's end)
expect_file big.txt early.txt 120 "the typed file ends and Ctrl+S saves its 1,000,000 lines, bytes as stored"
echo "type and save took $(($(date +%s) - start)) s"
shot after-save

# ---- Find: line 900,000, marked as the selection ------------------------------------------
xdo key ctrl+f
sleep 0.3
xdo type --delay 5 "row 0900000"
t0=$(date +%s%N)
xdo key Return
sleep 0.5
shot found-900000
edit_copy
printf 'row 0900000\n' >want.txt
expect_clip "Ctrl+F, Enter finds line 900,000 and Copy copies the match" want.txt
# F3 goes on from there: line 900,000 again after going round (the only match).
xdo key F3
sleep 0.3
edit_copy
expect_clip "F3 finds the only match again" want.txt
# Case: a capital makes the search heed it, and nothing matches.
xdo key ctrl+f
xdo type --delay 5 "ROW 0900001"
xdo key Return
sleep 0.3
shot not-found
xdo key ctrl+f
xdo type --delay 5 "of the listing"
xdo key shift+F3
sleep 0.3
edit_copy
printf 'of the listing\n' >want.txt
expect_clip "Shift+F3 finds upwards with case ignored" want.txt
xdo key Escape
sleep 0.2

# ---- Alt+drag and Ctrl+drag: a block while Block Mode is off ------------------------------
row0=3
for held in alt ctrl; do
    xdo mousemove "$(cellX 4)" "$(cellY $row0)"
    sleep 0.1
    xdo keydown "$held"
    xdo mousedown 1
    xdo mousemove "$(cellX 6)" "$(cellY $((row0 + 1)))"
    sleep 0.1
    xdo mousemove "$(cellX 8)" "$(cellY $((row0 + 2)))"
    sleep 0.1
    xdo mouseup 1
    xdo keyup "$held"
    sleep 0.3
    shot "$held-drag-block"
    edit_copy
    clip_to block.txt
    # Four columns of three lines, each a part of a "row NNNNNNN" line's number.
    if [ "$(wc -l <block.txt)" -eq 3 ] && ! grep -qv '^[0-9]\{4\}$' block.txt; then
        ok "$held+drag copied a block of 4 columns over 3 lines: $(tr '\n' ' ' <block.txt)"
    else
        bad "$held+drag copied:"
        od -c block.txt | head -6
    fi
    : >block.txt
done

# ---- Dropped files: the name at the caret -------------------------------------------------
# The edit line is emptied and "type " typed (Alt's release above must not have left the menu
# bar taking the keys); a name with a blank comes quoted. The line is read back by selecting it
# and copying it with Ctrl+C.
xdo key End shift+Home Delete
xdo type --delay 5 "type "
"$work/xdnd_drop" "$wid" $((X + 300)) $((Y + 200)) "$work/drop folder/the file.txt" || bad "the drop was not taken"
sleep 0.5
shot dropped-name
xdo key End shift+Home ctrl+c
printf 'type "%s"' "$work/drop folder/the file.txt" >want.txt
expect_clip "a dropped name with a blank comes quoted at the caret" want.txt
# The quoted name is one word: the line runs and types the file (its output saved and compared).
xdo key Return
sleep 0.8
shot dropped-quoted-run
xdo key ctrl+s
sleep 0.2
xdo key End shift+Home Delete
xdo type --delay 5 "$work/quoted.txt"
xdo key Return
expect_file "drop folder/the file.txt" quoted.txt 10 "the line type \"…/drop folder/the file.txt\" ran with the quoted name as one word"
xdo key Escape
# A name without a blank, run as typed.
cp "drop folder/the file.txt" plain.txt
xdo key End shift+Home Delete
xdo type --delay 5 "type"
"$work/xdnd_drop" "$wid" $((X + 300)) $((Y + 200)) "$work/plain.txt" || bad "the drop was not taken"
sleep 0.3
xdo key Return
sleep 0.8
shot dropped-name-run
xdo key ctrl+s
sleep 0.2
xdo key End shift+Home Delete
xdo type --delay 5 "$work/dropped.txt"
xdo key Return
expect_file plain.txt dropped.txt 10 "a dropped name after a word: \"type $work/plain.txt\" ran and its output was saved"

"$work/send_close" "$wid"
wait_end "$pid" || bad "closing the window did not end vork"

[ $failures -eq 0 ] || { cat "$work/log"; exit 1; }
echo "all checks passed"
