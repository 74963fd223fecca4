#!/usr/bin/env python3
"""html_pdf_fidelity.py QVTOOL [FILE.html ...]: every page of "qvtool render FILE --pdf OUT", read
back by pdftoppm at 96 dpi (one CSS pixel per device pixel), beside the same stretch of
"qvtool render FILE --width 764 --png OUT" (the width of an A4 page inside its 15 px margins),
compared by SSIM (tools/ssim.py; pictures read by PIL). Without files, the HTML pages of the corpus ($QV_CORPUS/html,
else the corpus beside the source tree). Prints one line per page and the lowest figure per file.

A page holds the screen's picture from where the previous page ended; a block the page break
moves down starts the next page a little higher than the page's bottom. So each page is placed
on the screen's picture where its top fits best, from 300 rows above the previous page's end to
400 below it (the first page within 60 rows of the top; "at" says where), and compared from its top to its last inked row. Pages beyond
the screen picture (a document taller than 16384 px) are counted, not compared."""
import glob
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ssim  # noqa: E402

MARGIN = 15
WIDTH = 794 - 2 * MARGIN
PAGE = 1123 - 2 * MARGIN
PAD = 300


def load(path):
    """Grey levels of a picture put on white (PIL reads pages taller than ImageMagick's limits)."""
    Image.MAX_IMAGE_PIXELS = None
    im = Image.open(path).convert("RGBA")
    white = Image.new("RGBA", im.size, (255, 255, 255, 255))
    return np.asarray(Image.alpha_composite(white, im).convert("L"), dtype=np.float64)


def ink_rows(a):
    """Per row, the count of pixels darker than mid grey."""
    return (a < 128).sum(axis=1).astype(np.float64)


def place(screen, paper, height, start, first):
    """The screen row where the page's top 200 rows from its first inked one fit best (least mean
    difference of grey levels), from start - 300 to start + 400 (the first page within 60 rows of
    the top). Rows of the padded screen: PAD rows of white stand above the picture."""
    lo, hi = (PAD - 60, PAD + 60) if first else (start - 300, start + 400)
    rows = np.nonzero(ink_rows(paper[:height]))[0]
    top = int(rows[0])
    n = min(200, height - top)
    w = min(paper.shape[1], screen.shape[1])
    probe = paper[top:top + n, :w]
    best, where = None, max(0, start)
    for o in range(max(0, lo), min(screen.shape[0] - n - top, hi) + 1):
        d = float(np.abs(screen[o + top:o + top + n, :w] - probe).mean())
        if best is None or d < best:
            best, where = d, o
    return where


def compare(qvtool, html, tmp):
    name = os.path.splitext(os.path.basename(html))[0]
    pdf, png = os.path.join(tmp, name + ".pdf"), os.path.join(tmp, name + ".png")
    subprocess.run([qvtool, "render", html, "--pdf", pdf], check=True, capture_output=True)
    subprocess.run([qvtool, "render", html, "--width", str(WIDTH), "--png", png], check=True, capture_output=True)
    subprocess.run(["pdftoppm", "-r", "96", "-png", pdf, os.path.join(tmp, name + "-page")], check=True,
                   capture_output=True)
    screen = load(png)
    screen = np.vstack([np.full((PAD, screen.shape[1]), 255.0), screen])
    pages = sorted(glob.glob(os.path.join(tmp, name + "-page-*.png")), key=lambda p: int(p.rsplit("-", 1)[1][:-4]))
    figures, beyond, start = [], 0, PAD
    for i, page in enumerate(pages, 1):
        paper = load(page)[MARGIN:MARGIN + PAGE, MARGIN:MARGIN + WIDTH]
        inked = np.nonzero(ink_rows(paper))[0]
        height = int(inked[-1]) + 1 if len(inked) else 0
        if start >= screen.shape[0] - 8:
            beyond += 1
            continue
        if height < 8:
            stretch = screen[start:start + PAGE, :WIDTH]
            print("%-40s page %3d  blank, the screen %s" % (name, i, "too" if not (stretch < 128).any() else "not"))
            continue
        o = place(screen, paper, height, start, not figures)
        h = min(height, screen.shape[0] - o)
        w = min(WIDTH, screen.shape[1])
        figure = ssim.ssim(screen[o:o + h, :w], paper[:h, :w])
        figures.append(figure)
        print("%-40s page %3d  at %6d  %4d rows  SSIM %.4f" % (name, i, o - PAD, h, figure))
        start = o + height
    for p in pages:
        os.remove(p)
    low = min(figures) if figures else float("nan")
    print("%-40s %d pages, %d compared, %d beyond the screen picture, lowest %.4f, mean %.4f" %
          (name, len(pages), len(figures), beyond, low, float(np.mean(figures)) if figures else float("nan")))
    return low


def main(argv):
    if not argv:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    qvtool, files = argv[0], argv[1:]
    if not files:
        corpus = os.environ.get("QV_CORPUS") or os.path.join(HERE, "..", "..", "shared", "corpus")
        files = sorted(glob.glob(os.path.join(corpus, "html", "*.html")))
    lows = []
    with tempfile.TemporaryDirectory() as tmp:
        for html in files:
            low = compare(qvtool, html, tmp)
            if low == low:
                lows.append(low)
    print("lowest %.4f" % (min(lows) if lows else float("nan")))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
