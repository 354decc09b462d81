#!/usr/bin/env bash
# A packager's CFLAGS, CXXFLAGS and LDFLAGS reach the programs' compile and link lines after
# the hardening flags of a release build, so that they win; a FORTIFY level the packager gives
# is not overridden. A Debug build adds no hardening. (Configured only, in folders of its own.)
#   build_flags.sh <build> <source>
set -uo pipefail
source_dir=$(cd "$2" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
ok() { echo "ok: $*"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

configure() {  # <folder> <build type>; the environment gives the flags
    cmake -S "$source_dir" -B "$work/$1" -DCMAKE_BUILD_TYPE="$2" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
        >"$work/$1.log" 2>&1 || { cat "$work/$1.log"; fail "configuring a $2 build failed"; }
}
# The compile line of the comparison command's entry, and its link line.
compile_line() { grep '"command":.*/compare/tessarin_main\.cpp' "$work/$1/compile_commands.json"; }
link_line() { cat "$work/$1/CMakeFiles/tessarin.dir/link.txt"; }
# Whether word $2 comes before word $3 in line $1.
before() { local a=${1%%"$2"*} b=${1%%"$3"*}; [[ $1 == *"$2"* && $1 == *"$3"* && ${#a} -lt ${#b} ]]; }

CFLAGS="-O2 -DPACKAGER_C" CXXFLAGS="-O2 -DPACKAGER_CXX -D_FORTIFY_SOURCE=3 -fno-stack-protector" \
    LDFLAGS="-Wl,--as-needed -Wl,-z,norelro" configure release RelWithDebInfo
line=$(compile_line release)
before "$line" -fstack-protector-strong -fno-stack-protector || fail "CXXFLAGS do not come after the hardening: $line"
[[ $line == *-DPACKAGER_CXX* ]] || fail "CXXFLAGS are not used: $line"
[[ $line == *-fstack-clash-protection* && $line == *-Werror=format-security* ]] || fail "the release build is not hardened: $line"
[[ $line == *-D_FORTIFY_SOURCE=2* ]] && fail "the packager's FORTIFY level is overridden: $line"
link=$(link_line release)
before "$link" "-z,relro,-z,now" "-z,norelro" || fail "LDFLAGS do not come after the hardening: $link"
[[ $link == *-pie* ]] || fail "the programs are not linked as PIE: $link"
ok "a release build: the hardening flags first, then CFLAGS, CXXFLAGS and LDFLAGS"

CXXFLAGS="-DPACKAGER_CXX" configure release-default RelWithDebInfo
[[ $(compile_line release-default) == *"-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2"* ]] ||
    fail "without a level from the packager, FORTIFY is not 2: $(compile_line release-default)"
ok "FORTIFY level 2 when the packager gives none"

env -u CFLAGS -u CXXFLAGS -u LDFLAGS cmake -S "$source_dir" -B "$work/debug" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$work/debug.log" 2>&1 || { cat "$work/debug.log"; fail "configuring a Debug build failed"; }
[[ $(compile_line debug) == *-fstack-protector-strong* ]] && fail "a Debug build is hardened: $(compile_line debug)"
ok "a Debug build adds no hardening"
