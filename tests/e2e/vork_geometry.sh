#!/usr/bin/env bash
# vork under Xvfb keeps its window's size and position across starts: moved and resized, then
# closed, it writes win.ini [vork] Width, Height, X and Y, and the next start opens the window
# there; a kept place beyond the screen is fitted onto it; a second and a third window opened
# while the first stands there cascade, and keep their places only when moved, where a window
# on another X display counts for nothing; a win.ini that
# cannot be written loses only this, silently.
#   usage: vork_geometry.sh <build-dir> <source-dir>
# Screenshots stay in <build-dir>/e2e-shots/vork_geometry/.
set -u

. "$(dirname "$0")/lib/xvfb.sh"
. "$(dirname "$0")/lib/vork.sh"

if [ "${1:-}" != --inner ]; then
    run_vork_script "$0" "${1:?usage: vork_geometry.sh <build-dir> <source-dir>}" 120 xdotool import
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
start_inner "$@"

# Geometry of window $1 as "X Y WIDTH HEIGHT".
geometry() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdo getwindowgeometry --shell "$1")"
    echo "$X $Y $WIDTH $HEIGHT"
}

# Waits up to 5 s until window $1 has the geometry $2.
wait_geometry() {
    for _ in $(seq 50); do
        [ "$(geometry "$1")" = "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

# Starts vork with the start-up line "a.bin b.bin" in the work folder; sets $pid and $wid.
start_vork() {
    (cd "$work" && exec "$vork" a.bin b.bin >"$work/out.txt" 2>"$work/err.txt") &
    pid=$!
    wid=$(wait_for_window "VORK 3.0B") || { bad "no window came up: $(cat "$work/err.txt")"; kill "$pid"; exit 1; }
    sleep 0.3
}

# Starts one more vork while others run, whose windows are $@; sets $pid and $wid to the new one.
start_another() {
    (cd "$work" && exec "$vork" a.bin b.bin >"$work/out.txt" 2>"$work/err.txt") &
    pid=$!
    wid=
    for _ in $(seq 100); do
        for id in $(xdotool search --onlyvisible --name "VORK 3.0B" 2>/dev/null); do
            case " $* " in *" $id "*) ;; *) wid=$id ;; esac
        done
        [ -n "$wid" ] && break
        sleep 0.1
    done
    [ -n "$wid" ] || { bad "no further window came up: $(cat "$work/err.txt")"; kill "$pid"; exit 1; }
    sleep 0.3
}

printf 'abcdef\n' >"$work/a.bin"
printf 'abXdeY\n' >"$work/b.bin"
ini=$XDG_CONFIG_HOME/vork/win.ini
rm -f "$ini"

# First start: nothing kept; the window is moved and resized, then closed.
start_vork
read -r x0 y0 w0 h0 <<<"$(geometry "$wid")"
echo "first start: $x0,$y0 ${w0}x$h0"
xdo windowmove "$wid" 150 120
xdo windowsize "$wid" 760 560
wait_geometry "$wid" "150 120 760 560" || bad "the window did not take 150,120 760x560: $(geometry "$wid")"
sleep 0.3
close_vork "closed after a move and a resize"
if [ -f "$ini" ] && grep -qx "\[vork\]" "$ini" && grep -qx "Width=760" "$ini" && grep -qx "Height=560" "$ini" &&
    grep -qx "X=150" "$ini" && grep -qx "Y=120" "$ini"; then
    ok "win.ini keeps Width=760 Height=560 X=150 Y=120"
else
    bad "win.ini holds: $(cat "$ini" 2>/dev/null)"
fi

# Second start: the window opens where it was left, at its size.
start_vork
if wait_geometry "$wid" "150 120 760 560"; then ok "the next start opens at 150,120 760x560"; else
    bad "the next start opened at $(geometry "$wid")"; fi
import -window root "$shots/second_start.png"
close_vork "closed again"

# A place beyond the screen (a second screen that is gone) and a size larger than it: fitted
# onto the 1024 x 768 screen.
printf '; mine\n[vork]\nWidth=1400\nHeight=500\nX=3000\nY=100\n' >"$ini"
start_vork
read -r x y w h <<<"$(geometry "$wid")"
if [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1024 ] && [ $((y + h)) -le 768 ] && [ "$w" -eq 1024 ]; then
    ok "a kept place beyond the screen is fitted onto it: $x,$y ${w}x$h"
else
    bad "the window opened at $x,$y ${w}x$h on a 1024 x 768 screen"
fi
import -window root "$shots/fitted.png"
close_vork "closed after the fitted start"
head -1 "$ini" | grep -qx "; mine" && ok "the other lines of win.ini stay" || bad "win.ini lost its comment: $(cat "$ini")"

# Cascading: the first window at the kept place, a second one step down and right of it (no
# window manager frames them here: the step is the default title bar's, or what the display
# tells of the first window's), a third a step further.
kept='[vork]
Width=640
Height=480
X=100
Y=80'
printf '%s\n' "$kept" >"$ini"
# A window at that place on another X display of the same session is not a peer: the first
# window here opens at the kept place all the same.
other_display=
exec 3>"$work/other-display"
Xvfb -displayfd 3 -noreset -screen 0 800x600x24 >/dev/null 2>&1 &
other_server=$!
exec 3>&-
for _ in $(seq 100); do
    other_display=$(cat "$work/other-display" 2>/dev/null)
    [ -n "$other_display" ] && break
    sleep 0.1
done
other_pid=
if [ -n "$other_display" ]; then
    (cd "$work" && DISPLAY=:$other_display exec "$vork" a.bin b.bin >/dev/null 2>"$work/other-err.txt") &
    other_pid=$!
    if other_wid=$(DISPLAY=:$other_display wait_for_window "VORK 3.0B") &&
        [ "$(DISPLAY=:$other_display geometry "$other_wid")" = "100 80 640 480" ]; then
        sleep 0.3
    else
        bad "no window at the kept place on display :$other_display: $(cat "$work/other-err.txt")"
    fi
else
    bad "no second X server came up"
fi
start_vork
wid1=$wid pid1=$pid
if wait_geometry "$wid1" "100 80 640 480"; then
    ok "a window on another display is no peer: the first window here opens at the kept place"
else
    bad "the first window opened at $(geometry "$wid1") (a window stands at 100,80 on another display)"
fi
[ -n "$other_pid" ] && { kill "$other_pid"; wait "$other_pid"; } 2>/dev/null
kill "$other_server" 2>/dev/null
wait "$other_server" 2>/dev/null
# Waits up to 5 s until window $1 stands a step (12 to 48 pixels, the same down as right) down
# and right of $2,$3 at 640 x 480; sets $step.
wait_cascaded() {
    local x y w h
    for _ in $(seq 50); do
        read -r x y w h <<<"$(geometry "$1")"
        step=$((x - $2))
        [ "$w $h" = "640 480" ] && [ $((y - $3)) -eq $step ] && [ $step -ge 12 ] && [ $step -le 48 ] && return 0
        sleep 0.1
    done
    return 1
}
start_another "$wid1"
wid2=$wid pid2=$pid
if wait_cascaded "$wid2" 100 80; then ok "a second window cascades a step of $step down and right"; else
    bad "the second window opened at $(geometry "$wid2"), the first at $(geometry "$wid1")"; fi
second="$(geometry "$wid2")"
start_another "$wid1" "$wid2"
wid3=$wid pid3=$pid
read -r x2 y2 _ <<<"$second"
if wait_cascaded "$wid3" "$x2" "$y2"; then ok "a third window cascades a step further"; else
    bad "the third window opened at $(geometry "$wid3"), the second at $second"; fi
import -window root "$shots/cascade.png"
close_vork "the third window closed where it was placed"
wid=$wid2 pid=$pid2
close_vork "the second window closed where it was placed"
[ "$(cat "$ini")" = "$kept" ] && ok "closing the cascaded windows unmoved leaves win.ini as it was" ||
    bad "win.ini holds: $(cat "$ini")"
# Moved, a cascaded window keeps its place.
start_another "$wid1"
wait_cascaded "$wid" 100 80 || bad "the second window opened again at $(geometry "$wid")"
xdo windowmove "$wid" 300 200
wait_geometry "$wid" "300 200 640 480" || bad "the second window did not move: $(geometry "$wid")"
sleep 0.3
close_vork "the moved second window closed"
grep -qx "X=300" "$ini" && grep -qx "Y=200" "$ini" && ok "the moved cascaded window keeps X=300 Y=200" ||
    bad "win.ini holds: $(cat "$ini")"
wid=$wid1 pid=$pid1
close_vork "the first window closed"
grep -qx "X=100" "$ini" && grep -qx "Y=80" "$ini" && ok "the first window keeps its own place" ||
    bad "win.ini holds: $(cat "$ini")"

# A win.ini that cannot be written (its folder's place is taken by a file): the window opens
# and closes as ever, with nothing said.
: >"$work/not-a-folder"
XDG_CONFIG_HOME=$work/not-a-folder start_vork
close_vork "a win.ini that cannot be written: closed with status 0"
[ -s "$work/err.txt" ] && bad "it said something: $(cat "$work/err.txt")" || ok "nothing said about win.ini"

[ $failures -eq 0 ] || exit 1
echo "PASS"
