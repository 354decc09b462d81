#!/usr/bin/env bash
# The real vork window under a window manager (openbox) on a 1920 x 1080 Xvfb screen: the line
# that Find (Ctrl+F) and Save Output As (Ctrl+S) open lies exactly where the command line is
# (its label and edit boxes in the same pixels, the pane untouched, the typed text visible) on
# a first start where the window manager placed the window, after a move, maximised, restored
# and at scale 2. A window larger than the screen (scale 3, or a kept size as large as the
# screen at scale 2) is fitted onto it with its frame. Alt+Tab between two windows leaves
# neither with its menu bar active. A second window cascades from the first by the frame's top.
# Screenshots stay in <build-dir>/e2e-shots/vork_window_manager/.
#   usage: vork_window_manager.sh <build-dir> <source-dir>
set -u

. "$(dirname "$0")/lib/xvfb.sh"
. "$(dirname "$0")/lib/vork.sh"

if [ "${1:-}" != --inner ]; then
    need_tools openbox xprop xwininfo
    XVFB_SCREEN=1920x1080x24 run_vork_script "$0" "${1:?usage: vork_window_manager.sh <build-dir> <source-dir>}" \
        240 xdotool xclip import convert compare
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
start_inner "$@"
cc -o "$work/wm_state" "$(dirname "$0")/lib/wm_state.c" -lX11 || fail "wm_state does not build"
cd "$work"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || fail "openbox did not start"

# The client window's place and size on the screen: sets cx cy cw ch (native pixels).
client_geometry() {
    local info
    info=$(xwininfo -id "$wid")
    cx=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
    cy=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
    cw=$(awk '/Width:/ { print $2 }' <<<"$info")
    ch=$(awk '/Height:/ { print $2 }' <<<"$info")
}

# Waits up to 5 s for the client window's geometry to change from "$1" and stay a moment.
wait_changed() {
    for _ in $(seq 50); do
        client_geometry
        [ "$cx $cy $cw $ch" != "$1" ] && { sleep 0.6; client_geometry; return 0; }
        sleep 0.1
    done
    return 1
}

# The bounding box (WxH+X+Y) of the black pixels of region WxH+X+Y ($2) of image $1.
dark_box() { convert "$1" -crop "$2" +repage -fuzz 25% -fill white +opaque black -trim -format '%@' info:; }
# How many black pixels region $2 of image $1 holds.
dark_count() {
    convert "$1" -crop "$2" +repage -fuzz 25% -fill white +opaque black -colorspace gray \
        -format '%[fx:round(w*h*(1-mean))]' info:
}

# The window's layout at scale $scale: the pane, the label and the edit line as regions of the
# client area's picture (native pixels), from the layout's rules and the menu bar's height.
layout_regions() {
    local s=$scale ws hs x y pw ph band
    ws=$((cw / s))
    hs=$(((ch - menubar * s) / s))
    [ $ws -lt 200 ] && ws=200
    [ $hs -lt 200 ] && hs=200
    x=$((ws * 10 / 300))
    y=$(((hs * 10 - 400) / 300))
    pw=$((ws - 2 * x))
    ph=$((hs - (2 * y + 40)))
    band=$((menubar + y + ph + 1))  # the first row below the pane, counted from the window's top
    pane_region="$((pw * s))x$((ph * s))+$((x * s))+$(((menubar + y) * s))"
    label_region="$((139 * s))x$(((hs + menubar - band) * s))+$((x * s))+$((band * s))"
    edit_region="$(((pw - 140) * s))x$(((hs + menubar - band) * s))+$(((x + 140) * s))+$((band * s))"
}

# Opens the line with key $2 in the window's present state ($1 names it), types into it and
# checks its pixels against the command line's; Escape closes it again.
check_prompt() {
    local what=$1 key=$2 before after b1 b2 e1 e2 pane_diff typed
    client_geometry
    layout_regions
    before="$shots/$what-before.png"
    after="$shots/$what-open.png"
    import -window root -crop "${cw}x$ch+$cx+$cy" +repage "$before"
    xdo key "$key"
    sleep 0.4
    xdo type --delay 10 "hello there"
    sleep 0.4
    import -window root -crop "${cw}x$ch+$cx+$cy" +repage "$after"
    shot "$what-screen"
    b1=$(dark_box "$before" "$label_region")
    b2=$(dark_box "$after" "$label_region")
    e1=$(dark_box "$before" "$edit_region")
    e2=$(dark_box "$after" "$edit_region")
    pane_diff=$(compare -metric AE -crop "$pane_region" "$before" "$after" null: 2>&1)
    typed=$(dark_count "$after" "$edit_region")
    local edge
    edge=$(dark_count "$before" "$edit_region")
    if [ "$b1" = "$b2" ] && [ "$e1" = "$e2" ] && [ "$pane_diff" = 0 ] && [ "$typed" -gt $((edge + 40 * scale)) ]; then
        ok "$what: the $key line's label box $b2 and edit box $e2 are the command line's; the pane is untouched"
    else
        bad "$what: the $key line's label box $b2 (command line $b1), edit box $e2 (command line $e1)," \
            "$pane_diff pane pixels changed, $typed dark pixels in the edit line (empty: $edge)"
    fi
    xdo key Escape
    sleep 0.3
}

# ---- Scale 1 -------------------------------------------------------------------------------
# The menu bar's height: the window opens with a 640 x 440 client area below it.
scale=1
"$vork" >>"$work/log" 2>&1 &
pid=$!
find_window
xdo windowactivate --sync "$wid" 2>/dev/null || xdo windowfocus --sync "$wid"
client_geometry
menubar=$((ch - 440))
echo "window at $cx,$cy, ${cw}x$ch; menu bar $menubar px"
xdo mousemove $((cx + 300)) $((cy + 200))
sleep 1

check_prompt first-start ctrl+f
check_prompt first-start-save ctrl+s

old="$cx $cy $cw $ch"
xdo windowmove "$wid" 700 500
wait_changed "$old" || bad "the window did not move"
xdo mousemove $((cx + 300)) $((cy + 200))
check_prompt moved ctrl+f
check_prompt moved-save ctrl+s

old="$cx $cy $cw $ch"
"$work/wm_state" "$wid" add maximize
wait_changed "$old" || bad "the window was not maximised"
echo "maximised: $cx,$cy, ${cw}x$ch"
check_prompt maximised ctrl+f

old="$cx $cy $cw $ch"
"$work/wm_state" "$wid" remove maximize
wait_changed "$old" || bad "the window was not restored"
check_prompt restored ctrl+s
close_vork

# ---- Scale 2 -------------------------------------------------------------------------------
scale=2
rm -rf "$XDG_CONFIG_HOME/vork"
VORK_SCALE=2 "$vork" >>"$work/log" 2>&1 &
pid=$!
find_window
xdo windowactivate --sync "$wid" 2>/dev/null || xdo windowfocus --sync "$wid"
client_geometry
old="$cx $cy $cw $ch"
xdo windowmove "$wid" 100 60
wait_changed "$old" || bad "the window did not move at scale 2"
xdo mousemove $((cx + 300)) $((cy + 200))
sleep 0.5
check_prompt scale2-moved ctrl+f
close_vork

# ---- Alt+Tab between two windows -----------------------------------------------------------
# openbox's Alt+Tab takes the keyboard while Alt is held: the window left sees Alt go down and
# the display's own release, the window reached sees only the release. Neither opens its menu
# bar: "dir1" typed after the switch goes into the command line (read back with Ctrl+C), and
# so on.
scale=1
rm -rf "$XDG_CONFIG_HOME/vork"
"$vork" >>"$work/log" 2>&1 &
pidA=$!
"$vork" >>"$work/log" 2>&1 &
pidB=$!
for _ in $(seq 100); do
    winA=$(xdotool search --all --onlyvisible --pid "$pidA" --name '^VORK 3.0B$' 2>/dev/null | head -1)
    winB=$(xdotool search --all --onlyvisible --pid "$pidB" --name '^VORK 3.0B$' 2>/dev/null | head -1)
    [ -n "$winA" ] && [ -n "$winB" ] && break
    sleep 0.1
done
[ -n "$winA" ] && [ -n "$winB" ] || fail "the two windows did not come up"
xdo windowmove "$winA" 100 100
xdo windowmove "$winB" 900 400
sleep 0.5
xdo windowactivate --sync "$winA"
xdo mousemove 50 1000
sleep 0.5
# Alt+Tab, then "dir" typed into whichever window has the focus, read back with Ctrl+C.
alt_tab_and_type() {
    local what=$1 expect=$2 word=$3 active
    xdo keydown alt
    sleep 0.15
    xdo key Tab
    sleep 0.3
    xdo keyup alt
    sleep 0.8
    active=$(xdo getactivewindow)
    [ "$active" = "$expect" ] || bad "$what: Alt+Tab gave the focus to $active, not $expect"
    xdo type --delay 20 "$word"
    sleep 0.3
    shot "alt-tab-$what"
    xdo key End shift+Home ctrl+c
    printf '%s' "$word" >want-word.txt
    expect_clip "$what: after Alt+Tab the menu bar is not active and \"$word\" goes into the command line" want-word.txt
    xdo key End shift+Home Delete
}
alt_tab_and_type "to the second window" "$winB" dir1
alt_tab_and_type "back to the first" "$winA" dir2
alt_tab_and_type "to the second again" "$winB" dir3
"$work/send_close" "$winA"
"$work/send_close" "$winB"
wait_end "$pidA" || bad "closing the first window did not end vork"
wait_end "$pidB" || bad "closing the second window did not end vork"

# ---- The frame fitted on the screen ---------------------------------------------------------
# Whether the window with openbox's frame lies inside the 1920 x 1080 screen ($1 names the case).
frame_inside() {
    local l r t b
    client_geometry
    read -r l r t b < <(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    local left=$((cx - l)) top=$((cy - t)) right=$((cx + cw + r)) bottom=$((cy + ch + b))
    if [ "$left" -ge 0 ] && [ "$top" -ge 0 ] && [ "$right" -le 1920 ] && [ "$bottom" -le 1080 ]; then
        ok "$1: the frame ($left,$top)-($right,$bottom) lies on the screen"
    else
        bad "$1: the frame ($left,$top)-($right,$bottom) runs off the 1920 x 1080 screen"
    fi
}

# Scale 3 on a first start: a 1920 x 1380 window, larger than the screen, made smaller.
scale=3
rm -rf "$XDG_CONFIG_HOME/vork"
VORK_SCALE=3 "$vork" >>"$work/log" 2>&1 &
pid=$!
find_window
sleep 1.5
frame_inside "scale 3, first start"
shot scale3-first-start
xdo windowactivate --sync "$wid" 2>/dev/null || xdo windowfocus --sync "$wid"
xdo mousemove $((cx + 300)) $((cy + 200))
sleep 0.5
check_prompt scale3-fitted ctrl+f
close_vork

# Scale 2 with a size kept in win.ini that fills the screen with the client area alone.
scale=2
mkdir -p "$XDG_CONFIG_HOME/vork"
printf '[vork]\nWidth=960\nHeight=540\nX=0\nY=0\n' >"$XDG_CONFIG_HOME/vork/win.ini"
VORK_SCALE=2 "$vork" >>"$work/log" 2>&1 &
pid=$!
find_window
sleep 1.5
frame_inside "scale 2, a kept size as large as the screen"
shot scale2-kept-size
close_vork

# ---- Maximised at the close -----------------------------------------------------------------
# A window closed while maximised keeps the size it had before; the next start opens at that
# size, not at the screen's, and win.ini holds the restored size.
scale=1
mkdir -p "$XDG_CONFIG_HOME/vork"
printf '[vork]\nWidth=700\nHeight=500\nX=120\nY=90\n' >"$XDG_CONFIG_HOME/vork/win.ini"
"$vork" >>"$work/log" 2>&1 &
pid=$!
find_window
sleep 1
client_geometry
restored="$cw $ch"
old="$cx $cy $cw $ch"
"$work/wm_state" "$wid" add maximize
wait_changed "$old" || bad "the window was not maximised before the close"
echo "maximised at the close: ${cw}x$ch (restored ${restored/ /x})"
close_vork
grep -q '^Width=700$' "$XDG_CONFIG_HOME/vork/win.ini" && grep -q '^Height=500$' "$XDG_CONFIG_HOME/vork/win.ini" &&
    ok "a window closed maximised keeps its restored size in win.ini" ||
    bad "win.ini after a close while maximised: $(tr '\n' ' ' <"$XDG_CONFIG_HOME/vork/win.ini")"
"$vork" >>"$work/log" 2>&1 &
pid=$!
find_window
sleep 1
client_geometry
[ "$cw $ch" = "$restored" ] && ok "the next start opens at the restored size ${restored/ /x}" ||
    bad "the next start opened at ${cw}x$ch, not at the restored ${restored/ /x}"
close_vork

# ---- Cascading -------------------------------------------------------------------------------
# A second window started while the first stands at the kept place opens a title bar's height
# (the top of openbox's frame) down and right of it; closed there, it leaves win.ini as it was.
printf '[vork]\nWidth=700\nHeight=500\nX=200\nY=150\n' >"$XDG_CONFIG_HOME/vork/win.ini"
kept=$(cat "$XDG_CONFIG_HOME/vork/win.ini")
"$vork" >>"$work/log" 2>&1 &
pidA=$!
find_window
winA=$wid
sleep 1
client_geometry
ax=$cx ay=$cy
"$vork" >>"$work/log" 2>&1 &
pidB=$!
winB=
for _ in $(seq 100); do
    winB=$(xdotool search --all --onlyvisible --pid "$pidB" --name '^VORK 3.0B$' 2>/dev/null | head -1)
    [ -n "$winB" ] && break
    sleep 0.1
done
[ -n "$winB" ] || fail "the second window did not come up"
sleep 1
wid=$winB
client_geometry
read -r _ _ top _ < <(xprop -id "$winB" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
shot cascade
if [ "$((cx - ax))" = "$top" ] && [ "$((cy - ay))" = "$top" ] && [ "$top" -gt 0 ]; then
    ok "the second window opens $top pixels (the frame's top) down and right of the first"
else
    bad "the second window opened at $cx,$cy, the first at $ax,$ay (the frame's top: $top)"
fi
pid=$pidB
close_vork
[ "$(cat "$XDG_CONFIG_HOME/vork/win.ini")" = "$kept" ] && ok "closed unmoved, it leaves win.ini as it was" ||
    bad "win.ini after the cascaded window's close: $(tr '\n' ' ' <"$XDG_CONFIG_HOME/vork/win.ini")"
wid=$winA pid=$pidA
close_vork

kill "$wm" 2>/dev/null
[ $failures -eq 0 ] || { cat "$work/log"; exit 1; }
echo "all checks passed"
