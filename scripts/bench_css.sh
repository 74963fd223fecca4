#!/usr/bin/env bash
# CSS parse + compile throughput against csstree and lightningcss, in one run on the same files:
# bootstrap.css (npm package "bootstrap") and the style sheets of the corpus (the <style> blocks
# of $QV_CORPUS/html/*.html, one file per page, and the .css files inside $QV_CORPUS/epub/*.epub).
# Installs the npm peers (npm ci in bench/peers), builds bench_css in release (build/bench),
# runs ours and the peers, and prints a table of MB/s (10^6 bytes of UTF-8 per second) per file.
# Ours and the peers take turns, round after round, so that a busy machine slows both alike;
# each figure is the best of the rounds (other work on the machine only ever slows a run down).
# Environment: QV_CORPUS (default: the shared corpus beside the repository), QV_BENCH_MIN_TIME
# (seconds per file and tool in a round, default 0.5), QV_BENCH_ROUNDS (default 5).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
corpus=${QV_CORPUS:-}
if [ -z "$corpus" ]; then
  for c in "$top/../shared/corpus" "$top/../../shared/corpus"; do
    if [ -d "$c" ]; then corpus=$c; break; fi
  done
fi
min_time=${QV_BENCH_MIN_TIME:-0.5}
rounds=${QV_BENCH_ROUNDS:-5}
export QV_BENCH_MIN_TIME=$min_time QV_BENCH_REPETITIONS=1

"$top/scripts/deps.sh"
missing=""
dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q "install ok installed" ||
  missing="$missing libbenchmark-dev"
# Some machines have node with its own npm (not Debian's): look for the commands themselves.
command -v node >/dev/null || missing="$missing nodejs"
command -v npm >/dev/null || missing="$missing npm"
command -v python3 >/dev/null || missing="$missing python3"
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ -n "$missing" ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi

echo "== npm ci (bench/peers)"
(cd "$top/bench/peers" && npm ci --no-audit --no-fund --loglevel=error)
export QV_BENCH_CSS_DIR=${QV_BENCH_CSS_DIR:-$top/bench/peers/node_modules/bootstrap/dist/css}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QV_BENCH_CORPUS_CSS=$work/css
mkdir -p "$QV_BENCH_CORPUS_CSS"

echo "== extracting the corpus style sheets"
python3 - "$corpus" "$QV_BENCH_CORPUS_CSS" <<'EOF'
import glob, hashlib, os, re, sys, zipfile
corpus, out = sys.argv[1], sys.argv[2]
seen = set()

def store(name, text):
    data = text.encode('utf-8')
    digest = hashlib.sha1(data).digest()
    if not data.strip() or digest in seen:  # empty or a copy of one already stored
        return
    seen.add(digest)
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
    print(f'  {name}: {len(data)} bytes')

def decode(raw):
    for enc in ('utf-8', 'cp1252'):
        try:
            return raw.decode(enc)
        except UnicodeDecodeError:
            pass
    return raw.decode('utf-8', errors='replace')

# Some pages wrap a block in a bare CDATA section (XHTML written out as HTML). No CSS parser
# makes sense of the markers: the peers would drop the whole block and time nothing, so they
# are taken off and every parser reads the style sheet itself.
cdata = re.compile(r'^\s*<!\[CDATA\[(.*)\]\]>\s*$', re.S)

def unwrap(text):
    m = cdata.match(text)
    return m.group(1) if m else text

style = re.compile(rb'<style\b[^>]*>(.*?)</style\s*>', re.S | re.I)
for path in sorted(glob.glob(os.path.join(corpus, 'html', '*.html'))):
    blocks = style.findall(open(path, 'rb').read())
    stem = os.path.splitext(os.path.basename(path))[0]
    store(f'html-{stem}.css', '\n'.join(unwrap(decode(b)) for b in blocks))
for path in sorted(glob.glob(os.path.join(corpus, 'epub', '*.epub'))):
    stem = os.path.splitext(os.path.basename(path))[0]
    try:
        z = zipfile.ZipFile(path)
    except (zipfile.BadZipFile, OSError):
        continue  # the corpus holds broken archives on purpose
    for info in z.infolist():
        if not info.filename.lower().endswith('.css'):
            continue
        base = re.sub(r'[^A-Za-z0-9_.-]', '_', os.path.basename(info.filename))
        store(f'epub-{stem}-{base}', decode(z.read(info)))
EOF

echo "== building bench_css (release, in the bench build of scripts/build.sh bench)"
dir="$top/build/bench"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BENCH=ON -DQV_TESTS=OFF >/dev/null
fi
cmake --build "$dir" --target bench_css -j "$(nproc)"

echo "== load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq 1 "$rounds"); do
  echo "== round $r/$rounds: Quorvel"
  "$dir/bench/bench_css" --benchmark_min_time="$min_time" --benchmark_out="$work/ours-$r.json" \
    --benchmark_out_format=json --benchmark_counters_tabular=true
  echo "== round $r/$rounds: csstree, lightningcss (node $(node --version))"
  node "$top/bench/peers/css_peers.js" "$work/peers-$r.json"
done
echo "== load after: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
python3 - "$work"/ours-*.json "$work"/peers-*.json <<'EOF'
import json, sys
samples, size, recovered, failed = {}, {}, set(), set()
for path in sys.argv[1:]:
    for b in json.load(open(path))['benchmarks']:
        name = b.get('run_name', b['name'])
        tool, file = name.split('/', 1)
        file = file.removesuffix('/real_time')
        if b.get('error_occurred'):
            failed.add((tool, file))
            continue
        samples.setdefault((tool, file), []).append(b['bytes_per_second'])
        if b.get('label') == 'recovered':
            recovered.add(file)
        if 'bytes' in b:
            size[file] = int(b['bytes'])
rate = {k: max(v) for k, v in samples.items() if k not in failed}
tools = ['BM_Quorvel_ParseCompile', 'BM_CSSTree_ParseCompile', 'BM_LightningCSS_ParseCompile']
files = sorted({f for (t, f) in rate if t == tools[0]}, key=lambda f: (f != 'bootstrap.css', f))

def fmt(v, spec):
    return format(v, spec) if v is not None else 'n/a'

def rate_of(t, f):
    return rate.get((t, f))

def ratio(a, b):
    return a / b if a and b else None

head = f"{'file':<44} {'bytes':>8} {'ours MB/s':>10} {'csstree':>9} {'lightning':>10} {'ours/csstree':>13} {'ours/lightning':>15}"
print(head)
print('-' * len(head))
totals = {t: 0.0 for t in tools}  # seconds for one pass over every file
complete = {t: True for t in tools}
for f in files:
    r = [rate_of(t, f) for t in tools]
    n = size.get(f, 0)
    for t, v in zip(tools, r):
        if v: totals[t] += n / v
        else: complete[t] = False
    mark = '*' if f in recovered else ' '
    print(f"{f:<44} {n:>8} {fmt(r[0] and r[0]/1e6, '10.2f')} {fmt(r[1] and r[1]/1e6, '9.2f')} "
          f"{fmt(r[2] and r[2]/1e6, '9.2f')}{mark} {fmt(ratio(r[0], r[1]), '13.2f')} {fmt(ratio(r[0], r[2]), '15.2f')}")
all_bytes = sum(size.get(f, 0) for f in files)
agg = [all_bytes / totals[t] if totals[t] and complete[t] else None for t in tools]
print('-' * len(head))
print(f"{'all files (bytes / summed time)':<44} {all_bytes:>8} {fmt(agg[0] and agg[0]/1e6, '10.2f')} "
      f"{fmt(agg[1] and agg[1]/1e6, '9.2f')} {fmt(agg[2] and agg[2]/1e6, '10.2f')} "
      f"{fmt(ratio(agg[0], agg[1]), '13.2f')} {fmt(ratio(agg[0], agg[2]), '15.2f')}")
print()
print(f"best of {max(len(v) for v in samples.values())} rounds")
if recovered:
    print('* lightningcss rejected the sheet and was timed with errorRecovery: true')
print('targets: ours/csstree >= 3.00, ours/lightningcss >= 0.50 (within 2x)')
for f in files + ['all files']:
    if f == 'all files':
        r = agg
    else:
        r = [rate_of(t, f) for t in tools]
    a, b = ratio(r[0], r[1]), ratio(r[0], r[2])
    verdict = lambda v, lim: 'n/a' if v is None else ('met' if v >= lim else 'MISSED')
    print(f"  {f:<44} csstree: {verdict(a, 3.0):<7} lightningcss: {verdict(b, 0.5)}")
EOF
