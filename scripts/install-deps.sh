#!/usr/bin/env bash
# Installs the Debian packages the project needs that are not installed yet.
# Usage: scripts/install-deps.sh [--tests]
set -euo pipefail
# fonts-droid-fallback (Chinese, Japanese), fonts-alee (Hangul, 0.2 MB) and fonts-symbola
# (symbols, monochrome emoji) supply what Terminus lacks in the UTF-8 display; utf8proc gives the cell widths and case folding of UTF-8 text.
# libdecor's plugin draws the window's title bar on Wayland compositors that draw none.
packages=(cmake g++ make pkg-config libsdl2-dev libfreetype-dev libfontconfig-dev libx11-dev libwayland-dev zlib1g-dev
          libdecor-0-plugin-1-cairo
          libutf8proc-dev fonts-terminus-otb fonts-urw-base35 fonts-droid-fallback fonts-alee fonts-symbola)
if [[ "${1:-}" == "--tests" ]]; then
  # clang and its sanitizer runtimes (libFuzzer among them) build the fuzz targets; weston and
  # wl-clipboard run the window under a Wayland compositor; devscripts has hardening-check;
  # appstream validates the metadata; openbox is the window manager that moves and maximises it,
  # and with i3 (a tiling one) tries the dialog boxes.
  packages+=(libgtest-dev xvfb xdotool xclip imagemagick xauth x11-utils clang libclang-rt-dev
            dpkg-dev fakeroot lintian desktop-file-utils groff-base man-db gzip
            weston wl-clipboard devscripts appstream openbox i3-wm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if (( ${#missing[@]} )); then
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null 2>&1; then
      # Neither root nor sudo: nothing can be installed from here; say what is needed.
      echo "These Debian packages are missing: ${missing[*]}" >&2
      echo "Neither root nor sudo is available to install them. As root, run:" >&2
      echo "  apt-get install ${missing[*]}" >&2
      echo "Once they are there, scripts/build.sh builds." >&2
      exit 1
    fi
    sudo_cmd=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
