#!/usr/bin/env python3
"""Times qvtool's pictures beside their peers, as processes:

    bench/bench_pictures.py QVTOOL [--corpus DIR] [--rounds N]

TIFF: every corpus TIFF through `qvtool convert FILE -o OUT` (each page decoded and written as
PNG bytes into the HTML) beside ImageMagick's `convert FILE page-%d.png`. PICT: every corpus PICT
through `qvtool metafile FILE --svg OUT` (the picture played by PICTtoHTML, its pixel maps as PNG)
beside `picttoppm FILE` when netpbm has it, else ImageMagick's `convert PICT:FILE OUT.png`. Each file
runs once on each side per round, the sides alternating, process start included on both; the
medians of N rounds (5) count. A file the peer cannot read is listed and left out of the totals.
Prints each file's times and ratio (and its line "RATIO<TAB>CASE<TAB>OURS<TAB>PEER<TAB>RATIO<TAB>-"
that bench/ratio_table.py reads; a row with the peer "not installed" when ImageMagick is missing) and, per set, "median ours/PEER SET total: RATIO" of the totals.
"""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from proc_timing import median, run  # noqa: E402


def pict_peer(path, out):
    if shutil.which("picttoppm"):
        return ["sh", "-c", 'picttoppm "$0" > "$1"', path, out + ".ppm"], "picttoppm"
    return ["convert", "PICT:" + path, out + ".png"], "imagemagick"


def time_set(label, files, ours_cmd, peer_cmd, rounds):
    total_q = total_p = 0.0
    peer_name = None
    for f in files:
        q, p = [], []
        ok_q = ok_p = True
        for _ in range(rounds):
            cq = ours_cmd(f)
            cp, peer_name = peer_cmd(f)
            dt, ok = run(cq)
            q.append(dt)
            ok_q &= ok
            dt, ok = run(cp)
            p.append(dt)
            ok_p &= ok
        mq, mp = median(q), median(p)
        name = os.path.basename(f)
        if not ok_p or not ok_q:
            print("%s %-40s ours %.4f s%s, %s %s" % (label, name, mq, "" if ok_q else " (failed)", peer_name,
                                                   "%.4f s" % mp if ok_p else "cannot read it"))
            continue
        total_q += mq
        total_p += mp
        print("%s %-40s ours %.4f s, %s %.4f s, ratio %.3f" % (label, name, mq, peer_name, mp, mq / mp))
        print("RATIO\t%s %s (ours/%s)\t%.6f\t%.6f\t%.4f\t-" % (label, name, peer_name, mq, mp, mq / mp))
    if total_p > 0:
        print("%s total: ours %.3f s, %s %.3f s" % (label, total_q, peer_name, total_p))
        print("median ours/%s %s total: %.3f" % (peer_name, label, total_q / total_p))


def main():
    a = argparse.ArgumentParser()
    a.add_argument("qvtool")
    a.add_argument("--corpus", default=os.environ.get("QV_CORPUS", ""))
    a.add_argument("--rounds", type=int, default=5)
    args = a.parse_args()
    if not args.corpus or not os.path.isdir(args.corpus):
        sys.exit("no corpus (set QV_CORPUS or --corpus)")
    if not shutil.which("convert"):
        print("ImageMagick's convert is missing")
        print("RATIO\tTIFF and PICT (imagemagick)\t-\tnot installed\t-\t-")
        return
    with tempfile.TemporaryDirectory() as tmp:
        tiffs = sorted(os.path.join(args.corpus, "tiff", n) for n in os.listdir(os.path.join(args.corpus, "tiff")))
        time_set("TIFF", tiffs, lambda f: [args.qvtool, "convert", f, "-o", os.path.join(tmp, "ours.html")],
                 lambda f: (["convert", f, os.path.join(tmp, "page-%d.png")], "imagemagick"), args.rounds)
        picts = sorted(os.path.join(args.corpus, "pict", n) for n in os.listdir(os.path.join(args.corpus, "pict")))
        time_set("PICT", picts, lambda f: [args.qvtool, "metafile", f, "--svg", os.path.join(tmp, "ours.svg")],
                 lambda f: pict_peer(f, os.path.join(tmp, "peer")), args.rounds)


if __name__ == "__main__":
    main()
