#!/usr/bin/env bash
# `cmake --install` into a fresh prefix: exactly the programs, the desktop entry, the icon at its
# sizes, the two manual pages and the AppStream metadata; nothing names the build folder; the pages render without a
# warning and have the usual sections.
#   install_tree.sh <build> <source>
set -uo pipefail
build=$(cd "$1" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
ok() { echo "ok: $*"; }
command -v cmake >/dev/null || fail "cmake is not installed"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; fail "cmake --install failed"; }
rm -f "$prefix.log"

expected="bin/tessarin
bin/vork
share/applications/vork.desktop
share/icons/hicolor/128x128/apps/vork.png
share/icons/hicolor/16x16/apps/vork.png
share/icons/hicolor/22x22/apps/vork.png
share/icons/hicolor/24x24/apps/vork.png
share/icons/hicolor/256x256/apps/vork.png
share/icons/hicolor/32x32/apps/vork.png
share/icons/hicolor/48x48/apps/vork.png
share/icons/hicolor/64x64/apps/vork.png
share/icons/hicolor/scalable/apps/vork.svg
share/man/man1/tessarin.1.gz
share/man/man1/vork.1.gz
share/metainfo/org.example.vork.metainfo.xml"
actual=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$(echo "$expected" | LC_ALL=C sort)" ] ||
    fail "installed files differ from the list:$(diff <(echo "$expected" | LC_ALL=C sort) <(echo "$actual"))"
ok "the prefix holds exactly the $(echo "$expected" | wc -l) files"

# Nothing installed names the build folder (a program's debug information included).
hits=$(grep -rl -F "$build" "$prefix")
[ -z "$hits" ] || fail "these name the build folder $build: $hits"
ok "nothing names the build folder"

for program in vork tessarin; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
    "$prefix/bin/$program" --version >/dev/null || fail "$program --version failed"
done
# The number is the one the build sets (the project's version in CMakeLists.txt); the pages,
# the metadata and the package are checked against it below and in debian_package.sh.
number=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$("$prefix/bin/vork" --version)" = "vork $number (VORK 3.0B)" ] || fail "vork --version: $("$prefix/bin/vork" --version)"
[ "$("$prefix/bin/tessarin" --version)" = "tessarin $number (Tessarin 1.01)" ] ||
    fail "tessarin --version: $("$prefix/bin/tessarin" --version)"
ok "the installed programs answer --version with the version $number"

# The desktop entry: the keys a menu needs, a command and an icon that are installed.
desktop=$prefix/share/applications/vork.desktop
key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(head -1 "$desktop")" = "[Desktop Entry]" ] || fail "the desktop entry does not start with its group"
[ "$(key Type)" = Application ] || fail "Type is not Application"
[ -n "$(key Name)" ] && [ -n "$(key Comment)" ] || fail "Name or Comment is missing"
[ "$(key Terminal)" = false ] || fail "Terminal is not false"
key Categories | grep -q ';$' || fail "Categories is missing or does not end in ';'"
exec_word=$(key Exec | cut -d' ' -f1)
[ -x "$prefix/bin/$exec_word" ] || fail "Exec names '$exec_word', which is not installed"
icon=$(key Icon)
[ -f "$prefix/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "Icon names '$icon', which is not installed"
if command -v desktop-file-validate >/dev/null; then
    out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
fi
ok "the desktop entry"

# Each PNG has the size of its folder, with an alpha channel (RGBA, colour type 6).
for png in "$prefix"/share/icons/hicolor/*x*/apps/vork.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    header=$(od -An -tu1 -j16 -N10 "$png" | tr -s ' ')
    read -r w0 w1 w2 w3 h0 h1 h2 h3 depth colour <<<"$header"
    width=$(( (w0 << 24) | (w1 << 16) | (w2 << 8) | w3 ))
    height=$(( (h0 << 24) | (h1 << 16) | (h2 << 8) | h3 ))
    [ "${width}x${height}" = "$size" ] || fail "$png is ${width}x${height}"
    [ "$depth $colour" = "8 6" ] || fail "$png is not 8-bit RGBA"
done
grep -q '<svg ' "$prefix/share/icons/hicolor/scalable/apps/vork.svg" || fail "the SVG icon is not an SVG"
ok "the icons"

# Manual pages: no warning from groff, the usual sections, --help and --version documented,
# and the version of the program.
for program in vork tessarin; do
    page=$prefix/share/man/man1/$program.1.gz
    warnings=$(zcat "$page" | groff -wall -man -z 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $program.1: $warnings"
    text=$(MANWIDTH=80 man -l "$page" 2>"$prefix/man.err")
    [ -s "$prefix/man.err" ] && fail "man -l $program.1: $(cat "$prefix/man.err")"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES ENVIRONMENT EXAMPLES; do
        grep -qx "$section" <<<"$text" || fail "$program.1 has no section $section"
    done
    grep -q -- "--help" <<<"$text" && grep -q -- "--version" <<<"$text" || fail "$program.1 does not document --help and --version"
    zcat "$page" | head -1 | grep -qF "\"$program $number\"" ||
        fail "$program.1 does not carry the program's version"
done
rm -f "$prefix/man.err"
ok "the manual pages"

# The AppStream metadata: valid without the network (pedantic notes included), naming both
# programs and the desktop entry, with the programs' version as its release.
metainfo=$prefix/share/metainfo/org.example.vork.metainfo.xml
command -v appstreamcli >/dev/null || fail "appstreamcli is not installed (scripts/install-deps.sh --tests installs it)"
report=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fail "appstreamcli validate: $report"
grep -q '^[EWIP]: ' <<<"$report" && fail "appstreamcli validate: $report"
for program in vork tessarin; do
    grep -q "<binary>$program</binary>" "$metainfo" || fail "the metadata does not name $program"
done
grep -q '<launchable type="desktop-id">vork.desktop</launchable>' "$metainfo" || fail "the metadata names no desktop entry"
grep -q "<release version=\"$number\"" "$metainfo" ||
    fail "the metadata's release is not the programs' version"
ok "the AppStream metadata"

# Hardening: a build that is neither Debug nor a sanitizer one makes hardened programs.
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
is_on() { [[ "$1" =~ ^(1|ON|YES|TRUE|Y)$ ]]; }
if [ "$(cache CMAKE_BUILD_TYPE)" != Debug ] && ! is_on "$(cache VORK_SANITIZE)" && ! is_on "$(cache VORK_TSAN)"; then
    command -v hardening-check >/dev/null || fail "hardening-check is not installed (scripts/install-deps.sh --tests installs devscripts)"
    # Control-flow protection is looked for below instead: the C library's start files on
    # Debian 12 carry no such note, so no program linked there has one (/usr/bin/ls neither).
    report=$(hardening-check --nocfprotection "$prefix/bin/vork" "$prefix/bin/tessarin" 2>&1) ||
        fail "hardening-check: $report"
    # hardening-check knows the stack-clash probes only in their looping form; the probes of
    # fixed large frames are single stores below the stack pointer.
    for program in vork tessarin; do
        probes=$(objdump -d --no-show-raw-insn -M intel "$prefix/bin/$program" | grep -c 'or  *QWORD PTR \[rsp[^]]*\],0x0')
        [ "$probes" -gt 0 ] || fail "$program has no stack-clash probe"
    done
    if is_on "$(cache VORK_HAS_CF_PROTECTION)"; then
        for library in platform console compare frontend; do
            members=$(ar t "$build/lib$library.a" | grep -c '\.o$')
            marked=$(readelf -n "$build/lib$library.a" | grep -c 'x86 feature: IBT, SHSTK')
            [ "$members" -eq "$marked" ] ||
                fail "lib$library.a: $marked of $members objects compiled with control-flow protection"
        done
    fi
    ok "the installed programs are hardened (hardening-check, stack-clash probes, control-flow protection)"
else
    echo "note: a Debug or sanitizer build, which is not hardened; hardening not checked"
fi
