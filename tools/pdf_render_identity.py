#!/usr/bin/env python3
"""Whether a change to the painting keeps every pixel of the corpus PDFs.

  pdf_render_identity.py render QVTOOL OUTDIR [--scale S]
      writes `qvtool render FILE --png OUTDIR/NAME.png --scale S` (0.75 unless told) of every PDF
      of $QV_CORPUS/pdf (all pages of each file in one picture); a file qvtool refuses gets its
      message in NAME.err instead.
  pdf_render_identity.py compare DIR_A DIR_B
      lists the pictures of two such folders that are not byte for byte the same, or are missing
      from one of them; exits 1 if there is any.

Run `render` with the tool before the change and after it, then `compare` the two folders.
"""
import hashlib
import os
import subprocess
import sys


def corpus_pdfs():
    corpus = os.environ.get("QV_CORPUS") or os.path.join(os.path.dirname(__file__), "..", "..", "shared", "corpus")
    folder = os.path.join(corpus, "pdf")
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.lower().endswith(".pdf"))


def render(qvtool, out, scale):
    os.makedirs(out, exist_ok=True)
    for path in corpus_pdfs():
        name = os.path.splitext(os.path.basename(path))[0]
        png, err = os.path.join(out, name + ".png"), os.path.join(out, name + ".err")
        for stale in (png, err):
            if os.path.exists(stale):
                os.remove(stale)
        r = subprocess.run([qvtool, "render", path, "--png", png, "--scale", scale], capture_output=True, text=True)
        if r.returncode != 0:
            with open(err, "w") as f:
                f.write(r.stderr.strip() + "\n")
            print(f"{name}: refused ({r.stderr.strip()})")
        else:
            print(f"{name}: {os.path.getsize(png)} bytes")


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def compare(a, b):
    names = sorted({n for d in (a, b) for n in os.listdir(d) if n.endswith(".png")})
    differ = 0
    for n in names:
        pa, pb = os.path.join(a, n), os.path.join(b, n)
        if not (os.path.exists(pa) and os.path.exists(pb)):
            print(f"{n}: only in {a if os.path.exists(pa) else b}")
            differ += 1
        elif digest(pa) != digest(pb):
            print(f"{n}: differs")
            differ += 1
    print(f"{len(names) - differ} of {len(names)} pictures the same")
    return 1 if differ else 0


def main(argv):
    if len(argv) >= 3 and argv[0] == "render":
        scale = argv[argv.index("--scale") + 1] if "--scale" in argv else "0.75"
        render(argv[1], argv[2], scale)
        return 0
    if len(argv) == 3 and argv[0] == "compare":
        return compare(argv[1], argv[2])
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
