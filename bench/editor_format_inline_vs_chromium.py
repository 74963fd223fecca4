#!/usr/bin/env python3
"""Bold on one word of every paragraph, the editor beside Chromium, rounds alternating:

    bench/editor_format_inline_vs_chromium.py BENCH_EXE [--rounds N]

BENCH_EXE is bench_editor_format_inline (release build). The page is the benchmark's: 1,000
paragraphs of 12 words taken from the corpus's HTML pages in directory order (the same walk as
the benchmark's). Chromium opens it as a contenteditable body; for each paragraph its second word
is selected, execCommand("bold") runs and layout is forced (offsetHeight), timed in the page. The
editor's figures are its two scenarios: every wrap with one relayout at the end, and a relayout
after every wrap. Everything runs on one thread; the median of N rounds (3) is printed per edit.
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import browser_edit  # noqa: E402

SCENARIO = r"""
(function () {
  var ps = document.querySelectorAll("p");
  var sel = getSelection();
  var t = performance.now();
  for (var i = 0; i < ps.length; i++) {
    var text = ps[i].firstChild;
    var a = text.data.indexOf(" "), b = text.data.indexOf(" ", a + 1);
    var r = document.createRange();
    r.setStart(text, a + 1);
    r.setEnd(text, b);
    sel.removeAllRanges();
    sel.addRange(r);
    document.execCommand("bold");
    void document.body.offsetHeight;
  }
  return JSON.stringify({ms: performance.now() - t, edits: ps.length});
})()
"""


def corpus_words(want):
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    folder = os.path.join(os.environ.get("QV_CORPUS", os.path.join(top, "..", "shared", "corpus")), "html")
    words = []
    if os.path.isdir(folder):
        for entry in os.scandir(folder):
            if not entry.name.endswith(".html"):
                continue
            data = open(entry.path, "rb").read()
            in_tag, w = False, b""
            for c in data:
                ch = bytes([c])
                if ch == b"<":
                    in_tag = True
                if not in_tag and (65 <= c <= 90 or 97 <= c <= 122):
                    w += ch
                else:
                    if len(w) >= 3:
                        words.append(w.decode())
                    w = b""
                if ch == b">":
                    in_tag = False
                if len(words) >= want:
                    return words
    words += ["word%d" % (i % 97) for i in range(len(words), want)]
    return words


def page():
    words = corpus_words(12000)
    k, parts = 0, []
    for _ in range(1000):
        parts.append("<p>" + " ".join(words[(k + w) % len(words)] for w in range(12)) + "</p>")
        k += 12
    return ("<!DOCTYPE html><html><head><meta charset=utf-8></head><body contenteditable style='width:784px;"
            "margin:8px'>" + "".join(parts) + "</body></html>")


def ours(exe):
    out = subprocess.run([exe, "--benchmark_format=json", "--benchmark_filter=WrapWordPerParagraph"],
                         capture_output=True, text=True, check=True).stdout
    return {b["name"].split("/")[0]: b["real_time"] for b in json.loads(out)["benchmarks"]}


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    exe, rounds = args[0], 3
    if "--rounds" in args:
        rounds = max(1, int(args[args.index("--rounds") + 1]))
    mine, peer = [], []
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "paragraphs.html")
        with open(path, "w") as f:
            f.write(page())
        pipe = browser_edit.Pipe(browser_edit.browser(), tmp)
        try:
            for _ in range(rounds):
                mine.append(ours(exe))
                peer.append(browser_edit.evaluate_on_page(pipe, path, SCENARIO))
        finally:
            pipe.close()
    once = statistics.median(m["BM_WrapWordPerParagraph"] for m in mine) / 1000
    each = statistics.median(m["BM_WrapWordPerParagraphRelayoutEach"] for m in mine) / 1000
    chrome = statistics.median(p["ms"] / p["edits"] for p in peer)
    print("editor, wrap per word (one relayout at the end): %.4f ms per edit" % once)
    print("editor, wrap and relayout per word:              %.4f ms per edit" % each)
    print("chromium, execCommand bold and layout per word:  %.4f ms per edit" % chrome)
    print("ratios to chromium: %.4f (one relayout), %.2f (relayout each)" % (once / chrome, each / chrome))


if __name__ == "__main__":
    main()
