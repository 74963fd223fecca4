#!/usr/bin/env python3
"""pdf_text_f1.py QVTOOL [CORPUS_DIR]: the plain text of every PDF in CORPUS_DIR/pdf from
"qvtool convert FILE --text [--password P]" beside "pdftotext -raw FILE -" (poppler-utils), compared
by word F1: words are the blank-separated pieces as multisets, each CJK character a word of its
own, the ligature characters as their letters on both sides, and a word that pdftotext leaves
hyphenated at a line end (a letter before the hyphen) joined with the next line's first word,
as the text here joins it. The directional embedding marks pdftotext puts around right-to-left
words (U+202A to U+202E) separate words and are not part of them. Files in which pdftotext finds no text must give none here either. Prints one line per file
and the lowest figure."""
import collections
import glob
import os
import re
import subprocess
import sys

PASSWORDS = {"issue3371.pdf": "ELXRTQWS", "r4-aes-user-password.pdf": "asdfzxcv",
             "r6-user-password.pdf": "asdfzxcv"}
LIGATURES = {"\ufb00": "ff", "\ufb01": "fi", "\ufb02": "fl", "\ufb03": "ffi", "\ufb04": "ffl", "\ufb05": "st",
             "\ufb06": "st"}
HYPHENATED = re.compile(r"(?<=[^\W\d_])-\n\s*")
CJK = re.compile("([\u2e80-\u9fff\uac00-\ud7af\uf900-\ufaff\uff00-\uffef\u3040-\u30ff])")


def words(text):
    text = re.sub("[\u200b\u202a-\u202e]", " ", text)
    for lig, letters in LIGATURES.items():
        text = text.replace(lig, letters)
    return collections.Counter(w for w in CJK.sub(r" \1 ", text).split() if w)


def f1(ours, theirs):
    if not ours and not theirs:
        return 1.0
    common = sum((ours & theirs).values())
    if common == 0:
        return 0.0
    p = common / sum(ours.values())
    r = common / sum(theirs.values())
    return 2 * p * r / (p + r)


def main():
    qvtool = sys.argv[1]
    corpus = sys.argv[2] if len(sys.argv) > 2 else os.environ.get("QV_CORPUS", "")
    lowest = 1.0
    for pdf in sorted(glob.glob(os.path.join(corpus, "pdf", "*.pdf"))):
        name = os.path.basename(pdf)
        args = [qvtool, "convert", pdf, "--text"]
        peer = ["pdftotext", "-raw"]
        if name in PASSWORDS:
            args += ["--password", PASSWORDS[name]]
            peer += ["-upw", PASSWORDS[name]]
        ours = subprocess.run(args, capture_output=True).stdout.decode("utf-8", "replace")
        theirs = subprocess.run(peer + [pdf, "-"], capture_output=True).stdout.decode("utf-8", "replace")
        a, b = words(ours), words(HYPHENATED.sub("", theirs))
        figure = f1(a, b)
        lowest = min(lowest, figure)
        print("%-32s %.4f  words %6d / %6d" % (name, figure, sum(a.values()), sum(b.values())))
    print("lowest %.4f" % lowest)


if __name__ == "__main__":
    main()
