#!/usr/bin/env bash
# vork end to end under Xvfb with the sdl back end, started as scripts/run.sh starts it (the
# arguments are the start-up line), driven with xdotool: the start-up line runs once; typed lines
# run on Enter and on Tab; the built-ins and a drive letter (read back from the pane with a drag
# and Edit > Copy, since built-ins never copy to the clipboard themselves); Redirect to Clipboard
# chosen from the File menu by keyboard puts a comparison's output on the host clipboard; a
# wildcard, > and >> files; a comparison that pages waits until a key is typed into the window;
# the three display modes from the Display menu, each redrawing the pane at once; closing the
# window ends the program with status 0, also while a command waits at "-- more --" (the run
# stops there), and the redirect
# file keeps every finished line.
#   usage: vork_commands.sh <build-dir> <source-dir>
# Screenshots stay in <build-dir>/e2e-shots/vork_commands/.
set -u

. "$(dirname "$0")/lib/xvfb.sh"
. "$(dirname "$0")/lib/vork.sh"

if [ "${1:-}" != --inner ]; then
    run_vork_script "$0" "${1:?usage: vork_commands.sh <build-dir> <source-dir>}" 240 xdotool xclip import convert
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
start_inner "$@"

# The fixture: a small comparison, one that pages (30 differences), text files, a folder, and
# a line of bytes that the OEM and ANSI sets draw differently.
cd "$work"
printf 'abcdef\n' >a.bin
printf 'abXdeY\n' >b.bin
head -c 64 /dev/zero >big.a
awk 'BEGIN { for (i = 0; i < 64; i++) printf "%c", (i % 2 == 0 && i < 60) ? 1 : 0 }' >big.b
printf 'hello world\nsecond line\n' >hello.txt
printf 'box \260\261\262\333\311\315\273 \344\366\374 text\n' >chars.txt
mkdir sub
printf 'inside\n' >sub/inner.txt

set_clip() { printf '%s' "$1" | timeout 2 xclip -selection clipboard -i; }

# Waits up to 10 s until the host clipboard holds $1 (a grep pattern) and not the marker.
wait_clip() {
    local pattern=$1 got
    for _ in $(seq 100); do
        got=$(clip)
        if [ "$got" != marker ] && printf '%s' "$got" | grep -q -- "$pattern"; then return 0; fi
        sleep 0.1
    done
    echo "clipboard holds: $(clip | head -5)"
    return 1
}

# Waits up to 10 s until file $1 has $2 lines that match $3.
wait_lines() {
    for _ in $(seq 100); do
        [ "$(grep -c -- "$3" "$1" 2>/dev/null)" = "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

# The default window's pane is 598 x 374 with a one-pixel border (74 columns, 23 rows).
start_vork() {
    "$vork" "$@" >>"$work/log" 2>&1 &
    pid=$!
    find_window
    refocus
}

# The X focus to the window (it has no window manager to keep it), and the pointer over it so
# that SDL notices.
refocus() {
    if [ "$(xdotool getwindowfocus 2>/dev/null)" != "$wid" ]; then
        xdo windowfocus --sync "$wid"
        xdo mousemove $((X + 300)) $((Y + 200))
        sleep 0.3
    fi
    xdo mousemove $((X + 301)) $((Y + 201))
}

# A picture of the menu bar (a title is highlighted while its popup is open).
bar_shot() { import -window root -crop "${WIDTH}x$bar+$X+$Y" "$1"; }

# Waits up to 10 s until the pane differs from picture $1 (with no picture: until the pane shows
# any ink) and then stays the same for three looks 0.2 s apart: the command has drawn its output
# and is either done or waiting for a key.
has_ink() { [ "$(convert "$1" -format '%[fx:minima.intensity<0.5]' info: 2>/dev/null)" = 1 ]; }
settle() {
    local before=${1:-} changed=0 same=0 last="$work/settle-last.png" now="$work/settle-now.png"
    rm -f "$last"
    [ -n "$before" ] && cp "$before" "$last"
    for _ in $(seq 50); do
        sleep 0.2
        pane_shot "$now"
        if [ -z "$before" ] && [ $changed = 0 ]; then
            has_ink "$now" && changed=1
        elif cmp -s "$now" "$last"; then
            [ $changed = 1 ] && same=$((same + 1))
            [ $same -ge 2 ] && return 0
        else
            changed=1
            same=0
        fi
        cp "$now" "$last"
    done
    return 1
}

# Waits up to 5 s until the menu bar differs from the picture $2 ($1 = changes) or shows it
# again ($1 = returns).
bar_waits() {
    local now="$work/bar-now.png"
    for _ in $(seq 50); do
        bar_shot "$now"
        if cmp -s "$now" "$2"; then [ "$1" = returns ] && return 0; else [ "$1" = changes ] && return 0; fi
        sleep 0.1
    done
    return 1
}

# Opens the menu with Alt+$1, waits for its popup, screenshots it as $2 (if given) and chooses
# the item with mnemonic $3; waits until the popup has closed again.
menu() {
    local key=$1 name=$2 item=$3 closed="$work/bar-closed.png"
    refocus
    bar_shot "$closed"
    xdo key "alt+$key"
    bar_waits changes "$closed" || { bad "Alt+$key did not open its menu"; return 1; }
    [ -n "$name" ] && shot "$name"
    xdo key "$item"
    bar_waits returns "$closed" && return 0
    bad "the menu of Alt+$key did not close after $item"
    return 1
}

# The same through Alt pressed and released alone (the bar's first title is selected), then the
# title's letter $1 and the item's letter $2.
menu_by_alt() {
    local closed="$work/bar-closed.png"
    refocus
    bar_shot "$closed"
    xdo key alt
    bar_waits changes "$closed" || { bad "Alt alone did not select the menu bar"; return 1; }
    shot "$3"
    xdo key "$1" "$2"
    bar_waits returns "$closed" && return 0
    bad "the menu bar stayed selected after Alt, $1, $2"
    return 1
}

# Replaces the edit line's text with $1 and checks that the edit line holds exactly that (it is
# copied with Shift+Home and Ctrl+C and read from the host clipboard), so that no key went
# astray; then a screenshot, the marker on the clipboard and the key $2 (Return by default).
# The picture of the pane before the key is in $work/before.png, for settle.
step=0
type_line() {
    local line=$1 key=${2:-Return} got=
    refocus
    xdo key Home shift+End BackSpace
    xdo type --delay 15 -- "$line"
    set_clip marker
    xdo key shift+Home ctrl+c End
    for _ in $(seq 50); do
        got=$(clip)
        [ "$got" = "$line" ] && break
        sleep 0.1
    done
    [ "$got" = "$line" ] || bad "the edit line holds \"$got\", not \"$line\""
    step=$((step + 1))
    shot "$(printf 'line-%02d' $step)"
    pane_shot "$work/before.png"
    set_clip marker
    xdo key "$key"
}

# The text the pane shows, into $text: a drag over every row from the top-left cell to the last
# cell of the last row, copied with Edit > Copy by keyboard and read from the host clipboard.
# A click at the top-left cell first takes any earlier selection away.
cellX() { echo $((paneX + $1 * 8 + 2)); }
cellY() { echo $((paneY + $1 * 16 + 4)); }
pane_text() {
    refocus
    xdo mousemove "$(cellX 0)" "$(cellY 0)" click 1
    xdo mousemove "$(cellX 0)" "$(cellY 0)"
    xdo mousedown 1
    xdo mousemove "$(cellX 36)" "$(cellY 11)"
    xdo mousemove "$(cellX 73)" "$(cellY 22)"
    xdo mouseup 1
    set_clip marker
    text=
    menu e "" c || return 1
    wait_clip . >/dev/null || { bad "Edit > Copy put nothing on the clipboard"; return 1; }
    text=$(clip)
}

# Runs built-in line $1 (with key $2) and puts what the pane then shows in $text.
builtin_line() {
    type_line "$1" "${2:-Return}"
    settle "$work/before.png" || bad "the pane did not change after \"$1\""
    pane_text
}

# The comparison command counts report lines across the runs of one process and pauses once
# more than 20 have been written since the last pause; each run of a.bin b.bin adds 5 (its
# start, the header, two differences). The sections below start vork afresh where a count of
# their own matters.

# ---- The start-up line runs once; Enter runs it again --------------------------------------
start_vork a.bin b.bin '>>' startup.txt
wait_lines startup.txt 1 '^Location' && grep -q '^ *2 .*63 .*58' startup.txt &&
    ok "the start-up line ran once into startup.txt" || bad "startup.txt after start: $(cat startup.txt 2>/dev/null)"
shot 01-startup
# Enter runs the edit line, which still holds the start-up line.
xdo key Return
wait_lines startup.txt 2 '^Location' && ok "Enter runs the start-up line again (>> appends)" ||
    bad "startup.txt after Enter: $(cat startup.txt)"

# ---- The built-ins, read from the pane ----------------------------------------------------
builtin_line "type hello.txt"
shot 02-type
[ "$text" = "$(printf 'hello world\nsecond line')" ] && ok "type: Enter runs it, the pane shows the file" ||
    bad "type hello.txt shows: $text"

builtin_line "dir" Tab
shot 03-dir
if printf '%s\n' "$text" | grep -q 'Directory of \*\.\*' && printf '%s\n' "$text" | grep -q '^hello.txt  *24 ' &&
    printf '%s\n' "$text" | grep -q '^sub  *<DIR>' && printf '%s\n' "$text" | grep -q 'Bytes free'; then
    ok "dir: Tab runs the line; files, folders and the free space listed"
else
    bad "dir listing: $text"
fi

builtin_line "cd sub"
printf '%s\n' "$text" | grep -q 'Directory changed to .*\\SUB$\|Directory changed to .*\\sub$' && ok "cd sub" ||
    bad "cd sub: $text"
builtin_line "type inner.txt"
[ "$text" = inside ] && ok "type relative to the new directory" || bad "type inner.txt: $text"
builtin_line "cd .."
shot 04-cd
printf '%s\n' "$text" | grep -q 'Directory changed to' && ! printf '%s\n' "$text" | grep -qi 'sub$' && ok "cd .." ||
    bad "cd ..: $text"
builtin_line "cd"
printf '%s\n' "$text" | grep -q '^Current directory is [A-Z]:\\' && ok "cd alone shows the current directory" ||
    bad "cd: $text"
builtin_line "c:"
[ "$text" = "Current drive is C:" ] && ok "a drive letter" || bad "drive letter: $text"

# ---- Redirect to Clipboard from the File menu, by keyboard; a wildcard and > -----------------
menu f 05-file-menu r
type_line "*.bin"
wait_clip "Thanks for using Tessarin" && clip | grep -q '^ *2 .*63 .*58' &&
    ok "Redirect to Clipboard: a wildcard run's output reaches the host clipboard" || bad "wildcard run: $(clip)"
shot 06-wildcard
[ "$(clip | head -c 200 | tr -d '\r' | wc -c)" = "$(clip | head -c 200 | wc -c)" ] &&
    ok "the host clipboard has LF line ends" || bad "the host clipboard holds CR"
type_line "a.bin b.bin > out.txt"
wait_clip "Thanks for using Tessarin"
first=$(cat out.txt 2>/dev/null)
if [ -n "$first" ] && [ "$(clip | grep -v 'Thanks for using')" = "$first" ] && ! grep -q Thanks out.txt; then
    ok "> file holds the finished lines"
else
    bad "out.txt: $(cat out.txt 2>/dev/null)"
fi
close_vork "closing the window ends with status 0"

# ---- A comparison that pages: it waits until a key is typed into the window -----------------
# A fresh process: its first comparison of big.a and big.b pauses after the 18th difference.
start_vork
settle || bad "the usage text did not appear"
menu_by_alt f r 07-alt-selects-the-bar
type_line "big.a big.b"
settle "$work/before.png" || bad "the paging run drew nothing"
shot 07-more-waiting
# The run is waiting: the picture stands still and nothing reached the clipboard.
[ "$(clip)" = marker ] && kill -0 "$pid" 2>/dev/null && ok "the run waits at -- more --" || bad "the run did not wait"
xdo key space
wait_clip "Thanks for using Tessarin" && [ "$(clip | grep -c '^ *[0-9A-F]*  *0  *1 ')" = 30 ] &&
    [ "$(clip | grep -c -- '-- more --')" = 1 ] &&
    ok "a key in the window goes on; all 30 differences reported" || bad "paged run: $(clip | tail -3)"
shot 08-paged
type_line "a.bin b.bin >> out.txt"
wait_clip "Thanks for using Tessarin"
[ "$(cat out.txt)" = "$(printf '%s\n%s' "$first" "$first")" ] && ok ">> file appends" || bad ">> out.txt: $(cat out.txt)"

# ---- The display modes from the menu -------------------------------------------------------
# A mode chosen redraws the pane at once: each is looked at right after the choice.
type_line "type chars.txt"
settle "$work/before.png"
pane_shot "$work/mode-initial.png"
for mode in a c o; do
    menu d "09-display-menu-$mode" "$mode"
    settle "$work/mode-initial.png" || true
    pane_shot "$work/mode-$mode.png"
    cmp -s "$work/mode-$mode.png" "$work/mode-initial.png" && cp "$work/mode-$mode.png" "$shots/10-not-redrawn-$mode.png"
    cp "$work/mode-$mode.png" "$work/mode-initial.png"
    shot "10-display-$mode"
done
if ! cmp -s "$work/mode-a.png" "$work/mode-c.png" && ! cmp -s "$work/mode-c.png" "$work/mode-o.png" &&
    ! cmp -s "$work/mode-a.png" "$work/mode-o.png"; then
    ok "the Display menu switches the pane's font (ANSI, Courier and OEM all differ)"
else
    bad "the display modes look the same"
fi
ls "$shots"/10-not-redrawn-* >/dev/null 2>&1 && bad "a display mode left the pane as it was" ||
    ok "a display mode redraws the shown lines at once"
close_vork "closing the window again ends with status 0"

# ---- Closed while the command waits at "-- more --": the run stops there, the file keeps every
# finished line (the 18 differences of the first page) and the rest of the report does not run -
start_vork big.a big.b '>' paged.txt
settle || bad "the paging start-up run drew nothing"
shot 11-waiting
close_vork "closing during a run ends with status 0"
[ "$(grep -c '^ *[0-9A-F]*  *0  *1 ' paged.txt 2>/dev/null)" = 18 ] &&
    ok "the redirect file keeps every finished line" || bad "paged.txt: $(wc -l <paged.txt 2>/dev/null) lines"

if [ $failures -ne 0 ]; then
    echo "--- log"; cat "$work/log"
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
