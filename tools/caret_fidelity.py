#!/usr/bin/env python3
"""Where a click puts the caret, ours beside headless Chromium's, on simple pages:

    tools/caret_fidelity.py BENCH_EDITOR_CARET PAGE.html...

tools/caret_pages/ holds simple pages for it (a fixed line height where the engines agree on
the lines; normal_line_height.html shows where they do not).

For each page the benchmark program (--caret_points) prints where SetCarettoPoint puts the
caret at the points of a 20 x 20 grid, and where CaretDown and CaretUp take it from there;
Chromium answers document.caretPositionFromPoint at the same points and moves a collapsed
selection from there with modify("move", "forward" | "backward", "line") (over its DevTools
pipe, tools/browser_edit.py). A caret is named by the text of
its text node, how many text nodes of the same text come before it and its offset in it. Points
where Chromium finds no text, or a text whose line does not hold the point (margins, the room
below the last line), are left out; the share of the others on which both agree is
printed per page and over all, with the points that differ.
"""

import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_edit  # noqa: E402

POINTS = r"""
(function () {
  var texts = [], out = [];
  var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (var n = w.nextNode(); n; n = w.nextNode()) texts.push(n);
  function name(node, offset) {
    if (!node || node.nodeType !== 3) return {text: null, occ: 0, offset: -1};
    var occ = 0;
    for (var i = 0; i < texts.length && texts[i] !== node; i++) if (texts[i].data === node.data) occ++;
    return {text: node.data, occ: occ, offset: offset};
  }
  for (var row = 0; row < 20; row++)
    for (var col = 0; col < 20; col++) {
      var x = 20 + col * 38, y = 10 + row * 29;
      var p = document.caretPositionFromPoint ? document.caretPositionFromPoint(x, y) : null;
      var node = p ? p.offsetNode : null, offset = p ? p.offset : -1;
      if (!p) {
        var r = document.caretRangeFromPoint(x, y);
        if (r) node = r.startContainer, offset = r.startOffset;
      }
      if (!node || node.nodeType !== 3) { out.push({x: x, y: y, text: null}); continue; }
      // Only points over a line of that text count: a point in a margin or below the last line
      // is placed by a rule of each engine's own.
      var range = document.createRange(), len = node.data.length;
      range.setStart(node, Math.max(0, offset - 1));
      range.setEnd(node, Math.min(len, offset + 1));
      var over = false, rects = range.getClientRects();
      for (var k = 0; k < rects.length; k++) if (y >= rects[k].top && y < rects[k].bottom) over = true;
      if (!over) { out.push({x: x, y: y, text: null}); continue; }
      var here = name(node, offset), sel = getSelection();
      sel.collapse(node, offset);
      sel.modify("move", "forward", "line");
      here.down = name(sel.focusNode, sel.focusOffset);
      sel.collapse(node, offset);
      sel.modify("move", "backward", "line");
      here.up = name(sel.focusNode, sel.focusOffset);
      here.x = x, here.y = y;
      out.push(here);
    }
  return JSON.stringify(out);
})()
"""


def same(a, b):
    return a["text"] == b["text"] and a["occ"] == b["occ"] and a["offset"] == b["offset"]


def chromium_points(pipe, path):
    return browser_edit.evaluate_on_page(pipe, path, POINTS)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    bench, pages = sys.argv[1], sys.argv[2:]
    exe = browser_edit.browser()
    agree_all = total_all = vagree_all = vtotal_all = 0
    with tempfile.TemporaryDirectory() as tmp:
        pipe = browser_edit.Pipe(exe, tmp)
        try:
            for page in pages:
                ours = [json.loads(l) for l in subprocess.run([bench, "--caret_points=" + page], check=True,
                                                              capture_output=True, text=True).stdout.splitlines()]
                theirs = chromium_points(pipe, page)
                agree = total = vagree = vtotal = 0
                for o, t in zip(ours, theirs):
                    if t["text"] is None:
                        continue
                    total += 1
                    # Our text elements hold the node's text with its white space as written.
                    if same(o, t):
                        agree += 1
                        # From a place both agree on, a line down and a line up.
                        for move in ("down", "up"):
                            if t[move]["text"] is None:
                                continue
                            vtotal += 1
                            if same(o[move], t[move]):
                                vagree += 1
                            else:
                                print("  %s from (%d, %d) differs: ours %r@%d, chromium %r@%d" % (
                                    move, o["x"], o["y"], o[move]["text"][:30], o[move]["offset"],
                                    t[move]["text"][:30], t[move]["offset"]))
                    else:
                        print("  differs at (%d, %d): ours %r@%d, chromium %r@%d" % (
                            o["x"], o["y"], o["text"][:30], o["offset"], t["text"][:30], t["offset"]))
                agree_all += agree
                total_all += total
                vagree_all += vagree
                vtotal_all += vtotal
                print("%s: %d of %d points agree (%.1f%%); lines down and up from them: %d of %d (%.1f%%)" % (
                    page, agree, total, 100.0 * agree / max(1, total), vagree, vtotal, 100.0 * vagree / max(1, vtotal)))
        finally:
            pipe.close()
    print("all pages: %d of %d points agree (%.1f%%); lines down and up: %d of %d (%.1f%%)" % (
        agree_all, total_all, 100.0 * agree_all / max(1, total_all), vagree_all, vtotal_all,
        100.0 * vagree_all / max(1, vtotal_all)))


if __name__ == "__main__":
    main()
