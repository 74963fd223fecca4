#!/usr/bin/env python3
"""Renders pages of formulas with qvtool and with headless Chromium and compares them:

    tools/math_ssim.py QVTOOL [PAGE.html ...] [--keep DIR]

Each page names its size in its first line ("<!-- page WxH -->"); both renderers paint it at that
size, and the structural similarity of the two pictures' luminance is printed, one page a line
(the mean SSIM over 7 x 7 windows, constants of the usual definition for 8-bit values). Without
pages, the pages in tools/math_pages are compared. Needs chromium and python3-numpy.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_screenshot  # noqa: E402  (the PNG reader)


def luminance(path, size=None):
    w, h, rows = browser_screenshot.read_png(path)
    a = np.array(rows, dtype=np.float64).reshape(h, w)
    return a[:size[1], :size[0]] if size else a


def ssim(a, b, win=7):
    h, w = min(a.shape[0], b.shape[0]), min(a.shape[1], b.shape[1])
    a, b = a[:h, :w], b[:h, :w]
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2

    def box(x):
        # Sums over every win x win window, from the integral image.
        s = np.pad(x, ((1, 0), (1, 0))).cumsum(0).cumsum(1)
        return s[win:, win:] - s[:-win, win:] - s[win:, :-win] + s[:-win, :-win]

    n = win * win
    ma, mb = box(a) / n, box(b) / n
    va = box(a * a) / n - ma * ma
    vb = box(b * b) / n - mb * mb
    cov = box(a * b) / n - ma * mb
    s = ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2))
    return float(s.mean())


def screenshot(src, out, width, height):
    """Chromium's picture of the page, taken once layout, fonts and painting have settled."""
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        raise SystemExit("chromium is not installed")
    with tempfile.TemporaryDirectory() as profile:
        subprocess.run([chromium, "--headless", "--disable-gpu", "--no-sandbox", "--hide-scrollbars",
                        "--user-data-dir=" + profile, "--proxy-server=127.0.0.1:9", "--proxy-bypass-list=<-loopback>",
                        "--force-device-scale-factor=1", "--virtual-time-budget=3000",
                        "--run-all-compositor-stages-before-draw",
                        "--window-size=%d,%d" % (width, height), "--screenshot=" + os.path.abspath(out),
                        "file://" + os.path.abspath(src)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)


def page_size(path):
    with open(path, encoding="utf-8") as f:
        m = re.match(r"<!--\s*page\s+(\d+)x(\d+)\s*-->", f.readline())
    if not m:
        raise SystemExit(path + ": no '<!-- page WxH -->' line")
    return int(m.group(1)), int(m.group(2))


def main(argv):
    args = argv[1:]
    keep = None
    if "--keep" in args:
        i = args.index("--keep")
        keep = args[i + 1]
        del args[i:i + 2]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    qvtool, pages = args[0], args[1:]
    if not pages:
        folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "math_pages")
        pages = sorted(os.path.join(folder, p) for p in os.listdir(folder) if p.endswith(".html"))
    out = keep or tempfile.mkdtemp()
    os.makedirs(out, exist_ok=True)
    try:
        for page in pages:
            w, h = page_size(page)
            name = os.path.splitext(os.path.basename(page))[0]
            ours = os.path.join(out, name + ".qv.png")
            theirs = os.path.join(out, name + ".chromium.png")
            subprocess.run([qvtool, "render", page, "--width", str(w), "--height", str(h), "--png", ours], check=True)
            # Small windows come out of the headless browser only partly painted: the picture is
            # taken of a taller window at the same width and cut to the page.
            screenshot(page, theirs, w, max(h, 400))
            print("%-12s %dx%d  SSIM %.4f" % (name, w, h, ssim(luminance(ours), luminance(theirs, (w, h)))))
    finally:
        if not keep:
            shutil.rmtree(out, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
