#!/usr/bin/env bash
# Runs Quorvel's main job on the bundled sample (or on the file given), building on first use:
# until the window exists, the file is rendered to a PNG whose path is printed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" >&2
"$top/scripts/build.sh" release >&2
file=${1:-"$top/samples/beispiel.txt"}
out="${TMPDIR:-/tmp}/quorvel-$(basename "$file").png"
"$top/build/release/tools/qvtool/qvtool" render "$file" --png "$out"
echo "$out"
