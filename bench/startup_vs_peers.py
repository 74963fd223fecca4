#!/usr/bin/env python3
"""Times qvtool commands as processes beside the peer tool that does the same work:

    bench/startup_vs_peers.py QVTOOL

- start-up: `qvtool --help` and `qvtool json` of a two-byte file (no fonts of the system, no
  display) beside /bin/true, as the floor any process pays;
- start-up of the commands that draw nothing, on small inputs, beside the peer tool of the same
  work: `qvtool xml-tree` beside `xmllint --noout` (a small XML file written here), and, from the
  corpus ($QV_CORPUS, else ../shared/corpus beside the repository) when it is there, the smallest
  WMF that `wmf2svg` reads through `qvtool metafile --svg` beside it, the same of EMF files and
  `emf2svg-conv`, and of DOC files through `qvtool convert --text` and `antiword`;
- `qvtool font FILE` beside `ftdump FILE` (freetype2-demos) for a Latin TrueType font, a CFF
  OpenType font and a CJK collection, whichever of them are installed;
- `qvtool shape FONT TEXT` beside `hb-shape FONT TEXT` (libharfbuzz-bin) for texts of 1, 10
  and 100 kB.

The shared objects the loader maps before main (`ldd`) are counted first: qvtool loads the
drawing, text, picture and cipher libraries only when a command calls them.

Each case runs five rounds that alternate between the two tools, one process each, on one
thread (bench/proc_timing.py: wall-clock time around a blocking wait; the peak memory of one
more run under GNU time). Prints per case the
medians, `ours/peer` of time and of memory, then the median ratios of the start-up cases against
/bin/true, of the commands that draw nothing against their peers, and of the font and shaping
cases.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from proc_timing import median, peak_kib, rounds, run  # noqa: E402

ROUNDS = rounds(5)


def first_existing(paths):
    for p in paths:
        if os.path.isfile(p):
            return p
    return None


def corpus_dir():
    here = os.path.dirname(os.path.abspath(__file__))
    for c in (os.environ.get("QV_CORPUS"), os.path.join(here, "..", "..", "shared", "corpus"),
              os.path.join(here, "..", "..", "..", "shared", "corpus")):
        if c and os.path.isdir(c):
            return c
    return None


def smallest(corpus, folder, ext, peer):
    """The smallest file of the corpus folder that the peer reads (exits with 0)."""
    if not corpus or not os.path.isdir(os.path.join(corpus, folder)) or not shutil.which(peer(None)[0]):
        return None
    files = sorted((os.path.join(corpus, folder, f) for f in os.listdir(os.path.join(corpus, folder))
                    if f.lower().endswith(ext)), key=os.path.getsize)
    for f in files:
        if subprocess.run(peer(f), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
            return f
    return None


def mapped_at_start(program):
    try:
        out = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
    except OSError:
        return None
    return sum(1 for line in out.splitlines() if "=>" in line or line.strip().startswith("/"))


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    qvtool = argv[1]
    latin = first_existing(["/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                            "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"])
    cff = first_existing(["/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                          "/usr/share/fonts/opentype/cantarell/Cantarell-VF.otf"])
    cjk = first_existing(["/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"])
    with tempfile.TemporaryDirectory() as tmp:
        tiny = os.path.join(tmp, "tiny.json")
        with open(tiny, "w") as f:
            f.write("{}")
        cases = [("start-up: qvtool --help", [qvtool, "--help"], ["/bin/true"]),
                 ("start-up: qvtool json (2 bytes)", [qvtool, "json", tiny], ["/bin/true"])]
        small_xml = os.path.join(tmp, "small.xml")
        with open(small_xml, "w") as f:
            f.write("<?xml version='1.0'?><a x='1'><b>text</b><c/></a>\n")
        svg_out = os.path.join(tmp, "out.svg")
        corpus = corpus_dir()
        if shutil.which("xmllint"):
            cases.append(("no drawing: xml-tree small.xml", [qvtool, "xml-tree", small_xml],
                          ["xmllint", "--noout", small_xml]))
        wmf2svg = lambda f: ["wmf2svg", "-o", svg_out, f]  # noqa: E731
        emf2svg = lambda f: ["emf2svg-conv", "-i", f, "-o", svg_out]  # noqa: E731
        antiword = lambda f: ["antiword", f]  # noqa: E731
        wmf, emf = smallest(corpus, "wmf", ".wmf", wmf2svg), smallest(corpus, "emf", ".emf", emf2svg)
        doc = smallest(corpus, "doc", ".doc", antiword)
        if wmf:
            cases.append(("no drawing: metafile %s" % os.path.basename(wmf), [qvtool, "metafile", wmf, "--svg", svg_out],
                          wmf2svg(wmf)))
        if emf:
            cases.append(("no drawing: metafile %s" % os.path.basename(emf), [qvtool, "metafile", emf, "--svg", svg_out],
                          emf2svg(emf)))
        if doc:
            cases.append(("no drawing: convert --text %s" % os.path.basename(doc), [qvtool, "convert", doc, "--text"],
                          antiword(doc)))
        if not corpus:
            print("== no corpus found: the metafile and DOC start-up cases are skipped (set QV_CORPUS)")
        have_ftdump, have_hb = shutil.which("ftdump"), shutil.which("hb-shape")
        for name, font in (("latin ttf", latin), ("cff otf", cff), ("cjk ttc", cjk)):
            if font and have_ftdump:
                cases.append(("font %s: %s" % (name, os.path.basename(font)), [qvtool, "font", font], ["ftdump", font]))
        if latin and have_hb:
            words = "The quick brown fox jumps over the lazy dog. "
            for kb in (1, 10, 100):
                path = os.path.join(tmp, "text%d.txt" % kb)
                with open(path, "w") as f:
                    f.write((words * (kb * 1024 // len(words) + 1))[:kb * 1024])
                text = open(path).read()
                cases.append(("shape %d kB" % kb, [qvtool, "shape", latin, text], ["hb-shape", latin, text]))
        if not have_ftdump:
            print("== ftdump missing (Debian package freetype2-demos): the font cases are skipped")
        if not have_hb:
            print("== hb-shape missing (Debian package libharfbuzz-bin): the shaping cases are skipped")
        n = mapped_at_start(qvtool)
        if n is not None:
            print("shared objects mapped at start (ldd): qvtool %d" % n)
        print("%-46s %9s %9s %9s %9s %9s %9s" % ("case", "ours ms", "peer ms", "ours/peer", "ours MiB", "peer MiB",
                                                  "ours/peer"))
        time_ratios, start_ratios, command_ratios = [], [], []
        for name, ours, peer in cases:
            run(ours)  # the page cache holds the files from here on
            run(peer)
            tq, tp, ok = [], [], True
            for _ in range(ROUNDS):
                a, b = run(ours), run(peer)
                ok = ok and a[1] and b[1]
                tq.append(a[0]), tp.append(b[0])
            q, p = median(tq), median(tp)
            mq, mp = peak_kib(ours) or 0, peak_kib(peer) or 0
            flag = "" if ok else "  (a run failed)"
            print("%-46s %9.2f %9.2f %9.2f %9.1f %9.1f %9.2f%s" % (name[:46], q * 1000, p * 1000, q / p, mq / 1024,
                                                                   mp / 1024, mq / mp if mp else 0, flag))
            if name.startswith("start-up"):
                start_ratios.append(q / p)
            elif name.startswith("no drawing"):
                command_ratios.append(q / p)
            else:
                time_ratios.append(q / p)
        if start_ratios:
            print("median ours/true start-up time: %.2f" % median(start_ratios))
        if command_ratios:
            print("median ours/peer start-up of commands that draw nothing time: %.2f" % median(command_ratios))
        if time_ratios:
            print("median ours/peer font and shape time: %.2f" % median(time_ratios))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
