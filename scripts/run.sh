#!/usr/bin/env bash
# Installs what is missing, builds, and starts vork; the arguments are its start-up line.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
# Only the programs: a test that does not build must not keep the program from starting.
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target vork tessarin >&2
exec "$root/build/vork" "$@"
