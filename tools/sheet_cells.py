#!/usr/bin/env python3
"""Reads the sheet tables of a converted workbook into grids of cell texts, spans expanded (the
cells a merged range covers are empty), and compares them with one CSV per sheet as LibreOffice
writes them (values as shown).

    tools/sheet_cells.py QVTOOL FILE.xlsx [--password P]             prints the grids as CSV
    tools/sheet_cells.py QVTOOL FILE.xlsx --compare CSV... [--password P]
    tools/sheet_cells.py QVTOOL FILE.xlsx --libreoffice [--password P]

FILE may be any workbook qvtool converts to sheet tables (.xlsx, .xlsb, .xls, .sxc).

In compare mode the sheets are matched to the CSV files in order; with --libreoffice soffice
writes one CSV per sheet (an encrypted file is decrypted first with msoffcrypto-tool) and the
sheets are matched by name. Both print the differing non-empty cells (but those that differ only
in the space grouping), the share of non-empty cells that are equal, and the share with them. Differences by design: thousands
are grouped by a space, General values show at most five decimals, id 14 is the short date
M/d/yyyy, hidden rows are left out.
"""
import csv
import html.parser
import os
import shutil
import subprocess
import sys
import tempfile

LIBREOFFICE_CSV = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"


class SheetTables(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.sheets = []      # each a list of rows of texts
        self.names = []       # the sheets' headings
        self.heading = None
        self.covered = {}     # (row, col) -> True for cells under a span
        self.row = None
        self.cell = None
        self.in_table = 0
        self.row_numbers = False
        self.numbered = True
        self.in_number = False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "h2" and a.get("class") == "sheetname":
            self.heading = []
        elif not self.in_table and tag == "table" and (
                "sheettable" in (a.get("class") or "") or (a.get("style") or "").startswith("border-collapse")):
            if len(self.names) == len(self.sheets):
                self.names.append("")
            self.sheets.append([])
            self.covered = {}
            self.in_table = 1
            # The OpenOffice tables lead every row with its number.
            self.row_numbers = "class" not in a
        elif not self.in_table:
            return
        elif tag == "tr":
            self.row = []
            self.sheets[-1].append(self.row)
            self.numbered = not self.row_numbers
        elif tag == "td" and self.row is not None and not self.numbered:
            self.cell = []
            self.in_number = True
        elif tag == "td" and self.row is not None:
            r = len(self.sheets[-1]) - 1
            while (r, len(self.row)) in self.covered:
                self.row.append("")
            c = len(self.row)
            rs, cs = int(a.get("rowspan", "1") or 1), int(a.get("colspan", "1") or 1)
            for i in range(rs):
                for j in range(cs):
                    if i or j:
                        self.covered[(r + i, c + j)] = True
            self.cell = []
        elif tag == "br" and self.cell is not None:
            self.cell.append("\n")

    def handle_endtag(self, tag):
        if tag == "h2" and self.heading is not None:
            self.names.append("".join(self.heading))
            self.heading = None
            return
        if not self.in_table:
            return
        if tag == "td" and self.cell is not None:
            self.row.append("".join(self.cell))
            self.cell = None
            if self.in_number:
                self.row.pop()
                self.in_number = False
                self.numbered = True
            r = len(self.sheets[-1]) - 1
            while (r, len(self.row)) in self.covered:
                self.row.append("")
        elif tag == "table":
            self.in_table = 0

    def handle_data(self, data):
        if self.heading is not None:
            self.heading.append(data)
        if self.cell is not None:
            self.cell.append(data)


def grids(qvtool, path, password):
    cmd = [qvtool, "convert", path] + (["--password", password] if password else [])
    html = subprocess.run(cmd, check=True, capture_output=True).stdout.decode("utf-8", "replace")
    p = SheetTables()
    p.feed(html)
    return p.sheets, p.names


def libreoffice_csvs(path, password, names):
    """soffice's CSV of each named sheet, written into a fresh folder."""
    work = tempfile.mkdtemp(prefix="sheet_cells")
    src = path
    if password:
        import msoffcrypto
        src = os.path.join(work, "plain.xlsx")
        with open(path, "rb") as f, open(src, "wb") as out:
            office = msoffcrypto.OfficeFile(f)
            office.load_key(password=password)
            office.decrypt(out)
    env = dict(os.environ, HOME=os.path.join(work, "home"))
    subprocess.run(["soffice", "--headless", "--convert-to", LIBREOFFICE_CSV, "--outdir", work, src],
                   check=True, capture_output=True, env=env, timeout=600)
    stem = os.path.splitext(os.path.basename(src))[0]
    files = [os.path.join(work, "%s-%s.csv" % (stem, n)) for n in names]
    return work, files


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    qvtool, path = argv[1], argv[2]
    rest = argv[3:]
    password = None
    if "--password" in rest:
        i = rest.index("--password")
        password = rest[i + 1]
        del rest[i:i + 2]
    sheets, names = grids(qvtool, path, password)
    work = None
    if rest and rest[0] == "--libreoffice":
        work, files = libreoffice_csvs(path, password, names)
        rest = ["--compare"] + files
    if not rest or rest[0] != "--compare":
        w = csv.writer(sys.stdout)
        for n, g in enumerate(sheets):
            print("# sheet %d" % n)
            w.writerows(g)
        return 0
    equal = total = grouped = 0
    for g, name in zip(sheets, rest[1:]):
        if not os.path.exists(name):
            print("%s: no such file" % name)
            continue
        with open(name, newline="", encoding="utf-8", errors="replace") as f:
            peer = list(csv.reader(f))
        for r in range(max(len(g), len(peer))):
            ours = g[r] if r < len(g) else []
            theirs = peer[r] if r < len(peer) else []
            for c in range(max(len(ours), len(theirs))):
                a = ours[c].strip() if c < len(ours) else ""
                b = theirs[c].strip() if c < len(theirs) else ""
                if not a and not b:
                    continue
                total += 1
                if a == b:
                    equal += 1
                elif a.replace(" ", ",") == b:
                    grouped += 1
                else:
                    print("%s R%dC%d: ours %r, peer %r" % (name, r + 1, c + 1, a, b))
    print("%d of %d non-empty cells equal (%.1f %%), %d more differ only in the space grouping (%.1f %%)" %
          (equal, total, 100.0 * equal / max(total, 1), grouped, 100.0 * (equal + grouped) / max(total, 1)))
    if work:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
