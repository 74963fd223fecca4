#!/usr/bin/env python3
"""Compares the block texts of a Markdown file as Quorvel converts it and as cmark-gfm does.

markdown_blocks.py FILE [--qvtool PATH] [--show]

Each block (h1-h6, p, li, pre, th, td, and text directly inside a list, quote, table or division)
contributes its own text, without the text of blocks nested in it, white space collapsed; empty
blocks are left out. The texts of both converters are aligned
in document order and the share of our blocks that match is printed; --show also prints the
blocks that differ.
"""
import argparse
import difflib
import html.parser
import os
import subprocess
import sys

BLOCKS = {"h1", "h2", "h3", "h4", "h5", "h6", "p", "li", "pre", "th", "td"}
CLOSES_P = {"address", "article", "aside", "blockquote", "details", "div", "dl", "fieldset", "figure", "footer",
            "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hr", "main", "menu", "nav", "ol", "p", "pre",
            "section", "table", "ul"}
# Elements that hold blocks; text directly inside one is a block of its own, up to the next block.
CONTAINERS = (CLOSES_P - BLOCKS - {"hr"}) | {"body", "dd", "dt", "tbody", "tfoot", "thead", "tr"}


class BlockTexts(html.parser.HTMLParser):
    """The text of each block in document order, read as an HTML parser builds the tree: a block
    start ends an open paragraph, an item ends the open item, an end tag ends what is open inside
    the element it closes."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = [["#root", None]]  # open blocks and containers: [tag, text pieces or None]
        self.order = []  # the pieces of every block, in document order
        self.skip = 0

    def _end_anonymous(self):
        if self.stack[-1][0] not in BLOCKS:
            self.stack[-1][1] = None

    def handle_starttag(self, tag, attrs):
        if tag in ("style", "script"):
            self.skip += 1
            return
        if tag in CLOSES_P and self.stack[-1][0] == "p":
            self.stack.pop()
        if tag == "li" and self.stack[-1][0] == "li":
            self.stack.pop()
        if tag in BLOCKS:
            self._end_anonymous()
            pieces = []
            self.order.append(pieces)
            self.stack.append([tag, pieces])
        elif tag in CONTAINERS:
            self._end_anonymous()
            self.stack.append([tag, None])
        elif tag == "hr":
            self._end_anonymous()

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag in BLOCKS or tag in CONTAINERS:
            self.handle_endtag(tag)

    def handle_endtag(self, tag):
        if tag in ("style", "script"):
            if self.skip:
                self.skip -= 1
            return
        if tag in BLOCKS or tag in CONTAINERS:
            for i in range(len(self.stack) - 1, 0, -1):
                if self.stack[i][0] == tag:
                    del self.stack[i:]
                    self._end_anonymous()
                    break

    def handle_data(self, data):
        if self.skip:
            return
        top = self.stack[-1]
        if top[1] is None:
            if not data.strip():
                return
            top[1] = []
            self.order.append(top[1])
        top[1].append(data)

    def texts(self):
        out = []
        for pieces in self.order:
            t = " ".join("".join(pieces).split())
            if t:
                out.append(t)
        return out


def block_texts(markup):
    p = BlockTexts()
    p.feed(markup)
    p.close()
    return p.texts()


def default_qvtool():
    here = os.path.dirname(os.path.abspath(__file__))
    for cfg in ("release", "sanitize"):
        path = os.path.join(here, "..", "build", cfg, "tools", "qvtool", "qvtool")
        if os.path.exists(path):
            return path
    return "qvtool"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("file")
    ap.add_argument("--qvtool", default=os.environ.get("QVTOOL") or default_qvtool())
    ap.add_argument("--show", action="store_true")
    a = ap.parse_args()
    ours = subprocess.run([a.qvtool, "convert", a.file], capture_output=True, check=True).stdout.decode("utf-8", "replace")
    peer = subprocess.run(["cmark-gfm", "-e", "table", "-e", "strikethrough", "-e", "autolink", "-e", "tasklist",
                           "--unsafe", a.file], capture_output=True, check=True).stdout.decode("utf-8", "replace")
    mine, theirs = block_texts(ours), block_texts(peer)
    sm = difflib.SequenceMatcher(None, mine, theirs, autojunk=False)
    same = sum(b.size for b in sm.get_matching_blocks())
    share = 100.0 * same / max(len(mine), len(theirs), 1)
    print(f"{os.path.basename(a.file)}\tours {len(mine)}\tpeer {len(theirs)}\tsame {same}\t{share:.1f} %")
    if a.show:
        for op, i1, i2, j1, j2 in sm.get_opcodes():
            if op == "equal":
                continue
            for t in mine[i1:i2]:
                print("  ours: " + t[:160])
            for t in theirs[j1:j2]:
                print("  peer: " + t[:160])
    return 0


if __name__ == "__main__":
    sys.exit(main())
