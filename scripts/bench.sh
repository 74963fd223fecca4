#!/usr/bin/env bash
# scripts/bench.sh [--quick] [NAME]: from a fresh clone, with no set-up, configures and builds the
# benchmarks in release (build/bench; $QV_BENCH_JOBS parallel jobs, all cores by default), runs
# them (all, or those whose name matches NAME) and ends with one table of every ratio: benchmark,
# case, ours, peer, ratio (ours/peer, below 1 faster than the peer), reach, met or not met, and
# the seconds each program took (the slowest first) and all of them together.
# --quick runs one round of each (0.05 s a case in Google Benchmark, so that a case of a few
# milliseconds still runs several iterations after its first, one repetition, one round of the
# process comparisons, a few pages; $QV_BENCH_QUICK=1 asks the programs and scripts for their
# small sizes) to see the whole run through; its figures are not the ones to quote.
# A peer package that cannot be installed is no failure of the run: the table gives it a row of
# its own, "not installed", and the benchmarks that need it say so and skip it.
# The peer libraries they compare against are installed here, for the benchmarks only, and so is
# bootstrap.css (the npm package of bench/peers) that the CSS and cascade benchmarks read, with
# the CSS parsers bench_css is compared with. After each benchmark its ours/peer ratios and their
# median are printed; the layout, flex and formula benchmarks are compared with headless
# Chromium's layout of the same pages, timed before them ($QV_BENCH_ROUNDS runs a page, 3).
# QV_CORPUS defaults to the shared corpus beside the repository (../shared/corpus, or two levels
# up for a worktree in a folder of its own).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
quick=0
if [ "${1:-}" = --quick ]; then quick=1; shift; fi
gbench_flags=()
py_rounds=()
if [ "$quick" = 1 ]; then
  export QV_BENCH_ROUNDS=1 QV_BENCH_REPETITIONS=1 QV_BENCH_QUICK=1
  gbench_flags=(--benchmark_min_time=0.05 --benchmark_repetitions=1)
  py_rounds=(--rounds 1)
fi
if [ -z "${QV_CORPUS:-}" ]; then
  for c in "$top/../shared/corpus" "$top/../../shared/corpus"; do
    if [ -d "$c" ]; then QV_CORPUS=$(cd "$c" && pwd); break; fi
  done
fi
[ -n "${QV_CORPUS:-}" ] && export QV_CORPUS || echo "== no corpus found: the corpus inputs are skipped (set QV_CORPUS)"
# The programs the metafile benchmark runs beside qvtool.
metafile_peers="libwmf-bin inkscape emf2svg"
# The text extractors the DOC text benchmark runs beside qvtool.
word_peers="antiword catdoc"
# xmllint, the peer of the XML start-up case of startup_vs_peers.
xml_peers="libxml2-utils"
"$top/scripts/deps.sh"
peers="python3-pil freetype2-demos libharfbuzz-bin libbenchmark-dev libabsl-dev libxml2-dev libgumbo-dev libpugixml-dev rapidjson-dev nlohmann-json3-dev liblitehtml-dev libcairo2-dev adwaita-icon-theme libgif-dev openclipart-svg librsvg2-bin chromium libgsf-1-dev libcmark-gfm-dev cmark-gfm python3-msoffcrypto-tool python3-cryptography libchm-bin libtiff-tools imagemagick python3-openpyxl python3-xlrd libreoffice-calc-nogui libreoffice-impress-nogui"
missing=""
for p in $peers $metafile_peers $word_peers $xml_peers; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ -n "$missing" ]; then
  { $SUDO apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing; } ||
    echo "== not every peer package could be installed at once; trying them one by one"
  still=""
  for p in $missing; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
      DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$p" >/dev/null 2>&1 ||
      still="$still $p"
  done
  missing=$still
  # A bench build configured before the peers were there looks for them again.
  rm -f "$top/build/bench/CMakeCache.txt" "$top/build/bench/build.ninja"
fi
if [ ! -f "$top/bench/peers/node_modules/bootstrap/dist/css/bootstrap.css" ]; then
  command -v npm >/dev/null || { $SUDO apt-get update -qq; DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends nodejs npm; } ||
    echo "== npm not installed"
  echo "== npm ci (bench/peers: bootstrap.css and the CSS peers)"
  (cd "$top/bench/peers" && npm ci --no-audit --no-fund --loglevel=error) ||
    echo "== npm ci failed: the benchmarks that read bootstrap.css say so and skip it"
fi
if [ ! -f "$top/build/bench/build.ninja" ]; then
  cmake -S "$top" -B "$top/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BENCH=ON -DQV_TESTS=OFF
fi
cmake --build "$top/build/bench" -j "${QV_BENCH_JOBS:-$(nproc)}"
filter=${1:-}
# What each benchmark printed (NAME.txt) and its results (NAME.json) go here; the table of all
# ratios at the end is made from them.
results="$top/build/bench/results"
rm -rf "$results"
mkdir -p "$results"
# One row for each peer package that is not there.
for p in $missing; do printf 'RATIO\t%s\t-\tnot installed\t-\t-\n' "$p"; done > "$results/peer_packages.txt"
bench="$top/build/bench/bench"
# The seconds each program took (NAME<TAB>SECONDS), for the summary at the end.
took() { printf '%s\t%d\n' "$1" "$((SECONDS - $2))" >> "$results/seconds.tsv"; }
run_start=$SECONDS
wanted() { [ -z "$filter" ] || [[ "$1" == *"$filter"* ]]; }
# Headless Chromium's layout of the pages bench_layout, bench_flex and bench_math lay out (the
# corpus pages, the Node.js API page when installed and the run is not quick, the pages the two
# others make), their peer.
if command -v chromium >/dev/null && { wanted bench_layout || wanted bench_flex || wanted bench_math; }; then
  echo "== chromium_layout"
  t0=$SECONDS
  mkdir -p "$results/pages"
  pages=()
  if wanted bench_layout || wanted bench_flex; then
    for p in "${QV_CORPUS:-/nonexistent}"/html/*.html; do [ -f "$p" ] && pages+=("$p"); done
  fi
  if wanted bench_layout && [ "$quick" = 0 ] && [ -f /usr/share/doc/nodejs/api/all.html ]; then pages+=(/usr/share/doc/nodejs/api/all.html); fi
  for maker in bench_flex bench_math; do
    if wanted "$maker"; then "$bench/$maker" --write_pages="$results/pages" || echo "== $maker wrote no pages"; fi
  done
  for p in "$results"/pages/*.html; do [ -f "$p" ] && pages+=("$p"); done
  python3 "$top/bench/peers/chromium_layout.py" --runs "${QV_BENCH_ROUNDS:-3}" --json "$results/chromium_layout.json" \
    "${pages[@]}" | tee "$results/chromium_layout.log" || echo "== chromium_layout failed"
  took chromium_layout "$t0"
fi
for b in "$bench"/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  wanted "$name" || continue
  echo "== $name"
  t0=$SECONDS
  "$b" "${gbench_flags[@]}" --benchmark_counters_tabular=true --benchmark_out="$results/$name.json" --benchmark_out_format=json |
    tee "$results/$name.txt" || echo "== $name failed"
  # csstree and lightningcss read the same style sheets as bench_css, in one node process.
  if [ "$name" = bench_css ] && [ -d "$top/bench/peers/node_modules/css-tree" ]; then
    echo "== css peers (csstree, lightningcss)"
    QV_BENCH_REPETITIONS=1 node "$top/bench/peers/css_peers.js" "$results/bench_css.peers.json" ||
      echo "== css peers failed"
  fi
  # Headless Chromium doing the editor's caret scenarios on the same pages (the largest corpus
  # page, the page twice over, the Node.js API page when installed and the run is not quick).
  if [ "$name" = bench_editor_caret ] && command -v chromium >/dev/null; then
    echo "== chromium editing (tools/browser_edit.py)"
    big=$(ls -S "${QV_CORPUS:-$top/../shared/corpus}"/html/*.html 2>/dev/null | head -1)
    if [ -n "$big" ]; then
      mkdir -p "$results/pages"
      python3 -c 'import sys; h = open(sys.argv[1], encoding="utf-8", errors="replace").read(); open(sys.argv[2], "w", encoding="utf-8").write(h + h)' \
        "$big" "$results/pages/editor_twice.html"
      cases=("0=$big" "1=$results/pages/editor_twice.html")
      # Not in a quick run: Chromium takes a minute over the word moves of that page.
      [ "$quick" = 0 ] && [ -f /usr/share/doc/nodejs/api/all.html ] && cases+=("2=/usr/share/doc/nodejs/api/all.html")
      python3 "$top/tools/browser_edit.py" --rounds "${QV_BENCH_ROUNDS:-3}" --json "$results/$name.chromium.json" \
        "${cases[@]}" || echo "== chromium editing failed"
    fi
  fi
  # Headless Chromium doing the editor's input scenarios (select all and copy, Shift+Down,
  # undo and redo after typed edits) on the same page.
  if [ "$name" = bench_editor_input ] && command -v chromium >/dev/null; then
    echo "== chromium editing input (tools/browser_edit.py --input)"
    big=$(ls -S "${QV_CORPUS:-$top/../shared/corpus}"/html/*.html 2>/dev/null | head -1)
    [ -n "$big" ] && { python3 "$top/tools/browser_edit.py" --input --rounds "${QV_BENCH_ROUNDS:-3}" \
      --json "$results/$name.chromium.json" "$big" || echo "== chromium editing input failed"; }
  fi
  took "$name" "$t0"
  # The program's ratios, case by case, and their median.
  python3 "$top/bench/ratio_table.py" "$results" "$name" || echo "== ratios of $name not read"
done
# SVG files rendered by qvtool beside rsvg-convert, qvtool's commands beside ftdump and
# hb-shape, and long pages beside headless Chromium, as processes.
qvtool="$top/build/bench/tools/qvtool/qvtool"
if [ -z "$filter" ] || [[ "svg_vs_rsvg" == *"$filter"* ]]; then
  echo "== svg_vs_rsvg"
  t0=$SECONDS
  python3 "$top/bench/svg_vs_rsvg.py" "$qvtool" | tee "$results/svg_vs_rsvg.txt" || echo "== svg_vs_rsvg failed"
  took svg_vs_rsvg "$t0"
fi
if [ -z "$filter" ] || [[ "bench_pictures" == *"$filter"* ]]; then
  echo "== bench_pictures"
  t0=$SECONDS
  python3 "$top/bench/bench_pictures.py" "$qvtool" "${py_rounds[@]}" | tee "$results/bench_pictures.txt" || echo "== bench_pictures failed"
  took bench_pictures "$t0"
fi
if [ -z "$filter" ] || [[ "startup_vs_peers" == *"$filter"* ]]; then
  echo "== startup_vs_peers"
  t0=$SECONDS
  python3 "$top/bench/startup_vs_peers.py" "$qvtool" | tee "$results/startup_vs_peers.txt" || echo "== startup_vs_peers failed"
  took startup_vs_peers "$t0"
fi
if [ -z "$filter" ] || [[ "memory_per_element" == *"$filter"* ]]; then
  echo "== memory_per_element"
  t0=$SECONDS
  python3 "$top/bench/memory_per_element.py" "$qvtool" | tee "$results/memory_per_element.txt" || echo "== memory_per_element failed"
  took memory_per_element "$t0"
fi
if [ -z "$filter" ] || [[ "bench_metafile" == *"$filter"* ]]; then
  echo "== bench_metafile"
  t0=$SECONDS
  python3 "$top/bench/bench_metafile.py" "$qvtool" "${py_rounds[@]}" | tee "$results/bench_metafile.txt" || echo "== bench_metafile failed"
  python3 "$top/bench/bench_metafile.py" "$qvtool" "${py_rounds[@]}" --kind emf | tee "$results/bench_metafile_emf.txt" || echo "== bench_metafile --kind emf failed"
  took bench_metafile "$t0"
fi
if [ -z "$filter" ] || [[ "render_vs_libreoffice" == *"$filter"* ]]; then
  echo "== render_vs_libreoffice"
  t0=$SECONDS
  python3 "$top/bench/render_vs_libreoffice.py" "$qvtool" "${py_rounds[@]}" $([ "$quick" = 1 ] && echo --pages 5) | tee "$results/render_vs_libreoffice.txt" || echo "== render_vs_libreoffice failed"
  took render_vs_libreoffice "$t0"
fi
if [ -z "$filter" ] || [[ "first_screen" == *"$filter"* ]]; then
  echo "== first_screen"
  t0=$SECONDS
  python3 "$top/bench/first_screen.py" "$qvtool" | tee "$results/first_screen.txt" || echo "== first_screen failed"
  took first_screen "$t0"
fi
echo "== ratios (ours/peer: below 1 is faster than the peer, above 1 slower)"
python3 "$top/bench/ratio_table.py" "$results"
echo "== seconds a program, the slowest first (all programs: $((SECONDS - run_start)) s)"
if [ -f "$results/seconds.tsv" ]; then sort -t "$(printf '\t')" -k2,2 -n -r "$results/seconds.tsv"; fi
