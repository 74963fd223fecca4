#!/usr/bin/env python3
"""Makes the clipboard fixtures of the paste tests and of tools/paste_fidelity.py:

    tools/make_paste_fixtures.py [--corpus DIR] [--out DIR]

Each fixture is clipboard HTML as desktop programs write it: a header of byte offsets
("Version:0.9", "StartHTML:" ... "EndFragment:", ten digits each) and "SourceURL:", then a
document whose head keeps the source's style blocks and whose body holds the fragment between
"<!--StartFragment-->" and "<!--EndFragment-->". The fragments come from corpus DOCX and XLSX
files converted to HTML by LibreOffice (soffice --headless --convert-to html) and from corpus HTML
pages: the start of the source's body, cut after about BUDGET bytes of markup at a tag boundary
with the open elements closed, so that each fixture stays a few KB. Written to
tests/editor/fixtures/paste_*.html (--out to change).
"""

import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
BUDGET = 3000
STYLE_BUDGET = 1500

# (fixture name, corpus file, the address the clipboard names as its source)
SOURCES = [
    ("docx_sample", "docx/SampleDoc.docx", "file:///home/user/SampleDoc.docx"),
    ("docx_hyperlinks", "docx/par-hyperlinks.docx", "file:///home/user/par-hyperlinks.docx"),
    ("docx_lists", "docx/ComplexNumberedLists.docx", "file:///home/user/ComplexNumberedLists.docx"),
    ("docx_tables", "docx/tbl-having-tables.docx", "file:///home/user/tbl-having-tables.docx"),
    ("docx_fields", "docx/FieldCodes.docx", "file:///home/user/FieldCodes.docx"),
    ("docx_fonts", "docx/txt-font-props.docx", "file:///home/user/txt-font-props.docx"),
    ("xlsx_sample", "xlsx/SampleSS.xlsx", "file:///home/user/SampleSS.xlsx"),
    ("xlsx_merged", "xlsx/MergeCell.xlsx", "file:///home/user/MergeCell.xlsx"),
    ("xlsx_hyperlinks", "xlsx/hyperlinks.xlsx", "file:///home/user/hyperlinks.xlsx"),
    ("xlsx_richtext", "xlsx/richtext-namespaced.xlsx", "file:///home/user/richtext-namespaced.xlsx"),
    ("html_wikipedia", "html/wikipedia.html", "https://en.wikipedia.org/wiki/Example"),
    ("html_hacker_news", "html/hacker_news.html", "https://news.ycombinator.com/"),
    ("html_table_styles", "html/readability-table-style-attributes.html", "https://example.org/tables/"),
    ("html_baidu", "html/baidu.html", "https://www.baidu.com/"),
]

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source",
        "track", "wbr"}


class Cutter(html.parser.HTMLParser):
    """Keeps the markup of a body from its start until BUDGET bytes, then closes what is open."""

    def __init__(self, budget):
        super().__init__(convert_charrefs=False)
        self.budget, self.out, self.size, self.stack, self.done = budget, [], 0, [], False

    def put(self, text):
        self.out.append(text)
        self.size += len(text.encode("utf-8"))

    def handle_starttag(self, tag, attrs):
        if self.done:
            return
        self.put(self.get_starttag_text())
        if tag not in VOID:
            self.stack.append(tag)

    def handle_startendtag(self, tag, attrs):
        if not self.done:
            self.put(self.get_starttag_text())

    def handle_endtag(self, tag):
        if self.done or tag not in self.stack:
            return
        while self.stack:
            t = self.stack.pop()
            self.put("</%s>" % t)
            if t == tag:
                break
        if self.size >= self.budget and tag not in ("script", "style"):
            self.done = True

    def handle_data(self, data):
        if not self.done:
            self.put(data)

    def handle_entityref(self, name):
        if not self.done:
            self.put("&%s;" % name)

    def handle_charref(self, name):
        if not self.done:
            self.put("&#%s;" % name)

    def handle_comment(self, data):
        pass

    def result(self):
        return "".join(self.out) + "".join("</%s>" % t for t in reversed(self.stack))


def body_and_styles(text):
    m = re.search(r"<body[^>]*>", text, re.I)
    start = m.end() if m else 0
    end = text.lower().rfind("</body>")
    if end < start:
        end = len(text)
    styles = "".join(re.findall(r"<style[^>]*>.*?</style>", text[:start], re.I | re.S))
    if len(styles.encode("utf-8")) > STYLE_BUDGET:
        styles = ""
    return text[start:end], styles


def wrap(fragment, styles, source_url):
    header = ("Version:0.9\r\nStartHTML:%010d\r\nEndHTML:%010d\r\nStartFragment:%010d\r\nEndFragment:%010d\r\n"
              "SourceURL:%s\r\n")
    before = ("<html><head><meta charset=\"utf-8\">" + styles + "</head><body>\r\n<!--StartFragment-->").encode("utf-8")
    after = "<!--EndFragment-->\r\n</body></html>".encode("utf-8")
    frag = fragment.encode("utf-8")
    size = len((header % (0, 0, 0, 0, source_url)).encode("utf-8"))
    start_fragment = size + len(before)
    end_fragment = start_fragment + len(frag)
    end_html = end_fragment + len(after)
    head = (header % (size, end_html, start_fragment, end_fragment, source_url)).encode("utf-8")
    return head + before + frag + after


def converted(path, tmp):
    """The source as HTML: an HTML page as it stands, an office file through LibreOffice."""
    if path.endswith(".html"):
        return open(path, "rb").read().decode("utf-8", "replace")
    soffice = shutil.which("soffice")
    if not soffice:
        sys.exit("make_paste_fixtures: soffice is not installed")
    subprocess.run([soffice, "--headless", "-env:UserInstallation=file://" + os.path.join(tmp, "profile"),
                    "--convert-to", "html", "--outdir", tmp, path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    out = os.path.join(tmp, os.path.splitext(os.path.basename(path))[0] + ".html")
    return open(out, "rb").read().decode("utf-8", "replace")


def main():
    args = sys.argv[1:]
    corpus = os.environ.get("QV_CORPUS") or os.path.join(HERE, "..", "..", "shared", "corpus")
    out = os.path.join(HERE, "..", "tests", "editor", "fixtures")
    while args:
        if args[0] == "--corpus" and len(args) > 1:
            corpus, args = args[1], args[2:]
        elif args[0] == "--out" and len(args) > 1:
            out, args = args[1], args[2:]
        else:
            sys.exit(__doc__)
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, rel, url in SOURCES:
            body, styles = body_and_styles(converted(os.path.join(corpus, rel), tmp))
            cutter = Cutter(BUDGET)
            cutter.feed(body)
            cutter.close()
            data = wrap(cutter.result().strip(), styles, url)
            with open(os.path.join(out, "paste_%s.html" % name), "wb") as f:
                f.write(data)
            print("paste_%s.html: %d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
