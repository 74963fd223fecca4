#!/usr/bin/env python3
"""metafile_fidelity.py QVTOOL [--corpus DIR] [--width W] [--kind wmf|emf]: every corpus WMF
(or EMF) painted by `qvtool metafile FILE --png OUT --width W` beside `inkscape FILE
--export-type=png --export-width=W` and beside the SVG of libwmf's `wmf2svg` (for EMF,
`emf2svg-conv`) painted by `rsvg-convert -w W`; prints the SSIM (tools/ssim.py) against each peer
and the better of the two, per file. Peers that are not installed are left out with one line."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def call(cmd):
    """Runs a peer; one that takes more than a minute on a file is stopped and gives no picture."""
    try:
        return subprocess.run(cmd, capture_output=True, timeout=60).returncode
    except subprocess.TimeoutExpired:
        return -1


def png_size(path):
    with open(path, "rb") as f:
        d = f.read(24)
    return int.from_bytes(d[16:20], "big"), int.from_bytes(d[20:24], "big")


def ssim(a, b):
    here = os.path.dirname(os.path.abspath(__file__))
    # The heights may differ by a rounding: the common part is compared.
    (wa, ha), (wb, hb) = png_size(a), png_size(b)
    crop = "0,0,%d,%d" % (min(wa, wb), min(ha, hb))
    out = subprocess.run([sys.executable, os.path.join(here, "ssim.py"), a, b, "--crop-a", crop, "--crop-b", crop],
                         capture_output=True, text=True)
    try:
        return float(out.stdout.split()[-1])
    except (IndexError, ValueError):
        return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("qvtool")
    ap.add_argument("--corpus", default=os.environ.get("QV_CORPUS", ""))
    ap.add_argument("--width", type=int, default=800)
    ap.add_argument("--kind", choices=["wmf", "emf"], default="wmf")
    a = ap.parse_args()
    folder = os.path.join(a.corpus, a.kind)
    if not os.path.isdir(folder):
        print("no corpus %s files (set QV_CORPUS)" % a.kind.upper())
        return 0
    tmp = tempfile.mkdtemp()
    peer = "wmf2svg" if a.kind == "wmf" else "emf2svg-conv"
    have_inkscape = shutil.which("inkscape") is not None
    have_wmf2svg = shutil.which(peer) is not None and shutil.which("rsvg-convert") is not None
    if not have_inkscape:
        print("inkscape is not installed: left out")
    if not have_wmf2svg:
        print("%s or rsvg-convert is not installed: left out" % peer)
    print("%-28s %9s %9s %9s" % ("file", "inkscape", peer[:9], "best"))
    for name in sorted(os.listdir(folder)):
        if not name.lower().endswith("." + a.kind):
            continue
        f = os.path.join(folder, name)
        ours = os.path.join(tmp, "ours.png")
        if subprocess.run([a.qvtool, "metafile", f, "--png", ours, "--width", str(a.width)]).returncode:
            print("%-28s qvtool failed" % name)
            continue
        scores = []
        if have_inkscape:
            ink = os.path.join(tmp, "ink.png")
            if os.path.exists(ink):
                os.remove(ink)
            call(["inkscape", f, "--export-type=png", "--export-width=%d" % a.width, "--export-filename=" + ink])
            scores.append(ssim(ours, ink) if os.path.exists(ink) else None)
        else:
            scores.append(None)
        if have_wmf2svg:
            svg, png = os.path.join(tmp, "libwmf.svg"), os.path.join(tmp, "libwmf.png")
            for old in (svg, png):
                if os.path.exists(old):
                    os.remove(old)
            call(["wmf2svg", "-o", svg, f] if a.kind == "wmf" else ["emf2svg-conv", "-i", f, "-o", svg])
            call(["rsvg-convert", "-w", str(a.width), "-o", png, svg])
            scores.append(ssim(ours, png) if os.path.exists(png) else None)
        else:
            scores.append(None)
        got = [s for s in scores if s is not None]
        fmt = lambda s: "%9.3f" % s if s is not None else "%9s" % "-"
        print("%-28s %s %s %s" % (name, fmt(scores[0]), fmt(scores[1]), fmt(max(got) if got else None)))
    shutil.rmtree(tmp, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
