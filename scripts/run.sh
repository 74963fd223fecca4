#!/usr/bin/env bash
# Runs Quorvel's main job on the bundled sample (or on the file given), building on first use.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" >&2
"$top/scripts/build.sh" release >&2
file=${1:-"$top/samples/beispiel.txt"}
exec "$top/build/release/tools/qvtool/qvtool" decode "$file"
