#!/usr/bin/env python3
"""Times the charts of workbooks beside LibreOffice, as processes:

    bench/bench_charts.py QVTOOL [--rounds N] [--sizes 10,1000,100000] [--kinds bar,line,...] [--charts C]

Workbooks written with python3-openpyxl hold C charts (1 unless given) of one kind (bar, stacked
bar, line, area, pie or 3-D pie) over the same N points, with the caches of the chart's references written in as spreadsheet
programs keep them; each has a twin without the chart. Ours: `qvtool chart-part FILE --out DIR`
(the package opened, every chart part through TOODocument::ChartAsHTML, the svg written). The
peer: `soffice --headless --convert-to pdf FILE`. On both sides the time of the twin without the
chart is subtracted, so what remains is the charts' own cost, and divided by C, the cost of one
chart. Where one chart costs less than the two programs' run-to-run spread (LibreOffice's area
charts), more charts per workbook make it measurable. Each workbook runs once on each side per
round, the sides alternating; the medians of N rounds (3) count. One thread on our side
(QV_THREADS=1). Prints one line per workbook: kind, points, charts, ours and the peer's seconds
per chart, and the ratio peer/ours.
"""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from make_chart_fixtures import save  # noqa: E402
from proc_timing import median, run  # noqa: E402

from openpyxl import Workbook  # noqa: E402
from openpyxl.chart import AreaChart, BarChart, LineChart, PieChart, PieChart3D, Reference  # noqa: E402


def chart_of(kind):
    if kind in ("bar", "stacked-bar"):
        c = BarChart()
        c.type = "col"
        if kind == "stacked-bar":
            c.grouping = "stacked"
            c.overlap = 100
        return c
    return {"line": LineChart, "area": AreaChart, "pie": PieChart, "pie-3d": PieChart3D}[kind]()


def workbook(path, kind, points, charts):
    wb = Workbook()
    ws = wb.active
    table = [["Category", "Values"]] + [["c%d" % i, (i * 37) % 101 + 1] for i in range(points)]
    for row in table:
        ws.append(row)
    for i in range(charts):
        chart = chart_of(kind)
        chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=points + 1), titles_from_data=True)
        chart.set_categories(Reference(ws, min_col=1, min_row=2, max_row=points + 1))
        ws.add_chart(chart, "D%d" % (2 + 20 * i))
    save(wb, path, table)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("qvtool")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--sizes", default="10,1000,100000")
    ap.add_argument("--kinds", default="bar,stacked-bar,line,area,pie,pie-3d")
    ap.add_argument("--charts", type=int, default=1)
    args = ap.parse_args()
    if args.charts < 1:
        sys.exit("--charts must be at least 1")
    os.environ["QV_THREADS"] = "1"
    soffice = shutil.which("soffice")
    if not soffice:
        sys.exit("soffice not found (scripts/bench.sh installs LibreOffice)")
    work = tempfile.mkdtemp(prefix="bench_charts_")
    profile = "file://" + os.path.join(work, "profile")
    out = os.path.join(work, "out")
    os.makedirs(out)
    print("kind\tpoints\tcharts\tours_s\tlibreoffice_s\tratio")
    for points in [int(s) for s in args.sizes.split(",")]:
        for kind in args.kinds.split(","):
            full = os.path.join(work, "%s-%d.xlsx" % (kind, points))
            bare = os.path.join(work, "%s-%d-bare.xlsx" % (kind, points))
            workbook(full, kind, points, args.charts)
            workbook(bare, kind, points, 0)
            ours = lambda f: [args.qvtool, "chart-part", f, "--out", out]
            peer = lambda f: [soffice, "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf",
                              "--outdir", out, f]
            run(peer(bare))  # the first start of LibreOffice sets up its profile
            q, p = [], []
            for _ in range(args.rounds):
                q.append((run(ours(full))[0] - run(ours(bare))[0]) / args.charts)
                p.append((run(peer(full))[0] - run(peer(bare))[0]) / args.charts)
            mq, mp = max(median(q), 1e-4), median(p)
            print("%s\t%d\t%d\t%.4f\t%.4f\t%.1f" % (kind, points, args.charts, mq, mp, mp / mq), flush=True)
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
