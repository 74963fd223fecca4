#!/usr/bin/env bash
# Builds the ThreadSanitizer configuration and runs the tests of the code that starts threads:
# the readers and the freeing of trees (markup) and the tables they read from several threads
# (foundation), and the shared CMap cache (fonts). A folder whose code comes to use threads adds
# its name to the pattern (layout: the animation clock; rtl: the one helper that starts threads;
# formats: PDF pages drawn on several threads, which share the interpreter's operator table; viewer:
# the document read ahead while the display is set up).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
threaded='^(markup|foundation)\.|^fonts\.PredefinedCMaps\.|^layout\.ImageLoader\.|^layout\.AnimationThread\.|^canvas\.GifThreads\.|^rtl\.Threads\.|^formats\.PdfProcessor\.PagesDrawOnSeveralThreads|^viewer\.DocumentReadAhead\.'
dir="$top/build/tsan"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_TSAN=ON
else
  # Test files added since the last run become targets before the list below is read.
  cmake "$dir" >/dev/null
fi
# Only the test programs of those folders (and what they link) are built here.
targets=$(ninja -C "$dir" -t targets all | grep -oE '^(test_(markup|foundation)_[A-Za-z0-9_]+|test_fonts_cmaps|test_layout_image_loader|test_layout_animation_thread|test_canvas_gif_threads|test_rtl_threads|test_formats_pdf_processor|test_viewer_read_ahead):' | tr -d ':' | sort -u)
cmake --build "$dir" -j "$(nproc)" --target $targets
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
export QV_CORPUS=${QV_CORPUS:-"$top/../shared/corpus"}
cd "$dir"
# ThreadSanitizer cannot map its shadow memory under some kernels' address-space randomisation:
# the tests run without it where setarch can turn it off.
runner=()
if setarch "$(uname -m)" -R true 2>/dev/null; then runner=(setarch "$(uname -m)" -R); fi
"${runner[@]}" ctest --output-on-failure -j "$(nproc)" --timeout 900 -R "$threaded"
