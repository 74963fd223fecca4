#!/usr/bin/env python3
"""Compares the table boxes of `qvtool layout` with those headless Chromium lays out for the
same page (through tools/browser_layout.py, which prints Chromium's boxes in the qvtool layout
format):

    tools/compare_table_layout.py QVTOOL FILE.html... [--tolerance PX] [--width W]

For every page the boxes of table, thead, tbody, tfoot, tr, td, th and caption elements are
matched in document order and each of x, y, width and height is compared; a box that differs by
more than the tolerance (1 px) is printed with both boxes. The exit code is 1 when any box
differs or the two trees hold different table boxes.
"""

import os
import re
import subprocess
import sys

TAGS = {"table", "thead", "tbody", "tfoot", "tr", "td", "th", "caption"}
LINE = re.compile(r"^( *)([a-z0-9]+)(#\S+)? (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) (-?[\d.]+)$")


def boxes(text):
    out = []
    for line in text.splitlines():
        m = LINE.match(line)
        if m and m.group(2) in TAGS:
            out.append((m.group(2), tuple(float(m.group(i)) for i in range(4, 8))))
    return out


def main(argv):
    tol, width, args = 1.0, "800", []
    i = 1
    while i < len(argv):
        if argv[i] == "--tolerance":
            tol = float(argv[i + 1])
            i += 2
        elif argv[i] == "--width":
            width = argv[i + 1]
            i += 2
        else:
            args.append(argv[i])
            i += 1
    if len(args) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    qvtool, files = args[0], args[1:]
    here = os.path.dirname(os.path.abspath(__file__))
    bad = 0
    for f in files:
        ours = subprocess.run([qvtool, "layout", f, "--width", width], capture_output=True, text=True, check=True).stdout
        theirs = subprocess.run([sys.executable, os.path.join(here, "browser_layout.py"), f, "--width", width],
                                capture_output=True, text=True, check=True).stdout
        a, b = boxes(ours), boxes(theirs)
        diffs = 0
        if [t for t, _ in a] != [t for t, _ in b]:
            print(f"{f}: the table trees differ ({len(a)} boxes here, {len(b)} in Chromium)")
            bad += 1
            continue
        for k, ((tag, x), (_, y)) in enumerate(zip(a, b)):
            d = max(abs(p - q) for p, q in zip(x, y))
            if d > tol:
                diffs += 1
                print(f"{f}: box {k} {tag}: ours {' '.join('%.2f' % v for v in x)}  "
                      f"chromium {' '.join('%.2f' % v for v in y)}")
        print(f"{f}: {len(a)} boxes, {diffs} beyond {tol:g} px")
        bad += diffs > 0
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
