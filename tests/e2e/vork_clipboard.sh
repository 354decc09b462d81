#!/usr/bin/env bash
# The host clipboard and the process's own streams in the real vork window under Xvfb:
#  - Edit > Copy over a 20 MB line shown by `type` reaches the host clipboard whole (read back
#    with xclip, which takes it in INCR pieces); VORK_E2E_HUGE=1 also copies a 256 MB line;
#  - a bell (F10, then a letter that names no menu) with SDL's real audio driver adds nothing
#    to the pane: outside a run nothing is stored, so what the audio libraries print would only
#    be drawn; the picture of the pane is compared, and its copied text as well;
#  - after another program copies, Ctrl+V pastes that program's text, not vork's older copy;
#  - a hand-off child started without any display still reaches its parent;
#  - an X server killed under a running command: vork says so on its own standard error, the
#    redirect file keeps every finished line, and the status is 255.
# Screenshots stay in <build-dir>/e2e-shots/vork_clipboard/.
#   usage: vork_clipboard.sh <build-dir> <source-dir>
set -u

. "$(dirname "$0")/lib/xvfb.sh"
. "$(dirname "$0")/lib/vork.sh"

if [ "${1:-}" != --inner ]; then
    run_vork_script "$0" "${1:?usage: vork_clipboard.sh <build-dir> <source-dir>}" 280 xdotool xclip import python3
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
start_inner "$@"
build=$(dirname "$vork")
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
# SDL's real audio driver: whatever the machine has (or lacks).
unset SDL_AUDIODRIVER

cd "$work" || exit 1
# A line of $1 bytes between two short ones.
make_long_line_file() {
    python3 -c "
import sys
n = int(sys.argv[1])
row = b'abcdefghijklmnopqrstuvwxyz0123456789'
line = (row * (n // len(row) + 1))[:n]
open(sys.argv[2], 'wb').write(b'first\n' + line + b'\nlast\n')" "$1" "$2"
}
make_long_line_file $((20 * 1024 * 1024)) big.txt
printf 'hello world\nsecond line\n' >hello.txt
head -c 64 /dev/zero >page.a
awk 'BEGIN { for (i = 0; i < 64; i++) printf "%c", (i % 2 == 0 && i < 60) ? 1 : 0 }' >page.b

# vork's standard error is kept apart, in $work/stderr.
start_vork() {
    "$vork" "$@" >>"$work/log" 2>"$work/stderr" &
    pid=$!
    take_window 0.5
}

# Waits up to 60 s until the process has used no processor time for half a second.
wait_idle() {
    local before=x now
    for _ in $(seq 120); do
        now=$(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null) || return 1
        [ "$now" = "$before" ] && return 0
        before=$now
        sleep 0.5
    done
    return 1
}

close_vork_any_way() {
    "$work/send_close" "$wid" >/dev/null 2>&1 || xdo windowclose "$wid"
    wait_end "$pid" || bad "vork did not end after a close"
}

# Waits up to $2 seconds until the host clipboard holds exactly the bytes of file $1.
expect_clip_within() { expect_clip_as "$1" "$2" UTF8_STRING "$3"; }

# ---- A 20 MB line copied with Edit > Copy -----------------------------------------------------
copy_long_line() {
    local file=$1 what=$2
    start_vork type "$file"
    wait_idle || bad "the type of $file did not settle"
    # From the first row's start to the end of "last": the whole file.
    drag 0 0 4 2
    shot "copy-${file%.txt}"
    local started=$SECONDS
    edit_copy
    expect_clip_within "$file" 60 "a copy of $what reaches the host clipboard whole" &&
        echo "   (copied and read back within $((SECONDS - started)) s)"
    kill -0 "$pid" 2>/dev/null && ok "the window still answers after the copy of $what" || bad "vork ended after the copy of $what"
    close_vork_any_way
}
copy_long_line big.txt "a 20 MB line"
if [ "${VORK_E2E_HUGE:-0}" = 1 ]; then
    make_long_line_file $((256 * 1024 * 1024 - 11)) huge.txt
    copy_long_line huge.txt "a 256 MB line"
    rm -f huge.txt
fi

# ---- A bell adds nothing to the pane ----------------------------------------------------------
start_vork type hello.txt
wait_idle
drag 0 0 11 1
edit_copy
printf 'hello world\nsecond line\n' >want-hello.txt
expect_clip_within want-hello.txt 5 "the pane's text before the bell"
pane_shot before-bell.png
: >"$work/stderr"
xdo key F10
sleep 0.2
xdo key q   # names no menu: the bell
sleep 0.3
xdo key Escape
sleep 2     # the audio libraries look for devices and may complain meanwhile
wait_idle
pane_shot after-bell.png
shot after-bell
cmp -s before-bell.png after-bell.png && ok "the bell drew nothing into the pane" ||
    { cp before-bell.png after-bell.png "$shots/"; bad "the pane changed after the bell"; }
# The whole of what the pane holds, from its first row to well below the last line.
drag 0 0 20 10
edit_copy
expect_clip_within want-hello.txt 5 "the pane's text after the bell is the typed file's and nothing else"
echo "(the real standard error got $(wc -l <"$work/stderr") line(s) meanwhile)"
close_vork_any_way

# ---- A paste after another program's copy --------------------------------------------------
# vork copies first; then another program takes the clipboard: Ctrl+V pastes that program's
# text, not vork's older copy.
printf 'from the other program\n' >other.txt
start_vork type hello.txt
wait_idle
drag 0 0 11 1
edit_copy
expect_clip_within want-hello.txt 5 "vork's own copy is on the clipboard before the other program's"
printf 'type other.txt' | timeout 60 xclip -selection clipboard -i &
sleep 0.5
xdo mousemove $((X + 300)) $((Y + 200))
xdo key Escape
xdo key ctrl+v
sleep 0.3
xdo key Return
wait_idle
drag 0 0 30 1
edit_copy
expect_clip_within other.txt 5 "Ctrl+V after another program's copy pastes that program's text"
close_vork_any_way

# ---- A hand-off child without any display -------------------------------------------------------
if [ -x "$build/tests/handoff_parent" ]; then
    printf '#!/bin/sh\nexec env -u DISPLAY -u WAYLAND_DISPLAY "%s" "$@"\n' "$vork" >nodisplay-vork
    chmod +x nodisplay-vork
    printf 'abc\n' >a.bin
    printf 'abd\n' >b.bin
    "$build/tests/handoff_parent" --vork "$work/nodisplay-vork" --run a.bin b.bin >parent.log 2>&1 &
    parent=$!
    for _ in $(seq 100); do
        grep -q '^status ' parent.log && break
        sleep 0.1
    done
    kill $parent 2>/dev/null
    wait $parent 2>/dev/null
    grep -q '^status 0$' parent.log && grep -q '^received ' parent.log &&
        ok "a hand-off child without a display reaches its parent" || { cat parent.log; bad "the child without a display"; }
fi
env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$vork" "-VORK300,  123,  456,S" a.bin b.bin </dev/null >/dev/null 2>alone.err
status=$?
[ $status -eq 1 ] && grep -q '^Cannot reach the parent front end (window 123)' alone.err &&
    ok "a hand-off child without a display and without a parent says so (status 1)" ||
    bad "a child without a display nor a parent: status $status, $(cat alone.err)"
env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$vork" a.bin b.bin </dev/null >/dev/null 2>nodisplay.err
status=$?
[ $status -eq 255 ] && grep -q 'xvfb-run' nodisplay.err && ! grep -q 'VORK_DISPLAY' nodisplay.err &&
    ok "without a display: status 255 and a hint that helps" || bad "without a display: status $status, $(cat nodisplay.err)"

# ---- The X server killed under a running command ----------------------------------------------
Xvfb -displayfd 5 -screen 0 800x600x24 -nolisten tcp -noreset 5>display.txt 2>xvfb.log &
server=$!
for _ in $(seq 50); do [ -s display.txt ] && break; sleep 0.1; done
n=$(cat display.txt)
if [ -z "$n" ]; then
    bad "no second X server came up"
else
    # The comparison waits at "-- more --" after 18 finished report lines.
    DISPLAY=":$n" "$vork" page.a page.b '>' paged.txt >killed.out 2>killed.err &
    pid=$!
    for _ in $(seq 100); do
        DISPLAY=":$n" xdotool search --onlyvisible --name '^VORK 3.0B$' >/dev/null 2>&1 && break
        sleep 0.1
    done
    sleep 1.5
    kill -9 $server
    wait $server 2>/dev/null
    if wait_end "$pid"; then
        [ "$ended" -eq 255 ] && ok "a display that goes away ends vork with status 255" ||
            bad "a display that goes away: status $ended"
    else
        bad "vork did not end when its display went away"
    fi
    grep -q "the display :$n went away" killed.err && ok "vork says on its standard error that the display went away" ||
        bad "standard error after the display went away: $(cat killed.err)"
    lines=$(grep -c '^ *[0-9A-F]*  *0  *1 ' paged.txt 2>/dev/null)
    [ "${lines:-0}" -ge 18 ] && ! grep -qi 'X server\|XIO\|connection' paged.txt &&
        ok "the redirect file keeps the $lines finished lines and nothing else" ||
        bad "paged.txt after the display went away: $(cat paged.txt 2>/dev/null | head -3) ($lines lines)"
fi

if [ $failures -ne 0 ]; then
    echo "--- log"; cat "$work/log" "$work/stderr"
    echo "$failures check(s) failed"
    exit 1
fi
echo "all clipboard and display checks passed"
