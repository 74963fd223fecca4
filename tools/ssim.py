#!/usr/bin/env python3
"""ssim.py A.png B.png [--crop-a X,Y,W,H] [--crop-b X,Y,W,H]: prints the structural similarity of
two pictures (grey levels, 7x7 windows, the usual constants), after cutting each to its crop and
putting transparent parts on white. Needs ImageMagick's convert (to read the pictures) and numpy."""
import subprocess
import sys

import numpy as np


def load(path, crop):
    args = ["/usr/bin/convert", path, "-background", "white", "-alpha", "remove", "-alpha", "off"]
    if crop:
        x, y, w, h = crop
        args += ["-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage"]
    size = subprocess.run(args + ["-format", "%w %h", "info:"], check=True, capture_output=True, text=True).stdout
    w, h = (int(v) for v in size.split()[:2])
    raw = subprocess.run(args + ["-colorspace", "gray", "-depth", "8", "gray:-"], check=True,
                         capture_output=True).stdout
    return np.frombuffer(raw, dtype=np.uint8)[: w * h].reshape(h, w).astype(np.float64)


def box(a, r):
    """Mean over (2r+1)^2 windows, valid part only."""
    k = 2 * r + 1
    c = np.cumsum(np.cumsum(np.pad(a, ((1, 0), (1, 0))), axis=0), axis=1)
    s = c[k:, k:] - c[:-k, k:] - c[k:, :-k] + c[:-k, :-k]
    return s / (k * k)


def ssim(a, b, r=3):
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    ma, mb = box(a, r), box(b, r)
    va = box(a * a, r) - ma * ma
    vb = box(b * b, r) - mb * mb
    cov = box(a * b, r) - ma * mb
    m = ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2))
    return float(m.mean())


def parse_crop(s):
    v = [int(x) for x in s.split(",")]
    if len(v) != 4 or v[2] <= 0 or v[3] <= 0:
        raise SystemExit("bad crop: " + s)
    return v


def main(argv):
    files, crops = [], {"a": None, "b": None}
    i = 0
    while i < len(argv):
        if argv[i] in ("--crop-a", "--crop-b") and i + 1 < len(argv):
            crops[argv[i][-1]] = parse_crop(argv[i + 1])
            i += 2
        else:
            files.append(argv[i])
            i += 1
    if len(files) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    a, b = load(files[0], crops["a"]), load(files[1], crops["b"])
    if a.shape != b.shape:
        print("sizes differ: %dx%d and %dx%d" % (a.shape[1], a.shape[0], b.shape[1], b.shape[0]), file=sys.stderr)
        return 1
    print("%.5f" % ssim(a, b))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
