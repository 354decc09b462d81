#!/usr/bin/env bash
# Installs the Debian packages the project needs that are not installed yet.
# Usage: scripts/install-deps.sh [--tests]
set -euo pipefail
packages=(cmake g++ make pkg-config libsdl2-dev libfreetype-dev libfontconfig-dev libx11-dev libwayland-dev zlib1g-dev
          fonts-terminus-otb fonts-urw-base35)
if [[ "${1:-}" == "--tests" ]]; then
  # clang and its sanitizer runtimes (libFuzzer among them) build the fuzz targets; weston and
  # wl-clipboard run the window under a Wayland compositor.
  packages+=(libgtest-dev xvfb xdotool xclip imagemagick xauth x11-utils clang libclang-rt-dev
            dpkg-dev fakeroot lintian desktop-file-utils groff-base man-db gzip
            weston wl-clipboard)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if (( ${#missing[@]} )); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
