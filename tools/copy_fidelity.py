#!/usr/bin/env python3
"""What select-all and copy put on the clipboard, ours beside headless Chromium's:

    tools/copy_fidelity.py QVTOOL [--corpus DIR] [--pages DIR] [--json OUT]

For every HTML page of the corpus (DIR/html, $QV_CORPUS by default), `qvtool edit PAGE` runs
`select-all` and `copy`; the text/plain it puts on the clipboard is compared with Chromium's
getSelection().toString() after getSelection().selectAllChildren(document.body), by word F1 (the
words of tools/pdf_text_f1.py: blank-separated pieces as multisets, each CJK character a word of
its own). The text/html it puts there is then opened again by `qvtool edit` and selected and
copied as a whole: the text of that second copy is compared with the first (word F1, and whether
the two are equal once runs of blanks are one).

Both sides read the page as it stands: Chromium opens a copy of it in a temporary folder whose
first lines forbid scripts and every fetch but of files (a Content-Security-Policy) and point
its relative addresses at the page's own folder, so that what a script would write into the page
stays out on both sides.

Then, on the simple pages of tools/caret_pages (or --pages DIR), N Shift+Right presses from the
document's start (`key Right shift` N times, then `copy`) are compared with N
getSelection().modify("extend", "forward", "character") from the start of the body's first text,
for N in 1, 3, 10, 40 and 150: the selected texts, runs of blanks made one, must be equal.

Prints one line per page and per press count, and the lowest F1. The reach: every page at least
0.98 (but those marked different by design, counted apart), every copied HTML giving its text
again, every press count equal.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_edit  # noqa: E402
import pdf_text_f1  # noqa: E402

PRESSES = [1, 3, 10, 40, 150]

# Pages whose difference is by design, counted apart: page name, why.
BY_DESIGN = {
    "readability-mathjax.html": "a formula is a picture to the engine: its tokens are no selected text "
                                "(the copied HTML carries the MathML)",
}

CSP = ('<meta http-equiv="Content-Security-Policy" content="default-src \'none\'; '
       'style-src \'unsafe-inline\' file:; img-src file: data:; font-src \'none\'; script-src \'none\'">\n')

SELECT_ALL = r"""
(function () {
  getSelection().selectAllChildren(document.body);
  return JSON.stringify(getSelection().toString());
})()
"""

EXTEND = r"""
(function (counts) {
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, null);
  var first = null, n;
  while ((n = walker.nextNode()))
    if (n.data.trim() !== "") { first = n; break; }
  var out = {};
  for (var i = 0; i < counts.length; i++) {
    if (first) getSelection().collapse(first, 0); else getSelection().collapse(document.body, 0);
    for (var k = 0; k < counts[i]; k++) getSelection().modify("extend", "forward", "character");
    out[counts[i]] = getSelection().toString();
  }
  return JSON.stringify(out);
})(%s)
"""

QUOTED = re.compile(r'\\(u[0-9A-Fa-f]{4}|.)')
ESCAPES = {"n": "\n", "r": "\r", "t": "\t", '"': '"', "\\": "\\"}


def unquote(s):
    """The text of a value qvtool quoted as html-tree quotes text."""
    def one(m):
        e = m.group(1)
        return chr(int(e[1:], 16)) if e[0] == "u" and len(e) == 5 else ESCAPES.get(e, e)
    return QUOTED.sub(one, s)


def clipboard(output):
    """The formats the last `copy` of a qvtool edit run printed, as a dict."""
    formats = {}
    for line in output.splitlines():
        m = re.match(r'clipboard (\S+) "(.*)"$', line)
        if m:
            formats[m.group(1)] = unquote(m.group(2))
    return formats


def run_edit(qvtool, page, actions, tmp):
    script = os.path.join(tmp, "actions.txt")
    with open(script, "w") as f:
        f.write("\n".join(actions) + "\n")
    r = subprocess.run([qvtool, "edit", page, script], capture_output=True, timeout=600)
    if r.returncode != 0:
        raise RuntimeError("qvtool edit %s: %s" % (page, r.stderr.decode(errors="replace").strip()))
    return clipboard(r.stdout.decode("utf-8", errors="replace"))


def blanks_one(s):
    return " ".join(s.replace("\u00a0", " ").split())


def guarded_copy(page, tmp):
    """A copy of PAGE in TMP that runs and fetches nothing but files of the page's own folder,
    which its relative addresses still reach."""
    folder = os.path.dirname(os.path.abspath(page))
    with open(page, "rb") as f:
        data = f.read()
    out = os.path.join(tmp, "page_" + os.path.basename(page))
    base = '<base href="file://%s/">\n' % folder
    with open(out, "wb") as f:
        f.write(CSP.encode() + base.encode() + data)
    return out


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    qvtool = args[0]
    corpus = os.environ.get("QV_CORPUS", os.path.join(os.path.dirname(__file__), "..", "..", "shared", "corpus"))
    pages = os.path.join(os.path.dirname(os.path.abspath(__file__)), "caret_pages")
    json_out = None
    i = 1
    while i < len(args):
        if args[i] == "--corpus":
            corpus = args[i + 1]
            i += 2
        elif args[i] == "--pages":
            pages = args[i + 1]
            i += 2
        elif args[i] == "--json":
            json_out = args[i + 1]
            i += 2
        else:
            sys.exit("copy_fidelity: unknown argument " + args[i])
    html_dir = os.path.join(corpus, "html")
    corpus_pages = sorted(os.path.join(html_dir, n) for n in os.listdir(html_dir) if n.endswith((".html", ".htm")))
    simple_pages = sorted(os.path.join(pages, n) for n in os.listdir(pages) if n.endswith(".html"))

    tmp = tempfile.mkdtemp(prefix="copy_fidelity_")
    pipe = browser_edit.Pipe(browser_edit.browser(), tmp)
    results = {"pages": {}, "presses": {}}
    lowest = 1.0
    failures = 0
    try:
        for page in corpus_pages:
            name = os.path.basename(page)
            ours = run_edit(qvtool, page, ["select-all", "copy"], tmp)
            guarded = guarded_copy(page, tmp)
            theirs = browser_edit.evaluate_on_page(pipe, guarded, SELECT_ALL)
            text = ours.get("text/plain", "")
            f1 = pdf_text_f1.f1(pdf_text_f1.words(text), pdf_text_f1.words(theirs))
            # The copied HTML opened again and copied whole.
            again_path = os.path.join(tmp, "again.html")
            with open(again_path, "w", encoding="utf-8") as f:
                f.write("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" +
                        ours.get("text/html", "") + "</body></html>")
            again = run_edit(qvtool, again_path, ["select-all", "copy"], tmp).get("text/plain", "")
            round_f1 = pdf_text_f1.f1(pdf_text_f1.words(again), pdf_text_f1.words(text))
            round_same = blanks_one(again) == blanks_one(text)
            design = BY_DESIGN.get(name)
            if not design:
                lowest = min(lowest, f1)
            ok = (f1 >= 0.98 or design) and round_same
            failures += 0 if ok else 1
            results["pages"][name] = {"f1": f1, "html_again_f1": round_f1, "html_again_same": round_same,
                                      "ours_words": sum(pdf_text_f1.words(text).values()),
                                      "chromium_words": sum(pdf_text_f1.words(theirs).values())}
            print("%-45s F1 %.4f  copied HTML again: F1 %.4f %s%s%s" %
                  (name, f1, round_f1, "same" if round_same else "DIFFERENT", "" if ok else "  <-- below the reach",
                   "  (by design: %s)" % design if design and f1 < 0.98 else ""))
        for page in simple_pages:
            name = os.path.basename(page)
            theirs = browser_edit.evaluate_on_page(pipe, page, EXTEND % json.dumps(PRESSES))
            for n in PRESSES:
                ours = run_edit(qvtool, page, ["key Right shift"] * n + ["copy"], tmp).get("text/plain", "")
                same = blanks_one(ours) == blanks_one(theirs[str(n)])
                failures += 0 if same else 1
                results["presses"]["%s/%d" % (name, n)] = {"same": same, "ours": ours, "chromium": theirs[str(n)]}
                print("%-30s Shift+Right x%-4d %s" % (name, n, "same" if same else
                      "DIFFERENT: ours %r, chromium %r" % (blanks_one(ours)[-60:], blanks_one(theirs[str(n)])[-60:])))
    finally:
        pipe.close()
        shutil.rmtree(tmp, ignore_errors=True)
    print("lowest page F1 %.4f (pages different by design left out); %d of %d checks below the reach" %
          (lowest, failures, len(corpus_pages) + len(simple_pages) * len(PRESSES)))
    if json_out:
        with open(json_out, "w") as f:
            json.dump(results, f, indent=1)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
