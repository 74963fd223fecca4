#!/usr/bin/env python3
"""Compares qvtool's rendering of SVG files with rsvg-convert's (and headless Chromium's) by SSIM:

    tools/svg_compare.py --ssim A.png B.png
    tools/svg_compare.py [--qvtool PATH] [--chromium] [--min X] FILE.svg...

--ssim prints the structural similarity of two pictures: the mean SSIM of their luminance over
the common area, with the usual 11 x 11 Gaussian window (sigma 1.5) and constants for 8-bit
values. The second form renders each file with `qvtool render FILE --png` (at the file's own
size), with `rsvg-convert` on white at the same size and, with --chromium, as a headless
Chromium screenshot of the file, and prints one line per file: the name, the SSIM against
rsvg-convert and, with --chromium, against Chromium. With --min the exit status is 1 when a
file's SSIM against rsvg-convert is below X. Needs python3-numpy.
"""

import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_screenshot import read_png, screenshot  # noqa: E402


def luminance(path):
    w, h, rows = read_png(path)
    return np.array(rows, dtype=np.float64).reshape(h, w)


def gaussian_filter(img, sigma=1.5, radius=5):
    x = np.arange(-radius, radius + 1, dtype=np.float64)
    k = np.exp(-(x * x) / (2 * sigma * sigma))
    k /= k.sum()
    # Separable: rows, then columns; only the area the whole window covers is kept.
    out = np.apply_along_axis(lambda r: np.convolve(r, k, mode="valid"), 1, img)
    return np.apply_along_axis(lambda c: np.convolve(c, k, mode="valid"), 0, out)


def ssim(a, b):
    h, w = min(a.shape[0], b.shape[0]), min(a.shape[1], b.shape[1])
    a, b = a[:h, :w], b[:h, :w]
    if h < 11 or w < 11:
        return 1.0 if np.array_equal(a, b) else 0.0
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    mu_a, mu_b = gaussian_filter(a), gaussian_filter(b)
    saa = gaussian_filter(a * a) - mu_a * mu_a
    sbb = gaussian_filter(b * b) - mu_b * mu_b
    sab = gaussian_filter(a * b) - mu_a * mu_b
    m = ((2 * mu_a * mu_b + c1) * (2 * sab + c2)) / ((mu_a * mu_a + mu_b * mu_b + c1) * (saa + sbb + c2))
    return float(m.mean())


def png_size(path):
    with open(path, "rb") as f:
        d = f.read(24)
    return int.from_bytes(d[16:20], "big"), int.from_bytes(d[20:24], "big")


def compare(qvtool, files, chromium, minimum):
    rsvg = shutil.which("rsvg-convert")
    if not rsvg:
        raise SystemExit("rsvg-convert is not installed (Debian package librsvg2-bin)")
    failed = False
    with tempfile.TemporaryDirectory() as tmp:
        for f in files:
            name = os.path.basename(f)
            ours, ref = os.path.join(tmp, "q.png"), os.path.join(tmp, "r.png")
            subprocess.run([qvtool, "render", f, "--png", ours], check=True, timeout=120)
            w, h = png_size(ours)
            subprocess.run([rsvg, "-b", "white", "-w", str(w), "-h", str(h), "-o", ref, f], check=True, timeout=120)
            s = ssim(luminance(ours), luminance(ref))
            line = "%-28s rsvg %.4f" % (name, s)
            if chromium:
                shot = os.path.join(tmp, "c.png")
                screenshot(f, shot, w, h)
                line += "  chromium %.4f" % ssim(luminance(ours), luminance(shot))
            print(line)
            if minimum is not None and s < minimum:
                failed = True
    return 1 if failed else 0


def main(argv):
    if len(argv) == 4 and argv[1] == "--ssim":
        print("%.4f" % ssim(luminance(argv[2]), luminance(argv[3])))
        return 0
    args = argv[1:]
    qvtool, chromium, minimum = "qvtool", False, None
    if "--qvtool" in args:
        i = args.index("--qvtool")
        qvtool = args[i + 1]
        del args[i:i + 2]
    if "--chromium" in args:
        args.remove("--chromium")
        chromium = True
    if "--min" in args:
        i = args.index("--min")
        minimum = float(args[i + 1])
        del args[i:i + 2]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    return compare(qvtool, args, chromium, minimum)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
