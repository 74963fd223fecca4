#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer configuration and runs every test, then the tests of
# the code that uses threads under ThreadSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh" sanitize
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The font configuration library keeps its caches until the process ends.
export LSAN_OPTIONS=suppressions="$top/tests/lsan.supp"
export QV_CORPUS=${QV_CORPUS:-"$top/../shared/corpus"}
cd "$top/build/sanitize"
ctest --output-on-failure -j "$(nproc)" --timeout 600
"$top/scripts/test_tsan.sh"
