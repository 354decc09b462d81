#!/usr/bin/env bash
# scripts/install-deps.sh as a user would meet it, with stand-in commands on a PATH of its own:
# nothing missing says nothing; a missing package without root and without sudo is named, with
# the command to install it and that scripts/build.sh builds then (status 1, no "command not
# found"); with sudo it installs through sudo, only what is missing.
#   install_deps.sh <build> <source>
set -uo pipefail
source_dir=$(cd "$2" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
ok() { echo "ok: $*"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir -p "$bin"
for tool in grep cat; do ln -s "$(command -v $tool)" "$bin/$tool"; done
# A normal user; dpkg-query knows as installed every package but those in $work/missing.
printf '#!%s\necho 1000\n' "$BASH" >"$bin/id"
cat >"$bin/dpkg-query" <<STUB
#!$BASH
package=\${@: -1}
grep -qx "\$package" "$work/missing" && { echo "dpkg-query: no packages found matching \$package" >&2; exit 1; }
printf 'install ok installed'
STUB
chmod +x "$bin/id" "$bin/dpkg-query"
run() {  # <missing packages...>: runs the script, output in $work/out, status in $status
    printf '%s\n' "$@" >"$work/missing"
    PATH=$bin "$BASH" "$source_dir/scripts/install-deps.sh" --tests >"$work/out" 2>&1
    status=$?
}

run
[ $status -eq 0 ] && [ ! -s "$work/out" ] || fail "with nothing missing: status $status, said: $(cat "$work/out")"
ok "nothing missing: status 0, nothing said"

run libsdl2-dev xvfb
[ $status -eq 1 ] || fail "without root and sudo: status $status, said: $(cat "$work/out")"
grep -qi "not found" "$work/out" && fail "without root and sudo: $(cat "$work/out")"
grep -q "missing: libsdl2-dev xvfb$" "$work/out" || fail "the missing packages are not named: $(cat "$work/out")"
grep -q "apt-get install libsdl2-dev xvfb" "$work/out" || fail "no command to install them: $(cat "$work/out")"
grep -q "scripts/build.sh builds" "$work/out" || fail "scripts/build.sh is not named: $(cat "$work/out")"
ok "without root and sudo: the missing packages named, status 1"

# With sudo: each call recorded; apt-get is only ever run through it.
cat >"$bin/sudo" <<STUB
#!$BASH
echo "\$*" >>"$work/sudo.log"
STUB
chmod +x "$bin/sudo"
run xvfb
[ $status -eq 0 ] || fail "with sudo: status $status, said: $(cat "$work/out")"
[ "$(cat "$work/sudo.log")" = "apt-get update
apt-get install -y --no-install-recommends xvfb" ] || fail "with sudo it ran: $(cat "$work/sudo.log")"
ok "with sudo: apt-get through sudo, for the missing package only"
