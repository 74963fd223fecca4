#!/usr/bin/env python3
"""Compares the block texts of a Markdown file as Quorvel converts it and as cmark-gfm does.

markdown_blocks.py FILE [--qvtool PATH] [--show]

Each block (h1-h6, p, li, pre, th, td) contributes its own text, without the text of blocks nested
in it, white space collapsed; empty blocks are left out. The texts of both converters are aligned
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


class BlockTexts(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []  # open blocks: lists of text pieces
        self.order = []  # (index in document order, pieces)
        self.skip = 0

    def handle_starttag(self, tag, attrs):
        if tag in ("style", "script"):
            self.skip += 1
        if tag in BLOCKS:
            pieces = []
            self.order.append(pieces)
            self.stack.append((tag, pieces))

    def handle_endtag(self, tag):
        if tag in ("style", "script") and self.skip:
            self.skip -= 1
        if tag in BLOCKS:
            for i in range(len(self.stack) - 1, -1, -1):
                if self.stack[i][0] == tag:
                    del self.stack[i:]
                    break

    def handle_data(self, data):
        if self.stack and not self.skip:
            self.stack[-1][1].append(data)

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
