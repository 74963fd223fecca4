#!/usr/bin/env python3
"""Memory of long pages: qvtool render beside headless Chromium's screenshot, as processes:

    bench/memory_per_element.py QVTOOL

Pages of 1,000, 10,000 and 100,000 paragraphs of one sentence each are rendered to an 800 x 600
PNG by `qvtool render` and by headless Chromium (Debian package chromium, `--screenshot`); the
peak resident memory of each (GNU time for ours; for Chromium the largest of its processes,
sampled while they run: bench/proc_timing.py) and the
wall-clock time are the medians of three rounds that alternate between the tools, one thread
for ours. Prints per size ours, Chromium's and their ratios, our bytes per paragraph (beyond
an empty page), then the bytes per element of pages of a million sibling elements (empty spans,
and divs of one letter of text: an element, its text node and their boxes), and the median ratios.
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from proc_timing import largest_process_kib, median, peak_kib, rounds, run  # noqa: E402

ROUNDS = rounds(3)


def write_page(path, body):
    with open(path, "w") as f:
        f.write("<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>")
        f.write(body)
        f.write("</body></html>")


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    qvtool = argv[1]
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("== chromium missing (Debian package chromium): only our figures are shown")
    os.environ["QV_THREADS"] = "1"  # ours on one thread
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.png")
        profile = os.path.join(tmp, "profile")

        def ours(page):
            return [qvtool, "render", page, "--png", out, "--width", "800", "--height", "600"]

        def theirs(page):
            return [chromium, "--headless", "--disable-gpu", "--no-sandbox", "--hide-scrollbars",
                    "--user-data-dir=" + profile, "--proxy-server=127.0.0.1:9", "--proxy-bypass-list=<-loopback>",
                    "--window-size=800,600", "--screenshot=" + out, "file://" + page]

        empty = os.path.join(tmp, "empty.html")
        write_page(empty, "")
        base = median([peak_kib(ours(empty)) or 0 for _ in range(ROUNDS)])
        print("%-22s %9s %9s %9s %9s %9s %9s %12s" % ("page", "ours MiB", "peer MiB", "ours/peer", "ours s", "peer s",
                                                       "ours/peer", "B/paragraph"))
        mem_ratios, time_ratios = [], []
        for n in (1000, 10000, 100000):
            page = os.path.join(tmp, "p%d.html" % n)
            write_page(page, "".join("<p>Paragraph %d of the page, with a few words of text in it.</p>\n" % i
                                     for i in range(n)))
            mq, mp, tq, tp = [], [], [], []
            for _ in range(ROUNDS):
                mq.append(peak_kib(ours(page)) or 0)
                tq.append(run(ours(page))[0])
                if chromium:
                    mp.append(largest_process_kib(theirs(page)))
                    tp.append(run(theirs(page))[0])
            q, tqm = median(mq), median(tq)
            p, tpm = (median(mp), median(tp)) if chromium else (0, 0)
            per = (q - base) * 1024 / n
            print("%-22s %9.1f %9.1f %9.2f %9.2f %9.2f %9.2f %12.0f" % (
                "%d paragraphs" % n, q / 1024, p / 1024, q / p if p else 0, tqm, tpm, tqm / tpm if tpm else 0, per))
            if p:
                mem_ratios.append(q / p)
                time_ratios.append(tqm / tpm)
        million = os.path.join(tmp, "siblings.html")
        for label, element in (("spans", "<span></span>"), ("divs with text", "<div>x</div>")):
            write_page(million, element * 1000000)
            q = median([peak_kib(ours(million)) or 0 for _ in range(ROUNDS)])
            print("a million sibling %s: ours %.1f MiB (%.0f KiB), %.0f bytes per element beyond an empty page" %
                  (label, q / 1024, q, (q - base) * 1024 / 1e6))
        if mem_ratios:
            print("median ours/chromium paragraphs memory: %.2f" % median(mem_ratios))
            print("median ours/chromium paragraphs time: %.2f" % median(time_ratios))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
