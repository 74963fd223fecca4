#!/usr/bin/env python3
"""Table cells through the HTML-to-DOCX writer and back:

    QV_BENCH_WRITE_DIR=DIR build/release/bench/bench_html_to_docx --benchmark_filter=NONE
    tools/docx_table_roundtrip.py [-v] [--words] QVTOOL DIR [HTML_FOLDER]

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
the first difference of each unequal table follows (with -v every one). A second count, "text
equal", leaves out rows without any text and the empty cells that end a row: the writer removes rows
without cells (a spacer `<tr></tr>`, which the page's export gives as one empty cell) and tables
without rows, and the read-back's `col` elements make every row as wide as the grid, so a short row
gains empty cells at its end; neither loses a cell's text. HTML_FOLDER defaults to $QV_CORPUS/html.

With --words each page line also gives the word F1 of our reader's text of the package (`qvtool
convert --text`) and of LibreOffice's (`soffice --headless --convert-to txt:Text`) against the text
the laid-out page shows (DIR/NAME.html.shown.txt, which bench_html_to_docx writes beside the
package; without it `qvtool convert --text` of the page), and of LibreOffice's against ours; words are split at white space, the Unicode
spaces included, and compared as multisets; a word needs a letter or digit (LibreOffice's text
gives each list item's label, a bullet the page's text has not). The shown text leaves out what
the writer turns into pictures (absolutely placed boxes, SVG), which the package holds as drawings
without text; `convert --text` of the page keeps it.
"""
import collections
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
WORD_CHAR = re.compile(r"\w")
WORD_GAP = re.compile("[\\s\u00a0\u2000-\u200b\u2028\u2029\u202f\u3000\ufeff]+")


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


def text_rows(rows):
    """The rows that hold some text, each without the empty cells that end it."""
    out = []
    for r in rows:
        r = list(r)
        while r and not r[-1]:
            r.pop()
        if r:
            out.append(r)
    return out


def words(text):
    return collections.Counter(w for w in WORD_GAP.split(text) if WORD_CHAR.search(w))


def f1(page, other):
    common = sum((page & other).values())
    p = common / sum(other.values()) if other else 1.0
    r = common / sum(page.values()) if page else 1.0
    return 0.0 if p + r == 0 else 2 * p * r / (p + r)


def text_of(qvtool, path):
    return subprocess.run([qvtool, "convert", "--text", path], capture_output=True, check=True).stdout.decode("utf-8", "replace")


def soffice_text(package, outdir):
    subprocess.run(["soffice", "--headless", "--convert-to", "txt:Text", "--outdir", outdir, package],
                   capture_output=True, check=True)
    txt = os.path.join(outdir, os.path.splitext(os.path.basename(package))[0] + ".txt")
    with open(txt, encoding="utf-8", errors="replace") as f:
        return f.read()


def main():
    args = [a for a in sys.argv[1:] if a not in ("-v", "--words")]
    verbose = "-v" in sys.argv[1:]
    with_words = "--words" in sys.argv[1:]
    if len(args) < 2:
        sys.exit(__doc__)
    qvtool, written = args[0], args[1]
    pages = args[2] if len(args) > 2 else os.path.join(os.environ.get("QV_CORPUS", "corpus"), "html")
    total_tables = total_equal = total_cells = total_agree = total_text_equal = 0
    lowest = {}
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
        equal = cells_a = agree = text_equal = 0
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
            if text_rows(ca) == text_rows(cb):
                text_equal += 1
            if ca != cb and (verbose or len(notes) < 3):
                first = next((i for i, (x, y) in enumerate(zip(flat_a, flat_b)) if x != y), min(len(flat_a), len(flat_b)))
                x = flat_a[first] if first < len(flat_a) else "(none)"
                y = flat_b[first] if first < len(flat_b) else "(none)"
                notes.append(f"  table {k} cell {first}: {x[:100]!r} | {y[:100]!r}")
        total_tables += len(a)
        total_equal += equal
        total_cells += cells_a
        total_agree += agree
        total_text_equal += text_equal
        line = f"{name}: tables {len(a)} / back {len(b)}, equal {equal}, text equal {text_equal}, cells in order {agree}/{cells_a}"
        if with_words:
            shown = os.path.join(written, name + ".shown.txt")
            if os.path.exists(shown):
                with open(shown, encoding="utf-8", errors="replace") as f:
                    page_words = words(f.read())
            else:
                page_words = words(text_of(qvtool, page))
            back_words = words(text_of(qvtool, package))
            office_words = words(soffice_text(package, os.path.join(written, "txt")))
            scores = {"read back": f1(page_words, back_words), "soffice": f1(page_words, office_words),
                      "soffice/read back": f1(back_words, office_words)}
            for k, v in scores.items():
                lowest[k] = min(lowest.get(k, 1.0), v)
            line += ", word F1 " + ", ".join(f"{k} {v:.4f}" for k, v in scores.items())
        print(line)
        for n in notes:
            print(n)
    print(f"all: tables {total_tables}, equal {total_equal}, text equal {total_text_equal}, cells in order {total_agree}/{total_cells}")
    if with_words:
        print("lowest word F1: " + ", ".join(f"{k} {v:.4f}" for k, v in lowest.items()))


if __name__ == "__main__":
    main()
