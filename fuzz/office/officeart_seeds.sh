#!/usr/bin/env bash
# officeart_seeds.sh QVTOOL CORPUS OUTDIR: the seeds of fuzz_officeart from the corpus
# presentations: every shape container's records (form byte 0) and every blip-store entry with its
# picture record (form byte 1), the record taken from the "Pictures" stream where the entry points.
set -euo pipefail
qvtool=$1 corpus=$2 out=$3
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for file in "$corpus"/ppt/*.ppt; do
  name=$(basename "$file" .ppt)
  "$qvtool" cfb "$file" --stream "PowerPoint Document" > "$tmp/doc" 2>/dev/null || continue
  "$qvtool" cfb "$file" --stream Pictures > "$tmp/pictures" 2>/dev/null || : > "$tmp/pictures"
  python3 - "$tmp/doc" "$tmp/pictures" "$out/$name" <<'PY'
import struct, sys
doc = open(sys.argv[1], "rb").read()
pictures = open(sys.argv[2], "rb").read()
prefix = sys.argv[3]
count = 0
def write(form, data):
    global count
    open("%s-%d" % (prefix, count), "wb").write(bytes([form]) + data)
    count += 1
def walk(start, end, depth):
    pos = start
    while pos + 8 <= end and depth < 64:
        ver_inst, typ, length = struct.unpack_from("<HHI", doc, pos)
        body, stop = pos + 8, min(pos + 8 + length, end)
        if typ == 0xF004:
            write(0, doc[body:stop])
        elif typ == 0xF007:
            entry = doc[body:stop]
            if len(entry) >= 36:
                delay = struct.unpack_from("<I", entry, 28)[0]
                if delay != 0xFFFFFFFF and delay + 8 <= len(pictures):
                    blen = struct.unpack_from("<I", pictures, delay + 4)[0]
                    entry = entry[:36] + pictures[delay:delay + 8 + blen]
                write(1, entry)
        elif ver_inst & 0x0F == 0x0F:
            walk(body, stop, depth + 1)
        pos = body + length
walk(0, len(doc), 0)
PY
done
ls "$out" | wc -l
