#!/usr/bin/env python3
"""Times `qvtool render FILE.svg --png` beside `rsvg-convert` at the same size:

    bench/svg_vs_rsvg.py QVTOOL [--clipart DIR] [--icons DIR] [--limit N]

The inputs are the 20 largest files of Debian's openclipart-svg and every scalable icon of
adwaita-icon-theme (scripts/bench.sh installs both). Each file is rendered once by each tool
as one process on one thread, wall-clock time taken around the process, in five rounds that
alternate between the tools; the medians count. Prints each file's ratio (qvtool / rsvg-convert)
of time and of peak memory, the totals of each set and the median ratio of each set, and beside
the totals the totals less each tool's start-up time (the best time of a run that renders nothing:
`qvtool` without arguments, `rsvg-convert --version`), which dominates small icons.
Each file also gets a line "RATIO<TAB>CASE<TAB>OURS<TAB>PEER<TAB>RATIO<TAB>1.0" of its time (and,
for the openclipart files, of its peak memory) for bench/ratio_table.py. $QV_BENCH_ROUNDS sets
the rounds; with $QV_BENCH_QUICK set (scripts/bench.sh --quick) only the first 40 icons are timed.
"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from proc_timing import median, peak_kib, quick, rounds, run  # noqa: E402


def png_size(path):
    with open(path, "rb") as f:
        d = f.read(24)
    return int.from_bytes(d[16:20], "big"), int.from_bytes(d[20:24], "big")


def startup(cmd):
    best = None
    for _ in range(10):
        dt, _ = run(cmd)
        best = dt if best is None else min(best, dt)
    return best


def run_set(name, files, qvtool, tmp, verbose, sq, sr, ratios):
    total_q = total_r = 0.0
    done = failed = 0
    for f in files:
        ours, ref = os.path.join(tmp, "q.png"), os.path.join(tmp, "r.png")
        if not run([qvtool, "render", f, "--png", ours])[1]:
            failed += 1
            print("  %-50s qvtool failed" % os.path.basename(f))
            continue
        w, h = png_size(ours)
        rsvg = ["rsvg-convert", "-w", str(w), "-h", str(h), "-o", ref, f]
        # Rounds alternate between the two tools; the medians count.
        tq, tr = [], []
        for _ in range(ROUNDS):
            q = run([qvtool, "render", f, "--png", ours])
            r = run(rsvg)
            if not q[1] or not r[1]:
                break
            tq.append(q[0]), tr.append(r[0])
        if len(tr) < ROUNDS:
            print("  %-50s a run failed" % os.path.basename(f))
            continue
        q, r = median(tq), median(tr)
        total_q += q
        total_r += r
        done += 1
        ratios.append(q / r)
        print("RATIO\t%s %s time\t%.6f\t%.6f\t%.4f\t1.0" % (name.split()[0], os.path.basename(f), q, r, q / r))
        if verbose:
            mq, mr = peak_kib([qvtool, "render", f, "--png", ours]) or 0, peak_kib(rsvg) or 0
            print("  %-50s %5dx%-5d qvtool %8.1f ms %6.1f MiB  rsvg %8.1f ms %6.1f MiB  ours/rsvg %.2f  memory %.2f" %
                  (os.path.basename(f)[:50], w, h, q * 1000, mq / 1024, r * 1000, mr / 1024, q / r,
                   mq / mr if mr else 0))
            if mq and mr:
                print("RATIO\t%s %s peak memory (%.1f / %.1f MiB)\t-\t-\t%.4f\t1.0" %
                      (name.split()[0], os.path.basename(f), mq / 1024, mr / 1024, mq / mr))
    ratio = total_q / total_r if total_r > 0 else 0
    print("%s: %d files (%d failed in qvtool), qvtool %.2f s, rsvg-convert %.2f s, ratio %.2f (one thread each)" %
          (name, done, failed, total_q, total_r, ratio))
    nq, nr = max(0.0, total_q - done * sq), max(0.0, total_r - done * sr)
    print("%s less start-up: qvtool %.2f s, rsvg-convert %.2f s, ratio %.2f" %
          (name, nq, nr, nq / nr if nr > 0 else 0))
    return total_q, total_r


ROUNDS = rounds(5)


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    qvtool = argv[1]
    args = argv[2:]
    clipart, icons, limit = "/usr/share/openclipart/svg", "/usr/share/icons/Adwaita/scalable", None
    if "--clipart" in args:
        clipart = args[args.index("--clipart") + 1]
    if "--icons" in args:
        icons = args[args.index("--icons") + 1]
    if "--limit" in args:
        limit = int(args[args.index("--limit") + 1])
    def svgs(root):
        out = []
        for d, _, names in os.walk(root):
            out += [os.path.join(d, n) for n in names if n.endswith(".svg") and os.path.isfile(os.path.join(d, n))]
        return out
    large = sorted(svgs(clipart), key=os.path.getsize, reverse=True)[:20]
    small = sorted(svgs(icons))
    if limit is None and quick():
        limit = 40
    if limit:
        small = small[:limit]
    if not large:
        print("== no openclipart files in %s (Debian package openclipart-svg)" % clipart)
    if not small:
        print("== no icons in %s (Debian package adwaita-icon-theme)" % icons)
    sq, sr = startup([qvtool]), startup(["rsvg-convert", "--version"])
    print("start-up: qvtool %.1f ms, rsvg-convert %.1f ms" % (sq * 1000, sr * 1000))
    with tempfile.TemporaryDirectory() as tmp:
        large_ratios, small_ratios = [], []
        q1, r1 = run_set("openclipart (20 largest)", large, qvtool, tmp, True, sq, sr, large_ratios)
        q2, r2 = run_set("adwaita scalable icons", small, qvtool, tmp, False, sq, sr, small_ratios)
    if r1 + r2 > 0:
        print("total: qvtool %.2f s, rsvg-convert %.2f s, ratio %.2f" % (q1 + q2, r1 + r2, (q1 + q2) / (r1 + r2)))
    for name, r in (("openclipart", large_ratios), ("icons", small_ratios)):
        if r:
            print("median ours/rsvg %s time: %.2f (%d files, worst %.2f)" % (name, median(r), len(r), max(r)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
