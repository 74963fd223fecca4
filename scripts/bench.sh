#!/usr/bin/env bash
# Builds the benchmarks in release and runs them (all, or those whose name matches $1).
# The peer libraries they compare against are installed here, for the benchmarks only, and so is
# bootstrap.css (the npm package of bench/peers) that the CSS and cascade benchmarks read.
# QV_CORPUS defaults to the shared corpus beside the repository (../shared/corpus, or two levels
# up for a worktree in a folder of its own).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${QV_CORPUS:-}" ]; then
  for c in "$top/../shared/corpus" "$top/../../shared/corpus"; do
    if [ -d "$c" ]; then QV_CORPUS=$(cd "$c" && pwd); break; fi
  done
fi
[ -n "${QV_CORPUS:-}" ] && export QV_CORPUS || echo "== no corpus found: the corpus inputs are skipped (set QV_CORPUS)"
"$top/scripts/deps.sh"
peers="python3-pil freetype2-demos libharfbuzz-bin libbenchmark-dev libabsl-dev libxml2-dev libgumbo-dev libpugixml-dev rapidjson-dev nlohmann-json3-dev liblitehtml-dev libcairo2-dev adwaita-icon-theme libgif-dev openclipart-svg librsvg2-bin chromium libgsf-1-dev libcmark-gfm-dev cmark-gfm"
missing=""
for p in $peers; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ -n "$missing" ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
  # A bench build configured before the peers were there looks for them again.
  rm -f "$top/build/bench/CMakeCache.txt" "$top/build/bench/build.ninja"
fi
if [ ! -f "$top/bench/peers/node_modules/bootstrap/dist/css/bootstrap.css" ]; then
  command -v npm >/dev/null || { $SUDO apt-get update -qq; DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends nodejs npm; }
  echo "== npm ci (bench/peers: bootstrap.css and the CSS peers)"
  (cd "$top/bench/peers" && npm ci --no-audit --no-fund --loglevel=error) ||
    echo "== npm ci failed: the benchmarks that read bootstrap.css say so and skip it"
fi
"$top/scripts/build.sh" bench
filter=${1:-}
# What each benchmark printed (NAME.txt) and its results (NAME.json) go here; the table of all
# ratios at the end is made from them.
results="$top/build/bench/results"
rm -rf "$results"
mkdir -p "$results"
for b in "$top"/build/bench/bench/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  if [ -n "$filter" ] && [[ "$name" != *"$filter"* ]]; then continue; fi
  echo "== $name"
  "$b" --benchmark_counters_tabular=true --benchmark_out="$results/$name.json" --benchmark_out_format=json |
    tee "$results/$name.txt" || echo "== $name failed"
done
# SVG files rendered by qvtool beside rsvg-convert, qvtool's commands beside ftdump and
# hb-shape, and long pages beside headless Chromium, as processes.
qvtool="$top/build/bench/tools/qvtool/qvtool"
if [ -z "$filter" ] || [[ "svg_vs_rsvg" == *"$filter"* ]]; then
  echo "== svg_vs_rsvg"
  python3 "$top/bench/svg_vs_rsvg.py" "$qvtool" | tee "$results/svg_vs_rsvg.txt"
fi
if [ -z "$filter" ] || [[ "startup_vs_peers" == *"$filter"* ]]; then
  echo "== startup_vs_peers"
  python3 "$top/bench/startup_vs_peers.py" "$qvtool" | tee "$results/startup_vs_peers.txt"
fi
if [ -z "$filter" ] || [[ "memory_per_element" == *"$filter"* ]]; then
  echo "== memory_per_element"
  python3 "$top/bench/memory_per_element.py" "$qvtool" | tee "$results/memory_per_element.txt"
fi
echo "== ratios (ours/peer)"
python3 "$top/bench/ratio_table.py" "$results"
