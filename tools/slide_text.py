#!/usr/bin/env python3
"""Fidelity of the presentation reader against LibreOffice, file by file:

    tools/slide_text.py [--qvtool PATH] [--print] FILE_OR_FOLDER ...

For each .pptx file (a folder stands for the .pptx files in it):

1. The text of each slide box (div class "slide") of `qvtool convert FILE`, style elements left
   out; words end at blocks, table cells, line breaks and SVG texts, while the text of inline
   elements joins (a superscript "nd" after "2" gives "2nd", as in the PDF); with --print only these texts are printed, one block per slide.
2. LibreOffice's PDF of the same file (`soffice --headless --convert-to pdf`) through
   `pdftotext -raw`, one page per slide. The line gives both slide counts and, per slide, the
   word F1 of the two texts (words as multisets: runs of letters and digits, each punctuation
   character a word of its own, each Han or kana character too, case kept).
3. Slide 1: `qvtool render FILE --png` cropped to the first slide box against page 1 of the PDF
   at 96 dpi (pdftoppm), by tools/ssim.py, when the two have the same size.

The last line gives the lowest per-slide F1 over all files.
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
# Han, kana and their half-width forms are written without blanks between words, and pdftotext
# puts blanks where the script changes, so each such character is a word of its own.
CJK = "\u3040-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff\uff66-\uff9f\U00020000-\U0003ffff"
TOKEN = re.compile(r"[%s]|(?:(?![%s])\w)+|[^\w\s]" % (CJK, CJK))
SSIM_PYTHON = sys.executable if importlib.util.find_spec("numpy") else "/usr/bin/python3"


class SlideText(html.parser.HTMLParser):
    """The text of each slide box, outside style elements."""

    VOID = {"br", "img", "hr", "meta", "link", "input", "col", "area", "base", "wbr", "source"}
    # Elements that end a word; text in inline elements (a superscript "nd" after "2") joins.
    BREAK = {"div", "p", "li", "ul", "ol", "table", "tr", "td", "th", "h1", "h2", "h3", "h4", "h5", "h6",
             "svg", "text", "g", "foreignobject"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.slides = []
        self.stack = []  # per open element: "slide", "skip" or ""

    def handle_starttag(self, tag, attrs):
        if tag in self.VOID:
            if tag == "br" and self.slides and "slide" in self.stack:
                self.slides[-1].append(" ")
            return
        classes = (dict(attrs).get("class") or "").split()
        if tag in self.BREAK and self.slides and "slide" in self.stack:
            self.slides[-1].append(" ")
        if tag == "div" and "slide" in classes:
            self.slides.append([])
            self.stack.append("slide")
        elif tag in ("style", "script"):
            self.stack.append("skip")
        else:
            self.stack.append("")

    def handle_endtag(self, tag):
        if tag in self.VOID:
            return
        if tag in self.BREAK and self.slides and "slide" in self.stack:
            self.slides[-1].append(" ")
        if self.stack:
            self.stack.pop()

    def handle_data(self, data):
        if "skip" in self.stack or "slide" not in self.stack:
            return
        self.slides[-1].append(data)


def slide_texts(html_text):
    p = SlideText()
    p.feed(html_text)
    return [re.sub(r"\s+", " ", "".join(s)).strip() for s in p.slides]


def words(text):
    return collections.Counter(TOKEN.findall(text))


def f1(ours, theirs):
    common = sum((ours & theirs).values())
    n_ours, n_theirs = sum(ours.values()), sum(theirs.values())
    if n_ours == 0 and n_theirs == 0:
        return 1.0
    p = common / n_ours if n_ours else 0.0
    r = common / n_theirs if n_theirs else 0.0
    return 2 * p * r / (p + r) if p + r else 0.0


def files_of(args):
    out = []
    for a in args:
        out += sorted(glob.glob(os.path.join(a, "*.pptx"))) if os.path.isdir(a) else [a]
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--qvtool", default=os.path.join(HERE, "..", "build", "release", "tools", "qvtool", "qvtool"))
    ap.add_argument("--print", action="store_true")
    ap.add_argument("paths", nargs="+")
    a = ap.parse_args()
    lowest = 1.0
    tmp = tempfile.mkdtemp(prefix="slide_text")
    try:
        for path in files_of(a.paths):
            html_text = subprocess.run([a.qvtool, "convert", path], capture_output=True, text=True).stdout
            ours = slide_texts(html_text)
            if a.print:
                for i, t in enumerate(ours):
                    print("--- slide %d\n%s" % (i + 1, t))
                continue
            subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", tmp, path],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
            pdf = os.path.join(tmp, os.path.splitext(os.path.basename(path))[0] + ".pdf")
            if not os.path.exists(pdf):
                print("%s: no PDF from soffice" % os.path.basename(path))
                continue
            text = subprocess.run(["pdftotext", "-raw", pdf, "-"], capture_output=True, text=True).stdout
            pages = text.split("\f")
            if pages and not pages[-1].strip():
                pages.pop()
            scores = [f1(words(o), words(t)) for o, t in zip(ours, pages)]
            low = min(scores) if scores else 0.0
            lowest = min(lowest, low)
            ssim = "-"
            stem = os.path.join(tmp, "page")
            subprocess.run(["pdftoppm", "-r", "96", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, stem])
            m = re.search(r'width: (\d+)px; height: (\d+)px;', html_text)
            if m and os.path.exists(stem + ".png"):
                w, h = int(m.group(1)), int(m.group(2))
                png = os.path.join(tmp, "ours.png")
                subprocess.run([a.qvtool, "render", path, "--width", str(w + 20), "--height", str(h + 20), "--png", png],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                # LibreOffice's page may round up to one pixel more: both are cropped to the slide.
                r = subprocess.run([SSIM_PYTHON, os.path.join(HERE, "ssim.py"), png, stem + ".png", "--crop-a",
                                    "10,10,%d,%d" % (w, h), "--crop-b", "0,0,%d,%d" % (w, h)],
                                   capture_output=True, text=True)
                ssim = r.stdout.strip() or r.stderr.strip()
            print("%-24s slides ours %3d soffice %3d  lowest F1 %.3f  F1 %s  slide-1 SSIM %s" % (
                os.path.basename(path), len(ours), len(pages), low, " ".join("%.2f" % s for s in scores), ssim))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if not a.print:
        print("lowest F1 %.3f" % lowest)


if __name__ == "__main__":
    main()
