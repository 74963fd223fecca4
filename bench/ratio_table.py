#!/usr/bin/env python3
"""One table of every ours/peer ratio of a benchmark run:

    bench/ratio_table.py DIR

DIR holds what scripts/bench.sh kept of the run: NAME.json, the Google Benchmark results of a
program (--benchmark_out), and NAME.txt, the printed output of every benchmark. A program's
results are paired case by case through PAIRS below (our benchmark and the peer's of the same
case; the ratio is of their real times); a printed line "median ours/PEER LABEL: VALUE" (the
process and custom benchmarks end with those) is taken as it stands. Prints one row per ratio
and the median of all the time ratios.
"""

import json
import os
import re
import sys

# program: [(our benchmark, the peer's)], regular expressions whose first group is the case.
PAIRS = {
    "bench_cascade": [(r"BM_Quorvel_Cascade()$", r"BM_Litehtml_CreateDocument()$")],
    "bench_cff": [(r"BM_DrawGlyphs(.*)", r"BM_FreeTypeGlyphs(.*)")],
    "bench_dictionary": [(r"BM_Qv_(IntHit|StringHit|StringMiss)(.*)", r"BM_Std_(IntHit|StringHit|StringMiss)(.*)")],
    "bench_fmx_canvas": [(r"BM_ScreenCanvasPage(.*)", r"BM_CairoDirectPage(.*)")],
    "bench_fonts": [(r"BM_(\w+)_Ours(.*)", r"BM_(\w+)_FreeType(.*)")],
    "bench_gif": [(r"BM_DecodeOurs(.*)", r"BM_DecodeGiflib(.*)")],
    "bench_html": [(r"BM_Quorvel_ParseAndBuild(.*)", r"BM_Libxml2_htmlReadMemory(.*)")],
    "bench_layout": [(r"layout/(.*)", r"litehtml/(.*)")],
    "bench_path": [(r"BM_ContainsPoint(.*)", r"BM_CairoInFill(.*)"), (r"BM_Flatten(.*)", r"BM_CairoCopyPathFlat(.*)")],
    "bench_pdf_canvas": [(r"BM_PDFCanvas(.*)", r"BM_CairoPDF(.*)")],
    "bench_png": [(r"png/(.*)", r"libpng/(.*)")],
    "bench_render": [(r"render/(.*)", r"litehtml-render/(.*)"), (r"paint/(.*)", r"litehtml-paint/(.*)")],
    "bench_shaping": [(r"BM_Shape(.*)", r"BM_HarfBuzzShape(.*)")],
    "bench_svg_canvas": [(r"BM_SVGCanvas(.*)", r"BM_CairoSVGSurface(.*)")],
    "bench_table": [(r"table/layout()", r"litehtml/render()"), (r"table/total()", r"litehtml/total()")],
    "bench_type1": [(r"BM_LoadType1AndDraw(.*)", r"BM_FreeTypeType1(.*)")],
    "bench_xml": [(r"BM_THtXMLNode(/\d+)", r"BM_LibXml2(/\d+)"),
                  (r"BM_SAX_Quorvel(/\d+)", r"BM_SAX_Libxml2TextReader(/\d+)")],
    "bench_zip": [(r"BM_InflateTHtZIP(.*)", r"BM_InflateZlibDirect(.*)"), (r"BM_CRC32PCharPointer(.*)", r"BM_CRC32Zlib(.*)")],
}

UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
PRINTED = re.compile(r"^median ours/(\S+) ([^:]*): ([0-9.]+)")


def seconds(b):
    return b["real_time"] * UNIT.get(b.get("time_unit", "ns"), 1e-9)


def json_ratios(program, path):
    with open(path) as f:
        runs = [b for b in json.load(f).get("benchmarks", [])
                if b.get("run_type", "iteration") == "iteration" and not b.get("error_occurred")]
    # Options that Google Benchmark writes into a name are not part of the case.
    for b in runs:
        b["name"] = re.sub(r"(/(real_time|manual_time|iterations:\d+|min_time:[\d.]+s?|repeats:\d+))+$", "", b["name"])
    rows = []
    for ours_re, peer_re in PAIRS.get(program, []):
        ours, peers = {}, {}
        for b in runs:
            m = re.fullmatch(ours_re, b["name"])
            if m:
                ours[m.groups()] = (b["name"], seconds(b))
            m = re.fullmatch(peer_re, b["name"])
            if m:
                peers[m.groups()] = (b["name"], seconds(b))
        # The case of a single benchmark on each side is the pair itself.
        if len(ours) == 1 and len(peers) == 1 and list(ours) != list(peers):
            peers = {list(ours)[0]: list(peers.values())[0]}
        for key, (name, t) in ours.items():
            if key in peers and peers[key][1] > 0:
                rows.append((program, "%s / %s" % (name, peers[key][0]), t / peers[key][1]))
    return rows


def printed_ratios(program, path):
    rows = []
    with open(path, errors="replace") as f:
        for line in f:
            m = PRINTED.match(line.strip())
            if m:
                rows.append((program, "%s (ours/%s)" % (m.group(2), m.group(1)), float(m.group(3))))
    return rows


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    folder = argv[1]
    rows = []
    for name in sorted(os.listdir(folder)):
        program, ext = os.path.splitext(name)
        path = os.path.join(folder, name)
        try:
            if ext == ".json":
                rows += json_ratios(program, path)
            elif ext == ".txt":
                rows += printed_ratios(program, path)
        except (OSError, ValueError, KeyError) as e:
            print("== %s: not read (%s)" % (name, e))
    print("%-20s %-80s %9s" % ("benchmark", "case", "ours/peer"))
    for program, case, ratio in rows:
        print("%-20s %-80s %9.2f" % (program, case[:80], ratio))
    time_rows = sorted(r for _, c, r in rows if "memory" not in c)
    if time_rows:
        n = len(time_rows)
        med = time_rows[n // 2] if n % 2 else (time_rows[n // 2 - 1] + time_rows[n // 2]) / 2
        print("%-20s %-80s %9.2f" % ("all", "median of %d time ratios" % n, med))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
