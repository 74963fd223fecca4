#!/usr/bin/env python3
"""Times the word-processing converters beside their peers, as whole processes:

    bench/word_convert.py QVTOOL [--corpus DIR] [--ext docx] [--rounds N] [--long-pages N]
                          [--long-args "ARGS"] [--only NAME ...] [--text] [--table-rows R ...]
                          [--drawings N]

Every corpus file of the extension (the DOCX set also gets the long document that
bench/make_long_docx.py writes) runs through `qvtool convert FILE -o OUT` (to stdout where a
peer of the run prints its output: unrtf, antiword, catdoc), beside
`soffice --headless --convert-to html` and, for DOCX, `pandoc -f docx -t html` (for RTF,
`unrtf --html`), on the same
input (--long-args passes further arguments to make_long_docx.py, such as "--formatting" or
"--lists --items 2000" or "--table --rows 1000"; --only keeps the files whose names contain one of the NAMEs). Each round runs every side once, the sides alternating; the medians of N rounds (5)
count, process start included on every side. With --ext doc, each --table-rows R adds a DOC of
one R-row table: bench/make_long_docx.py --table writes it as DOCX, and `soffice --headless
--convert-to doc` turns that into the binary file once, before the timing. A peer that is not installed is left out; a file a
side cannot read is listed as such. With --drawings N (DOCX), two more files
come from make_long_docx.py: N preset shapes with text and N VML rectangles in groups. Prints each file's times with the ratios peer/ours (how many
times faster qvtool is), then the totals. qvtool converts on one thread. With --text, the text
conversion `qvtool convert FILE --text` runs beside the text extractors (for DOC: antiword and
catdoc) instead.
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from proc_timing import median, run  # noqa: E402


def peers(ext, tmp, text=False):
    out = []
    if text:
        for tool in ("antiword", "catdoc"):
            if ext == "doc" and shutil.which(tool):
                out.append((tool, lambda f, tool=tool: [tool, f]))
        return out
    if shutil.which("soffice"):
        out.append(("soffice", lambda f: ["soffice", "--headless", "--convert-to", "html", "--outdir", tmp, f]))
    if ext == "rtf" and shutil.which("unrtf"):
        out.append(("unrtf", lambda f: ["unrtf", "--html", f]))
    if ext == "docx" and shutil.which("pandoc"):
        out.append(("pandoc", lambda f: ["pandoc", "-f", "docx", "-t", "html", "-o", os.path.join(tmp, "p.html"), f]))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("qvtool")
    ap.add_argument("--corpus", default=os.environ.get("QV_CORPUS",
                                                       os.path.join(os.path.dirname(__file__), "../../shared/corpus")))
    ap.add_argument("--ext", default="docx")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--long-pages", type=int, default=50)
    ap.add_argument("--long-args", default="")
    ap.add_argument("--only", nargs="*", default=None)
    ap.add_argument("--text", action="store_true")
    ap.add_argument("--table-rows", type=int, nargs="*", default=[])
    ap.add_argument("--drawings", type=int, default=0)
    a = ap.parse_args()
    tmp = tempfile.mkdtemp(prefix="word_convert_")
    files = sorted(glob.glob(os.path.join(a.corpus, a.ext, "*." + a.ext)))
    if a.ext == "docx":
        extra = "".join(c if c.isalnum() else "-" for c in a.long_args.replace("--", "")).strip("-")
        long_doc = os.path.join(tmp, ("long-%s.docx" % extra) if "--lists" in a.long_args or "--table" in a.long_args else
                                ("long-%d-pages%s.docx" % (a.long_pages, "-" + extra if extra else "")))
        subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "make_long_docx.py"),
                        long_doc, "--pages", str(a.long_pages)] + a.long_args.split(), check=True)
        files.append(long_doc)
        if a.drawings:
            for kind in ("shapes", "vml"):
                made = os.path.join(tmp, "%d-%s.docx" % (a.drawings, kind))
                subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "make_long_docx.py"),
                                made, "--" + kind, str(a.drawings)], check=True)
                files.append(made)
    if a.ext == "doc":
        for rows in a.table_rows:
            docx = os.path.join(tmp, "table-%d-rows.docx" % rows)
            subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "make_long_docx.py"),
                            docx, "--table", "--rows", str(rows)], check=True)
            made = os.path.join(tmp, "made")
            subprocess.run(["soffice", "--headless", "--convert-to", "doc", "--outdir", made, docx], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            files.append(os.path.join(made, "table-%d-rows.doc" % rows))
    if a.only is not None:
        files = [f for f in files if any(n in os.path.basename(f) for n in a.only) or f.startswith(tmp)]
    # Every side runs in the scratch folder, so that what a peer writes beside its output (unrtf
    # writes the pictures it finds into the working folder) stays out of the tree.
    a.qvtool = os.path.abspath(a.qvtool)
    files = [os.path.abspath(f) for f in files]
    os.chdir(tmp)
    text = ["--text"] if a.text else []
    others = peers(a.ext, tmp, a.text)
    # qvtool writes its output as the peers it is timed beside do: to stdout (discarded, as every
    # side's is) beside the peers that print (antiword, catdoc, unrtf), else to a file. Writing over
    # a file costs a journal update on a busy disk that a printing peer never pays.
    printing = any(name in ("antiword", "catdoc", "unrtf") for name, _ in others)
    out = [] if printing else ["-o", os.path.join(tmp, "q.html")]
    print("qvtool writes to %s" % ("stdout" if printing else "a file"))
    sides = [("qvtool", lambda f: [a.qvtool, "convert", f] + text + out)] + others
    totals = {name: 0.0 for name, _ in sides}
    for f in files:
        times = {name: [] for name, _ in sides}
        ok = {name: True for name, _ in sides}
        for _ in range(a.rounds):
            for name, cmd in sides:
                dt, good = run(cmd(f))
                times[name].append(dt)
                ok[name] &= good
        med = {name: median(v) for name, v in times.items()}
        parts = []
        for name, _ in sides:
            if not ok[name]:
                parts.append("%s cannot read it" % name)
                continue
            parts.append("%s %.4f s" % (name, med[name]))
            if name != "qvtool" and ok["qvtool"]:
                parts.append("%s/qvtool %.1fx" % (name, med[name] / med["qvtool"]))
        print("%-40s %s" % (os.path.basename(f), ", ".join(parts)))
        if all(ok.values()):
            for name in totals:
                totals[name] += med[name]
    print("totals over files every side read: " + ", ".join("%s %.3f s" % (n, t) for n, t in totals.items()))
    for name in totals:
        if name != "qvtool" and totals["qvtool"] > 0:
            print("total ratio %s/qvtool: %.1fx" % (name, totals[name] / totals["qvtool"]))
    os.chdir(os.path.dirname(tmp))
    shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
