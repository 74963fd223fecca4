#!/usr/bin/env python3
"""Compares the whole box tree of `qvtool layout` with the one headless Chromium lays out for the
same page (through tools/browser_layout.py):

    tools/compare_layout.py QVTOOL FILE.html... [--tolerance PX] [--width W] [--expected]

Element boxes are matched in document order (the root box is left out: it is at least as tall as
the view by design); a box counts as equal when x, y, width and height are each within the
tolerance (1 px). Lines of text are matched by their text, so a line that breaks elsewhere
counts as a different line break. For every page it prints the share of equal element boxes
and the line breaks that differ; with --expected the browser's boxes are read from FILE.expected
beside the page instead of running the browser. The exit code is 1 when any box or line differs.
"""

import os
import re
import subprocess
import sys

BOX = re.compile(r"^( *)([a-z0-9]+)(#\S+)? (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) (-?[\d.]+)$")
TEXT = re.compile(r'^( *)#text (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) "(.*)"$')


def parse(text):
    boxes, lines = [], []
    for line in text.splitlines():
        m = BOX.match(line)
        if m:
            if m.group(1):  # the root box stands unindented
                boxes.append((m.group(2) + (m.group(3) or ""), tuple(float(m.group(i)) for i in range(4, 8))))
            continue
        t = TEXT.match(line)
        if t:
            lines.append(t.group(6))
    return boxes, lines


def main(argv):
    tol, width, use_expected, args = 1.0, "800", False, []
    i = 1
    while i < len(argv):
        if argv[i] == "--tolerance":
            tol = float(argv[i + 1])
            i += 2
        elif argv[i] == "--width":
            width = argv[i + 1]
            i += 2
        elif argv[i] == "--expected":
            use_expected = True
            i += 1
        else:
            args.append(argv[i])
            i += 1
    if len(args) < 2:
        sys.exit(__doc__)
    qvtool, pages = args[0], args[1:]
    here = os.path.dirname(os.path.abspath(__file__))
    failed = False
    total = equal = 0
    for page in pages:
        ours = subprocess.run([qvtool, "layout", page, "--width", width], check=True,
                              capture_output=True, text=True).stdout
        if use_expected:
            with open(os.path.splitext(page)[0] + ".expected", encoding="utf-8") as f:
                theirs = f.read()
        else:
            theirs = subprocess.run([sys.executable, os.path.join(here, "browser_layout.py"), page,
                                     "--width", width], check=True, capture_output=True, text=True).stdout
        ob, ol = parse(ours)
        tb, tl = parse(theirs)
        same = 0
        for k, (name, box) in enumerate(tb):
            if k < len(ob) and ob[k][0] == name and all(abs(a - b) <= tol for a, b in zip(ob[k][1], box)):
                same += 1
            else:
                got = ob[k] if k < len(ob) else ("(none)", ())
                print("%s: %s %s / ours %s %s" % (page, name, box, got[0], got[1]))
        if len(ob) != len(tb):
            print("%s: %d element boxes, ours %d" % (page, len(tb), len(ob)))
        breaks = sum(1 for k in range(max(len(tl), len(ol))) if k >= len(tl) or k >= len(ol) or tl[k] != ol[k])
        for k in range(max(len(tl), len(ol))):
            if k >= len(tl) or k >= len(ol) or tl[k] != ol[k]:
                print("%s: line %r / ours %r" % (page, tl[k] if k < len(tl) else None, ol[k] if k < len(ol) else None))
        share = 100.0 * same / len(tb) if tb else 100.0
        print("%s: %d/%d element boxes within %g px (%.1f %%), %d line breaks differ" %
              (page, same, len(tb), tol, share, breaks))
        total += len(tb)
        equal += same
        failed = failed or same != len(tb) or breaks or len(ob) != len(tb)
    if len(pages) > 1 and total:
        print("all: %d/%d element boxes (%.1f %%)" % (equal, total, 100.0 * equal / total))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
