#!/usr/bin/env python3
"""Takes headless Chromium's screenshot of an HTML file at a given width, and compares a PNG
with it:

    tools/browser_screenshot.py FILE.html OUT.png [--width W] [--height H]
    tools/browser_screenshot.py --ssim A.png B.png

The screenshot is taken of the file itself with the network switched off. --ssim prints the
structural similarity of the two pictures' luminance over their common area (the mean over
8 x 8 blocks, constants of the usual definition for 8-bit values); it needs nothing beyond the
Python standard library.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib


def read_png(path):
    """Answers (width, height, rows of luminance values 0..255) of an 8-bit PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(path + ": not a PNG")
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace or ctype not in (0, 2, 4, 6):
                raise SystemExit(path + ": only 8-bit, non-interlaced grey/RGB(A) PNGs")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    bpp = {0: 1, 2: 3, 4: 2, 6: 4}[ctype]
    raw = zlib.decompress(idat)
    stride = w * bpp
    prev = bytearray(stride)
    rows = []
    p = 0
    for _ in range(h):
        ft = raw[p]
        line = bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ft == 1:
                line[i] = (line[i] + a) & 255
            elif ft == 2:
                line[i] = (line[i] + b) & 255
            elif ft == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif ft == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pr) & 255
        prev = line
        if bpp >= 3:
            lum = [(299 * line[i] + 587 * line[i + 1] + 114 * line[i + 2]) // 1000 if bpp == 3 or line[i + 3] else 255
                   for i in range(0, stride, bpp)]
        else:
            lum = [line[i] for i in range(0, stride, bpp)]
        rows.append(lum)
    return w, h, rows


def ssim(a, b):
    wa, ha, ra = a
    wb, hb, rb = b
    w, h = min(wa, wb), min(ha, hb)
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    total, count = 0.0, 0
    for by in range(0, h - 7, 8):
        for bx in range(0, w - 7, 8):
            xs = [ra[y][x] for y in range(by, by + 8) for x in range(bx, bx + 8)]
            ys = [rb[y][x] for y in range(by, by + 8) for x in range(bx, bx + 8)]
            n = 64.0
            mx, my = sum(xs) / n, sum(ys) / n
            vx = sum((v - mx) ** 2 for v in xs) / (n - 1)
            vy = sum((v - my) ** 2 for v in ys) / (n - 1)
            cov = sum((xs[i] - mx) * (ys[i] - my) for i in range(64)) / (n - 1)
            total += ((2 * mx * my + c1) * (2 * cov + c2)) / ((mx * mx + my * my + c1) * (vx + vy + c2))
            count += 1
    return total / count if count else 0.0


def screenshot(src, out, width, height):
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        raise SystemExit("chromium is not installed")
    with tempfile.TemporaryDirectory() as profile:
        subprocess.run([chromium, "--headless", "--disable-gpu", "--no-sandbox", "--hide-scrollbars",
                        "--user-data-dir=" + profile, "--proxy-server=127.0.0.1:9", "--proxy-bypass-list=<-loopback>",
                        "--window-size=%d,%d" % (width, height), "--screenshot=" + os.path.abspath(out),
                        "file://" + os.path.abspath(src)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)


def main(argv):
    if len(argv) == 4 and argv[1] == "--ssim":
        print("%.4f" % ssim(read_png(argv[2]), read_png(argv[3])))
        return 0
    args = argv[1:]
    width, height = 800, 600
    if "--width" in args:
        i = args.index("--width")
        width = int(args[i + 1])
        del args[i:i + 2]
    if "--height" in args:
        i = args.index("--height")
        height = int(args[i + 1])
        del args[i:i + 2]
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    screenshot(args[0], args[1], width, height)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
