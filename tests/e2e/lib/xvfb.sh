# Shared by the end-to-end scripts: runs the calling script's inner part inside a fresh Xvfb
# (started with -noreset).
#   run_inside_xvfb <seconds> <script> <args...>
# runs `bash <script> --inner <args...>` under xvfb-run with a time limit, on a screen of
# $XVFB_SCREEN (1024x768x24 unless set). A display number
# that a parallel run takes at the same moment makes the inner part exit with 75; then it is
# tried again on another number. Returns the inner part's status (124 on timeout). Without
# Xvfb the caller is told to skip: status 77, which ctest shows as a skip.

fail() { echo "FAIL: $*"; exit 1; }

need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed"
    done
}

# Sets $work to a fresh folder that is removed when the script exits.
make_work_folder() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
}

# Ends the outer part with the inner part's status; 77 (Xvfb was not there) reaches ctest as a
# skip.
exit_with_inner_status() {
    exit "$1"
}

# The inner part's first step: the real display, never the headless back end. An X server
# that is not answering yet (its display number was taken meanwhile) makes it exit with 75.
use_real_display() {
    unset VORK_DISPLAY
    xdotool getmouselocation >/dev/null 2>&1 || exit 75
}

# Waits up to 10 s for a visible window whose name matches the pattern and prints its id;
# status 1 when none came.
wait_for_window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# Waits up to 10 s for the child process $1 to end and puts its status in $ended; status 1
# (and the process killed) when it did not end.
wait_end() {
    ended=
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$1" 2>/dev/null; then
        kill "$1"
        wait "$1"
        return 1
    fi
    wait "$1"
    ended=$?
    return 0
}

run_inside_xvfb() {
    local seconds=$1 script=$2 status=0 attempt
    shift 2
    if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
        echo "SKIP: Xvfb is not installed"
        return 77
    fi
    # The programs' win.ini is the script's own: a window closed here keeps its geometry
    # there, never in the user's, and no setting of the user's reaches the script; so are the
    # remembered font look-ups (XDG_CACHE_HOME).
    local config
    config=$(mktemp -d)
    for attempt in 1 2 3; do
        # -noreset: without it the server resets whenever its last client leaves (a probe
        # such as `xdotool getmouselocation` is one) and may refuse the next connection.
        XDG_CONFIG_HOME=$config XDG_CACHE_HOME=$config/cache timeout -k 5 "$seconds" xvfb-run -a -s "-screen 0 ${XVFB_SCREEN:-1024x768x24} -noreset" \
            bash "$script" --inner "$@"
        status=$?
        [ $status -eq 75 ] || break
        echo "no X server came up (attempt $attempt); trying again"
        sleep $((RANDOM % 3 + 1))
    done
    rm -rf "$config"
    [ $status -eq 124 ] && echo "FAIL: timed out"
    return $status
}

# The outer part of a script that drives the real vork window: checks the tools it needs,
# builds send_close, empties <build>/e2e-shots/<name>/ and runs the inner part inside Xvfb as
#   <script> --inner <vork> <work folder> <screenshot folder>
# then exits with its status (77, a skip, when Xvfb is not installed).
#   run_vork_script <script> <build> <seconds> <tools...>
run_vork_script() {
    local script=$1 build=$2 seconds=$3 name
    shift 3
    need_tools "$@" cc timeout
    [ -x "$build/vork" ] || fail "$build/vork is not built"
    make_work_folder
    cc -o "$work/send_close" "$(dirname "${BASH_SOURCE[0]}")/send_close.c" -lX11 || fail "send_close does not build"
    name=$(basename "$script" .sh)
    # The window's command history goes to the work folder, never the user's own; so do the
    # window server's sockets and claims, so that the programs of the scripts running side by
    # side are not asked anything by this one's (nor the user's own).
    export XDG_STATE_HOME=$work/state
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    local shots=$build/e2e-shots/$name
    rm -rf "$shots"
    mkdir -p "$shots"
    run_inside_xvfb "$seconds" "$script" "$build/vork" "$work" "$shots"
    exit_with_inner_status $?
}
