#!/usr/bin/env python3
"""Pasting into a page of 1,000 paragraphs, the editor beside Chromium, rounds alternating:

    bench/editor_paste_vs_chromium.py BENCH_EXE [--rounds N]

BENCH_EXE is bench_editor_paste (release build). Its page is the one tools/browser_edit.py makes
(1,000 paragraphs of twelve corpus words). The editor pastes clipboard HTML; Chromium inserts the
same fragments with execCommand("insertHTML") at the same places (after the first space from the
middle of the paragraph's text), each followed by a forced layout, timed in the page
(tools/browser_edit.py, run_paste):

  - the corpus Wikipedia body into paragraph 500, once and twice over (the editor's linearity is
    the ratio of the two);
  - 1,000 small fragments, in turn a bold word, two paragraphs and a table row (Chromium gets the
    row in its table, as the editor's paste makes it), into paragraphs 0 ... 999.

Everything runs on one thread; the median of N rounds (3) is printed with the ratios.
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import browser_edit  # noqa: E402

SMALL = ["<b>bold</b>",
         "<p>first pasted paragraph</p><p>second pasted paragraph</p>",
         "<table><tbody><tr><td>cell one</td><td>cell two</td></tr></tbody></table>"]


def corpus():
    return os.environ.get("QV_CORPUS") or os.path.join(HERE, "..", "..", "shared", "corpus")


def wikipedia_body(copies):
    data = open(os.path.join(corpus(), "html", "wikipedia.html"), "rb").read()
    b = data.find(b"<body")
    b = 0 if b < 0 else data.find(b">", b) + 1
    e = data.rfind(b"</body>")
    if e < b:
        e = len(data)
    return (data[b:e] * copies).decode("utf-8", "replace")


def ours(exe):
    env = dict(os.environ, QV_CORPUS=corpus())
    env.pop("DISPLAY", None)
    out = subprocess.run([exe, "--benchmark_format=json"], capture_output=True, text=True, check=True,
                         env=env).stdout
    runs = json.loads(out)["benchmarks"]

    def run(prefix):
        return next(b for b in runs if b["name"] == prefix or b["name"].startswith(prefix + "/"))
    small = run("BM_ThousandSmallPastes")
    return {"big1": run("BM_PasteWikipediaMidParagraph/1")["real_time"],
            "big2": run("BM_PasteWikipediaMidParagraph/2")["real_time"],
            "small": small["real_time"] / small["pastes"]}


def peer(pipe, page):
    big1 = browser_edit.run_paste(pipe, page, [wikipedia_body(1)], [500])
    big2 = browser_edit.run_paste(pipe, page, [wikipedia_body(2)], [500])
    small = browser_edit.run_paste(pipe, page, SMALL, list(range(1000)))
    return {"big1": big1["ms"][0], "big2": big2["ms"][0], "small": sum(small["ms"]) / len(small["ms"]),
            "scripts": big1["scripts"] + big2["scripts"] + small["scripts"]}


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    exe, rounds = args[0], 3
    if "--rounds" in args:
        rounds = max(1, int(args[args.index("--rounds") + 1]))
    mine, theirs = [], []
    with tempfile.TemporaryDirectory() as tmp:
        page = os.path.join(tmp, "paragraphs.html")
        browser_edit.format_page(corpus(), page)
        pipe = browser_edit.Pipe(browser_edit.browser(), tmp)
        try:
            for _ in range(rounds):
                mine.append(ours(exe))
                theirs.append(peer(pipe, page))
        finally:
            pipe.close()
    med = {k: statistics.median(r[k] for r in mine) for k in ("big1", "big2", "small")}
    chrome = {k: statistics.median(r[k] for r in theirs) for k in ("big1", "big2", "small")}
    print("editor,   Wikipedia body into paragraph 500: %.1f ms, twice the body: %.1f ms (%.2fx)" %
          (med["big1"], med["big2"], med["big2"] / med["big1"]))
    print("chromium, Wikipedia body into paragraph 500: %.1f ms, twice the body: %.1f ms (%.2fx)" %
          (chrome["big1"], chrome["big2"], chrome["big2"] / chrome["big1"]))
    print("editor,   small paste: %.3f ms each" % med["small"])
    print("chromium, small paste: %.3f ms each (scripts left in the pages: %d)" %
          (chrome["small"], theirs[0]["scripts"]))
    print("ratios to chromium: big %.2f, twice big %.2f, small %.2f" %
          (med["big1"] / chrome["big1"], med["big2"] / chrome["big2"], med["small"] / chrome["small"]))


if __name__ == "__main__":
    main()
