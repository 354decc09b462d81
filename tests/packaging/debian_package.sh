#!/usr/bin/env bash
# The Debian package: built with CPack, its control fields and files inspected with dpkg-deb,
# lintian (when installed) without an error, then installed with `dpkg -i` and removed with
# `dpkg -r`. Without root the installation goes into a private dpkg root under fakeroot
# instead of the system; without either the installation is skipped (status 77).
#   debian_package.sh <build> <source>
set -uo pipefail
build=$(cd "$1" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
ok() { echo "ok: $*"; }
for tool in cpack dpkg-deb dpkg-shlibdeps dpkg; do
    command -v $tool >/dev/null || fail "$tool is not installed (scripts/install-deps.sh --tests installs it)"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/vork_*.deb 2>/dev/null | head -1)
[ -f "$deb" ] || { cat "$work/cpack.log"; fail "no package was made"; }
version=$("$build/vork" --version | cut -d' ' -f2)
[ "$(basename "$deb")" = "vork_${version}_$(dpkg --print-architecture).deb" ] || fail "package file $(basename "$deb")"
ok "cpack made $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vork ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "no Maintainer or Description"
depends=$(field Depends)
# The libraries the programs link, as dpkg-shlibdeps names their packages.
for library in libc6 libsdl2 libfreetype6 libfontconfig1 libx11-6 libstdc++6; do
    grep -q "\(^\|, \)$library[-0-9.]* " <<<"$depends, " || grep -q "\(^\|, \)$library\(,\| \)" <<<"$depends, " ||
        fail "Depends does not name $library: $depends"
done
dpkg-deb -I "$deb" >/dev/null || fail "dpkg-deb -I failed"
ok "control fields (Depends: $depends)"
# The title bar on Wayland compositors that draw none comes from libdecor's plugin.
field Recommends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx libdecor-0-plugin-1-cairo ||
    fail "Recommends does not name libdecor-0-plugin-1-cairo: $(field Recommends)"
ok "Recommends: $(field Recommends)"

listing=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | LC_ALL=C sort)
expected=$(printf '%s\n' usr/bin/tessarin usr/bin/vork usr/share/applications/vork.desktop \
    usr/share/doc/vork/changelog.gz usr/share/doc/vork/copyright \
    usr/share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/vork.png \
    usr/share/icons/hicolor/scalable/apps/vork.svg usr/share/man/man1/tessarin.1.gz usr/share/man/man1/vork.1.gz \
    usr/share/metainfo/org.example.vork.metainfo.xml |
    LC_ALL=C sort)
[ "$listing" = "$expected" ] || fail "the package's files differ:$(diff <(echo "$expected") <(echo "$listing"))"
dpkg-deb -c "$deb" | awk '{print $2}' | grep -qv '^root/root$' && fail "files not owned by root"
ok "dpkg-deb -c lists the $(echo "$expected" | wc -l) files, owned by root"

# The copyright file in the machine-readable form, giving the MIT (Expat) licence of LICENSE.
mkdir -p "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked" || fail "dpkg-deb -x failed"
copyright=$work/unpacked/usr/share/doc/vork/copyright
head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable form"
grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no MIT (Expat) licence"
grep -q '^MIT License' "$2/LICENSE" || fail "LICENSE at the root is not the MIT licence"
ok "the copyright file gives the MIT licence"

# lintian: no error, no warning, and in a hardened build (neither Debug nor a sanitizer one)
# no hardening tag but the informational hardening-no-fortify-functions, which is given when
# every call could be checked at compile time.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh --tests installs it)"
lintian --display-info "$deb" >"$work/lintian.log" 2>&1
grep -q '^[EW]: ' "$work/lintian.log" && { cat "$work/lintian.log"; fail "lintian reports errors or warnings"; }
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
is_on() { [[ "$1" =~ ^(1|ON|YES|TRUE|Y)$ ]]; }
if [ "$(cache CMAKE_BUILD_TYPE)" != Debug ] && ! is_on "$(cache VORK_SANITIZE)" && ! is_on "$(cache VORK_TSAN)"; then
    grep ': hardening-' "$work/lintian.log" | grep -v ': hardening-no-fortify-functions ' &&
        { cat "$work/lintian.log"; fail "lintian finds the programs not hardened"; }
fi
ok "lintian reports no error or warning"

# Installed, then removed: every file there while installed, nothing left afterwards.
check_installed() {  # <root folder>
    local f
    for f in $expected; do [ -e "$1/$f" ] || fail "dpkg -i did not install /$f"; done
    "$1/usr/bin/tessarin" --version >/dev/null || fail "the installed tessarin does not run"
}
check_removed() {  # <root folder>
    local f
    for f in $expected; do [ -e "$1/$f" ] && fail "dpkg -r left /$f"; done
    [ -e "$1/usr/share/doc/vork" ] && fail "dpkg -r left /usr/share/doc/vork"
    return 0
}
if [ "$(id -u)" -eq 0 ]; then
    dpkg-query -W -f='${Status}' vork 2>/dev/null | grep -q "installed" &&
        { echo "SKIP: a vork package is installed on this machine already; not replaced"; exit 77; }
    # One installation at a time on this machine; dpkg's own lock may be held by apt for a while.
    exec 9>/tmp/vork-package-test.lock
    flock -w 300 9 || fail "another package test held the lock for 5 minutes"
    installed=0
    for _ in $(seq 30); do
        if dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then installed=1; break; fi
        grep -q "lock" "$work/dpkg.log" || break
        sleep 2
    done
    [ $installed -eq 1 ] || { cat "$work/dpkg.log"; dpkg -r vork >/dev/null 2>&1; fail "dpkg -i failed"; }
    check_installed ""
    [ "$(dpkg-query -W -f='${Status}' vork)" = "install ok installed" ] || fail "dpkg does not list vork as installed"
    dpkg -r vork >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r failed"; }
    check_removed ""
    dpkg-query -W -f='${Status}' vork 2>/dev/null | grep -q "installed" && fail "vork is still listed after dpkg -r"
    ok "dpkg -i installed the package on this machine and dpkg -r removed it cleanly"
elif command -v fakeroot >/dev/null; then
    # Not root: a dpkg root of the package's own, whose database knows no other package, so
    # the dependencies are not checked there.
    echo "note: not root; installing into a private dpkg root instead of the system"
    root=$work/root
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    : >"$root/var/lib/dpkg/status"
    private_dpkg() {
        fakeroot dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless \
            --log=/dev/null "$@"
    }
    private_dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }
    check_installed "$root"
    private_dpkg -r vork >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r failed"; }
    check_removed "$root"
    ok "dpkg -i installed the package into a private root and dpkg -r removed it cleanly"
else
    echo "SKIP: installing needs root, or fakeroot for a private dpkg root; neither is here"
    exit 77
fi
