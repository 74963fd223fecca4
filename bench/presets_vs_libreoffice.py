#!/usr/bin/env python3
"""presets_vs_libreoffice.py [--bench PATH] [--rounds N]: the time per preset shape of bench_presets
(the 187 presets at 20 sizes with adjust values drawn to svg text, one thread) beside LibreOffice
headless converting a PPTX that holds the same 3,740 shapes to svg, less its start-up measured on
a PPTX with one empty slide. Rounds alternate between the two; the medians are printed with the
ratio. Needs soffice (the presentation module)."""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "tools"))
sys.path.insert(0, os.path.join(TOP, "bench"))
import preset_fidelity as pf  # noqa: E402
import proc_timing  # noqa: E402

SIZES = 20
ADJUST = (("adj", 20000), ("adj1", 15000))


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--bench", default=os.path.join(TOP, "build", "release", "bench", "bench_presets"))
    ap.add_argument("--rounds", type=int, default=3)
    a = ap.parse_args(argv)
    out = tempfile.mkdtemp(prefix="presets_bench_")
    names = pf.preset_names()
    # One slide holding every shape in a grid of cells as large as the largest size.
    cell_w, cell_h = 40 + 17 * (SIZES - 1) + 10, 30 + 11 * (SIZES - 1) + 10
    cols = 40
    shapes, n = [], 0
    for name in names:
        for k in range(SIZES):
            x, y = (n % cols) * cell_w, (n // cols) * cell_h
            shapes.append(pf.shape_xml(n, name, x, y, 40 + 17 * k, 30 + 11 * k, ADJUST))
            n += 1
    rows = (n + cols - 1) // cols
    full, empty = os.path.join(out, "shapes.pptx"), os.path.join(out, "empty.pptx")
    pf.write_pptx(full, ["".join(shapes)], cols * cell_w, rows * cell_h)
    pf.write_pptx(empty, [""], cols * cell_w, rows * cell_h)
    profile = "-env:UserInstallation=file://" + os.path.join(out, "lo_profile")
    lo = lambda f: ["soffice", profile, "--headless", "--convert-to", "svg", "--outdir", out, f]  # noqa: E731
    proc_timing.run(lo(empty))  # the profile is made once, outside the rounds
    ours, peer = [], []
    for _ in range(a.rounds):
        r = subprocess.run([a.bench, "--benchmark_format=json", "--benchmark_min_time=1"], check=True,
                           capture_output=True, text=True)
        b = json.loads(r.stdout)["benchmarks"][0]
        ms = b["real_time"] if b["time_unit"] == "ms" else b["real_time"] / 1e6
        ours.append(ms / 1000.0 / n)
        t_full, ok_full = proc_timing.run(lo(full))
        t_empty, ok_empty = proc_timing.run(lo(empty))
        if not (ok_full and ok_empty) or not os.path.exists(os.path.join(out, "shapes.svg")):
            sys.exit("soffice failed")
        peer.append(max(t_full - t_empty, 0) / n)
    o, p = statistics.median(ours), statistics.median(peer)
    print("shapes: %d (%d presets x %d sizes)" % (n, len(names), SIZES))
    print("ours (one thread):      %.2f us per shape, %.1f ms in all" % (o * 1e6, o * n * 1e3))
    print("LibreOffice to svg:     %.2f us per shape, %.1f ms in all (start-up subtracted)" % (p * 1e6, p * n * 1e3))
    print("ratio: %.1fx less time per shape" % (p / o if o else float("inf")))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
