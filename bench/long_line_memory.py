#!/usr/bin/env python3
"""Memory of one long line of text: qvtool render's peak resident memory per character.

    bench/long_line_memory.py QVTOOL [--text] [MB ...]

A page whose only paragraph is one line of words separated by single blanks (1, 4, 16 and 50 MB
of text unless sizes are given; 1, 4 and 16 with --quick) is rendered to an 800 x 600 PNG on one
thread; prints the peak resident memory (GNU time) and wall-clock time, medians of three rounds,
and the bytes per character beyond an empty page. With --text the line is a plain text file
(which the viewer shows as a pre-wrap page) instead of an HTML page.
"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from proc_timing import median, peak_kib, quick, rounds, run  # noqa: E402

ROUNDS = rounds(3)
WORDS = ["lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit", "sed", "do"]


def write_page(path, chars, text=False):
    with open(path, "w") as f:
        if not text:
            f.write("<!DOCTYPE html><html><head><meta charset='utf-8'></head><body><p>")
        n, i = 0, 0
        while n < chars:
            w = WORDS[(i * 7 + i // 10) % len(WORDS)]
            f.write(w + " ")
            n += len(w) + 1
            i += 1
        f.write("\n" if text else "</p></body></html>")
    return n


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    qvtool = argv[1]
    text = "--text" in argv[2:]
    sizes = [float(a) for a in argv[2:] if a != "--text"] or ([1, 4, 16] if quick() else [1, 4, 16, 50])
    ext = ".txt" if text else ".html"
    os.environ["QV_THREADS"] = "1"
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.png")

        def ours(page):
            return [qvtool, "render", page, "--png", out, "--width", "800", "--height", "600"]

        empty = os.path.join(tmp, "empty" + ext)
        write_page(empty, 0, text)
        base = median([peak_kib(ours(empty)) or 0 for _ in range(ROUNDS)])
        print("%-12s %10s %9s %8s" % ("line", "peak MiB", "seconds", "B/char"))
        for mb in sizes:
            page = os.path.join(tmp, "line" + ext)
            chars = write_page(page, int(mb * 1000000), text)
            m = median([peak_kib(ours(page)) or 0 for _ in range(ROUNDS)])
            t = median([run(ours(page))[0] for _ in range(ROUNDS)])
            print("%-12s %10.1f %9.2f %8.1f" % ("%g MB" % mb, m / 1024, t, (m - base) * 1024 / chars))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
