#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given), Release with debug info.
# Usage: scripts/build.sh [build-folder] [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
