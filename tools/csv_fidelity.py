#!/usr/bin/env python3
"""Prints, row by row, the cells qvtool's CSV document gives beside the cells Python's csv.reader
gives with the same separator and encoding, and counts the rows that differ.

    tools/csv_fidelity.py QVTOOL FILE.csv...

The separator is chosen as the document chooses it (commas and semicolons outside quotes on the
first line, ties keep the comma); the encoding by byte-order mark, UTF-16 by its zero bytes, UTF-8
when the bytes are UTF-8, else Windows-1252. Known differences by design: blank lines give no row,
a separator at a line end adds no cell, control characters other than tab end an unquoted value.
"""
import csv
import html.parser
import io
import subprocess
import sys


def decode(b):
    for mark, enc in ((b"\xef\xbb\xbf", "utf-8"), (b"\xff\xfe", "utf-16-le"), (b"\xfe\xff", "utf-16-be")):
        if b.startswith(mark):
            return b[len(mark):].decode(enc, "replace")
    even, odd = b[0:len(b) - len(b) % 2:2], b[1::2]
    if odd and odd.count(0) * 3 >= len(odd) and even.count(0) == 0:
        return b.decode("utf-16-le", "replace")
    if even and even.count(0) * 3 >= len(even) and odd.count(0) == 0:
        return b.decode("utf-16-be", "replace")
    try:
        s = b.decode("utf-8")
        if any(c > 0x7F for c in b):
            return s
    except UnicodeDecodeError:
        pass
    return b.decode("cp1252", "replace")


def separator(text):
    commas = semis = 0
    quoted = False
    for c in text:
        if ord(c) < 32 and commas + semis:
            break
        if c == '"':
            quoted = not quoted
        elif not quoted and c == ",":
            commas += 1
        elif not quoted and c == ";":
            semis += 1
    return ";" if commas < semis else ","


class Grid(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.cell = [], None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.rows.append([])
        elif tag == "td":
            self.cell = ""

    def handle_endtag(self, tag):
        if tag == "td" and self.rows:
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def main():
    tool, files = sys.argv[1], sys.argv[2:]
    for path in files:
        out = subprocess.run([tool, "convert", path], capture_output=True, check=True).stdout.decode("utf-8", "replace")
        g = Grid()
        g.feed(out[out.find('<div class="part docbody">'):])
        text = decode(open(path, "rb").read())
        sep = separator(text)
        theirs = list(csv.reader(io.StringIO(text, newline=""), delimiter=sep))
        differ = 0
        print(f"== {path} (separator {sep!r})")
        for i in range(max(len(g.rows), len(theirs))):
            a = g.rows[i] if i < len(g.rows) else None
            b = theirs[i] if i < len(theirs) else None
            if a != b:
                differ += 1
                print(f"  row {i}: ours {a!r}\n  {'':>{len(str(i)) + 4}} csv  {b!r}")
        print(f"  {len(g.rows)} rows ours, {len(theirs)} rows csv, {differ} differ")


if __name__ == "__main__":
    main()
