#!/usr/bin/env python3
"""Times the viewer's start on a file beside LibreOffice's conversion of the same file:

    bench/viewer_start.py [--preview|--loaded] QUORVEL [FILE ...]

- ours: `QUORVEL FILE` under one virtual X server (started here with Xvfb), from the exec to the
  first paint of the page view that holds the document. The program writes the monotonic time
  of that paint (CLOCK_MONOTONIC, nanoseconds) into the file named by QV_VIEWER_STATE; the
  window is then closed.
- peer: `soffice --headless --convert-to pdf FILE` into a temporary folder, wall-clock time of
  the process.

With --preview the viewer's time ends at the print preview's first paint of a page instead
(converted documents; the state's "preview" line); with --loaded at the end of the load, when
every page is made and the editor holds the document (the state's "loaded" line).

Each file runs five rounds alternating between the two, one process each (the viewer's panel
paints on one thread). Without files: ../shared/corpus/txt/MacRoman_ioreg_output.txt,
txt/candide-utf-8.txt and csv/nfl.csv (or $QV_CORPUS/...). Prints per file the medians and
`peer/ours`, the factor by which the viewer is faster.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from proc_timing import median, run  # noqa: E402

ROUNDS = 5
TIMEOUT = 120.0


def corpus_dir():
    env = os.environ.get("QV_CORPUS")
    if env:
        return env
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "corpus")


def start_xvfb():
    for n in range(140, 200):
        if os.path.exists("/tmp/.X%d-lock" % n):
            continue
        p = subprocess.Popen(["Xvfb", ":%d" % n, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists("/tmp/.X11-unix/X%d" % n):
                return p, ":%d" % n
            if p.poll() is not None:
                break
            time.sleep(0.05)
        p.kill()
    raise RuntimeError("no virtual X server could be started")


KEY = "painted"


def painted(state):
    try:
        with open(state) as f:
            for line in f:
                k, _, v = line.partition(" ")
                if k == KEY and int(v) > 0:
                    return int(v) / 1e9
    except (OSError, ValueError):
        pass
    return None


def ours(quorvel, path, display, home):
    """Seconds from exec to the page view's first paint with the document, or None."""
    with tempfile.TemporaryDirectory() as tmp:
        state = os.path.join(tmp, "state")
        env = dict(os.environ, DISPLAY=display, QV_VIEWER_STATE=state, HOME=home, NO_AT_BRIDGE="1")
        t0 = time.monotonic()
        p = subprocess.Popen([quorvel, path], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        t = None
        while time.monotonic() - t0 < TIMEOUT:
            t = painted(state)
            if t is not None or p.poll() is not None:
                break
            time.sleep(0.005)
        p.send_signal(signal.SIGTERM)
        try:
            p.wait(10)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
        return None if t is None else t - t0


def peer(path):
    with tempfile.TemporaryDirectory() as tmp:
        profile = "file://" + os.path.join(tmp, "profile")
        dt, ok = run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf",
                      "--outdir", tmp, path])
        return dt if ok else None


def main(argv):
    global KEY
    if len(argv) > 1 and argv[1] in ("--preview", "--loaded"):
        KEY = argv[1][2:]
        argv = argv[:1] + argv[2:]
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    quorvel = os.path.abspath(argv[1])
    files = argv[2:] or [os.path.join(corpus_dir(), f) for f in
                         ("txt/MacRoman_ioreg_output.txt", "txt/candide-utf-8.txt", "csv/nfl.csv")]
    have_peer = shutil.which("soffice") is not None
    if not have_peer:
        print("soffice is not installed: the viewer's times only", file=sys.stderr)
    xvfb, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="qv-bench-home-")
    try:
        print("%-34s %10s %10s %8s" % ("file", "ours s", "peer s", "peer/ours"))
        for path in files:
            if not os.path.isfile(path):
                print("%-34s missing" % os.path.basename(path))
                continue
            a, b = [], []
            ours(quorvel, path, display, home)  # warm the caches once
            for _ in range(ROUNDS):
                t = ours(quorvel, path, display, home)
                if t is not None:
                    a.append(t)
                if have_peer:
                    t = peer(path)
                    if t is not None:
                        b.append(t)
            ma = median(a) if a else None
            mb = median(b) if b else None
            ratio = "%8.1f" % (mb / ma) if ma and mb else "%8s" % "-"
            print("%-34s %10s %10s %s" % (os.path.basename(path), "%.3f" % ma if ma else "-",
                                          "%.3f" % mb if mb else "-", ratio))
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
