#!/usr/bin/env python3
"""Times headless Chromium's load-to-first-layout of HTML pages, as a peer figure for the
layout benchmarks (bench_flex, bench_layout):

    tools/browser_layout_time.py [--runs N] [--flex-page] FILE.html...

For each page a copy gets a script at its end that forces a layout (reads the body's height)
and records performance.now(), the milliseconds from the start of the navigation (the page's
parse, style and first layout, nothing fetched from the network). The median of N runs (5) is
printed per page, in ms. --flex-page adds the page of 10,000 flex items that bench_flex makes.
"""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

SCRIPT = r"""
<script>
(function () {
  var h = document.body ? document.body.getBoundingClientRect().height : 0;
  var t = performance.now();
  var out = document.createElement("pre");
  out.id = "__qv_time";
  out.textContent = t.toFixed(3) + " " + h;
  document.documentElement.appendChild(out);
})();
</script>
"""


def flex_page():
    s = ("<!doctype html><html><head><style>body{margin:0;font-size:12px}"
         ".row{display:flex;flex-wrap:wrap;justify-content:space-between;align-items:flex-start}"
         ".card{display:flex;flex-direction:column;flex:1 1 70px;margin:2px;padding:3px;border:1px solid}"
         ".card>b{flex-grow:1}.card>i{align-self:flex-end}</style></head><body>")
    for r in range(100):
        s += "<div class=row>"
        for c in range(100):
            s += "<div class=card><b>Item %d</b><span>two words</span><i>x</i></div>" % (r * 100 + c)
        s += "</div>"
    return s + "</body></html>"


def browser():
    for name in ("chromium", "chromium-browser"):
        p = shutil.which(name)
        if p:
            return p
    sys.exit("browser_layout_time: chromium is not installed")


def time_page(exe, page, tmp):
    copy = os.path.join(tmp, "page.html")
    with open(copy, "w", encoding="utf-8") as f:
        f.write(page + SCRIPT)
    cmd = [exe, "--headless", "--disable-gpu", "--no-first-run", "--hide-scrollbars",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           "--user-data-dir=" + os.path.join(tmp, "profile"), "--window-size=800,600",
           "--dump-dom", "file://" + copy]
    if os.geteuid() == 0:
        cmd.insert(1, "--no-sandbox")
    run = subprocess.run(cmd, capture_output=True, timeout=300)
    m = re.search(r'<pre id="__qv_time">([0-9.]+) ', run.stdout.decode("utf-8", "replace"))
    return float(m.group(1)) if m else None


def main():
    args = sys.argv[1:]
    runs, pages = 5, []
    i = 0
    while i < len(args):
        if args[i] == "--runs" and i + 1 < len(args):
            runs = max(1, int(args[i + 1]))
            i += 2
        elif args[i] == "--flex-page":
            pages.append(("flex/10000-items", flex_page()))
            i += 1
        else:
            with open(args[i], "rb") as f:
                pages.append((os.path.basename(args[i]), f.read().decode("utf-8", "replace")))
            i += 1
    exe = browser()
    for name, page in pages:
        times = []
        with tempfile.TemporaryDirectory() as tmp:
            for _ in range(runs):
                t = time_page(exe, page, tmp)
                if t is not None:
                    times.append(t)
        print("%-40s %s" % (name, "%.1f ms" % statistics.median(times) if times else "no result"))


if __name__ == "__main__":
    main()
