#!/usr/bin/env python3
"""Text fidelity of help pages: for every compiled help file, the text qvtool gives of its start
page (`qvtool convert FILE.chm --text`) against the text of the same page as extract_chmLib
(libchm-bin) writes it, converted as an HTML file (`qvtool convert PAGE --text`), by word F1;
and every topic of the table of contents (`qvtool chm FILE --contents`) must be among the files
extract_chmLib writes.

usage: chm_topic_fidelity.py QVTOOL [FILE.chm ...]   (default: every file of $QV_CORPUS/chm)
Prints one line per file; exits 1 when a file scores below 0.98 or misses a topic, 2 when
extract_chmLib is not installed.
"""
import collections
import os
import posixpath
import shutil
import subprocess
import sys
import tempfile
import urllib.parse


def corpus_files():
    corpus = os.environ.get("QV_CORPUS") or os.path.join(os.path.dirname(__file__), "..", "..", "shared", "corpus")
    folder = os.path.join(corpus, "chm")
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.lower().endswith(".chm"))


def run(args):
    r = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return r.returncode, r.stdout.decode("utf-8", "replace")


def word_f1(a, b):
    wa, wb = collections.Counter(a.split()), collections.Counter(b.split())
    common = sum((wa & wb).values())
    if not wa and not wb:
        return 1.0
    if common == 0:
        return 0.0
    p, r = common / sum(wa.values()), common / sum(wb.values())
    return 2 * p * r / (p + r)


def extracted_names(folder):
    names = {}
    for root, _, files in os.walk(folder):
        for f in files:
            rel = os.path.relpath(os.path.join(root, f), folder).replace(os.sep, "/")
            names[rel.lower()] = os.path.join(root, f)
    return names


def topic_found(local, contents_folders, names):
    local = local.split("#", 1)[0].split("?", 1)[0].replace("\\", "/")
    for base in [""] + contents_folders:
        for cand in (local, urllib.parse.unquote(local)):
            path = posixpath.normpath(posixpath.join("/", base, cand)).lstrip("/").lower()
            if path in names:
                return True
    return False


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    if not shutil.which("extract_chmLib"):
        print("extract_chmLib not installed (apt-get install libchm-bin)")
        return 2
    qvtool = sys.argv[1]
    files = sys.argv[2:] or corpus_files()
    bad = 0
    for chm in files:
        name = os.path.basename(chm)
        code, start = run([qvtool, "chm", chm, "--start"])
        if code != 0:
            print(f"{name}\tno start page")
            continue
        start = start.strip()
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "x")
            subprocess.run(["extract_chmLib", chm, out], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            names = extracted_names(out)
            page = names.get(start.lower())
            if not page:
                print(f"{name}\t{start}\tnot extracted")
                bad += 1
                continue
            ext = os.path.splitext(start)[1] or ".htm"
            copy = os.path.join(tmp, "page" + ext)
            shutil.copyfile(page, copy)
            _, ours = run([qvtool, "convert", chm, "--text"])
            _, theirs = run([qvtool, "convert", copy, "--text"])
            f1 = word_f1(ours, theirs)
            folders = sorted({posixpath.dirname(n) for n in names if n.endswith(".hhc")})
            _, contents = run([qvtool, "chm", chm, "--contents"])
            topics = [line.split("\t", 1)[1] for line in contents.splitlines() if "\t" in line]
            missing = [t for t in topics if ":" not in t and not topic_found(t, folders, names)]
            print(f"{name}\t{start}\tF1 {f1:.4f}\ttopics {len(topics) - len(missing)}/{len(topics)}")
            for t in missing[:5]:
                print(f"  missing topic {t}")
            if f1 < 0.98 or missing:
                bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
