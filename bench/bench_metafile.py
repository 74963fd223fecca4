#!/usr/bin/env python3
"""Times `qvtool metafile FILE --svg OUT` on every corpus WMF beside libwmf's `wmf2svg` and
`inkscape FILE --export-type=svg`:

    bench/bench_metafile.py QVTOOL [--corpus DIR] [--rounds N]

Each file is converted once by each tool as one process, wall-clock time taken around the
process (start-up included for all), in N rounds (5) that alternate between the tools; the
medians count. Prints each file's times and the ratios wmf2svg / qvtool and inkscape / qvtool
(above 1: qvtool is faster), then their smallest and median values. A peer that is not installed
is left out with one line (scripts/bench.sh installs libwmf-bin and inkscape).
"""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from proc_timing import median, run  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("qvtool")
    ap.add_argument("--corpus", default=os.environ.get("QV_CORPUS", ""))
    ap.add_argument("--rounds", type=int, default=5)
    a = ap.parse_args()
    folder = os.path.join(a.corpus, "wmf")
    if not os.path.isdir(folder):
        print("no corpus WMF files (set QV_CORPUS)")
        return 0
    files = sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.lower().endswith(".wmf"))
    tmp = tempfile.mkdtemp()
    tools = {"qvtool": lambda f, o: [a.qvtool, "metafile", f, "--svg", o]}
    if shutil.which("wmf2svg"):
        tools["wmf2svg"] = lambda f, o: ["wmf2svg", "-o", o, f]
    else:
        print("wmf2svg is not installed: left out")
    if shutil.which("inkscape"):
        tools["inkscape"] = lambda f, o: ["inkscape", f, "--export-type=svg", "--export-filename=" + o]
    else:
        print("inkscape is not installed: left out")
    times = {t: {f: [] for f in files} for t in tools}
    for r in range(a.rounds):
        for f in files:
            order = list(tools) if r % 2 == 0 else list(reversed(tools))
            for t in order:
                dt, ok = run(tools[t](f, os.path.join(tmp, t + ".svg")))
                times[t][f].append(dt if ok else float("nan"))
    ratios = {t: [] for t in tools if t != "qvtool"}
    print("%-28s %10s" % ("file", "qvtool ms") + "".join(" %10s %8s" % (t + " ms", "ratio") for t in ratios))
    for f in files:
        q = median(times["qvtool"][f])
        line = "%-28s %10.1f" % (os.path.basename(f), q * 1000)
        for t in ratios:
            p = median(times[t][f])
            ratios[t].append(p / q)
            line += " %10.1f %8.2f" % (p * 1000, p / q)
        print(line)
    for t, v in ratios.items():
        print("%s / qvtool: smallest %.2f, median %.2f" % (t, min(v), median(v)))
    shutil.rmtree(tmp, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
