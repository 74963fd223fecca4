#!/usr/bin/env bash
# decrypt_seeds.sh QVTOOL CORPUS OUTDIR: the seeds of fuzz_decrypt, one per protected package of
# the corpus: its password's number, the length of "EncryptionInfo", that stream, "EncryptedPackage".
set -euo pipefail
qvtool=$1 corpus=$2 out=$3
mkdir -p "$out"
n=0
for file in docx/bug53475-password-is-pass.docx xlsx/protected_passtika.xlsx xlsb/protected_passtika.xlsb \
            xlsx/encryptSHA512.xlsx; do
  info=$("$qvtool" cfb "$corpus/$file" --stream EncryptionInfo | base64 -w0)
  python3 - "$out/seed$n" "$n" "$info" <<'PY'
import base64, struct, sys
info = base64.b64decode(sys.argv[3])
open(sys.argv[1], "wb").write(bytes([int(sys.argv[2])]) + struct.pack("<I", len(info)) + info)
PY
  "$qvtool" cfb "$corpus/$file" --stream EncryptedPackage >> "$out/seed$n"
  n=$((n + 1))
done
