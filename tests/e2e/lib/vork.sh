# Shared by the end-to-end scripts that drive the real vork window (sourced after lib/xvfb.sh):
# the checks and their count, xdotool and screenshot helpers, the host clipboard, and the
# default window's geometry with the pane's character cells.
#   start_inner "$@"   the inner part's first step: sets $vork, $work and $shots from the
#                      arguments run_vork_script passes and takes the real display.

failures=0
ok() { echo "ok: $*"; }
bad() { echo "FAIL: $*"; failures=$((failures + 1)); }
xdo() { timeout 10 xdotool "$@"; }
shot() { import -window root "$shots/$1.png"; }

start_inner() {
    vork=$2
    work=$3
    shots=$4
    use_real_display
}

# ---- The host clipboard --------------------------------------------------------------------
clip() { timeout 2 xclip -selection clipboard -o 2>/dev/null; }
clip_to() { timeout 2 xclip -selection clipboard -o >"$1" 2>/dev/null; }

# Waits up to $2 s until the host clipboard, read as target $3 (UTF8_STRING by default),
# holds exactly the bytes of file $1; $4 names the check.
expect_clip_as() {
    local want=$1 seconds=$2 target=${3:-UTF8_STRING} what=$4
    for _ in $(seq $((seconds * 4))); do
        timeout "$seconds" xclip -selection clipboard -o -t "$target" >got.txt 2>/dev/null
        cmp -s got.txt "$want" && { ok "$what"; return 0; }
        sleep 0.25
    done
    bad "$what: the clipboard holds:"
    od -c got.txt | head -8
    echo "wanted:"
    od -c "$want" | head -8
    return 1
}

# Waits up to 5 s until the host clipboard holds exactly the bytes of file $2 (in got.txt of
# the current folder); $1 names the check.
expect_clip() { expect_clip_as "$2" 5 UTF8_STRING "$1"; }

# ---- The window ----------------------------------------------------------------------------
# Waits for the vork window, sets $wid and the geometry below; shows the log and fails when
# none came.
find_window() {
    wid=$(wait_for_window '^VORK 3.0B$') || { cat "$work/log" "$work/stderr" 2>/dev/null; fail "the window did not appear"; }
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    echo "window $WINDOW at $X,$Y, ${WIDTH}x$HEIGHT"
    # The default window: a 640 x 440 client area below the menu bar, the pane at (21, 13)
    # with a one-pixel border, 8 x 16 character cells; at VORK_SCALE=s each of these pixels
    # is s x s screen pixels (sc). bar is the menu bar's height in the window's own pixels.
    sc=${VORK_SCALE:-1}
    bar=$((HEIGHT / sc - 440))
    cw=$((8 * sc))
    lh=$((16 * sc))
    paneX=$((X + 22 * sc))
    paneY=$((Y + (bar + 14) * sc))
}

# find_window, then the X focus to the window (there is no window manager to give it) and the
# pointer over it so that SDL notices; then a pause of $1 s (1 by default).
take_window() {
    find_window
    xdo windowfocus --sync "$wid"
    xdo mousemove $((X + 300)) $((Y + 200))
    sleep "${1:-1}"
}

# Starts vork with the start-up line given, its output added to $work/log, and takes its window
# (pausing $start_pause s, 1 by default); sets $pid.
start_vork() {
    "$vork" "$@" >>"$work/log" 2>&1 &
    pid=$!
    take_window "${start_pause:-1}"
}

# Closes the window as a window manager's close button does. With a check's name, vork must
# then end with status 0; without, it must only end.
close_vork() {
    "$work/send_close" "$wid"
    if [ $# -eq 0 ]; then
        wait_end "$pid" || bad "closing the window did not end vork"
    elif wait_end "$pid" && [ "$ended" = 0 ]; then
        ok "$1"
    else
        bad "$1: status ${ended:-still running}"
    fi
}

# The middle of the pane's cell at column $1 / row $2, in screen pixels.
cellX() { echo $((paneX + $1 * cw + 2 * sc)); }
cellY() { echo $((paneY + $1 * lh + 4 * sc)); }

# A picture of the pane's text area (without the edit line's blinking caret) into file $1.
pane_shot() { import -window root -crop "$((580 * sc))x$((368 * sc))+$paneX+$paneY" "$1"; }

# A mouse drag with button 1 from cell ($1, $2) to cell ($3, $4), through the middle.
drag() {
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

# Edit > Copy with the mouse: the Edit title on the bar, then its first item; a screenshot
# named $1 (when given) of the open menu.
edit_copy() {
    xdo mousemove $((X + 68 * sc)) $((Y + bar * sc / 2))
    xdo click 1
    sleep 0.4
    [ -n "${1:-}" ] && shot "$1"
    xdo mousemove $((X + 90 * sc)) $((Y + (bar + bar / 2 + 2) * sc))
    xdo click 1
    sleep 0.3
}
