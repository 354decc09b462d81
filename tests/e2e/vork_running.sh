#!/usr/bin/env bash
# vork end to end under Xvfb with the sdl back end, while commands run: closing the window during
# a long paging report ends the run and the program (how soon is bench/stop_and_answer.sh's to
# measure), with every finished line in the redirect file; at "-- more --" the wheel scrolls the pane back through the report and
# forward again, the window's keys and menus do their job while the report waits, and a key
# goes on with the report; Ctrl+C stops a long `type` and a long
# comparison, and the window then takes the next line; SIGTERM at "-- more --" ends the program
# with 143 and whole lines in the redirect file, SIGHUP ends an idle one with 129.
#   usage: vork_running.sh <build-dir> <source-dir>
# Screenshots stay in <build-dir>/e2e-shots/vork_running/.
set -u

. "$(dirname "$0")/lib/xvfb.sh"
. "$(dirname "$0")/lib/vork.sh"

if [ "${1:-}" != --inner ]; then
    run_vork_script "$0" "${1:?usage: vork_running.sh <build-dir> <source-dir>}" 240 xdotool xclip import convert
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
start_inner "$@"

# The fixture: two 512 KB files that differ at every position (a report of 524,288 lines that
# pauses every 21), a 200 MB text file, and two names for /dev/zero, a comparison with no
# difference and no end (64 GiB sparse files no longer take long: their holes are passed over).
cd "$work"
head -c 524288 /dev/zero | tr '\0' 'a' >m.bin
head -c 524288 /dev/zero | tr '\0' 'b' >c.bin
yes 'a line of text for the pane' | head -c 200000000 >big.txt
ln -s /dev/zero z1.bin
ln -s /dev/zero z2.bin

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

start_pause=0.3

# Waits up to 10 s until the pane shows the same picture, and out.txt has the same size, for
# three looks 0.2 s apart. With a picture $1 (the pane before a key that takes the report on),
# first up to 10 s until the pane shows something else: a busy machine may be slow to start
# drawing, and the old picture would look settled.
settle() {
    local last="$work/settle-last.png" now="$work/settle-now.png" same=0 size last_size=
    if [ -n "${1:-}" ]; then
        wait_pane_differs "$1" || return 1
    fi
    rm -f "$last"
    for _ in $(seq 50); do
        sleep 0.2
        pane_shot "$now"
        size=$(stat -c %s out.txt 2>/dev/null)
        if [ -f "$last" ] && cmp -s "$now" "$last" && [ "$size" = "$last_size" ]; then
            same=$((same + 1))
            [ $same -ge 2 ] && return 0
        else
            same=0
        fi
        cp "$now" "$last"
        last_size=$size
    done
    return 1
}

# Waits up to 10 s until the pane differs from picture $1 (its shot in $work/pane-now.png).
wait_pane_differs() {
    for _ in $(seq 100); do
        pane_shot "$work/pane-now.png"
        cmp -s "$work/pane-now.png" "$1" || return 0
        sleep 0.1
    done
    return 1
}

# Waits up to 10 s until the pane shows picture $1 again.
wait_pane_same() {
    for _ in $(seq 100); do
        pane_shot "$work/pane-now.png"
        cmp -s "$work/pane-now.png" "$1" && return 0
        sleep 0.1
    done
    return 1
}

# Waits up to 10 s until out.txt holds a line of the report: the report has begun.
wait_report() {
    for _ in $(seq 100); do
        grep -q '    61     62' out.txt 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# Presses key $1 at "-- more --" and waits until the next page has come to rest.
next_page() {
    pane_shot "$work/before-key.png"
    xdo key "$1"
    settle "$work/before-key.png"
}

# Every line of a report file is whole: a report line or a line of the banner before it.
whole_lines() {
    [ -s "$1" ] && [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ] &&
        [ "$(grep -c '    61     62' "$1")" -gt 0 ]
}

# ---- At "-- more --": the wheel scrolls back and forward; then a close ends it all ----------
start_vork m.bin c.bin ">out.txt"
{ wait_report && settle; } || bad "the report did not come to rest at -- more --"
# Two pages on, the pane holds more than it shows.
next_page space
next_page space
pane_shot "$work/at-more.png"
shot 01-at-more
xdo mousemove $((paneX + 200)) $((paneY + 150))
xdo click 4 click 4
wait_pane_differs "$work/at-more.png"
shot 02-scrolled-back
if ! cmp -s "$work/at-more.png" "$work/pane-now.png"; then ok "the wheel scrolls the pane back at -- more --"
else bad "the wheel did nothing at -- more --"; fi
xdo click 5 click 5
if wait_pane_same "$work/at-more.png"; then ok "the wheel scrolls forward to the prompt again"
else bad "the pane did not come back to the prompt"; fi
# The pane's keys are the window's: Shift+PgUp pages back and the report does not go on
# (the redirect file gets no line), Shift+PgDn comes back; a drag marks and Ctrl+Shift+C copies.
lines_before=$(wc -l <out.txt)
xdo key shift+Prior
wait_pane_differs "$work/at-more.png"
sleep 0.3
shot 02b-shift-pgup
if ! cmp -s "$work/at-more.png" "$work/pane-now.png" && [ "$(wc -l <out.txt)" = "$lines_before" ]; then
    ok "Shift+PgUp at -- more -- pages the pane back and the report waits"
else bad "Shift+PgUp at -- more -- did not page back, or the report went on"; fi
xdo key shift+Next
wait_pane_same "$work/at-more.png" || bad "Shift+PgDn at -- more -- did not come back to the prompt"
xdo mousemove "$(cellX 0)" "$(cellY 1)"
xdo mousedown 1
xdo mousemove "$(cellX 10)" "$(cellY 1)"
xdo mousemove "$(cellX 20)" "$(cellY 1)"
xdo mouseup 1
sleep 0.2
timeout 2 xclip -selection clipboard -i </dev/null
xdo key ctrl+shift+c
for _ in $(seq 50); do clip | grep -q '61' && break; sleep 0.1; done
shot 02c-marked-at-more
if clip | grep -q '61' && [ "$(wc -l <out.txt)" = "$lines_before" ]; then
    ok "at -- more -- a drag marks and Ctrl+Shift+C copies \"$(clip | tr -d '\n')\"; the report waits"
else bad "at -- more -- the drag and Ctrl+Shift+C copied \"$(clip)\" (report lines $lines_before -> $(wc -l <out.txt))"; fi
xdo click 1
sleep 0.3
# Every other key of the window and its menus does its job too, and the report still waits:
# the find line takes what is typed (Enter finds, Escape closes the line), the save line,
# the text size, the menus opened by Alt+letter, F10 and a lone Alt, closed again by Escape.
xdo key ctrl+f
xdo type --delay 20 "61"
xdo key Return
sleep 0.5
shot 02d-found-at-more
xdo key Escape ctrl+s
xdo type --delay 20 "never.txt"
xdo key Escape
xdo key ctrl+plus
sleep 0.3
shot 02e-larger-at-more
xdo key ctrl+0
xdo key alt+d
sleep 0.3
shot 02f-display-menu-at-more
xdo key Escape Escape F10 Escape alt
sleep 0.2
xdo key Escape
sleep 0.5
if [ "$(wc -l <out.txt)" = "$lines_before" ] && [ ! -e never.txt ]; then
    ok "at -- more -- Ctrl+F, typing, Enter, Ctrl+S, Ctrl+plus, Ctrl+0, Alt+D, F10, Alt and Escape leave the report waiting"
else bad "at -- more -- the window's keys made the report go on (report lines $lines_before -> $(wc -l <out.txt))"; fi
# A key goes on with the report: the next page is drawn.
lines_before=$(wc -l <out.txt)
if next_page space && ! cmp -s "$work/at-more.png" "$work/pane-now.png" && [ "$(wc -l <out.txt)" -gt "$lines_before" ]; then
    ok "a key goes on with the report"
else bad "the report did not go on after a key"; fi
# One keystroke is one page whatever the key: a key without a character (Down) goes on exactly
# as far as a blank does (the redirect file holds every finished line before each pause).
paged_by() {
    local before
    before=$(wc -l <out.txt)
    next_page "$1" >/dev/null
    echo $(($(wc -l <out.txt) - before))
}
by_space=$(paged_by space)
by_down=$(paged_by Down)
if [ "$by_space" -gt 0 ] && [ "$by_down" = "$by_space" ]; then ok "Down goes on one page, as a blank does ($by_down lines)"
else bad "a blank went on $by_space lines, Down $by_down"; fi

# Keys typed ahead make the report run on; the close comes while it pages.
for _ in $(seq 30); do xdo key --delay 0 space space space space space space space space space space; done
t0=$(now_ms)
"$work/send_close" "$wid"
while kill -0 "$pid" 2>/dev/null && [ $(( $(now_ms) - t0 )) -lt 5000 ]; do sleep 0.01; done
t1=$(now_ms)
# How soon is bench/stop_and_answer.sh's to tell (its goal: within 0.5 s); here, that it ends.
if wait_end "$pid" && [ "$ended" = 0 ]; then
    ok "a close during the paging report ended the program (in $((t1 - t0)) ms)"
else
    bad "a close during the paging report: status ${ended:-still running} after $((t1 - t0)) ms"
fi
if whole_lines out.txt && [ "$(wc -l <out.txt)" -lt 500000 ]; then
    ok "the redirect file holds $(wc -l <out.txt) whole lines; the rest of the report did not run"
else
    bad "the redirect file: $(wc -c <out.txt) bytes, last byte $(tail -c 1 out.txt | od -An -c)"
fi

# ---- Ctrl+C stops a long type and a long comparison; the next line runs ---------------------
start_vork
for line in "type big.txt" "z1.bin z2.bin"; do
    xdo key ctrl+a BackSpace
    xdo type --delay 0 "$line"
    xdo key Return
    sleep 1
    kill -0 "$pid" 2>/dev/null || { bad "vork ended during \`$line\`"; break; }
    # Shift+Home and Ctrl+Insert copy the edit line, once the prompt is back.
    timeout 2 xclip -selection clipboard -i </dev/null
    xdo key ctrl+c shift+Home ctrl+Insert
    got=
    for _ in $(seq 100); do
        got=$(clip)
        [ "$got" = "$line" ] && break
        sleep 0.05
    done
    shot "03-stopped-${line%% *}"
    if [ "$got" = "$line" ]; then ok "Ctrl+C stopped \`$line\` and the prompt is back"
    else bad "after Ctrl+C in \`$line\` the clipboard holds: $got"; fi
done
# The window takes the next line and runs it to its end.
printf 'x\n' >x.bin
xdo key ctrl+a BackSpace
xdo type --delay 0 "x.bin x.bin >after.txt"
xdo key Return
for _ in $(seq 100); do grep -q "Tessarin" after.txt 2>/dev/null && break; sleep 0.1; done
if grep -q "Tessarin" after.txt 2>/dev/null; then ok "the next line runs after the stops"
else bad "the line after the stops did not run"; fi
"$work/send_close" "$wid"
if wait_end "$pid" && [ "$ended" = 0 ]; then ok "closed"; else bad "close: status ${ended:-still running}"; fi

# ---- A signal: at "-- more --" the run stops, the program ends with 128 + signal ----------
rm -f out.txt
start_vork m.bin c.bin ">out.txt"
wait_report && settle
kill -TERM "$pid"
if wait_end "$pid" && [ "$ended" = 143 ] && whole_lines out.txt; then
    ok "SIGTERM at -- more -- ended the program with 143 and $(wc -l <out.txt) whole lines in the file"
else
    bad "SIGTERM at -- more --: status ${ended:-still running}, $(wc -c <out.txt 2>/dev/null) bytes"
fi
start_vork
kill -HUP "$pid"
if wait_end "$pid" && [ "$ended" = 129 ]; then ok "SIGHUP ended the idle program with 129"
else bad "SIGHUP when idle: status ${ended:-still running}"; fi

[ $failures = 0 ] || { cat "$work/log"; exit 1; }
echo "all passed"
