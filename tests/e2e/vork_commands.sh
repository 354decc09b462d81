#!/usr/bin/env bash
# vork end to end under Xvfb with the sdl back end, started as scripts/run.sh starts it (the
# arguments are the start-up line), driven with xdotool: the start-up line runs once; typed lines
# run on Enter and on Tab; a comparison that pages goes on with a key typed into the window; the
# built-ins, a drive letter, a wildcard, > and >> files; Redirect to Clipboard chosen from the
# File menu by keyboard reaches the host clipboard; the three display modes from the Display
# menu; closing the window ends the program with status 0, also while a command waits at
# "-- more --", and the redirect file keeps every finished line.
#   usage: vork_commands.sh <build-dir> <source-dir>
# Screenshots stay in <build-dir>/e2e-shots/vork_commands/.
set -u

. "$(dirname "$0")/lib/xvfb.sh"

if [ "${1:-}" != --inner ]; then
    build=${1:?usage: vork_commands.sh <build-dir> <source-dir>}
    for tool in xdotool xclip import cc timeout; do
        command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed"
    done
    vork=$build/vork
    [ -x "$vork" ] || fail "$vork is not built"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cc -o "$work/send_close" "$(dirname "$0")/lib/send_close.c" -lX11 || fail "send_close does not build"
    shots=$build/e2e-shots/vork_commands
    rm -rf "$shots"
    mkdir -p "$shots"
    run_inside_xvfb 240 "$0" "$vork" "$work" "$shots"
    status=$?
    [ $status -eq 77 ] && exit 0
    exit $status
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
vork=$2
work=$3
shots=$4
unset VORK_DISPLAY
xdotool getmouselocation >/dev/null 2>&1 || exit 75

# The fixture: a small comparison, one that pages (30 differences), text files, a folder.
cd "$work"
printf 'abcdef\n' >a.bin
printf 'abXdeY\n' >b.bin
head -c 64 /dev/zero >big.a
awk 'BEGIN { for (i = 0; i < 64; i++) printf "%c", (i % 2 == 0 && i < 60) ? 1 : 0 }' >big.b
printf 'hello world\nsecond line\n' >hello.txt
mkdir sub
printf 'inside\n' >sub/inner.txt

failures=0
ok() { echo "ok: $*"; }
bad() { echo "FAIL: $*"; failures=$((failures + 1)); }
xdo() { timeout 10 xdotool "$@"; }
shot() { import -window root "$shots/$1.png"; }
clip() { timeout 2 xclip -selection clipboard -o 2>/dev/null; }
set_clip() { printf '%s' "$1" | timeout 2 xclip -selection clipboard -i; }

# Waits up to 10 s until the host clipboard holds $1 (a grep pattern) and not the marker.
wait_clip() {
    local pattern=$1
    for _ in $(seq 100); do
        local got
        got=$(clip)
        if [ "$got" != marker ] && printf '%s' "$got" | grep -q -- "$pattern"; then return 0; fi
        sleep 0.1
    done
    echo "clipboard holds: $(clip | head -5)"
    return 1
}

start_vork() {
    "$vork" "$@" >>"$work/log" 2>&1 &
    pid=$!
    wid=
    for _ in $(seq 100); do
        wid=$(xdotool search --onlyvisible --name '^VORK 3.0B$' 2>/dev/null | head -1)
        [ -n "$wid" ] && break
        sleep 0.1
    done
    [ -n "$wid" ] || { cat "$work/log"; fail "the window did not appear"; }
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    refocus
}

# The X focus to the window (it has no window manager to keep it), and the pointer over it so
# that SDL notices.
refocus() {
    if [ "$(xdotool getwindowfocus 2>/dev/null)" != "$wid" ]; then
        echo "(focus was on $(xdotool getwindowfocus 2>/dev/null))"
        xdo windowfocus --sync "$wid"
        xdo mousemove $((X + 300)) $((Y + 200))
        sleep 0.3
    fi
    xdo mousemove $((X + 301)) $((Y + 201))
}

# Replaces the edit line's text with $1 and presses $2 (Return by default); a screenshot of
# the typed line before the key.
step=0
type_line() {
    refocus
    xdo key Home shift+End BackSpace
    xdo type --delay 15 -- "$1"
    step=$((step + 1))
    sleep 0.2
    shot "$(printf 'line-%02d' $step)"
    xdo key "${2:-Return}"
}

# Waits up to 10 s for the process to end; its status in $ended.
wait_end() {
    ended=
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        wait "$pid"
        return 1
    fi
    wait "$pid"
    ended=$?
    return 0
}

# ---- The start-up line runs once -----------------------------------------------------------
start_vork a.bin b.bin '>>' startup.txt
sleep 1
shot 01-startup
if [ "$(grep -c '^Location' startup.txt 2>/dev/null)" = 1 ] && grep -q '^ *2 .*63 .*58' startup.txt; then
    ok "the start-up line ran once into startup.txt"
else
    bad "startup.txt after start: $(cat startup.txt 2>/dev/null)"
fi
# Enter runs the edit line, which still holds the start-up line.
xdo key Return
sleep 1
[ "$(grep -c '^Location' startup.txt)" = 2 ] && ok "Enter runs the start-up line again (>> appends)" ||
    bad "startup.txt after Enter: $(cat startup.txt)"

# ---- Redirect to Clipboard from the File menu, by keyboard ---------------------------------
xdo key alt+f
sleep 0.3
shot 02-file-menu
xdo key r
sleep 0.3
set_clip marker
type_line "type hello.txt"
wait_clip "second line" && [ "$(clip)" = "$(printf 'hello world\nsecond line')" ] &&
    ok "type: Enter runs it and the output reaches the host clipboard" || bad "type output on the clipboard"
shot 03-type

set_clip marker
type_line "dir" Tab
wait_clip "Directory of \*\.\*" && clip | grep -q "^hello.txt  *24 " && clip | grep -q "^sub  *<DIR>" &&
    ok "dir: Tab runs the line; files and folders listed" || bad "dir listing: $(clip)"
shot 04-dir

set_clip marker
type_line "cd sub"
wait_clip "Directory changed to .*sub" && ok "cd sub" || bad "cd sub"
set_clip marker
type_line "type inner.txt"
wait_clip "inside" && ok "type relative to the new directory" || bad "type inner.txt"
set_clip marker
type_line "cd .."
wait_clip "Directory changed to" && ! clip | grep -q 'sub$' && ok "cd .." || bad "cd ..: $(clip)"
shot 05-cd
set_clip marker
type_line "c:"
wait_clip "Current drive is C:" && ok "a drive letter" || bad "drive letter: $(clip)"

# ---- A wildcard, > and >> ------------------------------------------------------------------
set_clip marker
type_line "*.bin"
wait_clip "Thanks for using Tessarin" && clip | grep -q '^ *2 .*63 .*58' &&
    ok "a wildcard expands to the two files" || bad "wildcard run: $(clip)"
set_clip marker
type_line "a.bin b.bin > out.txt"
wait_clip "Thanks for using Tessarin"
first=$(cat out.txt 2>/dev/null)
if [ -n "$first" ] && [ "$(clip | grep -v 'Thanks for using')" = "$first" ] && ! grep -q Thanks out.txt; then
    ok "> file holds the finished lines"
else
    bad "out.txt: $(cat out.txt 2>/dev/null)"
fi
set_clip marker
type_line "a.bin b.bin >> out.txt"
wait_clip "Thanks for using Tessarin"
[ "$(cat out.txt)" = "$(printf '%s\n%s' "$first" "$first")" ] && ok ">> file appends" || bad ">> out.txt"

# ---- A comparison that pages: a key typed into the window goes on --------------------------
set_clip marker
type_line "big.a big.b"
sleep 1
shot 06-more
[ "$(clip)" = marker ] && ok "the run waits at -- more --" || bad "the run did not wait"
xdo key space
wait_clip "Thanks for using Tessarin" && [ "$(clip | grep -c '^ *[0-9A-F]*  *0  *1 ')" = 30 ] &&
    ok "a key in the window goes on; all 30 differences reported" || bad "paged run: $(clip | tail -3)"
shot 07-paged

# ---- The display modes from the menu -------------------------------------------------------
for mode in a c o; do
    xdo key alt+d
    sleep 0.3
    xdo key $mode
    sleep 0.5
    shot "08-display-$mode"
done
if ! cmp -s "$shots/08-display-a.png" "$shots/08-display-c.png" &&
    ! cmp -s "$shots/08-display-c.png" "$shots/08-display-o.png"; then
    ok "the Display menu switches the pane's font"
else
    bad "the display modes look the same"
fi

# ---- Closing the window ends the program ---------------------------------------------------
"$work/send_close" "$wid"
if wait_end && [ "$ended" = 0 ]; then ok "closing the window ends with status 0"; else
    bad "after the close: status ${ended:-still running}"
fi

# Closed while the command waits at "-- more --": the run ends, the file keeps every line.
start_vork big.a big.b '>' paged.txt
sleep 1
shot 09-waiting
"$work/send_close" "$wid"
if wait_end && [ "$ended" = 0 ]; then ok "closing during a run ends with status 0"; else
    bad "closed during a run: status ${ended:-still running}"
fi
[ "$(grep -c '^ *[0-9A-F]*  *0  *1 ' paged.txt 2>/dev/null)" = 30 ] &&
    ok "the redirect file keeps every finished line" || bad "paged.txt: $(wc -l <paged.txt 2>/dev/null) lines"

if [ $failures -ne 0 ]; then
    echo "--- log"; cat "$work/log"
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
