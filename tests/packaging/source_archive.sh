#!/usr/bin/env bash
# The source archive: `cmake --build <build> --target dist` makes vork-<version>.tar.gz holding
# exactly the files git tracks, below vork-<version>/; unpacked in an empty folder it
# configures, builds one unit suite and that suite passes.
#   source_archive.sh <build> <source>
set -uo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
ok() { echo "ok: $*"; }
command -v git >/dev/null || fail "git is not installed"
git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1 || fail "$source_dir is not a git checkout"
version=$("$build/tessarin" --version | cut -d' ' -f2)
archive=$build/vork-$version.tar.gz
rm -f "$archive"
cmake --build "$build" --target dist >/dev/null || fail "cmake --build --target dist failed"
[ -f "$archive" ] || fail "dist made no vork-$version.tar.gz"

listing=$(tar -tzf "$archive" | grep -v '/$' | LC_ALL=C sort)
tracked=$(git -C "$source_dir" ls-tree -r --name-only HEAD | sed "s|^|vork-$version/|" | LC_ALL=C sort)
[ "$listing" = "$tracked" ] || fail "the archive's files differ from the tracked ones:$(diff <(echo "$tracked") <(echo "$listing") | head -20)"
ok "vork-$version.tar.gz holds the $(echo "$tracked" | wc -l) tracked files"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar -xzf "$archive" -C "$work" || fail "the archive does not unpack"
cmake -S "$work/vork-$version" -B "$work/build" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; fail "the unpacked sources do not configure"; }
cmake --build "$work/build" -j8 --target test_platform_rtl >"$work/build.log" 2>&1 ||
    { tail -40 "$work/build.log"; fail "the unpacked sources do not build test_platform_rtl"; }
# Started by hand: the suite gives itself the headless display and private folders.
(cd "$work" && env -u VORK_DISPLAY -u XDG_RUNTIME_DIR "$work/build/tests/test_platform_rtl" --gtest_brief=1) \
    >"$work/test.log" 2>&1 || { tail -40 "$work/test.log"; fail "test_platform_rtl fails in the unpacked sources"; }
ok "unpacked in an empty folder, it configures, builds test_platform_rtl, and the suite passes"
