#!/usr/bin/env bash
# Builds the benchmarks in release and runs them (all, or those whose name matches $1).
# The peer libraries they compare against are installed here, for the benchmarks only.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
peers="libbenchmark-dev libabsl-dev libxml2-dev libgumbo-dev libpugixml-dev rapidjson-dev nlohmann-json3-dev liblitehtml-dev libcairo2-dev adwaita-icon-theme"
missing=""
for p in $peers; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ -n "$missing" ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
"$top/scripts/build.sh" bench
filter=${1:-}
for b in "$top"/build/bench/bench/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  if [ -n "$filter" ] && [[ "$name" != *"$filter"* ]]; then continue; fi
  echo "== $name"
  "$b" --benchmark_counters_tabular=true
done
