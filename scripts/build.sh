#!/usr/bin/env bash
# build.sh release|sanitize|tsan|bench|fuzz: configures (once) and builds into build/<config>.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
config=${1:-release}
shift || true
dir="$top/build/$config"
case "$config" in
  release) flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  sanitize) flags=(-DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON) ;;
  tsan) flags=(-DCMAKE_BUILD_TYPE=Debug -DQV_TSAN=ON) ;;
  bench) flags=(-DCMAKE_BUILD_TYPE=Release -DQV_BENCH=ON -DQV_TESTS=OFF) ;;
  fuzz) flags=(-DCMAKE_BUILD_TYPE=Debug -DQV_FUZZ=ON -DQV_TESTS=OFF
               -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "unknown configuration: $config" >&2; exit 2 ;;
esac
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$top" -B "$dir" -G Ninja "${flags[@]}" "$@"
fi
cmake --build "$dir" -j "$(nproc)"
