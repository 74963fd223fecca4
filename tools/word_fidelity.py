#!/usr/bin/env python3
"""Fidelity of the word-processing converters against LibreOffice, file by file:

    tools/word_fidelity.py [--qvtool PATH] [--no-pages] [--password P] FILE_OR_FOLDER ...

For each .docx, .doc and .rtf file (a folder stands for the files in it):

1. Text: the words of the visible text of `qvtool convert FILE` (the HTML without style
   elements, running header and footer blocks and doc-section markers) against the words of
   `soffice --headless --convert-to txt:Text` of the same file. Words are runs of two or more
   letters, case-folded (so list labels and page numbers do not count), compared as multisets;
   the line gives precision, recall and F1.
2. Page 1: `qvtool render FILE --pdf` against LibreOffice's PDF, page 1 of each at 50 dpi
   (pdftoppm), compared by tools/ssim.py, when both first pages have the same size (pdfinfo,
   within 1 pt). 3. Page counts, and whether they agree within 10 %.

A protected DOCX that qvtool cannot read as it is is decrypted with --password by `qvtool package
--decrypted` first, and both sides read the decrypted copy (LibreOffice takes no password on its
command line). The last line gives the lowest F1. Parts 2 and 3 are left out with --no-pages or when pdftoppm,
pdfinfo or ImageMagick is missing.
"""
import argparse
import collections
import glob
import html.parser
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
WORD = re.compile(r"[^\W\d_]{2,}")
EXTS = (".docx", ".doc", ".rtf")
# tools/ssim.py needs numpy: this interpreter when it has it, else the system's.
SSIM_PYTHON = sys.executable if importlib.util.find_spec("numpy") else "/usr/bin/python3"


class VisibleText(html.parser.HTMLParser):
    """The text outside style and script elements, running headers and footers and doc-section
    markers."""

    SKIP_CLASSES = ("pageheader", "pagefooter")
    VOID = {"br", "img", "hr", "meta", "link", "input", "col", "area", "base", "wbr", "source"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.out = []
        self.stack = []  # per open element: whether it is skipped

    def handle_starttag(self, tag, attrs):
        if tag in self.VOID:
            return
        classes = (dict(attrs).get("class") or "").split()
        skipped = tag in ("style", "script", "doc-section") or any(c in self.SKIP_CLASSES for c in classes)
        self.stack.append(bool(skipped or (self.stack and self.stack[-1])))

    def handle_endtag(self, tag):
        if tag in self.VOID:
            return
        if self.stack:
            self.stack.pop()

    def handle_data(self, data):
        if not (self.stack and self.stack[-1]):  # outside every skipped element
            self.out.append(data)
            self.out.append(" ")


def words(text):
    return collections.Counter(w.casefold() for w in WORD.findall(text))


def f1(ours, theirs):
    common = sum((ours & theirs).values())
    n_ours, n_theirs = sum(ours.values()), sum(theirs.values())
    if n_ours == 0 and n_theirs == 0:
        return 1.0, 1.0, 1.0
    p = common / n_ours if n_ours else 0.0
    r = common / n_theirs if n_theirs else 0.0
    return p, r, (2 * p * r / (p + r) if p + r else 0.0)


def soffice(path, fmt, outdir):
    # A profile of this run's own, so that another soffice running on the machine does not make
    # this one give up without output.
    profile = "file://" + os.path.abspath(os.path.join(outdir, "soffice-profile"))
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", fmt, "--outdir", outdir, path],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    base = os.path.splitext(os.path.basename(path))[0]
    ext = {"txt:Text": ".txt", "pdf": ".pdf"}[fmt]
    out = os.path.join(outdir, base + ext)
    return out if os.path.exists(out) else None


def pdf_info(path):
    out = subprocess.run(["pdfinfo", "-f", "1", "-l", "1", path], capture_output=True, text=True).stdout
    pages = re.search(r"^Pages:\s+(\d+)", out, re.M)
    size = re.search(r"^Page\s+1 size:\s+([\d.]+) x ([\d.]+)", out, re.M)
    return (int(pages.group(1)) if pages else None,
            (float(size.group(1)), float(size.group(2))) if size else None)


def page_one_png(pdf, stem):
    subprocess.run(["pdftoppm", "-r", "50", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, stem], check=True)
    return stem + ".png"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("paths", nargs="+")
    ap.add_argument("--qvtool", default=os.path.join(HERE, "../build/release/tools/qvtool/qvtool"))
    ap.add_argument("--no-pages", action="store_true")
    ap.add_argument("--password", default=None)
    a = ap.parse_args()
    if not shutil.which("soffice"):
        sys.exit("word_fidelity.py: soffice (LibreOffice) is needed")
    pages = not a.no_pages and all(shutil.which(t) for t in ("pdftoppm", "pdfinfo")) and os.path.exists("/usr/bin/convert")
    files = []
    for p in a.paths:
        files += sorted(f for f in glob.glob(os.path.join(p, "*")) if f.lower().endswith(EXTS)) if os.path.isdir(p) else [p]
    lowest = None
    tmp = tempfile.mkdtemp(prefix="word_fidelity_")
    for f in files:
        name = os.path.basename(f)
        q = subprocess.run([a.qvtool, "convert", f], capture_output=True)
        if q.returncode != 0 and a.password is not None and f.lower().endswith(".docx"):
            decrypted = os.path.join(tmp, name)
            d = subprocess.run([a.qvtool, "package", f, "--password", a.password, "--decrypted", decrypted], capture_output=True)
            if d.returncode == 0 and os.path.exists(decrypted):
                f = decrypted
                q = subprocess.run([a.qvtool, "convert", f], capture_output=True)
        txt = soffice(f, "txt:Text", tmp)
        if q.returncode != 0 or not txt:
            print("%-40s %s" % (name, "qvtool cannot read it" if q.returncode else "soffice cannot read it"))
            continue
        v = VisibleText()
        v.feed(q.stdout.decode("utf-8", "replace"))
        with open(txt, encoding="utf-8", errors="replace") as fh:
            theirs = words(fh.read())
        p, r, score = f1(words("".join(v.out)), theirs)
        lowest = score if lowest is None else min(lowest, score)
        line = "%-40s F1 %.3f (precision %.3f, recall %.3f)" % (name, score, p, r)
        if pages:
            ours_pdf = os.path.join(tmp, "ours.pdf")
            their_pdf = soffice(f, "pdf", tmp)
            rq = subprocess.run([a.qvtool, "render", f, "--pdf", ours_pdf], capture_output=True)
            if rq.returncode == 0 and their_pdf:
                n_ours, size_ours = pdf_info(ours_pdf)
                n_theirs, size_theirs = pdf_info(their_pdf)
                if size_ours and size_theirs and all(abs(x - y) <= 1 for x, y in zip(size_ours, size_theirs)):
                    s = subprocess.run([SSIM_PYTHON, os.path.join(HERE, "ssim.py"),
                                        page_one_png(ours_pdf, os.path.join(tmp, "ours")),
                                        page_one_png(their_pdf, os.path.join(tmp, "theirs"))],
                                       capture_output=True, text=True).stdout.strip()
                    line += ", page 1 SSIM %s" % (s or "not measured")
                else:
                    line += ", page 1 sizes differ"
                if n_ours and n_theirs:
                    line += ", pages %d/%d%s" % (n_ours, n_theirs,
                                                 "" if abs(n_ours - n_theirs) <= 0.1 * n_theirs else " (beyond 10 %)")
        print(line)
    shutil.rmtree(tmp, ignore_errors=True)
    if lowest is not None:
        print("lowest F1 %.3f" % lowest)


if __name__ == "__main__":
    main()
