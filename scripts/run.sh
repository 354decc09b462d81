#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program with the arguments given.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" build >&2
if [[ -x "$root/build/vork" ]]; then
  exec "$root/build/vork" "$@"
else
  exec "$root/build/tessarin" "$@"
fi
