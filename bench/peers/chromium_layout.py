#!/usr/bin/env python3
"""Times headless Chromium's parse, style and first layout of HTML pages, the browser peer of
bench_layout:

    bench/peers/chromium_layout.py [--runs N] [--json OUT] FILE.html...

A copy of each page gets a first script (right after <head>, else after <html>, else after the
doctype, so the page keeps its mode) that sets performance.mark("qv-start"), and a last script
after the end of the text that forces a layout (reads the body's height) and measures from the
mark (performance.measure). The browser runs at 800 x 600 with every host name unresolvable
(nothing comes from the network) and prints the DOM, from which the figure is read. The median
of N runs (5) is printed per page in ms; --json writes {page: [ms, ...]} as well.
"""

import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

FIRST = '<script>performance.mark("qv-start")</script>'
LAST = r"""
<script>
(function () {
  var h = document.body ? document.body.getBoundingClientRect().height : 0;
  var m = performance.measure("qv-layout", "qv-start");
  var out = document.createElement("pre");
  out.id = "__qv_time";
  out.textContent = m.duration.toFixed(3) + " " + h;
  document.documentElement.appendChild(out);
})();
</script>
"""


def instrument(text):
    for pattern in (r"<head\b[^>]*>", r"<html\b[^>]*>", r"<!doctype[^>]*>"):
        m = re.search(pattern, text, re.I)
        if m:
            return text[:m.end()] + FIRST + text[m.end():] + LAST
    return FIRST + text + LAST


def browser():
    for name in ("chromium", "chromium-browser"):
        p = shutil.which(name)
        if p:
            return p
    return None


def time_page(exe, page, tmp):
    copy = os.path.join(tmp, "page.html")
    with open(copy, "wb") as f:
        f.write(page.encode("latin-1"))
    cmd = [exe, "--headless", "--disable-gpu", "--no-first-run", "--hide-scrollbars",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           "--host-resolver-rules=MAP * ~NOTFOUND", "--renderer-process-limit=1",
           "--user-data-dir=" + os.path.join(tmp, "profile"), "--window-size=800,600",
           "--dump-dom", "file://" + copy]
    if os.geteuid() == 0:
        cmd.insert(1, "--no-sandbox")
    try:
        run = subprocess.run(cmd, capture_output=True, timeout=300)
    except subprocess.TimeoutExpired:
        return None
    m = re.search(r'<pre id="__qv_time">([0-9.]+) ', run.stdout.decode("utf-8", "replace"))
    return float(m.group(1)) if m else None


def main():
    args = sys.argv[1:]
    runs, out, files = 5, None, []
    i = 0
    while i < len(args):
        if args[i] == "--runs" and i + 1 < len(args):
            runs = max(1, int(args[i + 1]))
            i += 2
        elif args[i] == "--json" and i + 1 < len(args):
            out = args[i + 1]
            i += 2
        else:
            files.append(args[i])
            i += 1
    exe = browser()
    if not exe:
        sys.exit("chromium_layout: chromium is not installed")
    result = {}
    for path in files:
        with open(path, "rb") as f:
            # Bytes kept as they are (the page's own encoding); the scripts are ASCII.
            page = instrument(f.read().decode("latin-1"))
        times = []
        with tempfile.TemporaryDirectory() as tmp:
            for _ in range(runs):
                t = time_page(exe, page, tmp)
                if t is not None:
                    times.append(t)
        name = os.path.basename(path)
        result[name] = times
        print("%-44s %s" % (name, "%.1f ms" % statistics.median(times) if times else "no result"), flush=True)
    if out:
        with open(out, "w") as f:
            json.dump(result, f)


if __name__ == "__main__":
    main()
