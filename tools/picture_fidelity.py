#!/usr/bin/env python3
"""picture_fidelity.py QVTOOL CORPUS: compares the pictures qvtool makes of the corpus's TIFF and
PICT files with their peers and prints one line per page or file.

TIFF: each page's PNG of `qvtool convert` against libtiff's own RGBA rendering of that page
(tiff2rgba, then ImageMagick to PNG) by SSIM (tools/ssim.py), at least 0.99, and the page count equal
to tiffinfo's directories (files whose pages libtiff's RGBA reader refuses give no pages on either
side). PICT: `qvtool metafile FILE --png` against the peer's rendering scaled to the same size, at
least 0.9 for the pixel-map pictures; the drawing-only and QuickTime-compressed ones are listed
without a bound, and so are the files the peer cannot read or shows as one flat colour. The peer for PICT is picttoppm when installed, else ImageMagick's PICT reader.
Exits 1 when a bound is missed."""
import base64
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PIXMAP_PICTS = {"food.pct", "TRU256.PCT", "FLAG_B24.PCT", "mire16.pict", "mire32.pict", "16bit.pict",
                "Picture14.pict", "testPICT.pct"}


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw)


def ssim(a, b):
    r = run([sys.executable, os.path.join(HERE, "ssim.py"), a, b], text=True)
    return float(r.stdout.split()[-1]) if r.returncode == 0 and r.stdout.strip() else None


def size(path):
    r = run(["identify", "-format", "%w %h", path], text=True)
    return tuple(int(v) for v in r.stdout.split()[:2]) if r.returncode == 0 else None


def tiff_pages(path):
    r = run(["tiffinfo", path], text=True)
    return len(re.findall(r"^=== TIFF directory \d+ ===", r.stdout, re.M))


def check_tiff(qvtool, folder, tmp):
    ok = True
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        html = run([qvtool, "convert", path], text=True).stdout
        ours = [base64.b64decode(m) for m in re.findall(r'src="data:image/png;base64,([^"]*)"', html)]
        dirs = tiff_pages(path)
        # tiff2rgba converts every directory into one file of the same number of pages.
        rgba = os.path.join(tmp, "rgba.tif")
        peer_ok = run(["tiff2rgba", "-c", "none", path, rgba]).returncode == 0
        line = "TIFF %-40s pages ours %d, tiffinfo %d" % (name, len(ours), dirs)
        if not peer_ok:
            # libtiff's RGBA reader refuses the file: no pages on our side either.
            line += ", tiff2rgba refuses it"
            ok &= not ours
            print(line + ("" if not ours else "  FAIL"))
            continue
        if len(ours) != dirs:
            ok = False
            line += "  FAIL"
        scores = []
        for i, png in enumerate(ours):
            a = os.path.join(tmp, "ours%d.png" % i)
            with open(a, "wb") as f:
                f.write(png)
            b = os.path.join(tmp, "peer%d.png" % i)
            run(["convert", "%s[%d]" % (rgba, i), "-background", "white", "-flatten", b])
            s = ssim(a, b)
            scores.append(s)
            if s is None or s < 0.99:
                ok = False
        line += ", SSIM " + " ".join("-" if s is None else "%.4f" % s for s in scores)
        print(line)
    return ok


def pict_peer(path, out):
    if shutil.which("picttoppm"):
        ppm = out + ".ppm"
        with open(ppm, "wb") as f:
            if subprocess.run(["picttoppm", path], stdout=f, stderr=subprocess.DEVNULL).returncode != 0:
                return False
        return run(["convert", ppm, out]).returncode == 0
    return run(["convert", "PICT:" + path, "-background", "white", "-flatten", out], timeout=60).returncode == 0


def check_pict(qvtool, folder, tmp):
    ok = True
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        ours = os.path.join(tmp, "pict.png")
        if run([qvtool, "metafile", path, "--png", ours]).returncode != 0:
            print("PICT %-40s qvtool failed  FAIL" % name)
            ok = False
            continue
        peer = os.path.join(tmp, "peer.png")
        if not pict_peer(path, peer):
            print("PICT %-40s peer failed" % name)
            continue
        flat = run(["identify", "-format", "%[fx:standard_deviation]", peer], text=True).stdout.strip()
        if flat and float(flat) == 0:
            # The peer shows one flat colour: it drew nothing of the picture.
            print("PICT %-40s peer shows a blank picture" % name)
            continue
        w, h = size(ours)
        scaled = os.path.join(tmp, "scaled.png")
        run(["convert", peer, "-resize", "%dx%d!" % (w, h), scaled])
        s = ssim(ours, scaled)
        bound = name in PIXMAP_PICTS
        miss = bound and (s is None or s < 0.9)
        ok &= not miss
        print("PICT %-40s %dx%d (peer %s) SSIM %s%s%s" % (name, w, h, "x".join(map(str, size(peer))),
                                                      "-" if s is None else "%.4f" % s,
                                                      "" if bound else " (no bound)", "  FAIL" if miss else ""))
    return ok


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    qvtool, corpus = sys.argv[1], sys.argv[2]
    for tool in ("tiffinfo", "tiff2rgba", "convert", "identify"):
        if not shutil.which(tool):
            print("missing %s (libtiff-tools, imagemagick)" % tool)
            sys.exit(2)
    with tempfile.TemporaryDirectory() as tmp:
        ok = check_tiff(qvtool, os.path.join(corpus, "tiff"), tmp)
        ok &= check_pict(qvtool, os.path.join(corpus, "pict"), tmp)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
