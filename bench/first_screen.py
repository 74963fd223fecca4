#!/usr/bin/env python3
"""The first screen of a long page, ours beside headless Chromium:

    bench/first_screen.py [--check] QVTOOL [QUORVEL] [FILE ...]

- render: `QVTOOL render FILE --width 800 --height 600 --png OUT` (only the first screen is laid
  out), the same with --whole-layout (the whole document laid out, as before), and
  `chromium --headless --screenshot --window-size=800,600 file://FILE`; one process each, rounds
  alternating, medians of 5 of the wall-clock time and the peak resident memory of each
  (GNU time's maximum resident set: Chromium's largest process). Prints `RATIO` lines for
  bench/ratio_table.py (ours/peer).
- window (with QUORVEL): exec to the page view's first paint under Xvfb, as bench/viewer_start.py
  measures it, medians of 5.

Without files: Debian's nodejs documentation `api/all.html` (8.4 MB). With --check instead: for
every file (default: every HTML and Markdown file of the corpus) whether the first-screen PNG is
byte-identical to the whole layout's; prints one line a file and exits 1 on a difference.
"""

import filecmp
import glob
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from proc_timing import median, peak_kib, rounds, run  # noqa: E402
import viewer_start  # noqa: E402

ROUNDS = rounds(5)
DEFAULT = "/usr/share/doc/nodejs/api/all.html"


def chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        if shutil.which(name):
            return name
    return None


def commands(qvtool, browser, path, out):
    cmds = {
        "ours": [qvtool, "render", path, "--width", "800", "--height", "600", "--png", out + "/a.png"],
        "ours-whole": [qvtool, "render", path, "--width", "800", "--height", "600", "--png", out + "/b.png",
                       "--whole-layout"],
    }
    if browser:
        cmds["chromium"] = [browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                            "--user-data-dir=" + out + "/profile", "--screenshot=" + out + "/c.png",
                            "--window-size=800,600", "file://" + os.path.abspath(path)]
    return cmds


def check(qvtool, files):
    bad = 0
    with tempfile.TemporaryDirectory() as tmp:
        for path in files:
            a, b = os.path.join(tmp, "a.png"), os.path.join(tmp, "b.png")
            run([qvtool, "render", path, "--width", "800", "--height", "600", "--png", a])
            run([qvtool, "render", path, "--width", "800", "--height", "600", "--png", b, "--whole-layout"])
            same = os.path.exists(a) and os.path.exists(b) and filecmp.cmp(a, b, shallow=False)
            bad += not same
            print("%-8s %s" % ("same" if same else "DIFFERS", path))
            for f in (a, b):
                if os.path.exists(f):
                    os.remove(f)
    print("%d of %d differ" % (bad, len(files)))
    return 1 if bad else 0


def main(argv):
    if len(argv) > 1 and argv[1] == "--check":
        if len(argv) < 3:
            print(__doc__, file=sys.stderr)
            return 2
        files = argv[3:]
        if not files:
            corpus = viewer_start.corpus_dir()
            files = sorted(glob.glob(os.path.join(corpus, "html", "*.html")) +
                           glob.glob(os.path.join(corpus, "md", "*.md")))
        return check(os.path.abspath(argv[2]), files)
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    qvtool = os.path.abspath(argv[1])
    rest = argv[2:]
    quorvel = None
    if rest and os.access(rest[0], os.X_OK) and not rest[0].endswith((".html", ".htm")):
        quorvel = os.path.abspath(rest[0])
        rest = rest[1:]
    files = rest or [DEFAULT]
    browser = chromium()
    if not browser:
        print("chromium is not installed: our times only", file=sys.stderr)
    print("load average %.1f %.1f %.1f" % os.getloadavg())
    for path in files:
        if not os.path.isfile(path):
            print("%s missing" % path)
            continue
        with tempfile.TemporaryDirectory() as tmp:
            cmds = commands(qvtool, browser, path, tmp)
            times = {k: [] for k in cmds}
            mems = {k: [] for k in cmds}
            for _ in range(ROUNDS):
                for k, c in cmds.items():
                    dt, ok = run(c)
                    if ok:
                        times[k].append(dt)
                    m = peak_kib(c)
                    if m:
                        mems[k].append(m)
            print(os.path.basename(path))
            for k in cmds:
                t = "%.3f s" % median(times[k]) if times[k] else "-"
                m = "%.0f MiB" % (median(mems[k]) / 1024) if mems[k] else "-"
                print("  %-12s %10s %10s" % (k, t, m))
            if browser and times["ours"] and times["chromium"]:
                ta, tc = median(times["ours"]), median(times["chromium"])
                print("RATIO\t%s render 800x600\t%.3f\t%.3f\t%.2f\t1.0" % (os.path.basename(path), ta, tc, ta / tc))
                if mems["ours"] and mems["chromium"]:
                    ma, mc = median(mems["ours"]) / 1024, median(mems["chromium"]) / 1024
                    print("RATIO\t%s peak memory (%.0f / %.0f MiB)\t-\t-\t%.2f\t1.0" % (os.path.basename(path), ma, mc,
                                                                                     ma / mc))
        if quorvel:
            xvfb, display = viewer_start.start_xvfb()
            home = tempfile.mkdtemp(prefix="qv-bench-home-")
            try:
                viewer_start.ours(quorvel, path, display, home)  # warm the caches once
                w = [t for t in (viewer_start.ours(quorvel, path, display, home) for _ in range(ROUNDS)) if t]
                print("  %-12s %10s" % ("window", "%.3f s" % median(w) if w else "-"))
            finally:
                xvfb.terminate()
                xvfb.wait()
                shutil.rmtree(home, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
