#!/usr/bin/env python3
"""Typing in our editor and in Chromium's contenteditable, compared by the text left:

    tools/typing_fidelity.py QVTOOL [--json OUT] [--verbose]

Each case is a small page and an edit script (tools/edit_fidelity.py): text typed, Enter in a
paragraph, a list item, a pre block and a table cell, Shift+Enter, Backspace and Delete at the
edges of blocks, typing over a selection, Tab in a table and select all with delete. Ours runs
through `qvtool edit` (typed characters as key presses, the keys as the desktop delivers them);
Chromium's in a contenteditable body over the DevTools pipe (Input.insertText and
Input.dispatchKeyEvent; its Tab leaves the page, so there the caret goes to the next cell's
start). Compared: the text of every drawn line, a placeholder (our no-break space, Chromium's
"br") an empty line. The cases whose difference is by design are marked and counted apart; a
case that agrees but for the first letter of a line that our Enter or space capitalised (the
typing corrections' sentence capitals) counts as by design too. Our markup is also opened in
Chromium, to show where another program would draw it otherwise. Prints one line per case and the
number that agree.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import edit_fidelity  # noqa: E402

P2 = "<p>one</p><p>two</p>"
CELLS = "<table><tr><td>a b</td><td>c</td></tr></table>"
# The start of the paragraph after a table. Moving there character by character counts
# differently: from a cell's end our caret goes to after the next cell's first character (cells
# side by side are one line to it), Chromium's to before it.
AFTER_TABLE = ("do", "command CaretEnd\ncommand CaretParaStart",
               "getSelection().modify('move', 'forward', 'documentboundary');"
               " getSelection().modify('move', 'backward', 'paragraphboundary')")

# name, page body, steps, difference by design
CASES = [
    ("typing in a word", "<p>one two</p>", [("move", 3), ("type", "abc")], None),
    ("typing at the start", "<p>one two</p>", [("move", 0), ("type", "X")], None),
    ("typing at the end after a bold word", "<p>one <b>two</b></p>", [("end",), ("type", "s")], None),
    ("a space before a comma", "<p>word</p>", [("end",), ("type", " ,")],
     "a space typed before a comma is taken away (\"word ,\" becomes \"word,\")"),
    ("Enter in a paragraph", "<p>one two</p>", [("move", 4), ("key", "Enter")], None),
    ("Enter at a paragraph's end", P2, [("move", 3), ("key", "Enter")], None),
    ("Enter at a paragraph's end and typing", P2, [("move", 3), ("key", "Enter"), ("type", "x")], None),
    ("Enter at a paragraph's start", P2, [("move", 4), ("key", "Enter")], None),
    ("Enter in a list item", "<ul><li>one two</li></ul>", [("move", 4), ("key", "Enter"), ("type", "x")], None),
    ("Enter at a list's end", "<ul><li>one</li></ul>", [("end",), ("key", "Enter"), ("type", "x")], None),
    ("Enter twice at a list's end", "<ul><li>one</li></ul><p>after</p>",
     [("move", 3), ("key", "Enter"), ("key", "Enter"), ("type", "x")], None),
    ("Enter in a heading", "<h2>title text</h2>", [("move", 5), ("key", "Enter"), ("type", "x")], None),
    ("Enter in pre", "<pre>  line one</pre>", [("end",), ("key", "Enter"), ("type", "x")], None),
    ("Enter in a cell", CELLS, [("move", 2), ("key", "Enter"), ("type", "x")], None),
    ("Shift+Enter in a paragraph", "<p>one two</p>", [("move", 4), ("key", "Enter", True)], None),
    ("Shift+Enter at the end and typing", "<p>one two</p>", [("end",), ("key", "Enter", True), ("type", "x")], None),
    ("Backspace at a paragraph's start", P2, [("move", 4), ("key", "Backspace")], None),
    ("Delete at a paragraph's end", P2, [("move", 3), ("key", "Delete")], None),
    ("Backspace at the document's start", P2, [("move", 0), ("key", "Backspace")], None),
    ("Delete at the document's end", P2, [("end",), ("key", "Delete")], None),
    ("Backspace at a heading's start", "<p>one</p><h2>two</h2>", [("move", 4), ("key", "Backspace")], None),
    ("Backspace at an item's start", "<p>x</p><ul><li>a</li><li>b</li></ul>", [("move", 4), ("key", "Backspace")], None),
    ("Delete at a cell's end", CELLS, [("move", 3), ("key", "Delete")], None),
    ("Delete before a table", "<p>a</p>" + CELLS, [("move", 1), ("key", "Delete")],
     "Delete at the end of a paragraph before a table leaves the table and the paragraph as they are"),
    ("Backspace after a table", CELLS + "<p>after</p>", [AFTER_TABLE, ("key", "Backspace")], None),
    ("Delete in a cell's empty line", "<table><tr><td>a<br>b</td></tr></table>", [("move", 1), ("key", "Delete")], None),
    ("typing over a selection", "<p>one two three</p>", [("move", 4), ("extend", 3), ("type", "X")], None),
    ("typing over a selection across paragraphs", "<p>one two</p><p>three four</p>",
     [("move", 4), ("extend", 9), ("type", "X")], "the blocks of the selection's ends stay apart"),
    ("Tab in a table and typing", "<table><tr><td>a</td><td>b</td></tr></table>",
     [("move", 0), ("tab",), ("type", "X")], None),
    ("Delete at an item's end", "<ul><li>a</li><li>b</li></ul>", [("move", 1), ("key", "Delete")], None),
    ("Backspace after a line break", "<p>a<br>b</p>", [("move", 2), ("key", "Backspace")], None),
    ("Shift+Enter in a list item", "<ul><li>one two</li></ul>", [("move", 4), ("key", "Enter", True), ("type", "x")], None),
    ("Enter in the middle of pre", "<pre>ab cd</pre>", [("move", 3), ("key", "Enter")], None),
    ("typing on an empty line", "<p>a</p><p>&nbsp;</p><p>b</p>", [("move", 2), ("type", "x")], None),
    ("Backspace on an empty line", "<p>a</p><p>&nbsp;</p><p>b</p>", [("move", 2), ("key", "Backspace")], None),
    ("Delete on an empty line", "<p>a</p><p>&nbsp;</p><p>b</p>", [("move", 2), ("key", "Delete")],
     "our empty line holds the placeholder, which Delete joins with the next line; Chromium's no-break space is a"
     " character it deletes, leaving the empty paragraph"),
    ("typing two blanks", "<p>a</p>", [("end",), ("type", "  b")], None),
    ("typing over bold and plain", "<p>one <b>two</b> three</p>", [("move", 2), ("extend", 6), ("type", "X")], None),
    ("Backspace at a cell's start", CELLS, [("move", 4), ("key", "Backspace")], None),
    ("typing after a link", '<p><a href="#x">link</a></p>', [("end",), ("type", "s")], None),
    ("Backspace at a paragraph's start after a list", "<ul><li>a</li><li>b</li></ul><p>c</p>",
     [("move", 4), ("key", "Backspace")], None),
    ("Delete at the last item's end before a paragraph", "<ul><li>a</li><li>b</li></ul><p>c</p>",
     [("move", 3), ("key", "Delete")], None),
    ("Enter at an item's start", "<ul><li>a</li><li>b</li></ul>", [("move", 2), ("key", "Enter"), ("type", "x")], None),
    ("Enter in bold in an item", "<ul><li>o<b>ne tw</b>o</li></ul>", [("move", 3), ("key", "Enter"), ("type", "x")], None),
    ("typing over a selection across items", "<ul><li>one</li><li>two</li><li>three</li></ul>",
     [("move", 2), ("extend", 6), ("type", "X")], "the blocks of the selection's ends stay apart"),
    ("Delete from a paragraph into a list", "<p>one</p><ul><li>two</li><li>three</li></ul>",
     [("move", 2), ("extend", 4), ("key", "Delete")], "the blocks of the selection's ends stay apart"),
    ("Backspace at a quote's start", "<p>a</p><blockquote><p>b</p></blockquote>", [("move", 2), ("key", "Backspace")], None),
    ("Delete at a heading's end", "<h1>one</h1><p>two</p>", [("move", 3), ("key", "Delete")], None),
    ("Backspace after an emoji in an item", "<ul><li>a\U0001F600</li></ul>", [("end",), ("key", "Backspace")], None),
    ("Shift+Enter at an item's end and typing", "<ul><li>one</li><li>two</li></ul>",
     [("move", 3), ("key", "Enter", True), ("type", "x")], None),
    ("typing over a whole paragraph's text", "<p>one</p><p>two</p>", [("move", 0), ("extend", 3), ("type", "X")], None),
    ("Backspace twice joining three paragraphs", "<p>a</p><p>b</p><p>c</p>",
     [("move", 4), ("key", "Backspace"), ("move", 2), ("key", "Backspace")], None),
    ("select all and Backspace", "<h1>title</h1><p>one <b>two</b></p><ul><li>three</li></ul>",
     [("all",), ("key", "Backspace")], None),
    ("select all and typing", "<h1>title</h1><p>one <b>two</b></p>", [("all",), ("type", "new")], None),
]


def run(qvtool, pipe, tmp, verbose):
    results, same, by_design, saved_same = [], 0, 0, 0
    for name, body, steps, design in CASES:
        ours, our_html = edit_fidelity.ours(qvtool, tmp, body, steps)
        theirs, their_html = edit_fidelity.theirs(pipe, tmp, body, steps)
        a, b = edit_fidelity.texts(ours), edit_fidelity.texts(theirs)
        match = a == b
        # Our markup as Chromium draws it.
        saved = edit_fidelity.texts(edit_fidelity.drawn_by_chromium(pipe, tmp, our_html))
        saved_same += saved == a
        if saved != a:
            print("    our markup drawn by Chromium: %r" % saved)
        if not match and not design and edit_fidelity.uncapitalised(a) == edit_fidelity.uncapitalised(b):
            design = "our typing corrections capitalise a line's first word"
        same += match
        by_design += (not match) and design is not None
        verdict = "same" if match else "by design" if design else "DIFFERENT"
        print("%-44s %-10s ours=%r chromium=%r" % (name, verdict, a, b))
        if not match and design:
            print("%44s %s" % ("", design))
        if not match and verbose:
            print("    ours:     %s\n    chromium: %s" % (our_html.strip(), their_html.strip()))
        results.append({"case": name, "ours": a, "chromium": b, "same": match,
                        "by_design": None if match else design, "ours_html": our_html,
                        "chromium_html": their_html})
    print("%d of %d scripts leave Chromium's text; %d differ by design, %d differ" %
          (same, len(CASES), by_design, len(CASES) - same - by_design))
    print("our markup drawn by Chromium: %d of %d give our editor's text" % (saved_same, len(CASES)))
    return results


def main():
    edit_fidelity.main_with(__doc__, run)


if __name__ == "__main__":
    main()
