#!/usr/bin/env bash
# Builds the ThreadSanitizer configuration and runs the tests of the code that starts threads:
# the readers and the freeing of trees (markup) and the tables they read from several threads
# (foundation), and the shared CMap cache (fonts). A folder whose code comes to use threads adds
# its name to the pattern.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
threaded='^(markup|foundation)\.|^fonts\.PredefinedCMaps\.'
"$top/scripts/build.sh" tsan
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
export QV_CORPUS=${QV_CORPUS:-"$top/../shared/corpus"}
cd "$top/build/tsan"
# ThreadSanitizer cannot map its shadow memory under some kernels' address-space randomisation:
# the tests run without it where setarch can turn it off.
runner=()
if setarch "$(uname -m)" -R true 2>/dev/null; then runner=(setarch "$(uname -m)" -R); fi
"${runner[@]}" ctest --output-on-failure -j "$(nproc)" --timeout 900 -R "$threaded"
