#!/usr/bin/env python3
"""Prints what a real browser computes for an HTML file, in the format of
`qvtool css-computed`, so that the two can be compared line by line:

    tools/browser_computed.py FILE.html > browser.txt
    qvtool css-computed FILE.html > engine.txt
    diff browser.txt engine.txt

It runs headless Chromium (Debian package chromium) on a copy of the page with a small script
appended that reads getComputedStyle of every element in document order. The script and its
output element are left out of the listing and of the sibling counts. The window is 800 px
wide, as qvtool assumes for media queries. Nothing is fetched from the network.
"""

import html
import os
import re
import shutil
import subprocess
import sys
import tempfile

PROPERTIES = [
    "display", "position", "float", "clear", "visibility", "font-family", "font-size",
    "font-weight", "font-style", "line-height", "color", "background-color", "text-align",
    "vertical-align", "white-space", "text-decoration-line", "list-style-type", "z-index",
    "opacity", "margin-top", "margin-right", "margin-bottom", "margin-left", "padding-top",
    "padding-right", "padding-bottom", "padding-left", "border-top-width", "border-right-width",
    "border-bottom-width", "border-left-width", "border-top-style", "border-right-style",
    "border-bottom-style", "border-left-style",
]

OUTPUT_ID = "__qv_computed_output"

SCRIPT = r"""
<script id="__qv_computed_script">
(function () {
  var props = %(props)s;
  var self = document.getElementById("__qv_computed_script");
  function hex2(v) { return ("0" + Math.round(v).toString(16)).slice(-2); }
  function colour(v) {
    var m = /rgba?\(([^)]*)\)/.exec(v);
    if (!m) return v;
    var p = m[1].split(",").map(function (s) { return parseFloat(s); });
    var s = "#" + hex2(p[0]) + hex2(p[1]) + hex2(p[2]);
    if (p.length > 3 && p[3] < 1) s += hex2(p[3] * 255);
    return s;
  }
  function number(v) {
    var s = (Math.round(v * 100) / 100).toString();
    return s === "-0" ? "0" : s;
  }
  function value(name, v) {
    if (/color$/.test(name)) return colour(v);
    var m = /^(-?[0-9.e+-]+)px$/.exec(v);
    if (m) return number(parseFloat(m[1])) + "px";
    return v;
  }
  function same(a, b) { return a.tagName === b.tagName; }
  function path(e) {
    var steps = [];
    for (; e && e.nodeType === 1; e = e.parentElement) {
      var step = e.tagName.toLowerCase();
      var p = e.parentElement;
      if (p) {
        var n = 0, index = 0;
        for (var c = p.firstElementChild; c; c = c.nextElementSibling) {
          if (c === self || !same(c, e)) continue;
          ++n;
          if (c === e) index = n;
        }
        if (n > 1) step += "[" + index + "]";
      }
      steps.unshift(step);
    }
    return steps.join("/");
  }
  var lines = [];
  var all = document.getElementsByTagName("*");
  for (var i = 0; i < all.length; ++i) {
    var e = all[i];
    if (e === self) continue;
    var cs = getComputedStyle(e);
    lines.push(path(e));
    for (var k = 0; k < props.length; ++k)
      lines.push("  " + props[k] + "=" + value(props[k], cs.getPropertyValue(props[k])));
  }
  var out = document.createElement("pre");
  out.id = "%(out)s";
  out.textContent = lines.join("\n");
  document.documentElement.appendChild(out);
})();
</script>
"""


def find_browser():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    sys.exit("browser_computed: chromium is not installed (apt-get install chromium)")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: browser_computed.py FILE.html")
    source = sys.argv[1]
    with open(source, "rb") as f:
        page = f.read().decode("utf-8", errors="replace")
    script = SCRIPT % {"props": repr(PROPERTIES).replace("'", '"'), "out": OUTPUT_ID}
    browser = find_browser()
    with tempfile.TemporaryDirectory() as tmp:
        # The copy lives in a fresh folder, so relative links of the page find nothing.
        copy = os.path.join(tmp, "page.html")
        with open(copy, "w", encoding="utf-8") as f:
            f.write(page + script)
        profile = os.path.join(tmp, "profile")
        args = [browser, "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--user-data-dir=" + profile, "--window-size=800,600",
                "--dump-dom", "file://" + copy]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        run = subprocess.run(args, capture_output=True, timeout=120)
    dom = run.stdout.decode("utf-8", errors="replace")
    m = re.search(r'<pre id="%s">(.*?)</pre>' % OUTPUT_ID, dom, re.S)
    if not m:
        sys.exit("browser_computed: no output from the browser (exit code %d)" % run.returncode)
    sys.stdout.write(html.unescape(m.group(1)) + "\n")


if __name__ == "__main__":
    main()
