#!/usr/bin/env python3
"""Compares the cells that conditional formats colour: ours (the background-color of a cell's
inline style in qvtool's HTML) against LibreOffice's HTML export (the bgcolor of its cells), on
the first sheet of each workbook.

    tools/cf_cells.py QVTOOL FILE.xlsx...

Prints, per file, the cells only one side colours, and the files whose coloured cells agree.
"""
import html.parser
import os
import shutil
import subprocess
import sys
import tempfile


class Colored(html.parser.HTMLParser):
    """The (row, column) of the coloured cells of the first table whose tag passes Wanted."""

    def __init__(self, wanted, colored):
        super().__init__(convert_charrefs=True)
        self.wanted, self.colored = wanted, colored
        self.cells = set()
        self.state = 0  # 0 before the table, 1 inside, 2 after
        self.depth = 0
        self.row = -1
        self.col = 0

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "table":
            if self.state == 0 and self.wanted(a):
                self.state = 1
            elif self.state == 1:
                self.depth += 1
        elif self.state == 1 and self.depth == 0:
            if tag == "tr":
                self.row += 1
                self.col = 0
            elif tag == "td":
                if self.colored(a):
                    self.cells.add((self.row, self.col))
                self.col += int(a.get("colspan", "1") or 1)

    def handle_endtag(self, tag):
        if tag == "table" and self.state == 1:
            if self.depth:
                self.depth -= 1
            else:
                self.state = 2


def ours(qvtool, path):
    out = subprocess.run([qvtool, "convert", path], check=True, capture_output=True).stdout.decode("utf-8", "replace")
    p = Colored(lambda a: "sheettable" in (a.get("class") or ""),
                lambda a: "background-color" in (a.get("style") or ""))
    p.feed(out)
    return p.cells


def libreoffice(path):
    work = tempfile.mkdtemp(prefix="cf_cells")
    try:
        env = dict(os.environ, HOME=os.path.join(work, "home"))
        subprocess.run(["soffice", "--headless", "--convert-to", "html", "--outdir", work, path], check=True,
                       capture_output=True, env=env, timeout=600)
        name = os.path.join(work, os.path.splitext(os.path.basename(path))[0] + ".html")
        with open(name, encoding="utf-8", errors="replace") as f:
            text = f.read()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    p = Colored(lambda a: True, lambda a: bool(a.get("bgcolor")))
    p.feed(text)
    return p.cells


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    agree = 0
    for path in argv[2:]:
        a, b = ours(argv[1], path), libreoffice(path)
        name = os.path.basename(path)
        for r, c in sorted(a - b):
            print("%s R%dC%d: coloured by us only" % (name, r + 1, c + 1))
        for r, c in sorted(b - a):
            print("%s R%dC%d: coloured by LibreOffice only" % (name, r + 1, c + 1))
        print("%s: %d cells coloured by us, %d by LibreOffice, %d by both" % (name, len(a), len(b), len(a & b)))
        agree += a == b
    print("%d of %d files agree" % (agree, len(argv) - 2))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
