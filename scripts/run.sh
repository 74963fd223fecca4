#!/usr/bin/env bash
# Runs Quorvel on the bundled sample (or on the file given), building on first use: with a display
# the program's window opens; without one the file is rendered to a PNG whose path is printed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" >&2
# Only the two programs are built here (the tests are the test script's), and a build with
# nothing to do prints nothing.
dir="$top/build/release"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if ! ninja -C "$dir" -n quorvel qvtool | grep -q '^ninja: no work to do'; then
  cmake --build "$dir" -j "$(nproc)" --target quorvel qvtool >&2
fi
file=${1:-"$top/samples/beispiel.txt"}
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$top/build/release/src/viewer/quorvel" "$file"
fi
out="${TMPDIR:-/tmp}/quorvel-$(basename "$file").png"
"$top/build/release/tools/qvtool/qvtool" render "$file" --png "$out"
echo "$out"
