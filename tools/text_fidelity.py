#!/usr/bin/env python3
"""Compares the page text qvtool gives of text files with the files decoded in Python by the
encoding the text document chooses, and prints one line per file.

    tools/text_fidelity.py QVTOOL FILE.txt...

The encoding is chosen as the document chooses it (tools/csv_fidelity.py's decode: byte-order
mark, UTF-16 by its zero bytes, UTF-8 when the bytes are UTF-8, else Windows-1252), and the file
is decoded with Python's bytes.decode. Files in an encoding that rule cannot find (Shift-JIS,
ISO-2022-JP, Big5, EUC-KR, KOI8-R, Windows-1251/1255, MacRoman, UTF-32) are read as Windows-1252
by design; the line says which encoding was taken. Line ends are compared as they stand and,
when they differ, once more with CR LF and CR read as LF.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from csv_fidelity import decode  # noqa: E402


def chosen(b):
    for mark, enc in ((b"\xef\xbb\xbf", "utf-8 (mark)"), (b"\xff\xfe", "utf-16-le (mark)"),
                      (b"\xfe\xff", "utf-16-be (mark)")):
        if b.startswith(mark):
            return enc
    even, odd = b[0:len(b) - len(b) % 2:2], b[1::2]
    if odd and odd.count(0) * 3 >= len(odd) and even.count(0) == 0:
        return "utf-16-le"
    if even and even.count(0) * 3 >= len(even) and odd.count(0) == 0:
        return "utf-16-be"
    try:
        b.decode("utf-8")
        return "utf-8" if any(c > 0x7F for c in b) else "ascii"
    except UnicodeDecodeError:
        return "windows-1252"


def first_difference(a, b):
    n = min(len(a), len(b))
    i = next((k for k in range(n) if a[k] != b[k]), n)
    return i, a[i:i + 20], b[i:i + 20]


def main():
    tool, files = sys.argv[1], sys.argv[2:]
    equal = 0
    for path in files:
        data = open(path, "rb").read()
        theirs = decode(data)
        ours = subprocess.run([tool, "convert", path, "--text"], capture_output=True,
                              check=True).stdout.decode("utf-8", "replace")
        name = os.path.basename(path)
        if ours == theirs:
            verdict = "equal"
        else:
            norm = lambda s: s.replace("\r\n", "\n").replace("\r", "\n")
            if norm(ours) == norm(theirs) or norm(ours).rstrip("\n") == norm(theirs).rstrip("\n"):
                verdict = "equal but for line ends"
            else:
                i, a, b = first_difference(ours, theirs)
                verdict = f"differ at {i}: ours {a!r} python {b!r} ({len(ours)} / {len(theirs)} characters)"
        equal += verdict.startswith("equal")
        print(f"{name:45s} {chosen(data):18s} {verdict}")
    print(f"{equal} of {len(files)} files equal")


if __name__ == "__main__":
    main()
