#!/usr/bin/env python3
"""Table cells through the HTML-to-DOCX writer and back:

    QV_BENCH_WRITE_DIR=DIR build/release/bench/bench_html_to_docx --benchmark_filter=NONE
    tools/docx_table_roundtrip.py QVTOOL DIR [HTML_FOLDER]

bench_html_to_docx writes each corpus HTML page as DIR/NAME.html.docx. For each page this script
converts the package back with `qvtool convert` (our DOCX reader) and compares `qvtool table --csv`
of every table of the page with the table at the same index of the read-back HTML.

The read-back HTML is UTF-8 (`qvtool convert` writes no charset, so the copy read by `table` gets
one). A cell's text is compared without white space and zero-width characters (the read-back
separates runs with spaces where the page's elements touch, and keeps a zero-width space where a
picture without data stood). The export repeats a spanned cell's text in every column it covers, so
consecutive equal cells of a row count once. The tables of both sides are paired in order by their
cell texts (the writer makes tables of rows and cells found outside any table, so the read-back may
have more). A page line gives the tables on both sides, how many page tables have an equal table in
the read-back, and how many of their cells agree in order with the paired (or same-index) table;
the first difference of each unequal table follows (with -v every one). HTML_FOLDER defaults to
$QV_CORPUS/html.
"""
import csv
import difflib
import glob
import io
import os
import re
import subprocess
import sys

ZERO_WIDTH = re.compile("[\u200b\u200c\u200d\u2060\ufeff]")
SPACE = re.compile(r"\s+")
CHARSET = b'<meta charset="utf-8">\n'


def tables(qvtool, path):
    """The CSV of every table of the document at path, in document order."""
    out = []
    while True:
        p = subprocess.run([qvtool, "table", "--csv", path, "--index", str(len(out))], capture_output=True)
        if p.returncode != 0:
            return out
        out.append(p.stdout.decode("utf-8", "replace"))


def cells(text):
    """The rows of a table's CSV as lists of normalised cell texts, spans counted once."""
    rows = []
    for row in csv.reader(io.StringIO(text.replace("\r\n", "\n")), delimiter="\t"):
        kept = []
        for c in row:
            c = SPACE.sub("", ZERO_WIDTH.sub("", c))
            if not kept or kept[-1] != c:
                kept.append(c)
        rows.append(kept)
    return rows


def main():
    args = [a for a in sys.argv[1:] if a != "-v"]
    verbose = len(args) != len(sys.argv) - 1
    if len(args) < 2:
        sys.exit(__doc__)
    qvtool, written = args[0], args[1]
    pages = args[2] if len(args) > 2 else os.path.join(os.environ.get("QV_CORPUS", "corpus"), "html")
    total_tables = total_equal = total_cells = total_agree = 0
    for page in sorted(glob.glob(os.path.join(pages, "*.html"))):
        name = os.path.basename(page)
        package = os.path.join(written, name + ".docx")
        if not os.path.exists(package):
            print(f"{name}: no package")
            continue
        back = os.path.join(written, name + ".back.html")
        html = subprocess.run([qvtool, "convert", package], capture_output=True, check=True).stdout
        with open(back, "wb") as f:
            f.write(CHARSET + html)
        a, b = tables(qvtool, page), tables(qvtool, back)
        ca_all = [cells(t) for t in a]
        cb_all = [cells(t) for t in b]
        pairs = {}
        key = lambda rows: tuple(tuple(r) for r in rows)
        tm = difflib.SequenceMatcher(None, [key(t) for t in ca_all], [key(t) for t in cb_all], autojunk=False)
        for blk in tm.get_matching_blocks():
            for i in range(blk.size):
                pairs[blk.a + i] = blk.b + i
        equal = cells_a = agree = 0
        notes = []
        for k, ca in enumerate(ca_all):
            j = pairs.get(k, k)
            cb = cb_all[j] if j < len(cb_all) else []
            flat_a = [c for r in ca for c in r]
            flat_b = [c for r in cb for c in r]
            m = difflib.SequenceMatcher(None, flat_a, flat_b, autojunk=False)
            cells_a += len(flat_a)
            agree += sum(blk.size for blk in m.get_matching_blocks())
            if ca == cb:
                equal += 1
            elif verbose or len(notes) < 3:
                first = next((i for i, (x, y) in enumerate(zip(flat_a, flat_b)) if x != y), min(len(flat_a), len(flat_b)))
                x = flat_a[first] if first < len(flat_a) else "(none)"
                y = flat_b[first] if first < len(flat_b) else "(none)"
                notes.append(f"  table {k} cell {first}: {x[:100]!r} | {y[:100]!r}")
        total_tables += len(a)
        total_equal += equal
        total_cells += cells_a
        total_agree += agree
        print(f"{name}: tables {len(a)} / back {len(b)}, equal {equal}, cells in order {agree}/{cells_a}")
        for n in notes:
            print(n)
    print(f"all: tables {total_tables}, equal {total_equal}, cells in order {total_agree}/{total_cells}")


if __name__ == "__main__":
    main()
