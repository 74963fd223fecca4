#!/usr/bin/env bash
# doc_seeds.sh QVTOOL CORPUS OUTDIR: the seeds of fuzz_doc: every DOC of the corpus as it is, and
# the unencrypted Word 97 ones once more as split streams (the lengths of "WordDocument" and the
# table stream, the two streams, then "Data" when there is one).
set -euo pipefail
qvtool=$1 corpus=$2 out=$3
mkdir -p "$out"
n=0
for file in "$corpus"/doc/*.doc; do
  cp "$file" "$out/raw$n"
  table=1Table
  "$qvtool" cfb "$file" | grep -q "^1Table" || table=0Table
  if "$qvtool" cfb "$file" | grep -q "^$table"; then
    "$qvtool" cfb "$file" --stream WordDocument > "$out/w.tmp"
    "$qvtool" cfb "$file" --stream "$table" > "$out/t.tmp"
    python3 - "$out/split$n" "$out/w.tmp" "$out/t.tmp" <<'PY'
import os, struct, sys
w, t = open(sys.argv[2], "rb").read(), open(sys.argv[3], "rb").read()
open(sys.argv[1], "wb").write(struct.pack("<II", len(w), len(t)) + w + t)
PY
    if "$qvtool" cfb "$file" | grep -q "^Data"; then "$qvtool" cfb "$file" --stream Data >> "$out/split$n"; fi
  fi
  n=$((n + 1))
done
rm -f "$out/w.tmp" "$out/t.tmp"
