#!/usr/bin/env python3
"""Times `qvtool metafile FILE --svg OUT` on every corpus WMF beside libwmf's `wmf2svg` and
`inkscape FILE --export-type=svg` (with --kind emf: every corpus EMF beside `emf2svg-conv` and
inkscape):

    bench/bench_metafile.py QVTOOL [--corpus DIR] [--rounds N] [--kind wmf|emf]

Each file is converted once by each tool as one process, wall-clock time taken around the
process (start-up included for all), in N rounds (5) that alternate between the tools; the
medians count; a run that fails or takes more than 30 s counts as not a number. Prints each file's times and the ratios wmf2svg / qvtool and inkscape / qvtool
(above 1: qvtool is faster), then their smallest and median values, and each tool's start-up
time with its median time less start-up, and the median of qvtool / peer ("median ours/PEER")
for the ratio table. A quick run ($QV_BENCH_QUICK) takes the first six files and the best of
three start-ups. A peer that is not installed
is left out with one line (scripts/bench.sh installs libwmf-bin, emf2svg and inkscape).
"""

import argparse
import os
import shutil
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from proc_timing import median, quick  # noqa: E402

# A peer that takes longer than this on a file is stopped; its time there counts as not a number.
LIMIT = 30


def run(cmd):
    """Wall-clock seconds of one run (started with posix_spawn, reaped by a blocking wait, so no
    polling step rounds the time) and whether it exited with 0; stopped after LIMIT seconds."""
    actions = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    t = time.perf_counter()
    pid = os.posix_spawnp(cmd[0], cmd, os.environ, file_actions=actions)
    signal.signal(signal.SIGALRM, lambda *_: os.kill(pid, signal.SIGKILL))
    signal.alarm(LIMIT)
    _, status = os.waitpid(pid, 0)
    signal.alarm(0)
    dt = time.perf_counter() - t
    if os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGKILL:
        return float("nan"), False
    return dt, os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("qvtool")
    ap.add_argument("--corpus", default=os.environ.get("QV_CORPUS", ""))
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--kind", choices=["wmf", "emf"], default="wmf")
    a = ap.parse_args()
    folder = os.path.join(a.corpus, a.kind)
    if not os.path.isdir(folder):
        print("no corpus %s files (set QV_CORPUS)" % a.kind.upper())
        return 0
    files = sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.lower().endswith("." + a.kind))
    if quick():
        files = files[:6]
    tmp = tempfile.mkdtemp()
    tools = {"qvtool": lambda f, o: [a.qvtool, "metafile", f, "--svg", o]}
    peer = {"wmf": ("wmf2svg", lambda f, o: ["wmf2svg", "-o", o, f]),
            "emf": ("emf2svg-conv", lambda f, o: ["emf2svg-conv", "-i", f, "-o", o])}[a.kind]
    if shutil.which(peer[0]):
        tools[peer[0]] = peer[1]
    else:
        print("%s is not installed: left out" % peer[0])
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
    # The start-up of each tool (the best of 10 runs that convert nothing), which dominates small
    # pictures, and the median time less it.
    idle = {"qvtool": [a.qvtool], "wmf2svg": ["wmf2svg", "--version"], "emf2svg-conv": ["emf2svg-conv", "--version"],
            "inkscape": ["inkscape", "--version"]}
    for t in tools:
        best = min(run(idle[t])[0] for _ in range(3 if quick() else 10))
        rest = [median(times[t][f]) - best for f in files]
        rest = [r for r in rest if r == r]
        print("%s: start-up %.1f ms, median time less start-up %.1f ms" % (t, best * 1000, median(rest) * 1000 if rest else float("nan")))
    for t, v in ratios.items():
        v = [r for r in v if r == r]
        if v:
            print("%s / qvtool: smallest %.2f, median %.2f (%d files)" % (t, min(v), median(v), len(v)))
            print("median ours/%s %s time: %.3f" % (t, a.kind, median([1 / r for r in v])))
    shutil.rmtree(tmp, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
