#!/usr/bin/env bash
# The byte view in the real vork window under Xvfb with the sdl back end: a comparison runs at
# start-up, F4 opens the view at its first difference, F3 and Shift+F3 go to the next and the
# previous one, Ctrl+G goes to a location, Ctrl+C copies the rows shown (read back with xclip,
# compared line by line with what they must say), and F4 brings the output back.
# Screenshots stay in <build-dir>/e2e-shots/vork_byte_view/.
#   usage: vork_byte_view.sh <build-dir> <source-dir>
set -u

. "$(dirname "$0")/lib/xvfb.sh"
. "$(dirname "$0")/lib/vork.sh"

if [ "${1:-}" != --inner ]; then
    run_vork_script "$0" "${1:?usage: vork_byte_view.sh <build-dir> <source-dir>}" 120 xdotool xclip import
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
start_inner "$@"

cd "$work"
export XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config
# 0x300 bytes "ABC...Z" over and over; the check file differs at 0x12, 0x13 and 0x1F3 and has
# four bytes more ("tail").
awk 'BEGIN { for (i = 0; i < 768; i++) printf "%c", 65 + i % 26 }' >m.bin
cp m.bin c.bin
printf 'xy' | dd of=c.bin bs=1 seek=18 conv=notrunc 2>/dev/null
printf '\001' | dd of=c.bin bs=1 seek=499 conv=notrunc 2>/dev/null
printf 'tail' >>c.bin

# Waits until the host clipboard holds a line that matches $2 (a grep pattern); $1 names the check.
expect_clip_line() {
    local what=$1 pattern=$2
    for _ in $(seq 30); do
        clip_to got.txt
        grep -q -- "$pattern" got.txt && { ok "$what"; return 0; }
        sleep 0.1
    done
    bad "$what: the clipboard holds:"
    head -5 got.txt
}

start_vork m.bin c.bin
sleep 0.5
shot report

xdo key F4
sleep 0.4
shot view-open
xdo key ctrl+c
expect_clip_line "F4 opens the view at the first difference" "^Master m.bin  Check c.bin  Difference at 12\$"
expect_clip_line "its row shows both files, the differing bytes among them" "^00000010  C  51 52 78 79 55 56 57 58  QRxyUVWX\$"

xdo key F3
sleep 0.3
xdo key F3
sleep 0.3
shot next
xdo key ctrl+c
expect_clip_line "F3 twice: the difference at 1F3" "Difference at 1F3\$"
expect_clip_line "its row" "^000001F0  C  43 44 45 01 47 48 49 4A  CDE.GHIJ\$"

xdo key shift+F3
sleep 0.3
xdo key ctrl+c
expect_clip_line "Shift+F3: back to 13" "Difference at 13\$"

xdo key ctrl+g
sleep 0.3
xdo type --delay 20 "300"
xdo key Return
sleep 0.4
shot go-to
xdo key ctrl+c
expect_clip_line "Ctrl+G 300: the location in the title row" "Location 300\$"
expect_clip_line "the master's bytes past its end as --" "^00000300  M  -- -- -- -- -- -- -- --"
expect_clip_line "the check file's tail" "^00000300  C  74 61 69 6C -- -- -- --  tail"

# Letters typed while the view is shown are its own, not the edit line's.
xdo type --delay 20 "zz"
xdo key F4
sleep 0.4
shot output-again
# Back in the output, the edit line has the keyboard again: what is typed there is copied.
xdo key End shift+Home Delete
xdo type --delay 20 "back in the line"
xdo key Home shift+End ctrl+c
expect_clip_line "F4 gives the keyboard back to the edit line, which got nothing meanwhile" "^back in the line\$"

close_vork "closing the window ends with status 0"

[ $failures -eq 0 ] || { cat "$work/log"; exit 1; }
echo "all checks passed"
