#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program with the arguments given.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
# Only the programs: a test that does not build must not keep the program from starting.
cmake -S "$root" -B "$root/build" >/dev/null
targets=(tessarin)
[[ -f "$root/frontend/vork_main.cpp" ]] && targets+=(vork)
cmake --build "$root/build" -j"$(nproc)" --target "${targets[@]}" >&2
if [[ -x "$root/build/vork" ]]; then
  exec "$root/build/vork" "$@"
else
  exec "$root/build/tessarin" "$@"
fi
