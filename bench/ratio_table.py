#!/usr/bin/env python3
"""One table of every ours/peer ratio of a benchmark run:

    bench/ratio_table.py DIR [PROGRAM]

DIR holds what scripts/bench.sh kept of the run: NAME.json, the Google Benchmark results of a
program (--benchmark_out), NAME.PEER.json, results of the same program's peer timed by another
process in the same shape (the CSS parsers of bench/peers/css_peers.js), chromium_layout.json,
headless Chromium's layout times of pages ({page: [ms, ...]}, bench/peers/chromium_layout.py;
each page becomes a benchmark "chromium/PAGE" of the median, for every program that pairs
with it), and NAME.txt, the printed output of every benchmark.

A program's results are paired case by case through PAIRS below (our benchmark and the peer's
of the same case; the ratio is of their real times); ratios a benchmark computes itself are read
from its counters through COUNTERS, and in every program from counters named "ours/PEER" or
"CASE:ours/PEER" (our time over the peer's) and from a pair of counters "ours_ms" and "PEER_ms"
(mean milliseconds of each, where the benchmark has no "ours/PEER" for that peer); a printed line
"median ours/PEER LABEL: VALUE" (the process and custom benchmarks end with those) is taken as
it stands, and so is a printed line in the common form every benchmark may print,

    RATIO<TAB>CASE<TAB>OURS<TAB>PEER<TAB>RATIO<TAB>REACH

(OURS and PEER in seconds, or "-" where only the ratio is known; REACH the ratio the case is to
stay below, or "-"; a PEER of "not installed" marks a case whose peer is missing). Prints one
row per ratio: benchmark, case, ours, peer, ratio (ours/peer: below 1 is faster than the peer),
reach and whether it is met, the
median of each program's time ratios and the median of all of them. With PROGRAM, prints that
program's rows and median only (scripts/bench.sh does so after each benchmark).
"""

import json
import os
import re
import statistics
import sys

# program: [(our benchmark, the peer's)], regular expressions whose first group is the case.
PAIRS = {
    "bench_cascade": [(r"BM_Quorvel_Cascade()$", r"BM_Litehtml_CreateDocument()$")],
    "bench_css": [(r"BM_Quorvel_ParseCompile/(.*)", r"BM_CSSTree_ParseCompile/(.*)"),
                  (r"BM_Quorvel_ParseCompile/(.*)", r"BM_LightningCSS_ParseCompile/(.*)")],
    "bench_cfb": [(r"ours/(.*)", r"libgsf/(.*)")],
    "bench_cff": [(r"BM_DrawGlyphs(.*)", r"BM_FreeTypeGlyphs(.*)")],
    "bench_dictionary": [(r"BM_Qv_(IntHit|StringHit|StringMiss)(.*)", r"BM_Std_(IntHit|StringHit|StringMiss)(.*)")],
    "bench_fast_string": [(r"BM_FastString_AddShort()", r"BM_U16String_AppendShort()"),
                          (r"BM_FastString_WriteElements()", r"BM_U16String_WriteElements()"),
                          (r"BM_FastString_AddChar()", r"BM_U16String_PushBack()")],
    "bench_fmx_canvas": [(r"BM_ScreenCanvasPage(.*)", r"BM_CairoDirectPage(.*)")],
    "bench_flex": [(r"flex/(.*)", r"chromium/(.*)\.html"), (r"layout/(.*)", r"chromium/(.*)")],
    "bench_editor_caret": [(r"BM_SetCarettoPoint/(\d+)", r"chromium/SetCarettoPoint/(\d+)"),
                           (r"BM_CaretDownWalk/(\d+)", r"chromium/CaretDownWalk/(\d+)"),
                           (r"BM_CaretNextWord/(\d+)", r"chromium/CaretNextWord/(\d+)")],
    "bench_editor_input": [(r"BM_SelectAllAndCopy()$", r"chromium/SelectAllAndCopy()$"),
                           (r"BM_ShiftDown1000()$", r"chromium/ShiftDown1000()$"),
                           (r"BM_UndoRedo30()$", r"chromium/UndoRedo30()$")],
    "bench_fonts": [(r"BM_(\w+)_Ours(.*)", r"BM_(\w+)_FreeType(.*)")],
    "bench_gif": [(r"BM_DecodeOurs(.*)", r"BM_DecodeGiflib(.*)")],
    "bench_hittest": [(r"BM_Quorvel_HitTest(/\d+)", r"BM_Litehtml_ElementByPoint(/\d+)"),
                      (r"BM_Quorvel_SelectAllText()", r"BM_Litehtml_RootText()")],
    "bench_html": [(r"BM_Quorvel_ParseAndBuild(.*)", r"BM_Libxml2_htmlReadMemory(.*)")],
    "bench_json": [(r"BM_JSON_Quorvel()", r"BM_JSON_Nlohmann()"), (r"BM_JSON_Quorvel()", r"BM_JSON_RapidJSONDom()")],
    "bench_layout": [(r"layout/(.*)", r"litehtml/(.*)"), (r"layout/(.*)", r"chromium/(.*)"),
                     (r"layout-fixed-metrics/(.*)", r"litehtml-fixed-metrics/(.*)")],
    "bench_math": [(r"page/(.*)", r"chromium/math-(.*)\.html")],
    "bench_path": [(r"BM_ContainsPoint(.*)", r"BM_CairoInFill(.*)"), (r"BM_Flatten(.*)", r"BM_CairoCopyPathFlat(.*)")],
    "bench_pdf_canvas": [(r"BM_PDFCanvas(.*)", r"BM_CairoPDF(.*)")],
    "bench_png": [(r"png/(.*)", r"libpng/(.*)")],
    "bench_pointer": [(r"BM_OnMouseMove()", r"BM_Litehtml_OnMouseOver()")],
    "bench_render": [(r"render/(.*)", r"litehtml-render/(.*)"), (r"paint/(.*)", r"litehtml-paint/(.*)")],
    "bench_shaping": [(r"BM_Shape(.*)", r"BM_HarfBuzzShape(.*)")],
    "bench_svg_canvas": [(r"BM_SVGCanvas(.*)", r"BM_CairoSVGSurface(.*)")],
    "bench_table": [(r"table/layout()", r"litehtml/render()"), (r"table/total()", r"litehtml/total()")],
    "bench_type1": [(r"BM_LoadType1AndDraw(.*)", r"BM_FreeTypeType1(.*)")],
    "bench_xml": [(r"BM_THtXMLNode(/\d+)", r"BM_LibXml2(/\d+)"),
                  (r"BM_SAX_Quorvel(/\d+)", r"BM_SAX_Libxml2TextReader(/\d+)")],
    "bench_zip": [(r"BM_InflateTHtZIP(.*)", r"BM_InflateZlibDirect(.*)"), (r"BM_CRC32PCharPointer(.*)", r"BM_CRC32Zlib(.*)")],
}

# program: [(benchmark, [counter])], counters that hold a ratio of ours to the peer's time,
# measured by the benchmark itself (the case is the benchmark's name and the counter's).
COUNTERS = {
    "bench_gif_quantize": [(r"BM_RatioToGiflib/.*", ["nearest/giflib", "dithered/giflib"])],
}

# Counters every program may write: "ours/PEER" or "CASE:ours/PEER", a ratio of times; "ours_ms"
# beside "PEER_ms", mean times, read where the benchmark writes no ratio to that peer.
OURS_COUNTER = re.compile(r"(?:(.+):)?ours/(\w+)$")
PEER_MS = re.compile(r"(\w+)_ms$")

# program: [(case, reach)], the ratio a case is to stay at or below where its line states none
# (the case a regular expression over the whole case text).
REACHES = {
    "bench_decode": [(r"decode time \(ours/PIL\)", 1.2)],
    "memory_per_element": [(r"paragraphs memory \(ours/chromium\)", 1.0)],
    "svg_vs_rsvg": [(r".* time \(ours/rsvg\)", 1.0)],
}

UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
PRINTED = re.compile(r"^median ours/(\S+) ([^:]*): ([0-9.]+)")
MISSING = "not installed"


def number(text):
    try:
        return float(text)
    except ValueError:
        return None


def seconds(b):
    return b["real_time"] * UNIT.get(b.get("time_unit", "ns"), 1e-9)


def load_runs(paths):
    runs = []
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        if os.path.basename(path) == "chromium_layout.json":
            for page, times in data.items():
                if times:
                    runs.append({"name": "chromium/" + page, "real_time": statistics.median(times),
                                 "time_unit": "ms"})
            continue
        # The runs, and the medians of repeated runs (those of a peer timed by another process
        # are medians only); a median comes after its runs and stands for them.
        runs += [b for b in data.get("benchmarks", [])
                 if (b.get("run_type", "iteration") == "iteration" or b.get("aggregate_name") == "median")
                 and not b.get("error_occurred")]
    # Options that Google Benchmark writes into a name are not part of the case.
    for b in runs:
        if b.get("aggregate_name") == "median":
            b["name"] = re.sub(r"_median$", "", b["name"])
        b["name"] = re.sub(r"(/(real_time|manual_time|iterations:\d+|min_time:[\d.]+s?|repeats:\d+))+$", "", b["name"])
    return runs


def json_ratios(program, runs):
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
                rows.append((program, "%s / %s" % (name, peers[key][0]), t / peers[key][1], t, peers[key][1], None))
    for bench_re, counters in COUNTERS.get(program, []):
        for b in runs:
            if re.fullmatch(bench_re, b["name"]):
                for c in counters:
                    if b.get(c, 0) > 0:
                        label = " (%s)" % b["label"] if b.get("label") else ""
                        rows.append((program, "%s%s %s" % (b["name"], label, c), float(b[c]), None, None, None))
    return rows + counter_ratios(program, runs)


def counter_ratios(program, runs):
    """The ratios a benchmark of any program writes as counters of the common names."""
    rows = []
    listed = {c for _, counters in COUNTERS.get(program, []) for c in counters}
    for b in runs:
        label = " (%s)" % b["label"] if b.get("label") else ""
        named = set()
        for c, value in b.items():
            m = OURS_COUNTER.match(c) if isinstance(c, str) else None
            if not m:
                continue
            named.add(m.group(2))
            if c in listed or not isinstance(value, (int, float)) or value <= 0:
                continue
            ours = b.get("ours_ms") if not m.group(1) else None
            peer = b.get(m.group(2) + "_ms") if not m.group(1) else None
            rows.append((program, "%s%s %s" % (b["name"], label, c), float(value),
                         ours / 1000 if ours else None, peer / 1000 if peer else None, None))
        ours = b.get("ours_ms")
        if isinstance(ours, (int, float)) and ours > 0:
            for c, value in b.items():
                m = PEER_MS.fullmatch(c) if isinstance(c, str) else None
                # A peer whose ratio the benchmark wrote (under its name or a shorter one) is read
                # from that ratio.
                if not m or m.group(1) == "ours" or any(m.group(1).startswith(n) for n in named):
                    continue
                if isinstance(value, (int, float)) and value > 0:
                    rows.append((program, "%s%s ours/%s" % (b["name"], label, m.group(1)), ours / value,
                                 ours / 1000, value / 1000, None))
    return rows


def printed_ratios(program, path):
    rows = []
    with open(path, errors="replace") as f:
        for line in f:
            if line.startswith("RATIO\t"):
                fields = line.rstrip("\n").split("\t")
                if len(fields) < 6:
                    continue
                case, ours, peer, ratio, reach = fields[1:6]
                if peer == MISSING:
                    rows.append((program, case, None, number(ours), MISSING, number(reach)))
                elif number(ratio) is not None:
                    rows.append((program, case, number(ratio), number(ours), number(peer), number(reach)))
                continue
            m = PRINTED.match(line.strip())
            if m:
                rows.append((program, "%s (ours/%s)" % (m.group(2), m.group(1)), float(m.group(3)),
                             None, None, None))
    return rows


def median_of_times(rows):
    time_rows = sorted(r[2] for r in rows if r[2] is not None and "memory" not in r[1])
    if not time_rows:
        return 0, None
    n = len(time_rows)
    return n, time_rows[n // 2] if n % 2 else (time_rows[n // 2 - 1] + time_rows[n // 2]) / 2


def seconds_text(value):
    if value is None:
        return "-"
    if isinstance(value, str):
        return value
    return "%.4g s" % value


def met(ratio, reach):
    if reach is None:
        return "-"
    if ratio is None:
        return "not measured"
    return "met" if ratio <= reach else "not met"


def with_reach(row):
    program, case, ratio, ours, peer, reach = row
    if reach is None:
        for case_re, value in REACHES.get(program, []):
            if re.fullmatch(case_re, case):
                reach = value
                break
    return program, case, ratio, ours, peer, reach


def print_rows(rows):
    head = "%-20s %-70s %11s %13s %9s %7s %s"
    print(head % ("benchmark", "case", "ours", "peer", "ratio", "reach", "met"))
    print("(ratio = ours/peer: below 1 is faster than the peer, above 1 slower; a reach is met at or below it)")
    for program, case, ratio, ours, peer, reach in map(with_reach, rows):
        print(head % (program, case[:70], seconds_text(ours), seconds_text(peer),
                      "-" if ratio is None else "%.3g" % ratio, "-" if reach is None else "%.3g" % reach,
                      met(ratio, reach)))


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    folder = argv[1]
    only = argv[2] if len(argv) > 2 else None
    names = sorted(os.listdir(folder))
    # The JSON results of each program: its own and its peers' (NAME.PEER.json).
    programs = {}
    for name in names:
        if name.endswith(".json") and name != "chromium_layout.json":
            programs.setdefault(name.split(".")[0], []).append(os.path.join(folder, name))
    if "chromium_layout.json" in names:
        for program, pairs in PAIRS.items():
            if any(peer.startswith("chromium/") for _, peer in pairs):
                programs.setdefault(program, []).append(os.path.join(folder, "chromium_layout.json"))
    rows = []
    for program in sorted(set(programs) | {os.path.splitext(n)[0] for n in names if n.endswith(".txt")}):
        if only and program != only:
            continue
        program_rows = []
        try:
            if program in programs:
                program_rows += json_ratios(program, load_runs(programs[program]))
            txt = os.path.join(folder, program + ".txt")
            if os.path.exists(txt):
                program_rows += printed_ratios(program, txt)
        except (OSError, ValueError, KeyError) as e:
            print("== %s: not read (%s)" % (program, e))
        rows += program_rows
    if only and not rows:
        return 0
    print_rows(rows)
    if only:
        n, med = median_of_times(rows)
        if n:
            print("%-20s %-70s %11s %13s %9.3g" % (only, "median of %d time ratios" % n, "", "", med))
        return 0
    for program in sorted({p for p, *_ in rows}):
        n, med = median_of_times([r for r in rows if r[0] == program])
        if n:
            print("%-20s %-70s %11s %13s %9.3g" % (program, "median of %d time ratios" % n, "", "", med))
    n, med = median_of_times(rows)
    if n:
        print("%-20s %-70s %11s %13s %9.3g" % ("all", "median of %d time ratios" % n, "", "", med))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
