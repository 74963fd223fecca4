#!/usr/bin/env python3
"""Prints the boxes a real browser lays out for an HTML file, in the format of `qvtool layout`,
so that the two can be compared line by line:

    tools/browser_layout.py FILE.html [--width W] [--height H] > browser.txt
    qvtool layout FILE.html [--width W] [--height H] > engine.txt
    diff browser.txt engine.txt

It runs headless Chromium (Debian package chromium) on a copy of the page with a small script
appended. Elements print their border box (getBoundingClientRect at scroll 0), text prints one
line per line fragment (the client rectangles of its characters, grouped by line; collapsed
white space takes no rectangle), "br" prints the rectangle of its break. Elements whose display
is none, the script and its output are left out. Nothing is fetched from the network.
"""

import html
import os
import re
import shutil
import subprocess
import sys
import tempfile

OUTPUT_ID = "__qv_layout_output"

SCRIPT = r"""
<script id="__qv_layout_script">
(function () {
  var self = document.getElementById("__qv_layout_script");
  function num(v) {
    var s = (Math.round(v * 100) / 100).toFixed(2);
    return s === "-0.00" ? "0.00" : s;
  }
  function box(x, y, w, h) { return num(x) + " " + num(y) + " " + num(w) + " " + num(h); }
  function quote(s) {
    return s.replace(/[\\"\n\r\t\u0000-\u001f\u007f]/g, function (c) {
      if (c === "\\") return "\\\\";
      if (c === "\"") return "\\\"";
      if (c === "\n") return "\\n";
      if (c === "\r") return "\\r";
      if (c === "\t") return "\\t";
      return "\\u" + ("000" + c.charCodeAt(0).toString(16).toUpperCase()).slice(-4);
    });
  }
  var lines = [];
  function indent(d) { return new Array(d + 1).join("  "); }
  function text(node, depth) {
    var s = node.data, r = document.createRange(), cur = null;
    // Lines of vertical text stand side by side: a new line starts at a new x.
    var wm = node.parentNode ? getComputedStyle(node.parentNode).writingMode : "";
    var vertical = wm && wm.indexOf("horizontal") !== 0;
    function flush() {
      if (cur && cur.text.length)
        lines.push(indent(depth) + "#text " + box(cur.l, cur.t, cur.r - cur.l, cur.b - cur.t) +
                   " \"" + quote(cur.text) + "\"");
      cur = null;
    }
    for (var i = 0; i < s.length; ++i) {
      var n = (s.charCodeAt(i) >= 0xD800 && s.charCodeAt(i) < 0xDC00) ? 2 : 1;
      r.setStart(node, i);
      r.setEnd(node, Math.min(s.length, i + n));
      var rects = r.getClientRects();
      var q = null;
      for (var k = 0; k < rects.length; ++k) if (rects[k].width > 0) { q = rects[k]; break; }
      if (q) {
        if (cur && Math.abs(vertical ? q.left - cur.l : q.top - cur.t) > 0.5) flush();
        if (!cur) cur = {l: q.left, t: q.top, r: q.right, b: q.bottom, text: ""};
        cur.l = Math.min(cur.l, q.left); cur.r = Math.max(cur.r, q.right);
        cur.t = Math.min(cur.t, q.top); cur.b = Math.max(cur.b, q.bottom);
        cur.text += s.substr(i, n);
      }
      i += n - 1;
    }
    flush();
  }
  function walk(e, depth) {
    if (e === self || e.id === "%(out)s") return;
    var cs = getComputedStyle(e);
    if (cs.display === "none") return;
    var tag = e.tagName.toLowerCase();
    if (tag === "br") {
      var r = document.createRange();
      r.selectNode(e);
      var q = r.getClientRects()[0] || e.getBoundingClientRect();
      lines.push(indent(depth) + "br " + box(q.left, q.top, q.width, q.height));
      return;
    }
    var b = e.getBoundingClientRect();
    lines.push(indent(depth) + tag + (e.id ? "#" + e.id : "") + " " + box(b.left, b.top, b.width, b.height));
    for (var c = e.firstChild; c; c = c.nextSibling) {
      if (c.nodeType === 1) walk(c, depth + 1);
      else if (c.nodeType === 3) text(c, depth + 1);
    }
  }
  window.scrollTo(0, 0);
  walk(document.documentElement, 0);
  var out = document.createElement("pre");
  out.id = "%(out)s";
  out.style.display = "none";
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
    sys.exit("browser_layout: chromium is not installed (apt-get install chromium)")


def main():
    args = sys.argv[1:]
    width, height, source = 800, 600, None
    i = 0
    while i < len(args):
        if args[i] in ("--width", "--height") and i + 1 < len(args):
            value = int(args[i + 1])
            if value <= 0:
                sys.exit("browser_layout: bad size %s" % args[i + 1])
            if args[i] == "--width":
                width = value
            else:
                height = value
            i += 2
        elif source is None and not args[i].startswith("-"):
            source = args[i]
            i += 1
        else:
            sys.exit("usage: browser_layout.py FILE.html [--width W] [--height H]")
    if source is None:
        sys.exit("usage: browser_layout.py FILE.html [--width W] [--height H]")
    with open(source, "rb") as f:
        page = f.read().decode("utf-8", errors="replace")
    browser = find_browser()
    with tempfile.TemporaryDirectory() as tmp:
        # The copy lives in a fresh folder, so relative links of the page find nothing.
        copy = os.path.join(tmp, "page.html")
        with open(copy, "w", encoding="utf-8") as f:
            f.write(page + SCRIPT % {"out": OUTPUT_ID})
        profile = os.path.join(tmp, "profile")
        cmd = [browser, "--headless", "--disable-gpu", "--no-first-run", "--hide-scrollbars",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--user-data-dir=" + profile,
               "--window-size=%d,%d" % (width, height), "--dump-dom", "file://" + copy]
        if os.geteuid() == 0:
            cmd.insert(1, "--no-sandbox")
        run = subprocess.run(cmd, capture_output=True, timeout=120)
    dom = run.stdout.decode("utf-8", errors="replace")
    m = re.search(r'<pre id="%s"[^>]*>(.*?)</pre>' % OUTPUT_ID, dom, re.S)
    if not m:
        sys.exit("browser_layout: no output from the browser (exit code %d)" % run.returncode)
    sys.stdout.write(html.unescape(m.group(1)) + "\n")


if __name__ == "__main__":
    main()
