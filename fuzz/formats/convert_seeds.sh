#!/usr/bin/env bash
# convert_seeds.sh CORPUS OUTDIR: the seeds of fuzz_convert: every corpus file of at most 256 KB,
# behind a first byte that names a converter row (cycling through the rows, so files meet other
# formats' converters from the start).
set -euo pipefail
corpus=$1 out=$2
mkdir -p "$out"
n=0
find "$corpus" -type f -size -256k ! -name '*.md5' ! -name 'SOURCES.md' | sort | while read -r file; do
  { printf "\\$(printf '%03o' $((n % 256)))"; cat "$file"; } > "$out/seed$n"
  n=$((n + 1))
done
