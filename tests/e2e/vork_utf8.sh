#!/usr/bin/env bash
# Display > UTF-8 Text in the real vork window under Xvfb with the sdl back end, seeing only the
# fonts scripts/install-deps.sh installs: a file of German, Greek, Russian, Chinese, Japanese,
# emoji, box-drawing and Korean lines drawn (screenshots), a wide character copied whole and a byte
# that is not UTF-8 copied as its ANSI character (read back with xclip), a command line typed
# with CJK characters that opens the file so named, and the mode kept in win.ini for the next
# start. Screenshots stay in <build-dir>/e2e-shots/vork_utf8/.
#   usage: vork_utf8.sh <build-dir> <source-dir>
set -u

. "$(dirname "$0")/lib/xvfb.sh"
. "$(dirname "$0")/lib/vork.sh"

if [ "${1:-}" != --inner ]; then
    run_vork_script "$0" "${1:?usage: vork_utf8.sh <build-dir> <source-dir>}" 240 xdotool xclip import fc-cache
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
start_inner "$@"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
cd "$work"
# Only the installed fonts (Terminus, URW, the CJK, Hangul and symbol fallback faces).
FONTCONFIG_FILE=$("$source_dir/scripts/font-config.sh" "$work/fonts") || fail "no font configuration"
export FONTCONFIG_FILE
fc-cache >/dev/null 2>&1

{
    printf 'Gr\303\274\303\237e aus M\303\274nchen\n'
    printf '\316\232\316\261\316\273\316\267\316\274\341\275\263\317\201\316\261 \316\272\317\214\317\203\316\274\316\265\n'
    printf '\320\237\321\200\320\270\320\262\320\265\321\202, \320\274\320\270\321\200\n'
    printf '\344\275\240\345\245\275\357\274\214\344\270\226\347\225\214\n'
    printf '\346\227\245\346\234\254\350\252\236\343\201\256\343\203\206\343\202\255\343\202\271\343\203\210\n'
    printf '\360\237\230\200 \360\237\216\211 \342\234\223 \342\206\222 \342\230\272\357\270\217\n'
    printf '\342\224\214\342\224\200\342\224\200\342\224\220 \342\225\224\342\225\220\342\225\227\n'
    printf '\342\224\224\342\224\200\342\224\200\342\224\230 \342\225\232\342\225\220\342\225\235\n'
    printf 'Latin-1: M\374nchen\n'
    printf '\354\225\210\353\205\225\355\225\230\354\204\270\354\232\224, \354\204\270\352\263\204\n'
} >scripts.txt
printf '\343\201\223\343\202\223\343\201\253\343\201\241\343\201\257\n' >"日本語.txt"

start_vork

# Display > UTF-8 Text by keyboard (U is its mnemonic).
xdo key alt+d
sleep 0.4
xdo key u
sleep 0.5

xdo type --delay 5 "type scripts.txt"
xdo key Return
sleep 1
shot utf8-scripts
pane_shot pane-scripts.png
ok "the scripts were drawn (look at e2e-shots/vork_utf8/utf8-scripts.png)"

# Row 3 is "你好，世界": a drag from its first cell into the second half of 你 takes 你 whole.
drag 0 3 1 3
edit_copy
printf '\344\275\240\n' >want.txt
expect_clip "a drag into the second half of a wide character copies it whole" want.txt

# A drag that starts in the second half of 你 leaves it out.
drag 1 3 4 3
edit_copy
printf '\345\245\275\n' >want.txt
expect_clip "a drag from the second half of a wide character leaves it out" want.txt

# Row 8: the Latin-1 byte is copied as the ANSI character shown for it.
drag 0 8 40 8
edit_copy
printf 'Latin-1: M\303\274nchen\n' >want.txt
expect_clip "a byte that is not UTF-8 is copied as the character shown" want.txt

# A command line typed with CJK characters runs and opens the file so named (Escape clears the
# line that ran).
xdo key Escape
xdo type --delay 40 "type 日本語.txt"
sleep 0.3
shot typed-cjk-line
xdo key Return
sleep 1
shot cjk-file-typed
drag 0 0 20 0
edit_copy
printf '\343\201\223\343\202\223\343\201\253\343\201\241\343\201\257\n' >want.txt
expect_clip "the line typed with CJK characters opened the file so named" want.txt

close_vork "vork ends with status 0"

# The mode is kept for the next start, which shows the file's name as it is.
if grep -q '^UTF8Text=1' "$XDG_CONFIG_HOME/vork/win.ini" 2>/dev/null; then
    ok "win.ini keeps the UTF-8 mode"
else
    bad "win.ini does not keep the UTF-8 mode"
fi
start_vork dir "*.txt"
sleep 0.5
shot next-start-dir
found=no
for row in 2 3 4 5 6; do
    drag 0 $row 12 $row
    edit_copy
    clip_to got.txt
    grep -q '日本語' got.txt && found=yes
done
[ $found = yes ] && ok "the next start opens in the UTF-8 mode: dir lists 日本語.txt as it is" ||
    bad "the next start does not list 日本語.txt in UTF-8"
close_vork

[ $failures -eq 0 ] || { cat "$work/log"; exit 1; }
echo "all checks passed"
