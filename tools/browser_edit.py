#!/usr/bin/env python3
"""Drives headless Chromium over its DevTools pipe, as the peer of the editor benchmarks:

    tools/browser_edit.py [--input] [--json OUT] [--rounds N] CASE=FILE.html...

Chromium starts with --remote-debugging-pipe: it reads commands on fd 3 and writes answers and
events on fd 4, each a JSON text ended by a NUL byte. Each page is opened in a tab of 800 x 600;
then, timed inside the page with performance.now(), the scenarios of bench_editor_caret run:
1,000 caretPositionFromPoint at the points the benchmark clicks (SetCarettoPoint), a walk of
getSelection().modify("move", "forward", "line") from the start to the end (CaretDownWalk) and
10,000 modify("move", "forward", "word") from the start (CaretNextWord). The median of N rounds
(3) is printed per case in ms; --json writes them in Google Benchmark's shape, named
"chromium/SCENARIO/CASE", for bench/ratio_table.py. Later editor scenarios add their commands
(Input.insertText, Input.dispatchKeyEvent) through the same session. With --input the
scenarios of bench_editor_input run instead (see INPUT_SCENARIOS), and the undo scenario on a
page of 1,000 editable paragraphs made for the run.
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


# The scenarios of bench_editor_input (with --input), timed inside the page: select all and copy
# (the selection's text and the markup of its contents), 1,000 line extensions from the top, and
# on a page of 1,000 editable paragraphs 30 replaced paragraphs, undone and redone.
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
  var n = w.nextNode();
  while (n && !n.data.trim()) n = w.nextNode();
  sel.collapse(n || document.body, 0);
  t = performance.now();
  for (var i = 0; i < 1000; i++) sel.modify("extend", "forward", "line");
  out.ShiftDown1000 = performance.now() - t;
  return JSON.stringify(out);
})()
"""

UNDO_SCENARIO = r"""
(function () {
  var sel = getSelection();
  document.body.focus();
  for (var i = 0; i < 30; i++) {
    var p = document.getElementById("p" + i * 33);
    sel.selectAllChildren(p);
    document.execCommand("insertText", false, "changed");
  }
  var t = performance.now();
  for (var k = 0; k < 30; k++) document.execCommand("undo");
  for (var k = 0; k < 30; k++) document.execCommand("redo");
  return JSON.stringify({UndoRedo30: performance.now() - t});
})()
"""


def paragraphs_page(tmp):
    """The editable page of bench_editor_input's undo scenario: 1,000 paragraphs."""
    path = os.path.join(tmp, "paragraphs.html")
    with open(path, "w") as f:
        f.write("<body contenteditable>" + "".join(
            "<p id=p%d>paragraph %d of the page</p>" % (i, i) for i in range(1000)) + "</body>")
    return path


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


def evaluate_on_page(pipe, path, expression):
    """Opens PATH in a new 800 x 600 tab, waits for its load, answers the JSON that EXPRESSION
    evaluates to (a string), and closes the tab."""
    target = pipe.send("Target.createTarget", {"url": "about:blank"})["targetId"]
    session = pipe.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
    pipe.send("Emulation.setDeviceMetricsOverride", {"width": 800, "height": 600, "deviceScaleFactor": 1,
                                                     "mobile": False}, session=session)
    pipe.send("Page.enable", session=session)
    pipe.send("Page.navigate", {"url": "file://" + os.path.abspath(path)}, session=session)
    pipe.send("Runtime.evaluate", {"expression": "new Promise(r => document.readyState == 'complete' ? r() :"
                                                 " addEventListener('load', () => r()))",
                                   "awaitPromise": True}, session=session)
    value = pipe.send("Runtime.evaluate", {"expression": expression, "returnByValue": True},
                      session=session)["result"]["value"]
    pipe.send("Target.closeTarget", {"targetId": target})
    return json.loads(value)


def run_page(pipe, path):
    return evaluate_on_page(pipe, path, SCENARIOS)


def main():
    args = sys.argv[1:]
    out, rounds, cases, inputs = None, 3, [], False
    i = 0
    while i < len(args):
        if args[i] == "--input":
            inputs = True
            i += 1
        elif args[i] == "--json" and i + 1 < len(args):
            out = args[i + 1]
            i += 2
        elif args[i] == "--rounds" and i + 1 < len(args):
            rounds = max(1, int(args[i + 1]))
            i += 2
        elif "=" in args[i]:
            cases.append(args[i].split("=", 1))
            i += 1
        else:
            sys.exit(__doc__)
    exe = browser()
    results = []
    with tempfile.TemporaryDirectory() as tmp:
        pipe = Pipe(exe, tmp)
        try:
            if inputs:
                def record(scenario, case, runs):
                    ms = statistics.median(r[scenario] for r in runs)
                    print("chromium/%s/%s: %.3f ms" % (scenario, case, ms))
                    results.append({"name": "chromium/%s/%s" % (scenario, case), "real_time": ms,
                                    "time_unit": "ms", "run_type": "iteration"})
                for case, path in cases:
                    runs = [evaluate_on_page(pipe, path, INPUT_SCENARIOS) for _ in range(rounds)]
                    record("SelectAllAndCopy", case, runs)
                    record("ShiftDown1000", case, runs)
                page = paragraphs_page(tmp)
                record("UndoRedo30", "paragraphs",
                       [evaluate_on_page(pipe, page, UNDO_SCENARIO) for _ in range(rounds)])
                cases = []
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
