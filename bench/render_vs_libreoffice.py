#!/usr/bin/env python3
"""render_vs_libreoffice.py [QVTOOL] [--rounds N] [--pages N] [--file DOC ...]: long word-processing
documents laid out, paged and written as PDF by `qvtool render FILE --pdf OUT` beside `soffice
--headless --convert-to pdf` of the same files, and `qvtool render FILE --svg OUT` (the whole
document laid out and painted once, no paging) for the share of paging and the PDF writer. The
documents are the N-page DOCX of bench/make_long_docx.py (50 pages of prose) and its
--formatting variant, plus any --file given. Rounds alternate between ours and the peer; qvtool
runs with one thread (QV_THREADS=1). Prints the median times of each file, ours/LibreOffice per
file and "median ours/soffice render: R" over the files (for bench/ratio_table.py). Without
soffice only our times are printed."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "bench"))
import proc_timing  # noqa: E402


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("qvtool", nargs="?", default=os.path.join(TOP, "build", "release", "tools", "qvtool", "qvtool"))
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--pages", type=int, default=50)
    ap.add_argument("--file", action="append", default=[])
    a = ap.parse_args(argv)
    os.environ["QV_THREADS"] = "1"
    out = tempfile.mkdtemp(prefix="render_bench_")
    files = []
    for extra in ([], ["--formatting"]):
        name = os.path.join(out, "long-%d-pages%s.docx" % (a.pages, "-formatting" if extra else ""))
        subprocess.run([sys.executable, os.path.join(TOP, "bench", "make_long_docx.py"), name, "--pages",
                        str(a.pages)] + extra, check=True)
        files.append(name)
    files += a.file
    soffice = shutil.which("soffice")
    profile = "-env:UserInstallation=file://" + os.path.join(out, "lo_profile")
    if soffice:
        # The first start writes the peer's profile; it is not timed.
        proc_timing.run([soffice, profile, "--headless", "--convert-to", "pdf", "--outdir", out, files[0]])
    else:
        print("soffice not found: our times only")
    ratios = []
    for f in files:
        pdf, svg, peer = [], [], []
        for _ in range(a.rounds):
            t, ok = proc_timing.run([a.qvtool, "render", f, "--pdf", os.path.join(out, "ours.pdf")])
            if not ok:
                sys.exit("qvtool render --pdf failed on " + f)
            pdf.append(t)
            t, ok = proc_timing.run([a.qvtool, "render", f, "--svg", os.path.join(out, "ours.svg")])
            if not ok:
                sys.exit("qvtool render --svg failed on " + f)
            svg.append(t)
            if soffice:
                t, ok = proc_timing.run([soffice, profile, "--headless", "--convert-to", "pdf", "--outdir", out, f])
                if not ok:
                    sys.exit("soffice failed on " + f)
                peer.append(t)
        o, s = statistics.median(pdf), statistics.median(svg)
        line = "%-34s ours --pdf %.3f s (--svg %.3f s)" % (os.path.basename(f), o, s)
        if peer:
            p = statistics.median(peer)
            ratios.append(o / p)
            line += "  LibreOffice %.3f s  ours/LibreOffice %.3f (%.1fx faster)" % (p, o / p, p / o)
        print(line)
    if ratios:
        print("median ours/soffice render: %.3f" % statistics.median(ratios))
    shutil.rmtree(out, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
