#!/usr/bin/env bash
# bench_layout.sh [FILTER]: builds the benchmarks and times the layout of the corpus pages, the
# Node.js API page when installed and the chapters of alice.epub joined into one page: ours and
# litehtml (bench_layout) and headless Chromium (bench/peers/chromium_layout.py), in rounds that
# alternate the engines ($QV_BENCH_ROUNDS, 5), then prints the medians and ratios per page.
# FILTER (a regular expression on the page's file name) keeps only some pages.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
corpus=${QV_CORPUS:-}
if [ -z "$corpus" ]; then
  for c in "$top/../shared/corpus" "$top/../../shared/corpus"; do
    if [ -d "$c" ]; then corpus=$(cd "$c" && pwd); break; fi
  done
fi
rounds=${QV_BENCH_ROUNDS:-5}
filter=${1:-.}
"$top/scripts/build.sh" bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
extra="$work/extra"
mkdir -p "$extra"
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
pages=()
for p in "$corpus"/html/*.html /usr/share/doc/nodejs/api/all.html "$extra"/*.html; do
  [ -f "$p" ] && [[ "$(basename "$p")" =~ $filter ]] && pages+=("$p")
done
[ ${#pages[@]} -gt 0 ] || { echo "bench_layout: no page matches $filter" >&2; exit 1; }
chromium=""
command -v chromium >/dev/null && chromium=1
for r in $(seq 1 "$rounds"); do
  echo "== round $r of $rounds"
  mkdir -p "$work/r$r"
  QV_CORPUS="$corpus" QV_BENCH_LAYOUT_DIR="$extra" "$top/build/bench/bench/bench_layout" \
    --benchmark_filter="/.*($filter)" --benchmark_min_time=0.2 \
    --benchmark_out="$work/r$r/bench.json" --benchmark_out_format=json >/dev/null
  if [ -n "$chromium" ]; then
    python3 "$top/bench/peers/chromium_layout.py" --runs 1 --json "$work/r$r/chromium.json" "${pages[@]}" >/dev/null
  fi
done
python3 "$top/bench/peers/layout_report.py" "$work"/r*
