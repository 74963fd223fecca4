#!/usr/bin/env python3
"""The text the editor ends with after a paste, against Chromium's after insertHTML:

    tools/paste_fidelity.py [--qvtool EXE] [FIXTURE.html...]

Each fixture (by default tests/editor/fixtures/paste_*.html, made by tools/make_paste_fixtures.py)
is clipboard HTML. On a page holding one paragraph, with the caret at the end of its text, the
editor pastes the fixture's bytes (qvtool edit ... paste FIXTURE) and Chromium inserts the
fragment between the fixture's markers with execCommand("insertHTML") in a contenteditable body
(tools/browser_edit.py). Both results are read from the body's markup the same way: the text
outside script, style and noscript elements, its words (word F1, a multiset of words; each CJK
ideograph or kana a word of its own), and the
texts of the table cells in document order. A fixture passes with word F1 >= 0.98, the same cell
texts in the same order, and no script element on either side. Exits 1 when one fails.
"""

import collections
import glob
import html.parser
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import browser_edit  # noqa: E402

# Words: runs of word characters; a character of the scripts written without spaces (kana, CJK
# ideographs) is a word of its own.
CJK = "\u3040-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff"
WORD = re.compile("[%s]|[^\\W%s]+" % (CJK, CJK))
START_PAGE = "<!DOCTYPE html><html><body><p id=p0>Start of the page</p></body></html>"
SKIPPED = {"script", "style", "noscript", "head", "title"}

INSERT = r"""
(function () {
  document.body.contentEditable = "true";
  document.body.focus();
  var t = document.getElementById("p0").firstChild;
  getSelection().collapse(t, t.data.length);
  document.execCommand("insertHTML", false, window.__fragment);
  return JSON.stringify(document.body.innerHTML);
})()
"""


class Reader(html.parser.HTMLParser):
    """The text of markup outside the skipped elements, and the text of each table cell."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.text, self.cells, self.skip, self.cell, self.scripts = [], [], 0, [], 0

    def handle_starttag(self, tag, attrs):
        if tag == "script":
            self.scripts += 1
        if tag in SKIPPED:
            self.skip += 1
        elif tag in ("td", "th"):
            self.cell.append([])
        elif tag in ("br", "p", "div", "li", "tr") and not self.skip:
            self.text.append(" ")

    def handle_endtag(self, tag):
        if tag in SKIPPED:
            self.skip = max(0, self.skip - 1)
        elif tag in ("td", "th") and self.cell:
            self.cells.append(" ".join("".join(self.cell.pop()).split()))
            self.text.append(" ")

    def handle_data(self, data):
        if self.skip:
            return
        self.text.append(data)
        for c in self.cell:
            c.append(data)


def read(markup):
    r = Reader()
    r.feed(markup)
    r.close()
    words = WORD.findall("".join(r.text))
    return words, r.cells, r.scripts


def f1(ours, theirs):
    a, b = collections.Counter(ours), collections.Counter(theirs)
    common = sum((a & b).values())
    if not a and not b:
        return 1.0
    if not common:
        return 0.0
    p, r = common / sum(a.values()), common / sum(b.values())
    return 2 * p * r / (p + r)


def fragment_of(data):
    text = data.decode("utf-8", "replace")
    a, b = text.find("<!--StartFragment-->"), text.find("<!--EndFragment-->")
    if a < 0 or b < a:
        sys.exit("paste_fidelity: no fragment markers")
    return text[a + len("<!--StartFragment-->"):b]


def ours(qvtool, page, fixture, tmp):
    script = os.path.join(tmp, "script.txt")
    with open(script, "w") as f:
        f.write("command CaretStart\nkey End\npaste %s\n" % fixture)
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    out = subprocess.run([qvtool, "edit", page, script], capture_output=True, env=env, timeout=300)
    if out.returncode:
        raise RuntimeError("qvtool edit: %s" % out.stderr.decode(errors="replace").strip())
    text = out.stdout.decode("utf-8", "replace")
    markup = text[text.index("html\n") + 5:]
    b = markup.find("<body")
    return markup[b:] if b >= 0 else markup


def theirs(pipe, page, fragment):
    target, session = browser_edit.open_tab(pipe, page)
    pipe.send("Runtime.evaluate", {"expression": "window.__fragment = %s; 0" % json.dumps(fragment)}, session=session)
    value = pipe.send("Runtime.evaluate", {"expression": INSERT, "returnByValue": True},
                      session=session)["result"]["value"]
    pipe.send("Target.closeTarget", {"targetId": target})
    return json.loads(value)


def main():
    args = sys.argv[1:]
    qvtool = os.path.join(HERE, "..", "build", "release", "tools", "qvtool", "qvtool")
    if "--qvtool" in args:
        i = args.index("--qvtool")
        qvtool = args[i + 1]
        del args[i:i + 2]
    fixtures = args or sorted(glob.glob(os.path.join(HERE, "..", "tests", "editor", "fixtures", "paste_*.html")))
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        page = os.path.join(tmp, "page.html")
        with open(page, "w") as f:
            f.write(START_PAGE)
        pipe = browser_edit.Pipe(browser_edit.browser(), tmp)
        try:
            print("%-28s %6s %7s %7s %8s %8s" % ("fixture", "F1", "cells", "same", "scripts", "(ours)"))
            for fixture in fixtures:
                data = open(fixture, "rb").read()
                mine = read(ours(qvtool, page, os.path.abspath(fixture), tmp))
                peer = read(theirs(pipe, page, fragment_of(data)))
                score = f1(mine[0], peer[0])
                same_cells = mine[1] == peer[1]
                ok = score >= 0.98 and same_cells and not mine[2] and not peer[2]
                failed += not ok
                print("%-28s %6.3f %7d %7s %8d %8d %s" % (os.path.basename(fixture), score, len(peer[1]),
                                                          same_cells, peer[2], mine[2], "" if ok else "FAIL"))
                if not same_cells:
                    for k, (x, y) in enumerate(zip(mine[1], peer[1])):
                        if x != y:
                            print("    cell %d: ours %r, chromium %r" % (k, x[:60], y[:60]))
                            break
                    if len(mine[1]) != len(peer[1]):
                        print("    cells: ours %d, chromium %d" % (len(mine[1]), len(peer[1])))
                if score < 0.98:
                    a, b = collections.Counter(mine[0]), collections.Counter(peer[0])
                    print("    only ours: %s" % list((a - b).elements())[:15])
                    print("    only chromium: %s" % list((b - a).elements())[:15])
        finally:
            pipe.close()
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
