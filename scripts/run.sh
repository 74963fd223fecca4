#!/usr/bin/env bash
# Runs Quorvel on the bundled sample (or on the file given), building on first use: with a display
# the program's window opens; without one the file is rendered to a PNG whose path is printed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" >&2
"$top/scripts/build.sh" release >&2
file=${1:-"$top/samples/beispiel.txt"}
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$top/build/release/src/viewer/quorvel" "$file"
fi
out="${TMPDIR:-/tmp}/quorvel-$(basename "$file").png"
"$top/build/release/tools/qvtool/qvtool" render "$file" --png "$out"
echo "$out"
