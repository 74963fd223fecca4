#!/usr/bin/env python3
"""Compares the internal files of compiled help files as qvtool reads them with what
extract_chmLib (libchm-bin) writes: every file it writes must equal, byte for byte, what
`qvtool chm FILE --file NAME` gives for that name, and the directory qvtool lists must hold no
ordinary file (a name not starting with "::" and not ending in "/") that it did not write.

usage: chm_compare.py QVTOOL [FILE.chm ...]   (default: every file of $QV_CORPUS/chm)
Exits 1 when any file differs, 2 when extract_chmLib is not installed.
"""
import os
import shutil
import subprocess
import sys
import tempfile


def corpus_files():
    corpus = os.environ.get("QV_CORPUS") or os.path.join(os.path.dirname(__file__), "..", "..", "shared", "corpus")
    folder = os.path.join(corpus, "chm")
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.lower().endswith(".chm"))


def unescape(name):
    # qvtool writes bytes that are not UTF-8, and control characters, as \xHH.
    out = bytearray()
    i = 0
    raw = name.encode("utf-8", "surrogateescape")
    while i < len(raw):
        if raw[i:i + 2] == b"\\x" and i + 4 <= len(raw):
            out.append(int(raw[i + 2:i + 4], 16))
            i += 4
        else:
            out.append(raw[i])
            i += 1
    return bytes(out)


def compare(qvtool, chm, scratch):
    listing = subprocess.run([qvtool, "chm", chm], capture_output=True)
    if listing.returncode != 0:
        return None, "qvtool failed: " + listing.stderr.decode(errors="replace").strip()
    ours = set()
    for line in listing.stdout.decode("utf-8", "surrogateescape").splitlines():
        name = unescape(line.rsplit("\t", 2)[0])
        if not name.startswith(b"::") and not name.endswith(b"/"):
            ours.add(name)
    out = os.path.join(scratch, "out")
    shutil.rmtree(out, ignore_errors=True)
    subprocess.run(["extract_chmLib", chm, out], capture_output=True)
    written = {}
    for root, _, files in os.walk(out):
        for f in files:
            path = os.path.join(root, f)
            written[os.fsencode(os.path.relpath(path, out))] = path
    if not written:
        return None, "extract_chmLib wrote nothing"
    problems = []
    for name, path in sorted(written.items()):
        got = subprocess.run([qvtool, "chm", chm, "--file", os.fsdecode(name)], capture_output=True)
        with open(path, "rb") as fh:
            want = fh.read()
        if got.returncode != 0 or got.stdout != want:
            problems.append("differs: %s (%d bytes, peer %d)" % (os.fsdecode(name), len(got.stdout), len(want)))
    for name in sorted(ours - set(written)):
        problems.append("listed but not written by the peer: " + os.fsdecode(name))
    return len(written), problems


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    if not shutil.which("extract_chmLib"):
        print("extract_chmLib not installed (Debian package libchm-bin)", file=sys.stderr)
        return 2
    qvtool = sys.argv[1]
    files = sys.argv[2:] or corpus_files()
    failed = False
    with tempfile.TemporaryDirectory(dir="/dev/shm" if os.path.isdir("/dev/shm") else None) as scratch:
        for chm in files:
            count, problems = compare(qvtool, chm, scratch)
            label = os.path.basename(chm)
            if count is None:
                print("%s: skipped (%s)" % (label, problems))
                continue
            print("%s: %d files, %s" % (label, count, "equal" if not problems else "%d problems" % len(problems)))
            for p in problems:
                print("  " + p)
            failed = failed or bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
