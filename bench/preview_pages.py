#!/usr/bin/env python3
"""The print preview of long documents in the viewer: time to the first page and memory.

    bench/preview_pages.py QUORVEL [--pages 1000,10000] [--max-mb 6000] [--timeout 600]
                           [--scroll 2000]

For each page count a DOCX of that many pages is written by bench/make_long_docx.py and shown by
`QUORVEL FILE` under a virtual X server (Xvfb). The window writes the monotonic times of the
print preview's first paint of a page ("preview") and of the end of the load ("loaded": every
page made, the tabs filled) into the file named by QV_VIEWER_STATE. Printed per count:

- first_s: exec to the first painted page; rss_first_mb: resident memory then;
- loaded_s: exec to the end of the load; rss_loaded_mb: resident memory then;
- rss_scrolled_mb, hwm_mb: resident and peak memory after scrolling through the preview (Ctrl
  End, Ctrl Home, then --scroll presses of Page Down and Ctrl End again, sent with xdotool),
  which stays near rss_loaded_mb when the pictures of pages out of view are not kept.

A run whose resident memory passes --max-mb (the machine's safety) or that passes --timeout is
stopped and reported as such. Then, for two counts, the ratios of the larger to the smaller:
about the ratio of the counts (or less) when the preview's making is linear in the pages.
QV_THREADS=1 in the environment gives the one-thread figure.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from viewer_start import start_xvfb  # noqa: E402


def memory_mb(pid):
    """Resident and peak resident memory of the process in MiB."""
    rss = hwm = 0
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                key, _, value = line.partition(":")
                if key == "VmRSS":
                    rss = int(value.split()[0]) // 1024
                elif key == "VmHWM":
                    hwm = int(value.split()[0]) // 1024
    except (OSError, ValueError, IndexError):
        pass
    return rss, hwm


def state_times(path):
    times = {}
    try:
        with open(path) as f:
            for line in f:
                key, _, value = line.partition(" ")
                if key in ("preview", "loaded"):
                    try:
                        if int(value) > 0:
                            times[key] = int(value) / 1e9
                    except ValueError:
                        pass
    except OSError:
        pass
    return times


def keys(display, pid, names):
    """Sends key presses to the viewer's window; False without xdotool or a window."""
    if not shutil.which("xdotool"):
        return False
    env = dict(os.environ, DISPLAY=display)
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=env,
                           capture_output=True, text=True)
    windows = found.stdout.split()
    if not windows:
        return False
    subprocess.run(["xdotool", "windowfocus", "--sync", windows[0]], env=env, capture_output=True)
    for name, repeat in names:
        subprocess.run(["xdotool", "key", "--repeat", str(repeat), "--delay", "2", name], env=env,
                       capture_output=True)
    return True


def show(quorvel, path, display, home, args):
    """The figures of one run of the viewer on path (a dict; "stopped" says why it was ended)."""
    out = {}
    with tempfile.TemporaryDirectory() as tmp:
        state = os.path.join(tmp, "state")
        env = dict(os.environ, DISPLAY=display, QV_VIEWER_STATE=state, HOME=home, NO_AT_BRIDGE="1")
        t0 = time.monotonic()
        p = subprocess.Popen([quorvel, path], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            while True:
                now = time.monotonic()
                rss, hwm = memory_mb(p.pid)
                times = state_times(state)
                if "preview" in times and "first_s" not in out:
                    out["first_s"] = times["preview"] - t0
                    out["rss_first_mb"] = rss
                if "loaded" in times:
                    out["loaded_s"] = times["loaded"] - t0
                    out["rss_loaded_mb"] = rss
                    break
                if p.poll() is not None:
                    out["stopped"] = "exited"
                    return out
                if rss > args.max_mb:
                    out["stopped"] = "memory over %d MiB after %.1f s" % (args.max_mb, now - t0)
                    return out
                if now - t0 > args.timeout:
                    out["stopped"] = "timeout"
                    return out
                time.sleep(0.02)
            scroll = [("ctrl+End", 1), ("ctrl+Home", 1), ("Next", args.scroll), ("ctrl+End", 1)]
            if keys(display, p.pid, scroll):
                time.sleep(1.0)
                out["rss_scrolled_mb"], out["hwm_mb"] = memory_mb(p.pid)
            else:
                out["hwm_mb"] = memory_mb(p.pid)[1]
        finally:
            if p.poll() is None:
                p.send_signal(signal.SIGKILL)
            p.wait()
    return out


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("quorvel")
    ap.add_argument("--pages", default="1000,10000")
    ap.add_argument("--max-mb", type=int, default=6000)
    ap.add_argument("--timeout", type=float, default=600)
    ap.add_argument("--scroll", type=int, default=2000)
    args = ap.parse_args(argv[1:])
    counts = [int(c) for c in args.pages.split(",") if c.strip()]
    quorvel = os.path.abspath(args.quorvel)
    xvfb, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="qv-bench-home-")
    work = tempfile.mkdtemp(prefix="qv-bench-pages-")
    results = {}
    try:
        cols = ("first_s", "rss_first_mb", "loaded_s", "rss_loaded_mb", "rss_scrolled_mb", "hwm_mb")
        print("%-7s" % "pages" + "".join("%16s" % c for c in cols))
        for n in counts:
            path = os.path.join(work, "long%d.docx" % n)
            subprocess.run([sys.executable, os.path.join(HERE, "make_long_docx.py"), path, "--pages", str(n)],
                           check=True)
            r = show(quorvel, path, display, home, args)
            results[n] = r
            line = "%-7d" % n
            for c in cols:
                v = r.get(c)
                line += "%16s" % ("-" if v is None else ("%.2f" % v if isinstance(v, float) else str(v)))
            if "stopped" in r:
                line += "   stopped: " + r["stopped"]
            print(line, flush=True)
        if len(counts) == 2 and all(counts):
            a, b = sorted(counts)
            for c in ("first_s", "loaded_s", "rss_loaded_mb"):
                if results[a].get(c) and results[b].get(c):
                    print("RATIO %s %d/%d pages: %.2f (pages %.1f)" %
                          (c, b, a, results[b][c] / results[a][c], b / a))
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
