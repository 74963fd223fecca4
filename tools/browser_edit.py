#!/usr/bin/env python3
"""Drives headless Chromium over its DevTools pipe, as the peer of the editor benchmarks:

    tools/browser_edit.py [--json OUT] [--rounds N] CASE=FILE.html...

Chromium starts with --remote-debugging-pipe: it reads commands on fd 3 and writes answers and
events on fd 4, each a JSON text ended by a NUL byte. Each page is opened in a tab of 800 x 600;
then, timed inside the page with performance.now(), the scenarios of bench_editor_caret run:
1,000 caretPositionFromPoint at the points the benchmark clicks (SetCarettoPoint), a walk of
getSelection().modify("move", "forward", "line") from the start to the end (CaretDownWalk) and
10,000 modify("move", "forward", "word") from the start (CaretNextWord). The median of N rounds
(3) is printed per case in ms; --json writes them in Google Benchmark's shape, named
"chromium/SCENARIO/CASE", for bench/ratio_table.py. Later editor scenarios add their commands
(Input.insertText, Input.dispatchKeyEvent) through the same session.

    tools/browser_edit.py --input [--json OUT] [--rounds N] FILE.html

runs the scenarios of bench_editor_input instead: on FILE, selectAllChildren(body) with the
selection's text and the XMLSerializer markup of its cloned contents (SelectAllAndCopy) and 1,000
modify("extend", "forward", "line") from the top (ShiftDown1000); on a page of 1,000 paragraphs
made in a temporary folder, 30 execCommand("insertText") edits in a contenteditable body, each in
a paragraph of its own, then 30 execCommand("undo") and 30 execCommand("redo") (UndoRedo30). They
are named "chromium/SCENARIO".

    tools/browser_edit.py --format [--json OUT] [--rounds N] [--corpus DIR]

runs the peer of bench_editor_format instead: the same 1,000-paragraph page of corpus words is
made contenteditable, and in every tenth paragraph the caret is put before its middle word,
execCommand("insertParagraph") splits it and execCommand("delete") joins it back, each followed by a
forced layout; the time of one edit (median of N rounds) is printed as
"chromium/SplitAndJoinBlocks/format".

    tools/browser_edit.py --typing [--json OUT] [--rounds N] [--keys K] [--corpus DIR]

runs the peer of bench_editor_typing: on the same page made contenteditable, K characters (1,000)
are typed before the middle word of 10 paragraphs (50, 150, ... 950) as Input.insertText over the
pipe, each followed by a forced layout (wall time per key), then, on a fresh copy, typed again as
execCommand("insertText") plus a layout read timed inside the page (the pure figure); then
execCommand("undo") runs until the text equals the start. Median and 99th percentile per key are
printed as "chromium/TypeAtTenPlaces/pipe" and ".../page".

    tools/browser_edit.py --commands [--json OUT] [--rounds N]

runs the peer of bench_editor_commands instead, on its page of 1,000 paragraphs (or list items)
of twelve words: the second word of every tenth paragraph made bold, italic or coloured with
execCommand("bold" | "italic" | "foreColor"), every paragraph made a list item and released with
execCommand("insertUnorderedList") twice, and every tenth item from the sixth indented and
outdented with execCommand("indent" | "outdent"), each command followed by a forced layout. The
time of one command (median of N rounds) is printed as "chromium/SCENARIO/commands".

run_paste() is the peer of bench_editor_paste (bench/editor_paste_vs_chromium.py drives it):
execCommand("insertHTML") of given fragments at the middle of given paragraphs, each followed by
a forced layout, timed in the page.
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

SCENARIOS = r"""
(function () {
  function first(node) {
    var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    var n = w.nextNode();
    while (n && !n.data.trim()) n = w.nextNode();
    return n;
  }
  var out = {};
  var t = performance.now();
  for (var i = 0; i < 1000; i++) {
    var x = 13 + (i * 37) % 780, y = 7 + (i * 53) % 590;
    if (document.caretPositionFromPoint) document.caretPositionFromPoint(x, y);
    else document.caretRangeFromPoint(x, y);
  }
  out.SetCarettoPoint = performance.now() - t;
  var sel = getSelection();
  var start = first(document.body);
  sel.collapse(start || document.body, 0);
  t = performance.now();
  var lines = 0;
  // Where a line move sticks (at a table, an inline block), the walk goes on from the next
  // text, so that the whole page is walked as the editor walks it.
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (;;) {
    var n = sel.focusNode, o = sel.focusOffset;
    sel.modify("move", "forward", "line");
    var m = sel.focusNode, p = sel.focusOffset;
    var ahead = m !== n ? (n.compareDocumentPosition(m) & Node.DOCUMENT_POSITION_FOLLOWING) : p > o;
    if (!ahead) {
      walker.currentNode = n;
      var next = walker.nextNode();
      while (next && !next.data.trim()) next = walker.nextNode();
      if (!next) break;
      sel.collapse(next, 0);
    }
    if (++lines > 10000000) break;
  }
  out.CaretDownWalk = performance.now() - t;
  out.lines = lines;
  sel.collapse(start || document.body, 0);
  t = performance.now();
  for (var k = 0; k < 10000; k++) sel.modify("move", "forward", "word");
  out.CaretNextWord = performance.now() - t;
  return JSON.stringify(out);
})()
"""


INPUT_SCENARIOS = r"""
(function () {
  var out = {};
  var sel = getSelection();
  var t = performance.now();
  sel.selectAllChildren(document.body);
  var text = sel.toString();
  var html = new XMLSerializer().serializeToString(sel.getRangeAt(0).cloneContents());
  out.SelectAllAndCopy = performance.now() - t;
  out.bytes = text.length + html.length;
  var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  var first = w.nextNode();
  while (first && !first.data.trim()) first = w.nextNode();
  sel.collapse(first || document.body, 0);
  t = performance.now();
  for (var i = 0; i < 1000; i++) sel.modify("extend", "forward", "line");
  out.ShiftDown1000 = performance.now() - t;
  return JSON.stringify(out);
})()
"""

UNDO_SCENARIO = r"""
(function () {
  document.body.contentEditable = "true";
  document.body.focus();
  var sel = getSelection();
  for (var i = 0; i < 30; i++) {
    var p = document.getElementById("p" + i * 33);
    sel.selectAllChildren(p);
    document.execCommand("insertText", false, "changed");
  }
  document.body.offsetHeight;
  var t = performance.now();
  for (var k = 0; k < 30; k++) document.execCommand("undo");
  for (var k = 0; k < 30; k++) document.execCommand("redo");
  document.body.offsetHeight;
  var out = {UndoRedo30: performance.now() - t, bytes: document.body.innerHTML.length};
  return JSON.stringify(out);
})()
"""

FORMAT_SCENARIO = r"""
(function () {
  document.body.contentEditable = "true";
  var sel = getSelection();
  var edits = 0;
  var t = performance.now();
  for (var i = 0; i < 1000; i += 10) {
    var p = document.getElementById("p" + i);
    var text = p.firstChild;
    var mid = text.data.indexOf(" ", Math.floor(text.data.length / 2));
    mid = mid < 0 ? 1 : mid;
    sel.collapse(text, mid);
    document.execCommand("insertParagraph");
    document.body.offsetHeight;
    document.execCommand("delete");
    document.body.offsetHeight;
    edits += 2;
  }
  var ms = performance.now() - t;
  return JSON.stringify({SplitAndJoinBlocks: ms / edits, paragraphs: document.querySelectorAll("p").length});
})()
"""


COMMAND_WORDS = ["lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit",
                 "sed", "do", "eiusmod", "tempor", "incididunt", "labore", "dolore", "magna"]

# One command kind over the page, timed in the page; each command is followed by a layout.
COMMAND_SCENARIO = r"""
(function (kind) {
  document.body.contentEditable = "true";
  document.body.focus();
  var sel = getSelection();
  var n = 0;
  var t = performance.now();
  function word(i) {
    var text = document.getElementById("p" + i).firstChild;
    var a = text.data.indexOf(" ") + 1, b = text.data.indexOf(" ", a);
    var r = document.createRange();
    r.setStart(text, a);
    r.setEnd(text, b);
    sel.removeAllRanges();
    sel.addRange(r);
  }
  if (kind == "bold" || kind == "italic" || kind == "foreColor") {
    for (var i = 0; i < 1000; i += 10) {
      word(i);
      document.execCommand(kind, false, kind == "foreColor" ? "#c00000" : null);
      document.body.offsetHeight;
      n++;
    }
  } else if (kind == "list") {
    sel.selectAllChildren(document.body);
    document.execCommand("insertUnorderedList");
    document.body.offsetHeight;
    document.execCommand("insertUnorderedList");
    document.body.offsetHeight;
    n = 2;
  } else {
    for (var i = 5; i < 1000; i += 10) {
      sel.collapse(document.getElementById("p" + i).firstChild, 0);
      document.execCommand("indent");
      document.body.offsetHeight;
      sel.collapse(document.getElementById("p" + i).firstChild, 0);
      document.execCommand("outdent");
      document.body.offsetHeight;
      n += 2;
    }
  }
  return JSON.stringify({ms: (performance.now() - t) / n, items: document.querySelectorAll("li").length});
})("%s")
"""


def commands_page(path, as_list):
    """The page of bench_editor_commands: 1,000 paragraphs (or items) of twelve words."""
    with open(path, "w") as f:
        f.write("<!DOCTYPE html><html><body style=\"margin:8px;width:784px\">" + ("<ul>" if as_list else ""))
        tag = "li" if as_list else "p"
        for p in range(1000):
            words = " ".join(COMMAND_WORDS[(p * 7 + w * 3) % 16] for w in range(12))
            f.write("<%s id=p%d>%s</%s>" % (tag, p, words, tag))
        f.write(("</ul>" if as_list else "") + "</body></html>")


def corpus_words(corpus, want):
    """The words of the corpus' HTML pages as bench_editor_format reads them: letters only, two to
    fifteen of them, tags skipped, files in name order."""
    words = []
    folder = os.path.join(corpus, "html")
    for name in sorted(f for f in os.listdir(folder) if f.endswith(".html")):
        data = open(os.path.join(folder, name), "rb").read().decode("latin-1")
        w, tag = [], False
        for c in data:
            if c == "<":
                tag = True
            if not tag and ("a" <= c <= "z" or "A" <= c <= "Z"):
                w.append(c)
            elif w:
                if 1 < len(w) < 16:
                    words.append("".join(w))
                w = []
                if len(words) >= want:
                    return words
            if c == ">":
                tag = False
    return words


def format_page(corpus, path):
    words = corpus_words(corpus, 12000)
    if len(words) < 12000:
        sys.exit("browser_edit: not enough corpus words")
    with open(path, "w") as f:
        f.write("<!DOCTYPE html><html><body style=\"margin:8px;width:784px\">")
        for p in range(1000):
            f.write("<p id=p%d>%s</p>" % (p, " ".join(words[p * 12:p * 12 + 12])))
        f.write("</body></html>")


class Pipe:
    def __init__(self, exe, tmp):
        to_child_r, self.to_child = os.pipe()
        self.from_child, from_child_w = os.pipe()

        def fds():
            # The pipe ends may themselves be fds 3 and 4 (closed on exec): copies first.
            a, b = os.dup(to_child_r), os.dup(from_child_w)
            os.dup2(a, 3)
            os.dup2(b, 4)

        cmd = [exe, "--headless", "--disable-gpu", "--no-first-run", "--hide-scrollbars",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--remote-debugging-pipe", "--user-data-dir=" + os.path.join(tmp, "profile"),
               "--window-size=800,600", "about:blank"]
        if os.geteuid() == 0:
            cmd.insert(1, "--no-sandbox")
        self.proc = subprocess.Popen(cmd, close_fds=False, preexec_fn=fds,
                                     stdout=subprocess.DEVNULL, stderr=None if os.environ.get("QV_BROWSER_LOG") else subprocess.DEVNULL)
        os.close(to_child_r)
        os.close(from_child_w)
        self.next_id = 1
        self.buffer = b""

    def send(self, method, params=None, session=None):
        msg = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        self.next_id += 1
        os.write(self.to_child, json.dumps(msg).encode() + b"\0")
        while True:
            answer = self.read()
            if answer.get("id") == msg["id"]:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})

    def read(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_child, 1 << 16)
            if not chunk:
                raise RuntimeError("chromium closed its pipe")
            self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(text)

    def close(self):
        try:
            self.send("Browser.close")
        except RuntimeError:
            pass
        self.proc.wait(timeout=30)


def browser():
    # The program itself rather than Debian's wrapper script, which does not pass fds 3 and 4 on.
    exe = next((p for p in ("/usr/lib/chromium/chromium",) if os.access(p, os.X_OK)), None)
    exe = exe or shutil.which("chromium") or shutil.which("chromium-browser")
    if not exe:
        sys.exit("browser_edit: chromium is not installed")
    return exe


def open_tab(pipe, path):
    """Opens PATH in a new 800 x 600 tab and waits for its load; answers the target and session."""
    target = pipe.send("Target.createTarget", {"url": "about:blank"})["targetId"]
    session = pipe.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
    pipe.send("Emulation.setDeviceMetricsOverride", {"width": 800, "height": 600, "deviceScaleFactor": 1,
                                                     "mobile": False}, session=session)
    pipe.send("Page.enable", session=session)
    pipe.send("Page.navigate", {"url": "file://" + os.path.abspath(path)}, session=session)
    pipe.send("Runtime.evaluate", {"expression": "new Promise(r => document.readyState == 'complete' ? r() :"
                                                 " addEventListener('load', () => r()))",
                                   "awaitPromise": True}, session=session)
    return target, session


def evaluate_on_page(pipe, path, expression):
    """Opens PATH in a new 800 x 600 tab, waits for its load, answers the JSON that EXPRESSION
    evaluates to (a string), and closes the tab."""
    target, session = open_tab(pipe, path)
    value = pipe.send("Runtime.evaluate", {"expression": expression, "returnByValue": True},
                      session=session)["result"]["value"]
    pipe.send("Target.closeTarget", {"targetId": target})
    return json.loads(value)


PLACE_CARET = r"""
(function (i) {
  var p = document.getElementById("p" + i), t = p.firstChild;
  var mid = t.data.indexOf(" ", Math.floor(t.data.length / 2));
  getSelection().collapse(t, mid < 0 ? 0 : mid + 1);
  document.body.focus();
  return JSON.stringify(true);
})(%d)
"""

TYPE_IN_PAGE = r"""
(function (perPlace) {
  var ms = [];
  for (var place = 0; place < 10; place++) {
    var p = document.getElementById("p" + (place * 100 + 50)), t = p.firstChild;
    var mid = t.data.indexOf(" ", Math.floor(t.data.length / 2));
    getSelection().collapse(t, mid < 0 ? 0 : mid + 1);
    for (var k = 0; k < perPlace; k++) {
      var c = k % 7 == 6 ? " " : String.fromCharCode(97 + k % 26);
      var t0 = performance.now();
      document.execCommand("insertText", false, c);
      document.body.offsetHeight;
      ms.push(performance.now() - t0);
    }
  }
  return JSON.stringify(ms);
})(PER_PLACE)
"""

UNDO_TO_START = r"""
(function () {
  var n = 0;
  while (document.body.innerText !== window.__start && n < 200000) { document.execCommand("undo"); n++; }
  return JSON.stringify({undos: n, same: document.body.innerText === window.__start});
})()
"""


# The peer of bench_editor_paste: execCommand("insertHTML") of window.__fragments[k % n] after
# the first space from the middle of paragraph k's text, for each k of window.__places, each
# followed by a forced layout; answers the time of each insertion.
PASTE_SCENARIO = r"""
(function () {
  document.body.contentEditable = "true";
  document.body.focus();
  var sel = getSelection(), ms = [];
  for (var i = 0; i < window.__places.length; i++) {
    var k = window.__places[i], t = document.getElementById("p" + k).firstChild;
    var mid = t.data.indexOf(" ", Math.floor(t.data.length / 2));
    sel.collapse(t, mid < 0 ? 0 : mid + 1);
    var t0 = performance.now();
    document.execCommand("insertHTML", false, window.__fragments[i % window.__fragments.length]);
    void document.body.offsetHeight;
    ms.push(performance.now() - t0);
  }
  return JSON.stringify({ms: ms, scripts: document.querySelectorAll("script").length});
})()
"""


def run_paste(pipe, path, fragments, places):
    """Opens PATH (a page of paragraphs "p0" ...) and inserts FRAGMENTS in turn at PLACES as
    PASTE_SCENARIO does; answers the time of each insertion in ms and the scripts left."""
    target, session = open_tab(pipe, path)
    pipe.send("Runtime.evaluate", {"expression": "window.__fragments = %s; window.__places = %s; 0" %
                                   (json.dumps(fragments), json.dumps(places))}, session=session)
    value = pipe.send("Runtime.evaluate", {"expression": PASTE_SCENARIO, "returnByValue": True},
                      session=session)["result"]["value"]
    pipe.send("Target.closeTarget", {"targetId": target})
    return json.loads(value)


def quantiles(ms):
    ms = sorted(ms)
    return ms[len(ms) // 2], ms[min(len(ms) - 1, len(ms) * 99 // 100)]


def run_typing(pipe, path, per_place):
    """One round of the typing peer: the wall time per key over the pipe, the time per key inside
    the page, and the undo count back to the start."""
    import time
    out = {}
    for mode in ("pipe", "page"):
        target, session = open_tab(pipe, path)

        def ev(expr):
            return json.loads(pipe.send("Runtime.evaluate", {"expression": expr, "returnByValue": True},
                                        session=session)["result"]["value"])
        ev("document.body.contentEditable = 'true'; window.__start = document.body.innerText; JSON.stringify(1)")
        if mode == "pipe":
            ms = []
            for place in range(10):
                ev(PLACE_CARET % (place * 100 + 50))
                for k in range(per_place):
                    c = " " if k % 7 == 6 else chr(97 + k % 26)
                    t0 = time.perf_counter()
                    pipe.send("Input.insertText", {"text": c}, session=session)
                    pipe.send("Runtime.evaluate", {"expression": "document.body.offsetHeight"}, session=session)
                    ms.append((time.perf_counter() - t0) * 1000)
        else:
            ms = ev(TYPE_IN_PAGE.replace("PER_PLACE", str(per_place)))
        out[mode] = quantiles(ms)
        out[mode + "_undo"] = ev(UNDO_TO_START)
        pipe.send("Target.closeTarget", {"targetId": target})
    return out


def run_page(pipe, path):
    return evaluate_on_page(pipe, path, SCENARIOS)


def run_input(exe, path, rounds):
    """The scenarios of bench_editor_input, N rounds each; the medians as benchmark results."""
    results = []
    with tempfile.TemporaryDirectory() as tmp:
        paragraphs = os.path.join(tmp, "paragraphs.html")
        with open(paragraphs, "w", encoding="utf-8") as f:
            f.write("".join("<p id=p%d>paragraph %d of the page</p>" % (i, i) for i in range(1000)))
        pipe = Pipe(exe, tmp)
        try:
            runs = [evaluate_on_page(pipe, path, INPUT_SCENARIOS) for _ in range(rounds)]
            runs = [dict(r, **evaluate_on_page(pipe, paragraphs, UNDO_SCENARIO)) for r in runs]
        finally:
            pipe.close()
    for scenario in ("SelectAllAndCopy", "ShiftDown1000", "UndoRedo30"):
        ms = statistics.median(r[scenario] for r in runs)
        print("chromium/%s: %.3f ms" % (scenario, ms))
        results.append({"name": "chromium/" + scenario, "real_time": ms, "time_unit": "ms", "run_type": "iteration"})
    return results


def main():
    args = sys.argv[1:]
    out, rounds, cases, input_mode, fmt, typing, keys, commands = None, 3, [], False, False, False, 1000, False
    corpus = os.environ.get("QV_CORPUS") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "corpus")
    i = 0
    while i < len(args):
        if args[i] == "--input":
            input_mode = True
            i += 1
        elif args[i] == "--format":
            fmt = True
            i += 1
        elif args[i] == "--typing":
            typing = True
            i += 1
        elif args[i] == "--keys" and i + 1 < len(args):
            keys = max(1, int(args[i + 1]))
            i += 2

        elif args[i] == "--commands":
            commands = True
            i += 1
        elif args[i] == "--corpus" and i + 1 < len(args):
            corpus = args[i + 1]
            i += 2
        elif args[i] == "--json" and i + 1 < len(args):
            out = args[i + 1]
            i += 2
        elif args[i] == "--rounds" and i + 1 < len(args):
            rounds = max(1, int(args[i + 1]))
            i += 2
        elif "=" in args[i]:
            cases.append(args[i].split("=", 1))
            i += 1
        elif input_mode and not cases:
            cases.append(("", args[i]))
            i += 1
        else:
            sys.exit(__doc__)
    if input_mode and len(cases) != 1:
        sys.exit(__doc__)
    exe = browser()
    results = []
    if input_mode:
        results = run_input(exe, cases[0][1], rounds)
        if out:
            with open(out, "w") as f:
                json.dump({"benchmarks": results}, f, indent=1)
        return
    with tempfile.TemporaryDirectory() as tmp:
        pipe = Pipe(exe, tmp)
        try:
            if typing:
                page = os.path.join(tmp, "typing.html")
                format_page(corpus, page)
                runs = [run_typing(pipe, page, keys) for _ in range(rounds)]
                for mode in ("pipe", "page"):
                    med = statistics.median(r[mode][0] for r in runs)
                    p99 = statistics.median(r[mode][1] for r in runs)
                    undo = runs[0][mode + "_undo"]
                    print("chromium/TypeAtTenPlaces/%s: median %.4f ms, p99 %.4f ms per key (undos to the start: %d, text"
                          " equal: %s)" % (mode, med, p99, undo["undos"], undo["same"]))
                    results.append({"name": "chromium/TypeAtTenPlaces/" + mode, "real_time": med, "p99": p99,
                                    "time_unit": "ms", "run_type": "iteration"})
            if fmt:
                page = os.path.join(tmp, "format.html")
                format_page(corpus, page)
                runs = [evaluate_on_page(pipe, page, FORMAT_SCENARIO) for _ in range(rounds)]
                ms = statistics.median(r["SplitAndJoinBlocks"] for r in runs)
                print("chromium/SplitAndJoinBlocks/format: %.4f ms per edit (paragraphs after: %d)" %
                      (ms, runs[0]["paragraphs"]))
                results.append({"name": "chromium/SplitAndJoinBlocks/format", "real_time": ms,
                                "time_unit": "ms", "run_type": "iteration"})
            if commands:
                plain, items = os.path.join(tmp, "commands.html"), os.path.join(tmp, "commands_list.html")
                commands_page(plain, False)
                commands_page(items, True)
                for name, kind, page in (("Bold", "bold", plain), ("Italic", "italic", plain),
                                         ("Colour", "foreColor", plain), ("ListAndUnlist", "list", plain),
                                         ("IndentOutdent", "indent", items)):
                    runs = [evaluate_on_page(pipe, page, COMMAND_SCENARIO % kind) for _ in range(rounds)]
                    ms = statistics.median(r["ms"] for r in runs)
                    print("chromium/%s/commands: %.4f ms per command" % (name, ms))
                    results.append({"name": "chromium/%s/commands" % name, "real_time": ms,
                                    "time_unit": "ms", "run_type": "iteration"})
            for case, path in cases:
                runs = [run_page(pipe, path) for _ in range(rounds)]
                for scenario in ("SetCarettoPoint", "CaretDownWalk", "CaretNextWord"):
                    ms = statistics.median(r[scenario] for r in runs)
                    print("chromium/%s/%s: %.3f ms (lines %d)" % (scenario, case, ms, runs[0]["lines"]))
                    results.append({"name": "chromium/%s/%s" % (scenario, case), "real_time": ms,
                                    "time_unit": "ms", "run_type": "iteration"})
        finally:
            pipe.close()
    if out:
        with open(out, "w") as f:
            json.dump({"benchmarks": results}, f, indent=1)


if __name__ == "__main__":
    main()
