#!/usr/bin/env python3
"""The common ground of the editing fidelity scripts (split_fidelity.py, typing_fidelity.py,
command_fidelity.py): one edit script run in our editor and in Chromium's contenteditable, and
what each engine then draws read back in one shape.

An edit script is a list of steps:

    ("move", N)            the caret from the document's start N characters forward
    ("end",)               the caret to the document's end
    ("extend", N)          the selection extended N characters forward
    ("all",)               select all
    ("type", TEXT)         TEXT typed (ours: each UTF-16 unit as a key; Chromium: Input.insertText)
    ("key", NAME, SHIFT)   Enter, Backspace or Delete pressed (Chromium: Input.dispatchKeyEvent)
    ("tab",)               Tab in a cell: ours the key; Chromium moves the caret to the start of
                           the next cell (its Tab leaves the page)
    ("do", OURS, JS)       OURS, a line of `qvtool edit`, against the script JS run in the page

Ours runs through `qvtool edit` with its `text-styles` action at the end; Chromium's in a tab of
800 x 600 over the DevTools pipe (tools/browser_edit.py), with a walker over the body that reads
the same values from getComputedStyle. Both answer a list of items: a text with its block (the
nearest ancestor that is not inline), list level, list item, kept white space, weight, slant,
decoration lines and colour, or a line break of a block.
"""

import json
import os
import re
import subprocess
import sys
import tempfile

import browser_edit

KEYS = {"Enter": (13, "\r"), "Backspace": (8, ""), "Delete": (46, "")}

WALK = r"""
(function () {
  var items = [], blocks = new Map();
  function blockElement(n) {
    var b = n.parentElement;
    while (b && b !== document.body && getComputedStyle(b).display === "inline") b = b.parentElement;
    return b;
  }
  function blockOf(n) {
    var b = blockElement(n);
    if (!blocks.has(b)) blocks.set(b, blocks.size);
    return blocks.get(b);
  }
  function hex(v) {
    var m = /rgba?\(([^)]*)\)/.exec(v);
    if (!m) return v;
    return "#" + m[1].split(",").slice(0, 3).map(function (s) {
      return ("0" + Math.round(parseFloat(s)).toString(16)).slice(-2);
    }).join("");
  }
  var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
  for (var n = w.nextNode(); n; n = w.nextNode()) {
    if (n.nodeType === 1) {
      if (n.tagName === "BR") items.push({br: 1, block: blockOf(n)});
      continue;
    }
    var p = n.parentElement, cs = getComputedStyle(p);
    if (!p.getClientRects().length && cs.display !== "contents") continue;
    var lists = 0, item = 0, under = 0, through = 0;
    for (var a = p; a; a = a.parentElement) {
      if (a.tagName === "UL" || a.tagName === "OL") lists++;
      if (a.tagName === "LI") item = 1;
      var d = getComputedStyle(a).textDecorationLine;
      if (/underline/.test(d)) under = 1;
      if (/line-through/.test(d)) through = 1;
    }
    var ws = getComputedStyle(blockElement(n) || document.body).whiteSpace;
    items.push({block: blockOf(n), list: lists, item: item, pre: /^pre/.test(ws) ? 1 : 0,
                weight: parseInt(cs.fontWeight, 10), italic: cs.fontStyle === "normal" ? 0 : 1,
                under: under, through: through, color: hex(cs.color), text: n.data});
  }
  return JSON.stringify(items);
})()
"""

NEXT_CELL = r"""
(function () {
  var s = getSelection(), n = s.focusNode;
  var cell = n && (n.nodeType === 1 ? n : n.parentElement).closest("td,th");
  if (cell) {
    var cells = Array.prototype.slice.call(cell.closest("table").querySelectorAll("td,th"));
    var next = cells[cells.indexOf(cell) + 1];
    if (next) {
      var r = document.createRange();
      r.selectNodeContents(next);
      r.collapse(true);
      s.removeAllRanges();
      s.addRange(r);
    }
  }
  return "1";
})()
"""

# The document's first caret place, before its first character as our CaretStart puts it (the
# body's start lies before a leading table, one move away from its first cell).
FIRST_PLACE = ("{ const w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT); let n = w.nextNode();"
               " while (n && !n.data.trim()) n = w.nextNode();"
               " if (n) s.collapse(n, n.data.length - n.data.replace(/^\\s+/, '').length);"
               " else s.collapse(document.body, 0); }")

ESCAPE = re.compile(r'\\(["\\nrt]|u[0-9A-F]{4})')


def unquote(text):
    def one(m):
        c = m.group(1)
        return {'"': '"', "\\": "\\", "n": "\n", "r": "\r", "t": "\t"}.get(c) or chr(int(c[1:], 16))
    return ESCAPE.sub(one, text)


def write_page(path, body, editable):
    with open(path, "w", encoding="utf-8") as f:
        f.write("<!DOCTYPE html><html><body%s>%s</body></html>" % (" contenteditable" if editable else "", body))


def our_script(steps):
    lines = []
    for step in steps:
        kind = step[0]
        if kind == "move":
            lines += ["command CaretStart"] + ["key Right"] * step[1]
        elif kind == "end":
            lines.append("command CaretEnd")
        elif kind == "extend":
            lines += ["key Right shift"] * step[1]
        elif kind == "all":
            lines.append("select-all")
        elif kind == "type":
            lines.append("type " + step[1])
        elif kind == "key":
            lines.append("key %s%s" % (step[1], " shift" if len(step) > 2 and step[2] else ""))
        elif kind == "tab":
            lines.append("key Tab")
        elif kind == "do":
            lines.append(step[1])
        else:
            raise ValueError(kind)
    return "\n".join(lines + ["text-styles"]) + "\n"


ITEM = re.compile(r'^text (.*?) "(.*)"$')


def ours(qvtool, tmp, body, steps):
    """Runs STEPS in our editor on BODY; answers the items and the markup it leaves."""
    page = os.path.join(tmp, "page.html")
    write_page(page, body, False)
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    run = subprocess.run([qvtool, "edit", page, "-"], input=our_script(steps).encode("utf-8"),
                         capture_output=True, env=env)
    if run.returncode:
        raise RuntimeError("qvtool edit: " + run.stderr.decode("utf-8", "replace").strip())
    out = run.stdout.decode("utf-8")
    items = []
    for line in out[:out.index("\nhtml\n")].split("\n"):
        if line.startswith("br "):
            items.append({"br": 1, "block": int(line.split("block=")[1])})
            continue
        m = ITEM.match(line)
        if not m:
            continue
        fields = dict(f.split("=", 1) for f in m.group(1).split() if "=" in f)
        item = {k: (v if k == "color" else int(v)) for k, v in fields.items()}
        item["text"] = unquote(m.group(2))
        items.append(item)
    return items, out[out.index("\nhtml\n") + 6:]


def key_event(pipe, session, name, shift):
    code, text = KEYS[name]
    params = {"key": name, "code": name, "windowsVirtualKeyCode": code, "nativeVirtualKeyCode": code,
              "modifiers": 8 if shift else 0}
    pipe.send("Input.dispatchKeyEvent", dict(params, type="keyDown", text=text) if text else
              dict(params, type="rawKeyDown"), session=session)
    pipe.send("Input.dispatchKeyEvent", dict(params, type="keyUp"), session=session)


def theirs(pipe, tmp, body, steps):
    """Runs STEPS in Chromium's contenteditable body holding BODY; answers the items and the
    body's markup."""
    page = os.path.join(tmp, "chromium.html")
    write_page(page, body, True)
    target, session = browser_edit.open_tab(pipe, page)

    def js(expression):
        answer = pipe.send("Runtime.evaluate", {"expression": expression, "returnByValue": True},
                           session=session)
        if "exceptionDetails" in answer:
            raise RuntimeError("page: %s" % answer["exceptionDetails"])
        return answer["result"].get("value")
    try:
        pipe.send("Emulation.setFocusEmulationEnabled", {"enabled": True}, session=session)
        js("document.body.focus(); const s = getSelection(); %s '1'" % FIRST_PLACE)
        for step in steps:
            kind = step[0]
            if kind == "move":
                js("(() => { const s = getSelection(); %s"
                   " for (let i = 0; i < %d; ++i) s.modify('move', 'forward', 'character'); return '1'; })()" %
                   (FIRST_PLACE, step[1]))
            elif kind == "end":
                js("getSelection().modify('move', 'forward', 'documentboundary'); '1'")
            elif kind == "extend":
                js("(() => { const s = getSelection();"
                   " for (let i = 0; i < %d; ++i) s.modify('extend', 'forward', 'character'); return '1'; })()" % step[1])
            elif kind == "all":
                js("document.execCommand('selectAll'); '1'")
            elif kind == "type":
                pipe.send("Input.insertText", {"text": step[1]}, session=session)
            elif kind == "key":
                key_event(pipe, session, step[1], len(step) > 2 and step[2])
            elif kind == "tab":
                js(NEXT_CELL)
            elif kind == "do":
                js("(() => { %s; return '1'; })()" % step[2])
            else:
                raise ValueError(kind)
        items = json.loads(js(WALK))
        markup = js("document.body.innerHTML")
    finally:
        pipe.send("Target.closeTarget", {"targetId": target})
    return items, markup


def drawn_by_chromium(pipe, tmp, markup):
    """The items Chromium draws for a whole document of our markup (what another program shows
    of the page our editor saved)."""
    page = os.path.join(tmp, "ours_in_chromium.html")
    with open(page, "w", encoding="utf-8") as f:
        f.write("<!DOCTYPE html>" + markup)
    return browser_edit.evaluate_on_page(pipe, page, WALK)


def style_of(item, fields):
    return tuple(item.get(f) for f in fields)


def lines(items, fields=()):
    """The drawn lines: each a list of (text, style, kept) pieces, style the item's FIELDS, kept
    whether its white space is kept. A line
    break ends a line (an empty one too); a block's last line is there when something stands in
    it; kept white space splits at its line feeds; blanks at a line's start count for nothing."""
    out, line, is_open, block = [], [], False, None
    for it in items:
        if it["block"] != block:
            if is_open:
                out.append(line)
            line, is_open, block = [], False, it["block"]
        if it.get("br"):
            out.append(line)
            line, is_open = [], False
            continue
        style = style_of(it, fields)
        text = it["text"].replace("\r\n", "\n").replace("\r", "\n")
        if it.get("pre"):
            parts = text.split("\n")
            for k, part in enumerate(parts):
                if k:
                    out.append(line)
                    line, is_open = [], False
                # A line feed opens its next line only for what follows it in the block.
                if part:
                    line.append((part, style, True))
                    is_open = True
        else:
            if not is_open and not text.replace("\u00a0", "x").strip():
                continue
            line.append((text, style, False))
            is_open = True
    if is_open:
        out.append(line)
    return out


def line_text(line):
    """A line's text with no-break spaces as blanks; outside kept white space tabs are blanks,
    runs of blanks one and none at the ends, so a placeholder (a lone no-break space) is an
    empty line."""
    text = "".join(t for t, _, _ in line).replace("\u00a0", " ")
    return text.rstrip() if any(kept for _, _, kept in line) else " ".join(text.split())


def texts(items):
    return [line_text(l) for l in lines(items)]


def words(items, fields):
    """Every word (a run of characters between blanks) of every line with its styled pieces:
    [(word, ((piece, style), ...)), ...]."""
    out = []
    for line in lines(items, fields):
        word, pieces = "", []
        for text, style, _ in line + [(" ", None, False)]:
            for c in text:
                if c.isspace():
                    if word:
                        out.append((word, tuple(pieces)))
                    word, pieces = "", []
                    continue
                word += c
                if pieces and pieces[-1][1] == style:
                    pieces[-1] = (pieces[-1][0] + c, style)
                else:
                    pieces.append((c, style))
    return out


def uncapitalised(texts, words=()):
    """TEXTS (and the WORDS of those lines) with the first letter of every line in lower case:
    what is left to compare where our typing corrections capitalised a line's first word."""
    def low(s):
        return s[:1].lower() + s[1:]
    firsts, k = set(), 0
    for line in texts:
        firsts.add(k)
        k += len(line.split())
    return ([low(t) for t in texts],
            [(low(w), ((low(p[0][0]), p[0][1]),) + p[1:]) if i in firsts and p else (w, p)
             for i, (w, p) in enumerate(words)])


def main_with(doc, run):
    """The command line the scripts share, QVTOOL [--json OUT] [--verbose]: RUN(qvtool, pipe, tmp,
    verbose) runs the cases with a Chromium of its own and answers the results, which --json
    writes to OUT."""
    args = sys.argv[1:]
    if not args or args[0].startswith("-"):
        sys.exit(doc)
    out = args[args.index("--json") + 1] if "--json" in args else None
    with tempfile.TemporaryDirectory() as tmp:
        pipe = browser_edit.Pipe(browser_edit.browser(), tmp)
        try:
            results = run(args[0], pipe, tmp, "--verbose" in args)
        finally:
            pipe.close()
    if out:
        with open(out, "w", encoding="utf-8") as f:
            json.dump(results, f, indent=1)
