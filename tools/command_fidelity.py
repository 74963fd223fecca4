#!/usr/bin/env python3
"""Formatting commands in our editor and in Chromium's contenteditable, compared by what each
draws:

    tools/command_fidelity.py QVTOOL [--json OUT] [--verbose]

Each case is a small page, a selection (the caret moved from the start by N characters and
extended by M) and one or more commands: bold, italic, underline, strike-through and a colour on
and off, lists made, nested, indented, outdented and released. Ours runs them as `qvtool edit`
command rows (TagSelection, UntagSelection, SetSelectionCSS, SetListStyle, UnListSelection,
IncreaseIdent, DecreaseIdent); Chromium's as execCommand ("bold", "italic", "underline",
"strikeThrough", "foreColor", "insertUnorderedList", "insertOrderedList", "indent", "outdent")
on the same selection, a format set or taken away as our command does whatever the selection
held (queryCommandState decides whether a toggle is needed). Our resulting markup is also
opened in Chromium, to show where another program would draw the saved page otherwise. Compared, from both documents' computed styles (tools/edit_fidelity.py):
the set of words drawn bold, italic, underlined, struck through, in each colour, and in list
items with their nesting level, and the text of every line. The markup may differ ("b" against
Chromium's spans, our "blockquote" with "margin-right:0px" against Chromium's). The cases whose
difference is by design are marked and counted apart. Prints one line per case (with --verbose
the markup of both) and the number that agree.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import edit_fidelity  # noqa: E402

FIELDS = ("weight", "italic", "under", "through", "color", "list", "item")

RED = "#c00000"


def on(name):
    """Chromium's command NAME made to set its format (execCommand toggles it off where the whole
    selection has it already)."""
    return "if (!document.queryCommandState('%s')) document.execCommand('%s')" % (name, name)


def off(name):
    """Chromium's command NAME made to take its format away from the whole selection (where part
    of it lacks the format, execCommand first gives it to all)."""
    return on(name) + "; document.execCommand('%s')" % name


# A command as our `qvtool edit` row and Chromium's execCommand.
CMD = {
    "bold": ("command TagSelection b", on("bold")),
    "unbold": ("command UntagSelection b", off("bold")),
    "italic": ("command TagSelection i", on("italic")),
    "unitalic": ("command UntagSelection i", off("italic")),
    "underline": ("command TagSelection u", on("underline")),
    "ununderline": ("command UntagSelection u", off("underline")),
    "strike": ("command TagSelection s", on("strikeThrough")),
    "unstrike": ("command UntagSelection s", off("strikeThrough")),
    "colour": ('command SetSelectionCSS "color:%s"' % RED, "document.execCommand('foreColor', false, '%s')" % RED),
    "ul": ("command SetListStyle ul", "document.execCommand('insertUnorderedList')"),
    "ol": ("command SetListStyle ol", "document.execCommand('insertOrderedList')"),
    "unlist": ("command UnListSelection", "document.execCommand('insertUnorderedList')"),
    "unlist-ol": ("command UnListSelection", "document.execCommand('insertOrderedList')"),
    "indent": ("command IncreaseIdent", "document.execCommand('indent')"),
    "outdent": ("command DecreaseIdent", "document.execCommand('outdent')"),
}

P3 = "<p>one two three</p>"
TWO = "<p>one two</p><p>three four</p>"
LIST = "<ul><li>alpha</li><li>beta</li><li>gamma</li></ul>"
NESTED = "<ul><li>alpha<ul><li>beta</li></ul></li><li>gamma</li></ul>"

# name, page body, characters moved, characters extended, commands, difference by design
CASES = [
    ("bold a word", P3, 4, 3, ["bold"], None),
    ("italic over two words", P3, 0, 7, ["italic"], None),
    ("underline inside a word", P3, 1, 2, ["underline"], None),
    ("strike across paragraphs", TWO, 4, 9, ["strike"], None),
    ("bold off in the middle of bold", "<p><b>one two three</b></p>", 4, 3, ["unbold"], None),
    ("bold over a bold word and plain ones", "<p>one <b>two</b> three</p>", 0, 13, ["bold"], None),
    ("italic off across italic and plain", "<p><i>one two</i> three</p>", 4, 9, ["unitalic"], None),
    ("underline off a whole underlined word", "<p>one <u>two</u> three</p>", 4, 3, ["ununderline"], None),
    ("colour a word", P3, 4, 3, ["colour"], None),
    ("colour over italic", "<p>one <i>two</i> three</p>", 2, 7, ["colour"], None),
    ("italic then bold", P3, 2, 8, ["italic", "bold"], None),
    ("underline and strike on one word", P3, 8, 5, ["underline", "strike"], None),
    ("bold across a list's items", LIST, 2, 6, ["bold"], None),
    ("bulleted list of two paragraphs", "<p>one</p><p>two</p><p>three</p>", 0, 7, ["ul"], None),
    ("numbered list of a paragraph", TWO, 1, 0, ["ol"], None),
    ("bulleted list keeps bold", "<p><b>one</b> two</p>", 1, 0, ["ul"], None),
    ("list released", "<ul><li>one</li></ul>", 1, 0, ["unlist"], None),
    ("middle item released", LIST, 7, 0, ["unlist"], None),
    ("numbered middle item released", LIST.replace("ul>", "ol>"), 7, 0, ["unlist-ol"], None),
    ("second item indented", LIST, 7, 0, ["indent"], None),
    ("last item indented", LIST, 12, 0, ["indent"], None),
    ("second item indented and outdented", LIST, 7, 0, ["indent", "outdent"], None),
    ("nested item outdented", NESTED, 7, 0, ["outdent"], None),
    ("top item outdented out of its list", LIST, 7, 0, ["outdent"], None),
    ("first item indented", LIST, 1, 0, ["indent"], "a first item, with no item before it, is not indented"),
    ("paragraph indented", TWO, 1, 0, ["indent"], None),
    ("paragraph indented and outdented", TWO, 1, 0, ["indent", "outdent"], None),
    ("two paragraphs made a list and bold", "<p>one</p><p>two</p>", 0, 7, ["ul", "bold"], None),
    ("bold from a paragraph into a list", "<p>one two</p>" + LIST, 4, 8, ["bold"], None),
    ("colour a bold word, then bold off", "<p>one <b>two</b> three</p>", 4, 3, ["colour", "unbold"], None),
    ("strike off in the middle of strike", "<p><s>one two three</s></p>", 4, 3, ["unstrike"], None),
    ("strike off a whole strike element", "<p><strike>one two</strike> three</p>", 0, 7, ["unstrike"], None),
    ("bold off in strong", "<p><strong>one two three</strong></p>", 8, 5, ["unbold"], None),
    ("bold off in style-made bold", '<p><span style="font-weight:bold">one two</span> three</p>', 4, 3, ["unbold"], None),
    ("underline off inside underline", "<p><u>one two three</u></p>", 4, 3, ["ununderline"], None),
    ("colour a list item's word", LIST, 6, 4, ["colour"], None),
    ("two items indented", LIST, 7, 6, ["indent"], None),
    ("numbered item indented", LIST.replace("ul>", "ol>"), 7, 0, ["indent"], None),
    ("nested item with a sibling outdented", "<ul><li>alpha<ul><li>beta</li><li>gamma</li></ul></li></ul>",
     7, 0, ["outdent"], None),
    ("whole list released", LIST, 0, 16, ["unlist"], None),
    ("two paragraphs indented", "<p>one</p><p>two</p><p>three</p>", 0, 7, ["indent"], None),
    ("an item with a sub-list indented", "<ul><li>alpha</li><li>beta<ul><li>gamma</li></ul></li></ul>", 7, 0, ["indent"],
     "the item's own sub-list joins the list the item goes into, so its items keep their level"),
    ("nested item released", NESTED, 7, 0, ["unlist"], None),
    ("bulleted list of two items made numbered", LIST, 7, 6, ["ol"], None),
    ("items indented twice", LIST, 7, 6, ["indent", "indent"],
     "the second time the items open their nested list: a first item, with no item before it, is not indented"),
    ("outdent twice from a nested list", NESTED, 7, 0, ["outdent", "outdent"], None),
    ("list made of a paragraph between lists", "<ul><li>a</li></ul><p>b</p><ul><li>c</li></ul>", 2, 0, ["ul"], None),
    # The link has a colour of its own: the engines' link colours differ (#0000ff, #0000ee).
    ("bold over a link", '<p>one <a href="#x" style="color:#008000">two</a> three</p>', 2, 7, ["bold"], None),
    ("italic across a line break", "<p>one<br>two</p>", 1, 5, ["italic"], None),
    ("colour across a cell", "<table><tr><td>one two</td><td>three</td></tr></table>", 4, 3, ["colour"], None),
    ("heading and paragraph made a list", "<h2>one</h2><p>two</p>", 0, 5, ["ul"],
     "a heading made a list item becomes a plain item (Chromium puts the list inside the heading)"),
]


def steps(move, extend, commands):
    s = [("move", move)] + ([("extend", extend)] if extend else [])
    for c in commands:
        ours, theirs = CMD[c]
        s.append(("do", ours, theirs))
    return s


def summary(words):
    """Which words are bold, italic, underlined, struck through, in a colour other than black, and
    at which list level: one line per kind with the numbered words."""
    kinds = {}
    for k, (word, pieces) in enumerate(words):
        for piece, style in pieces:
            weight, italic, under, through, color, lists, item = style
            name = "%d:%s" % (k, piece)
            for kind, on in (("bold", weight >= 600), ("italic", italic), ("underlined", under),
                             ("struck", through), ("colour " + color, color != "#000000"),
                             ("list level %d" % lists, item)):
                if on:
                    kinds.setdefault(kind, []).append(name)
    return kinds


def run(qvtool, pipe, tmp, verbose):
    results, same, by_design, saved_same = [], 0, 0, 0
    for name, body, move, extend, commands, design in CASES:
        script = steps(move, extend, commands)
        ours, our_html = edit_fidelity.ours(qvtool, tmp, body, script)
        theirs, their_html = edit_fidelity.theirs(pipe, tmp, body, script)
        a = (edit_fidelity.texts(ours), summary(edit_fidelity.words(ours, FIELDS)))
        b = (edit_fidelity.texts(theirs), summary(edit_fidelity.words(theirs, FIELDS)))
        match = a == b
        # Our markup as Chromium draws it: the same words in the same formats as our editor draws.
        saved = edit_fidelity.drawn_by_chromium(pipe, tmp, our_html)
        c = (edit_fidelity.texts(saved), summary(edit_fidelity.words(saved, FIELDS)))
        saved_same += c == a
        if c != a:
            kinds = [kind for kind in sorted(set(a[1]) | set(c[1])) if a[1].get(kind) != c[1].get(kind)]
            print("    our markup drawn by Chromium differs: %s" % (", ".join(kinds) or "lines"))
        same += match
        by_design += (not match) and design is not None
        verdict = "same" if match else "by design" if design else "DIFFERENT"
        print("%-40s %s" % (name, verdict))
        if not match:
            if a[0] != b[0]:
                print("    lines: ours %r, chromium %r" % (a[0], b[0]))
            for kind in sorted(set(a[1]) | set(b[1])):
                if a[1].get(kind) != b[1].get(kind):
                    print("    %s: ours %s, chromium %s" % (kind, a[1].get(kind), b[1].get(kind)))
            if design:
                print("    by design: " + design)
        if verbose and not match:
            print("    ours:     %s\n    chromium: %s" % (our_html.strip(), their_html.strip()))
        results.append({"case": name, "same": match, "by_design": None if match else design,
                        "ours": {"lines": a[0], "words": a[1]}, "chromium": {"lines": b[0], "words": b[1]},
                        "ours_html": our_html, "chromium_html": their_html})
    print("%d of %d command scripts draw what Chromium draws; %d differ by design, %d differ" %
          (same, len(CASES), by_design, len(CASES) - same - by_design))
    print("our markup drawn by Chromium: %d of %d draw as our editor does" % (saved_same, len(CASES)))
    return results


def main():
    edit_fidelity.main_with(__doc__, run)


if __name__ == "__main__":
    main()
