#!/usr/bin/env python3
"""Deleting in our editor and in Chromium's contenteditable, compared by the text left:

    tools/delete_fidelity.py QVTOOL [--json OUT]

Each case is a small page, a caret moved from the start by N characters (and a selection
extended by M more), and a deleting action: Delete, Backspace, the previous word, or select all
and delete. Ours runs through `qvtool edit` (CaretStart, Right keys, Shift+Right keys, then the
editor's command) and the page it leaves is read back by `qvtool select --all`; Chromium's runs in
a contenteditable body (getSelection().modify moves, execCommand("forwardDelete"), "delete",
"selectAll") and answers the body's innerText. Both texts are compared line by line after
no-break spaces and tabs become spaces, runs of blanks one and empty lines are dropped (a
placeholder paragraph is an empty line; the two put blank lines around tables differently). The
cases whose difference is by design are marked and counted apart. Prints one line per case and
the number that match.

    tools/delete_fidelity.py --time [--rounds N] [--corpus DIR]

runs Chromium's side of bench_editor_delete instead, on the same pages of corpus words made
contenteditable (12 words a paragraph, 784 px wide), timed inside the page with performance.now()
and a forced layout after every edit: ten execCommand("delete") at the end of paragraphs 0, 10,
20 ... (Backspace, per key), execCommand("forwardDelete") there (JoiningDelete, per join), and one
selection from the third character of the first paragraph to the third of the last deleted on
pages of 1,000, 10,000 and 100,000 paragraphs (DeleteSelectionOverParagraphs, per deletion). The
median of N rounds (3), each on a fresh page, is printed in ms.
"""

import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_edit  # noqa: E402

# name, page body, characters moved ("end": to the document's end), characters extended, action,
# difference by design
CASES = [
    ("delete joins paragraphs", "<p>one</p><p>two</p>", 3, 0, "Delete", None),
    ("backspace joins paragraphs", "<p>one</p><p>two</p>", 4, 0, "Backspace", None),
    ("delete in a word", "<p>abc</p>", 1, 0, "Delete", None),
    ("backspace in a word", "<p>abc</p>", 2, 0, "Backspace", None),
    ("backspace after an emoji", "<p>a\U0001F600b</p>", 2, 0, "Backspace", None),
    ("delete before an emoji", "<p>a\U0001F600b</p>", 1, 0, "Delete", None),
    ("delete a line break", "<p>a<br>b</p>", 1, 0, "Delete", None),
    ("backspace in a one-item list", "<p>x</p><ul><li>item</li></ul>", 2, 0, "Backspace",
     "the item becomes a paragraph of its own"),
    ("backspace joins list items", "<ul><li>a</li><li>b</li></ul>", 2, 0, "Backspace", None),
    ("delete at the last cell's end", "<table><tr><td>a</td><td>b</td></tr></table>", "end", 0, "Delete", None),
    ("delete before a table", "<p>a</p><table><tr><td>c</td></tr></table>", 1, 0, "Delete", None),
    ("previous word", "<p>one two three</p>", 13, 0, "Word", None),
    ("selection in a paragraph", "<p>one two three</p>", 4, 4, "Delete", None),
    ("selection across paragraphs", "<p>one two</p><p>three four</p>", 4, 8, "Delete",
     "the paragraphs of the selection's ends stay apart"),
    ("select all and delete", "<h1>title</h1><p>one <b>two</b></p><ul><li>three</li></ul>", 0, 0, "All", None),
    ("delete joins a bold paragraph", "<p>one</p><p><b>two</b> three</p>", 3, 0, "Delete", None),
]

OURS = {"Delete": "key Delete", "Backspace": "command DeletePreviousChar",
        "Word": "command DeletePreviousWord", "All": "select-all\ncommand DeleteSelection"}
THEIRS = {"Delete": "document.execCommand('forwardDelete');", "Backspace": "document.execCommand('delete');",
          "Word": "s.modify('extend', 'backward', 'word'); document.execCommand('delete');",
          "All": "document.execCommand('selectAll'); document.execCommand('delete');"}


def normalise(text):
    # Cells are apart by a tab in innerText and by a blank in our selected text, and the two
    # put blank lines around tables differently: blanks and empty lines do not count.
    lines = [" ".join(line.replace("\u00a0", " ").split()) for line in text.replace("\r", "").split("\n")]
    return [line for line in lines if line]


def ours(qvtool, tmp, body, move, extend, action):
    page = os.path.join(tmp, "page.html")
    with open(page, "w", encoding="utf-8") as f:
        f.write("<!DOCTYPE html><html><body>%s</body></html>" % body)
    moves = "command CaretEnd\n" if move == "end" else "key Right\n" * move
    script = "command CaretStart\n" + moves + "key Right shift\n" * extend + OURS[action] + "\n"
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    run = subprocess.run([qvtool, "edit", page, "-"], input=script.encode(), capture_output=True, env=env, check=True)
    out = run.stdout.decode("utf-8")
    edited = os.path.join(tmp, "edited.html")
    with open(edited, "w", encoding="utf-8") as f:
        f.write(out[out.index("html\n") + 5:])
    sel = subprocess.run([qvtool, "select", edited, "--all"], capture_output=True, env=env, check=True)
    return sel.stdout.decode("utf-8")


def theirs(pipe, tmp, body, move, extend, action):
    page = os.path.join(tmp, "chromium.html")
    with open(page, "w", encoding="utf-8") as f:
        f.write("<!DOCTYPE html><html><body contenteditable>%s</body></html>" % body)
    moves = ("s.modify('move', 'forward', 'documentboundary');" if move == "end" else
             "for (let i = 0; i < %d; ++i) s.modify('move', 'forward', 'character');" % move)
    expression = ("(() => { document.body.focus(); const s = getSelection(); s.collapse(document.body, 0); %s"
                  " for (let i = 0; i < %d; ++i) s.modify('extend', 'forward', 'character');"
                  " %s return JSON.stringify(document.body.innerText); })()" % (moves, extend, THEIRS[action]))
    return browser_edit.evaluate_on_page(pipe, page, expression)


TIMED = r"""
(function () {
  document.body.contentEditable = "true";
  var sel = getSelection();
  var out = {};
  if (MODE == "keys") {
    var t = performance.now(), keys = 0;
    for (var i = 0; i < 1000; i += 10) {
      var text = document.getElementById("p" + i).firstChild;
      sel.collapse(text, text.data.length);
      for (var k = 0; k < 10; ++k) { document.execCommand("delete"); document.body.offsetHeight; ++keys; }
    }
    out.Backspace = (performance.now() - t) / keys;
    t = performance.now();
    var joins = 0;
    for (var i = 0; i < 1000; i += 10) {
      var p = document.getElementById("p" + i);
      var last = p.lastChild;
      sel.collapse(last, last.nodeType == 3 ? last.data.length : 0);
      document.execCommand("forwardDelete");
      document.body.offsetHeight;
      ++joins;
    }
    out.JoiningDelete = (performance.now() - t) / joins;
  } else {
    var ps = document.querySelectorAll("p");
    var t = performance.now();
    sel.setBaseAndExtent(ps[0].firstChild, 2, ps[ps.length - 1].firstChild, 2);
    document.execCommand("delete");
    document.body.offsetHeight;
    out.DeleteSelection = performance.now() - t;
    out.left = document.querySelectorAll("p").length;
  }
  return JSON.stringify(out);
})()
"""


def timed_page(words, n, path):
    with open(path, "w", encoding="utf-8") as f:
        f.write("<!DOCTYPE html><html><body style=\"margin:8px;width:784px\">")
        for p in range(n):
            f.write("<p id=p%d>%s</p>" % (p, " ".join(words[(p * 12 + w) % len(words)] for w in range(12))))
        f.write("</body></html>")


def run_timed(args):
    import statistics
    rounds = int(args[args.index("--rounds") + 1]) if "--rounds" in args else 3
    corpus = args[args.index("--corpus") + 1] if "--corpus" in args else (
        os.environ.get("QV_CORPUS") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "corpus"))
    words = browser_edit.corpus_words(corpus, 12000)
    if len(words) < 12000:
        sys.exit("delete_fidelity: not enough corpus words")
    with tempfile.TemporaryDirectory() as tmp:
        pipe = browser_edit.Pipe(browser_edit.browser(), tmp)
        try:
            page = os.path.join(tmp, "p1000.html")
            timed_page(words, 1000, page)
            runs = [browser_edit.evaluate_on_page(pipe, page, TIMED.replace("MODE", '"keys"')) for _ in range(rounds)]
            for name in ("Backspace", "JoiningDelete"):
                print("chromium/%s: %.3f ms per %s" % (name, statistics.median(r[name] for r in runs),
                                                       "key" if name == "Backspace" else "join"))
            for n in (1000, 10000, 100000):
                page = os.path.join(tmp, "p%d.html" % n)
                timed_page(words, n, page)
                runs = [browser_edit.evaluate_on_page(pipe, page, TIMED.replace("MODE", '"all"')) for _ in range(rounds)]
                print("chromium/DeleteSelectionOverParagraphs/%d: %.3f ms (paragraphs left %d)" %
                      (n, statistics.median(r["DeleteSelection"] for r in runs), runs[0]["left"]))
        finally:
            pipe.close()


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    if args[0] == "--time":
        return run_timed(args)
    qvtool, out = args[0], None
    if "--json" in args:
        out = args[args.index("--json") + 1]
    results, same, by_design = [], 0, 0
    with tempfile.TemporaryDirectory() as tmp:
        pipe = browser_edit.Pipe(browser_edit.browser(), tmp)
        try:
            for name, body, move, extend, action, design in CASES:
                a = normalise(ours(qvtool, tmp, body, move, extend, action))
                b = normalise(theirs(pipe, tmp, body, move, extend, action))
                match = a == b
                same += match
                by_design += (not match) and design is not None
                verdict = "same" if match else ("by design: " + design if design else "DIFFERENT")
                print("%-32s %-10s ours=%r chromium=%r" % (name, verdict.split(":")[0], a, b))
                if not match and design:
                    print("%32s %s" % ("", design))
                results.append({"case": name, "ours": a, "chromium": b, "same": match, "by_design": design})
        finally:
            pipe.close()
    print("%d of %d cases leave Chromium's text; %d differ by design" % (same, len(CASES), by_design))
    if out:
        with open(out, "w", encoding="utf-8") as f:
            json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
