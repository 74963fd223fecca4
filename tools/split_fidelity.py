#!/usr/bin/env python3
"""Splitting a formatted paragraph in our editor and in Chromium's contenteditable, compared:

    tools/split_fidelity.py QVTOOL [--json OUT] [--verbose]

Each fixture is a small page of nested formatting ("b", "i", "u", "s", spans of a colour and a
font size, "font"); it is split at every caret place from its start to its end, 100 places in
all. Ours: the caret moved from the start by N characters (Right keys) and Enter (`qvtool edit`);
Chromium's: a collapsed selection moved N characters by getSelection().modify and
execCommand("insertParagraph"). Compared: the text of every drawn line (both halves, an empty
paragraph as an empty line) and every word's weight, slant, decoration lines and colour as each
engine computes them (tools/edit_fidelity.py reads both documents). The markup may differ; our
markup is also opened in Chromium, to show where another program would draw it otherwise.

Our Enter capitalises the first word of the line it ends when that word starts the line (the
typing corrections' sentence capitals; Chromium corrects nothing): a place where the two agree
but for the first letters of lines is counted as a difference by design. Prints each place that
differs (with --verbose the markup of both), each fixture's counts and the totals.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import edit_fidelity  # noqa: E402

FIELDS = ("weight", "italic", "under", "through", "color")

# name, page body; every caret place of it is a split point.
FIXTURES = [
    ("nested b i u", "<p>ab <b>cd <i>ef <u>gh</u> ij</i> kl</b> mno</p>"),
    ("colour and size spans",
     '<p><span style="color:#c00000">red <span style="font-size:20px">big <b>bold</b></span> tail</span> end</p>'),
    ("font", '<p>x <font color="#0000ff" size="5">blue <i>it</i></font> <font face="serif" color="green">gr</font></p>'),
    ("heading", '<h2>head <u>under <span style="color:#008000">green</span></u></h2>'),
    ("italic over bold and underline", '<p><i><b>bi</b> <u><span style="color:#800080">pu</span> un</u></i> <s>st</s></p>'),
    ("list items", "<ul><li>one <b>two</b></li><li><i>three</i></li></ul>"),
]


def places(qvtool, tmp, body):
    """The caret places of BODY: its characters plus one between each two lines."""
    items, _ = edit_fidelity.ours(qvtool, tmp, body, [])
    lines = edit_fidelity.texts(items)
    return sum(len(line) for line in lines) + len(lines)


def first_difference(a, b):
    for k, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return k, x, y
    return min(len(a), len(b)), a[len(b):len(b) + 1], b[len(a):len(a) + 1]


def run(qvtool, pipe, tmp, verbose):
    results, same_all, design_all, total, saved_same = [], 0, 0, 0, 0
    for name, body in FIXTURES:
        same = design = 0
        n = places(qvtool, tmp, body)
        for at in range(n):
            steps = [("move", at), ("key", "Enter")]
            ours, our_html = edit_fidelity.ours(qvtool, tmp, body, steps)
            theirs, their_html = edit_fidelity.theirs(pipe, tmp, body, steps[:1] + [
                ("do", "", "document.execCommand('insertParagraph')")])
            a = (edit_fidelity.texts(ours), edit_fidelity.words(ours, FIELDS))
            b = (edit_fidelity.texts(theirs), edit_fidelity.words(theirs, FIELDS))
            match = a == b
            # Our markup as Chromium draws it.
            saved = edit_fidelity.drawn_by_chromium(pipe, tmp, our_html)
            saved_match = (edit_fidelity.texts(saved), edit_fidelity.words(saved, FIELDS)) == a
            saved_same += saved_match
            if not saved_match:
                print("  %s at %d: our markup drawn by Chromium differs" % (name, at))
            capital = not match and edit_fidelity.uncapitalised(*a) == edit_fidelity.uncapitalised(*b)
            same += match
            design += capital
            if not match and not capital:
                what = "text" if a[0] != b[0] else "styles"
                k, x, y = first_difference(a[0], b[0]) if a[0] != b[0] else first_difference(a[1], b[1])
                print("  %s at %d: %s differ at %d: ours %r, chromium %r" % (name, at, what, k, x, y))
                if verbose:
                    print("    ours:     %s\n    chromium: %s" % (our_html.strip(), their_html.strip()))
            results.append({"fixture": name, "at": at, "same": match, "by_design": capital,
                            "ours": our_html, "chromium": their_html})
        print("%s: %d of %d places agree, %d differ by design (a capital)" % (name, same, n, design))
        same_all += same
        design_all += design
        total += n
    print("%d of %d split places agree with Chromium; %d differ by design (a capital), %d differ" %
          (same_all, total, design_all, total - same_all - design_all))
    print("our markup drawn by Chromium: %d of %d places draw as our editor does" % (saved_same, total))
    return results


def main():
    edit_fidelity.main_with(__doc__, run)


if __name__ == "__main__":
    main()
