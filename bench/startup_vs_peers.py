#!/usr/bin/env python3
"""Times qvtool commands as processes beside the peer tool that does the same work:

    bench/startup_vs_peers.py QVTOOL

- start-up: `qvtool --help` and `qvtool json` of a two-byte file (no fonts of the system, no
  display) beside /bin/true, as the floor any process pays;
- `qvtool font FILE` beside `ftdump FILE` (freetype2-demos) for a Latin TrueType font, a CFF
  OpenType font and a CJK collection, whichever of them are installed;
- `qvtool shape FONT TEXT` beside `hb-shape FONT TEXT` (libharfbuzz-bin) for texts of 1, 10
  and 100 kB.

Each case runs five rounds that alternate between the two tools, one process each, on one
thread (bench/proc_timing.py: wall-clock time around a blocking wait; the peak memory of one
more run under GNU time). Prints per case the
medians, `ours/peer` of time and of memory, then the median ratio of the set.
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from proc_timing import median, peak_kib, run  # noqa: E402

ROUNDS = 5


def first_existing(paths):
    for p in paths:
        if os.path.isfile(p):
            return p
    return None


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
        print("%-46s %9s %9s %9s %9s %9s %9s" % ("case", "ours ms", "peer ms", "ours/peer", "ours MiB", "peer MiB",
                                                  "ours/peer"))
        time_ratios = []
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
            if not name.startswith("start-up"):
                time_ratios.append(q / p)
        if time_ratios:
            print("median ours/peer font and shape time: %.2f" % median(time_ratios))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
