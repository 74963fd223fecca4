#!/usr/bin/env python3
"""Block fidelity of the Markdown reader against cmark-gfm, file by file.

markdown_fidelity.py [--qvtool PATH] [--min PERCENT] [--show] [FILE_OR_FOLDER ...]

For each Markdown file (default: the corpus folder md/, from $QV_CORPUS or beside the source
tree) the block texts of both converters are compared as tools/markdown_blocks.py compares them.
Where they differ, each run of differing blocks is put into one kind:

  task box    our text keeps the "[ ]" or "[x]" of a task item, the rest is equal
  definitions our blocks hold reference definitions that are indented (the reader takes them
              only at the start of a line), and the links that use them stay as written
  boundaries  the same text, split into other blocks (no lazy continuation, a list deepening by
              one level per item, list and table markers only where the reader takes them, one
              fence closing at the next fence line)
  markers     the same text once markup characters are left out (emphasis in runs of at most
              two, single "~" and "^" as sub- and superscript, code spans, escapes, link syntax
              the reader leaves as written)
  other       anything else: these are the differences to look at (--show prints them)

The line of a file gives the block counts, the share of equal blocks, the blocks of each kind
and the share of blocks that are equal or of the first four kinds. With --min, the exit status
is 1 when that share is below PERCENT for some file, or below the lower floor that KNOWN gives a
file whose other differences follow from the reader's rules as well.
"""
import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import markdown_blocks  # noqa: E402

KINDS = ("task box", "definitions", "boundaries", "markers", "other")
TASK_BOX = re.compile(r"^\[[ xX]\] ?")
DEFINITIONS = re.compile(r"^(\[[^\]]+\]:\s*\S+(\s+(\"[^\"]*\"|'[^']*'|\([^)]*\)))?\s*)+$")

# Files whose remaining differences are the reader's rules, not faults: the floor of the share of
# equal or explained blocks for each, and why.
KNOWN = {
    "table_cells.md": (75.0, "table rows only at column 0, separator rows only with \"---\", \"\\|\" "
                             "splits cells like any \"|\""),
    "tasklist_blocks.md": (5.0, "a fence line inside an item opens a fence that runs to the next fence line "
                                "of the file"),
}
MARKUP = re.compile(r"[*_~^`\\\[\]()<>#|!:=+\-\"'.]")


def collapse(t):
    return " ".join(t.split())


def without_markup(t):
    return collapse(MARKUP.sub(" ", TASK_BOX.sub("", t)))


def kind_of(mine, theirs):
    if any(DEFINITIONS.match(t) for t in mine) and not any(DEFINITIONS.match(t) for t in theirs):
        return "definitions"
    if mine and len(mine) == len(theirs) and all(TASK_BOX.match(a) and collapse(TASK_BOX.sub("", a)) == b
                                                 for a, b in zip(mine, theirs)):
        return "task box"
    if collapse(" ".join(mine)) == collapse(" ".join(theirs)):
        return "boundaries"
    if without_markup(" ".join(mine)) == without_markup(" ".join(theirs)):
        return "markers" if len(mine) == len(theirs) else "boundaries"
    return "other"


def compare(path, qvtool):
    ours = subprocess.run([qvtool, "convert", path], capture_output=True, check=True).stdout.decode("utf-8", "replace")
    peer = subprocess.run(["cmark-gfm", "-e", "table", "-e", "strikethrough", "-e", "autolink", "-e", "tasklist",
                           "--unsafe", path], capture_output=True, check=True).stdout.decode("utf-8", "replace")
    mine, theirs = markdown_blocks.block_texts(ours), markdown_blocks.block_texts(peer)
    sm = difflib.SequenceMatcher(None, mine, theirs, autojunk=False)
    counts = dict.fromkeys(KINDS, 0)
    others = []
    for op, i1, i2, j1, j2 in sm.get_opcodes():
        if op == "equal":
            continue
        k = kind_of(mine[i1:i2], theirs[j1:j2])
        counts[k] += max(i2 - i1, j2 - j1)
        if k == "other":
            others.append((mine[i1:i2], theirs[j1:j2]))
    total = max(len(mine), len(theirs), 1)
    same = sum(b.size for b in sm.get_matching_blocks())
    explained = same + sum(counts[k] for k in KINDS if k != "other")
    return {"ours": len(mine), "peer": len(theirs), "same": same, "share": 100.0 * same / total,
            "explained": min(100.0, 100.0 * explained / total), "counts": counts, "others": others}


def files_of(args):
    if not args:
        corpus = os.environ.get("QV_CORPUS") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                             "shared", "corpus")
        args = [os.path.join(corpus, "md")]
    out = []
    for a in args:
        if os.path.isdir(a):
            out += sorted(os.path.join(a, f) for f in os.listdir(a) if f.endswith(".md"))
        else:
            out.append(a)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("paths", nargs="*")
    ap.add_argument("--qvtool", default=os.environ.get("QVTOOL") or markdown_blocks.default_qvtool())
    ap.add_argument("--min", type=float)
    ap.add_argument("--show", action="store_true")
    a = ap.parse_args()
    if not shutil.which("cmark-gfm"):
        print("cmark-gfm not found")
        return 2
    files = files_of(a.paths)
    if not files:
        print("no Markdown files found")
        return 2
    print("file\tours\tpeer\tsame\tequal %\t" + "\t".join(KINDS) + "\tequal or intended %")
    low = []
    for f in files:
        r = compare(f, a.qvtool)
        print(f"{os.path.basename(f)}\t{r['ours']}\t{r['peer']}\t{r['same']}\t{r['share']:.1f}\t" +
              "\t".join(str(r["counts"][k]) for k in KINDS) + f"\t{r['explained']:.1f}")
        if a.show:
            for mine, theirs in r["others"]:
                for t in mine:
                    print("  ours: " + t[:160])
                for t in theirs:
                    print("  peer: " + t[:160])
        name = os.path.basename(f)
        if a.min is not None and r["explained"] < min(a.min, KNOWN.get(name, (a.min, ""))[0]):
            low.append(name)
    for name, (floor, why) in KNOWN.items():
        if any(os.path.basename(f) == name for f in files):
            print(f"{name}: {why}")
    if low:
        print("below the floor: " + ", ".join(low))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
