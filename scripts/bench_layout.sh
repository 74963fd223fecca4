#!/usr/bin/env bash
# bench_layout.sh: builds the benchmarks and runs bench_layout on the corpus pages, the Node.js
# API page when installed, and the chapters of alice.epub joined into one page.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
corpus=${QV_CORPUS:-$top/../shared/corpus}
"$top/scripts/build.sh" bench
extra=$(mktemp -d)
trap 'rm -rf "$extra"' EXIT
if [ -f "$corpus/epub/alice.epub" ]; then
  python3 - "$corpus/epub/alice.epub" "$extra/alice-chapters.html" <<'PY'
import re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = sorted(n for n in z.namelist() if re.search(r'\.x?html?$', n))
bodies = []
for n in names:
    t = z.read(n).decode('utf-8', 'replace')
    m = re.search(r'<body[^>]*>(.*)</body>', t, re.S | re.I)
    bodies.append(m.group(1) if m else t)
open(sys.argv[2], 'w', encoding='utf-8').write(
    '<!doctype html><html><body>' + '\n'.join(bodies) + '</body></html>')
PY
fi
QV_CORPUS="$corpus" QV_BENCH_LAYOUT_DIR="$extra" "$top/build/bench/bench/bench_layout" "$@"
