#!/usr/bin/env bash
# Redirect to Clipboard through the host clipboard in the real vork window under Xvfb, read
# back by other programs:
#  - in each display mode (ANSI, OEM, Courier, UTF-8) a run's output with characters beyond
#    ASCII reads back byte for byte as the pane shows it, as UTF-8 and as STRING (ISO 8859-1);
#  - a report of several MB reads back whole in INCR pieces; a requestor that stops after the
#    first piece while vork puts other output on the clipboard still gets the whole first
#    report, and the clipboard then holds the new output;
#  - the window closed while a requestor is in the middle of a transfer: vork ends with status
#    0 and a clean standard error, and the requestor gives up instead of waiting forever.
# Run against a sanitizer build, the transfers that outlive their clipboard block are checked
# for use after free.
#   usage: vork_redirect_clipboard.sh <build-dir> <source-dir>
set -u

. "$(dirname "$0")/lib/xvfb.sh"
. "$(dirname "$0")/lib/vork.sh"

if [ "${1:-}" != --inner ]; then
    [ -x "${1:?usage: vork_redirect_clipboard.sh <build-dir> <source-dir>}/tests/clipboard_reader" ] ||
        fail "$1/tests/clipboard_reader is not built"
    run_vork_script "$0" "$1" 240 xdotool xclip
fi

# ---- Inside Xvfb ---------------------------------------------------------------------------
start_inner "$@"
build=$(dirname "$vork")
reader=$build/tests/clipboard_reader
cd "$work" || exit 1
banner=$("$build/tessarin" no-such-file no-such-file 2>&1 >/dev/null | sed -n 2p)
# Reports are not paused: the long one runs to its end at once.
mkdir -p "$XDG_CONFIG_HOME/vork"
printf '[vork]\nPauseLongReports=0\n' >>"$XDG_CONFIG_HOME/vork/win.ini"

# vork's standard error is kept apart, in $work/stderr.
start_vork() {
    "$vork" "$@" >>"$work/log" 2>"$work/stderr" &
    pid=$!
    take_window 1
}

# Display mode by its menu letter ($1), then File > Redirect to Clipboard.
choose_mode_and_redirect() {
    xdo key alt+d
    sleep 0.3
    xdo key "$1"
    sleep 0.3
    xdo key alt+f
    sleep 0.3
    xdo key r
    sleep 0.3
}

# Types command line $1 in place of the edit line's text and runs it.
run_line() {
    xdo key End shift+Home BackSpace
    sleep 0.2
    xdo type --delay 20 "$1"
    xdo key Return
}


# ---- Each display mode ---------------------------------------------------------------------
# The name is typed as é € ü: the ANSI modes show those bytes so, OEM shows the same bytes as
# code page 437 does (Θ Ç ⁿ), and the UTF-8 mode keeps the characters as typed.
name_line() { printf '\n%s\nMaster file %s.bin not found.\n' "$banner" "$1"; }
ansi_name=$(printf '\303\251\342\202\254\303\274')
oem_name=$(printf '\316\230\303\207\342\201\277')
for mode in a:ANSI:"$ansi_name":'\351?\374' o:OEM:"$oem_name":'?\307?' c:Courier:"$ansi_name":'\351?\374' \
    u:UTF-8:"$ansi_name":'\351?\374'; do
    IFS=: read -r letter label utf8 latin1 <<<"$mode"
    name_line "$utf8" >want-$letter.txt
    name_line "$(printf "$latin1")" >want-$letter-latin1.txt
    start_vork
    choose_mode_and_redirect "$letter"
    run_line " é€ü.bin x"
    expect_clip_as want-$letter.txt 5 UTF8_STRING "$label: the redirected output reads back as UTF-8"
    expect_clip_as want-$letter-latin1.txt 5 STRING "$label: the redirected output reads back as STRING"
    close_vork "$label: vork ends after the copy"
done

# ---- A report of several MB, the clipboard changed in the middle of its transfer ------------
# 80,000 differing bytes: a report of about 3 MB, several pieces.
head -c 80000 /dev/zero | tr '\0' 'a' >m.bin
head -c 80000 /dev/zero | tr '\0' 'b' >c.bin
start_vork
choose_mode_and_redirect o
run_line "m.bin c.bin"
report=0
for _ in $(seq 120); do
    sleep 0.25
    timeout 20 xclip -selection clipboard -o >report.txt 2>/dev/null || continue
    tail -c 200 report.txt | grep -q "Thanks for using Tessarin" && { report=1; break; }
done
lines=$(grep -c '    61     62' report.txt)
if [ $report = 1 ] && [ "$lines" = 80000 ] && ! grep -q $'\r' report.txt; then
    ok "a report of $(($(wc -c <report.txt) / 1024)) KB reads back whole (80000 lines, LF line ends)"
else
    bad "the report on the clipboard: $lines lines of 80000"
fi
rm -f go
"$reader" --hold go --timeout 60 >held.txt 2>held.err &
held=$!
for _ in $(seq 100); do grep -q 'first piece' held.err && break; sleep 0.1; done
grep -q 'first piece' held.err || bad "the held requestor got no first piece: $(cat held.err)"
# Other output on the clipboard meanwhile: the report's block is freed.
name_line "$oem_name" >want-new.txt
run_line " é€ü.bin x"
expect_clip_as want-new.txt 10 UTF8_STRING "the clipboard holds the new output while the old transfer waits"
touch go
if wait_end $held && [ "$ended" = 0 ] && cmp -s held.txt report.txt; then
    ok "the transfer under way when the clipboard changed delivers the whole first report"
else
    bad "the held transfer: status ${ended:-still running}, $(wc -c <held.txt) bytes of $(wc -c <report.txt); $(cat held.err)"
fi
kill -0 "$pid" 2>/dev/null && ok "vork still runs after the transfer" || bad "vork ended during the transfer"

# ---- The window closed in the middle of a transfer -------------------------------------------
run_line "m.bin c.bin"
expect_clip_as report.txt 30 UTF8_STRING "the report is on the clipboard again"
rm -f go
"$reader" --hold go --timeout 8 >closed.txt 2>closed.err &
held=$!
for _ in $(seq 100); do grep -q 'first piece' closed.err && break; sleep 0.1; done
grep -q 'first piece' closed.err || bad "the requestor got no first piece before the close: $(cat closed.err)"
close_vork "vork ends with status 0 when closed in the middle of a transfer"
touch go
if grep -q 'AddressSanitizer\|runtime error\|LeakSanitizer' "$work/stderr"; then
    bad "vork's standard error after the close:"
    head -30 "$work/stderr"
else
    ok "nothing on vork's standard error after the close"
fi
if wait_end $held; then
    [ "$ended" != 0 ] && ok "the requestor whose owner went gives up (status $ended)" ||
        bad "the requestor reported success with $(wc -c <closed.txt) bytes"
else
    bad "the requestor whose owner went did not end"
fi

if [ $failures -ne 0 ]; then
    echo "--- log"; cat "$work/log" "$work/stderr"
    echo "$failures check(s) failed"
    exit 1
fi
echo "all Redirect to Clipboard checks passed"
