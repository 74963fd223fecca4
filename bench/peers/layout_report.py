#!/usr/bin/env python3
"""Joins the rounds of scripts/bench_layout.sh into one table:

    bench/peers/layout_report.py ROUND_DIR...

Each ROUND_DIR holds bench.json (Google Benchmark's JSON output of bench_layout: "layout/PAGE"
is ours, "litehtml/PAGE" the peer) and, when Chromium ran, chromium.json ({page: [ms]}). Per page
the median over the rounds of ours, litehtml and Chromium in ms (real time; ours also in CPU
time), the ratios ours/litehtml and ours/Chromium, and the bytes per element of both engines.
"""

import json
import os
import statistics
import sys


def ms(b, key):
    t = b[key]
    unit = b.get("time_unit", "ns")
    return t * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[unit]


def main():
    rounds = sys.argv[1:]
    ours, ours_cpu, peer, chrome, bytes_ours, bytes_peer, order = {}, {}, {}, {}, {}, {}, []
    for r in rounds:
        bj = os.path.join(r, "bench.json")
        if os.path.exists(bj):
            with open(bj) as f:
                data = json.load(f)
            for b in data.get("benchmarks", []):
                if b.get("run_type") == "aggregate" or b.get("error_occurred"):
                    continue
                kind, _, page = b["name"].partition("/")
                if page not in order:
                    order.append(page)
                if kind == "layout":
                    ours.setdefault(page, []).append(ms(b, "real_time"))
                    ours_cpu.setdefault(page, []).append(ms(b, "cpu_time"))
                    bytes_ours[page] = b.get("bytes/element", 0)
                elif kind == "litehtml":
                    peer.setdefault(page, []).append(ms(b, "real_time"))
                    bytes_peer[page] = b.get("bytes/element", 0)
        cj = os.path.join(r, "chromium.json")
        if os.path.exists(cj):
            with open(cj) as f:
                for page, times in json.load(f).items():
                    chrome.setdefault(page, []).extend(times)

    def med(d, page):
        return statistics.median(d[page]) if d.get(page) else None

    def fmt(v, f="%.2f"):
        return f % v if v is not None else "-"

    print("%d rounds; medians in ms (wall clock; ours' CPU time beside it); one thread" % len(rounds))
    print("%-38s %9s %9s %9s %9s %8s %8s %9s %9s" % ("page", "ours", "ours cpu", "litehtml", "chromium",
                                                    "/lite", "/chrom", "B/el ours", "B/el lite"))
    for page in order:
        o, oc, p, c = med(ours, page), med(ours_cpu, page), med(peer, page), med(chrome, page)
        print("%-38s %9s %9s %9s %9s %8s %8s %9s %9s" % (
            page[:38], fmt(o), fmt(oc), fmt(p), fmt(c),
            fmt(o / p if o and p else None), fmt(o / c if o and c else None),
            fmt(bytes_ours.get(page), "%.0f"), fmt(bytes_peer.get(page), "%.0f")))


if __name__ == "__main__":
    main()
