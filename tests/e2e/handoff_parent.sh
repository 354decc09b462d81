#!/usr/bin/env bash
# The hand-off across processes on a real display: the parent program hands a comparison to a
# child vork, which draws its report into the parent's pane and sends its lines back. The
# lines received must be the report that tessarin prints for the same files; a screenshot of
# the parent's window is left in the build folder (handoff_parent.png). A child started for a
# parent whose windows do not exist says so and ends with status 1.
#   usage: handoff_parent.sh <build-dir> <source-dir>
set -u

. "$(dirname "$0")/lib/xvfb.sh"

if [ "${1:-}" != --inner ]; then
    build=${1:?usage: handoff_parent.sh <build-dir> <source-dir>}
    need_tools import xdotool timeout
    for program in vork tessarin tests/handoff_parent; do
        [ -x "$build/$program" ] || fail "$build/$program is not built"
    done
    make_work_folder
    run_inside_xvfb 120 "$0" "$build" "$work"
    exit_with_inner_status $?
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
build=$2
work=$3
use_real_display
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
cd "$work" || exit 1
# Two files of 1 KB that differ in every 37th byte: 28 report lines, paged.
python3 -c "
a = bytes(range(256)) * 4
b = bytearray(a)
for i in range(0, len(b), 37): b[i] ^= 0x5A
open('a.bin', 'wb').write(a); open('b.bin', 'wb').write(bytes(b))"

"$build/tests/handoff_parent" --vork "$build/vork" --run a.bin b.bin >"$work/parent.log" 2>&1 &
parent=$!
for _ in $(seq 100); do
    grep -q '^status ' "$work/parent.log" && break
    sleep 0.1
done
sleep 0.5
import -window root "$build/handoff_parent.png"
kill $parent 2>/dev/null
wait $parent 2>/dev/null

grep -q '^status 0$' "$work/parent.log" || { cat "$work/parent.log"; fail "the child did not end with status 0"; }
grep -q '^received ' "$work/parent.log" || { cat "$work/parent.log"; fail "no hand-off block arrived"; }
report='^ *[0-9A-F]+ +[0-9A-F]+ +[0-9A-F]+ +[0-9A-F]+ +[0-9]+'
sed -n 's/^line //p' "$work/parent.log" | tr -d '\r' | grep -E "$report" >"$work/received"
"$build/tessarin" a.bin b.bin </dev/null 2>&1 | tr -d '\r' | grep -E "$report" >"$work/expected"
[ -s "$work/expected" ] || fail "tessarin printed no report lines"
diff "$work/expected" "$work/received" || fail "the lines handed back differ from tessarin's report"

# A parent that is not there: said on standard error, status 1, at once.
timeout 20 "$build/vork" "-VORK300,  123,  456,S" a.bin b.bin </dev/null >"$work/alone.out" 2>"$work/alone.err"
status=$?
[ $status -eq 1 ] || { cat "$work/alone.err"; fail "a start for a missing parent ended with status $status"; }
printf 'Cannot reach the parent front end (window 123).\n' | cmp -s - "$work/alone.err" ||
    { cat "$work/alone.err"; fail "a start for a missing parent did not say so"; }
echo "ok: $(wc -l <"$work/received") report lines handed back; screenshot in $build/handoff_parent.png"
