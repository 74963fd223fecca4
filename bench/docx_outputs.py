#!/usr/bin/env python3
"""docx_outputs.py QVTOOL OUTDIR [--corpus DIR] [--pages N]: writes what QVTOOL makes of the
corpus's word-processing files (DOCX, DOC, RTF, ODT) and of the long DOCX of bench/make_long_docx.py:
`render --pdf` (dates blanked, streams decompressed), `render --svg`, `convert --text` and
`convert` (HTML), one file each in OUTDIR. Two OUTDIRs written by two builds compare with
`diff -r` (or --compare A B, which prints the files that differ and exits 1 when any do)."""
import argparse
import os
import re
import subprocess
import sys
import zlib

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXTS = (".docx", ".doc", ".rtf", ".odt")
DATES = re.compile(rb"/(CreationDate|ModDate) \([^)]*\)")
STREAM = re.compile(rb"/FlateDecode[^>]*>>\s*stream\r?\n")


def blank_font_dates(data):
    # An embedded font's "head" table carries its creation and modification times (and the
    # checksums they enter): blanked like the document's own dates.
    out = bytearray(data)
    i = out.find(b"\x5f\x0f\x3c\xf5")
    while i >= 4:
        out[i - 4:i] = b"\0" * 4
        out[i + 8:i + 24] = b"\0" * 16
        i = out.find(b"\x5f\x0f\x3c\xf5", i + 4)
    j = out.find(b"head")
    while j >= 0 and j + 8 <= len(out):
        out[j + 4:j + 8] = b"\0" * 4
        j = out.find(b"head", j + 8)
    return bytes(out)


def normal_pdf(data):
    # Streams are compared decompressed, with font dates blanked.
    data = DATES.sub(rb"/\1 ()", data)
    parts, pos = [], 0
    for m in STREAM.finditer(data):
        end = data.find(b"endstream", m.end())
        if end < 0:
            break
        try:
            body = blank_font_dates(zlib.decompressobj().decompress(data[m.end():end]))
        except zlib.error:
            continue
        parts += [data[pos:m.end()], body]
        pos = end
    parts.append(data[pos:])
    # Compressed lengths, and so the offsets, may differ with the fonts' dates.
    data = re.sub(rb"(/FlateDecode[^>]*/Length )\d+", rb"\g<1>0", b"".join(parts))
    data = re.sub(rb"\d{10} \d{5} n", b"0000000000 00000 n", data)
    return re.sub(rb"startxref\s+\d+", b"startxref 0", data)


def sources(corpus, pages, workdir):
    files = []
    for d, _, names in os.walk(corpus):
        files += [os.path.join(d, n) for n in names if n.lower().endswith(EXTS)]
    files.sort()
    for extra in ([], ["--formatting"]):
        name = os.path.join(workdir, "long-%d%s.docx" % (pages, "-formatting" if extra else ""))
        if not os.path.exists(name):
            subprocess.run([sys.executable, os.path.join(TOP, "bench", "make_long_docx.py"), name, "--pages",
                            str(pages)] + extra, check=True)
        files.append(name)
    return files


def run(cmd):
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.returncode, p.stdout


def write(qvtool, out, files):
    os.makedirs(out, exist_ok=True)
    for i, f in enumerate(files):
        base = os.path.join(out, "%03d-%s" % (i, os.path.basename(f)))
        rc, _ = run([qvtool, "render", f, "--pdf", base + ".pdf"])
        if os.path.exists(base + ".pdf"):
            with open(base + ".pdf", "rb") as h:
                data = normal_pdf(h.read())
            with open(base + ".pdf", "wb") as h:
                h.write(data)
        rc2, _ = run([qvtool, "render", f, "--svg", base + ".svg"])
        rc3, text = run([qvtool, "convert", f, "--text"])
        rc4, html = run([qvtool, "convert", f])
        with open(base + ".txt", "wb") as h:
            h.write(text)
        with open(base + ".html", "wb") as h:
            h.write(html)
        with open(base + ".rc", "w") as h:
            h.write("%d %d %d %d\n" % (rc, rc2, rc3, rc4))


def compare(a, b):
    names = sorted(set(os.listdir(a)) | set(os.listdir(b)))
    bad = []
    for n in names:
        pa, pb = os.path.join(a, n), os.path.join(b, n)
        if not (os.path.exists(pa) and os.path.exists(pb)):
            bad.append(n)
            continue
        with open(pa, "rb") as x, open(pb, "rb") as y:
            if x.read() != y.read():
                bad.append(n)
    for n in bad:
        print("differs:", n)
    print("%d files compared, %d differ" % (len(names), len(bad)))
    return 1 if bad else 0


def main(argv):
    if argv[:1] == ["--compare"] and len(argv) == 3:
        return compare(argv[1], argv[2])
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("qvtool")
    ap.add_argument("out")
    ap.add_argument("--corpus", default=os.environ.get("QV_CORPUS", os.path.join(TOP, "..", "shared", "corpus")))
    ap.add_argument("--pages", type=int, default=50)
    a = ap.parse_args(argv)
    work = os.path.join(a.out, "..", "docx_outputs_sources")
    os.makedirs(work, exist_ok=True)
    write(a.qvtool, a.out, sources(a.corpus, a.pages, work))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
