#!/usr/bin/env python3
"""Writes a long DOCX for the viewer's start benchmark:

    bench/make_long_docx.py OUT.docx [PAGES]

Headings, paragraphs and one table a chapter, taken from a text of the corpus
(txt/candide-utf-8.txt under $QV_CORPUS or ../shared/corpus), about PAGES pages (50) of A4 with
2.5 cm margins. Written with Python's zipfile alone: the package, its content types, the
relationships and the document part.
"""

import os
import sys
import zipfile
from xml.sax.saxutils import escape

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"


def corpus_text():
    base = os.environ.get("QV_CORPUS") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                        "shared", "corpus")
    with open(os.path.join(base, "txt", "candide-utf-8.txt"), encoding="utf-8", errors="replace") as f:
        words = f.read().split()
    return [w for w in words if w.isprintable()]


def para(text, style=None):
    ppr = '<w:pPr><w:pStyle w:val="%s"/></w:pPr>' % style if style else ""
    return '<w:p>%s<w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % (ppr, escape(text))


def table(rows):
    cells = "".join("<w:tr>%s</w:tr>" % "".join(
        '<w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/></w:tcPr>%s</w:tc>' % para(c) for c in r) for r in rows)
    borders = "".join('<w:%s w:val="single" w:sz="4" w:space="0" w:color="808080"/>' % b
                      for b in ("top", "left", "bottom", "right", "insideH", "insideV"))
    return '<w:tbl><w:tblPr><w:tblBorders>%s</w:tblBorders></w:tblPr><w:tblGrid>%s</w:tblGrid>%s</w:tbl>' % (
        borders, '<w:gridCol w:w="3000"/>' * 3, cells)


def body(pages):
    words = corpus_text()
    out, i = [], 0

    def take(n):
        nonlocal i
        if i + n > len(words):
            i = 0
        r = " ".join(words[i:i + n])
        i += n
        return r

    # A chapter (a heading, five paragraphs and a table) fills about a page of 12 pt text.
    for chapter in range(1, int(pages * 10 / 9 + 0.5) + 1):
        out.append(para("Kapitel %d: %s" % (chapter, take(4)), "Heading1"))
        for _ in range(5):
            out.append(para(take(110)))
        out.append(table([[take(2), take(3), take(2)] for _ in range(4)]))
    return "".join(out)


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    pages = int(argv[2]) if len(argv) > 2 else 50
    doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="%s"><w:body>%s'
           '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1417" w:right="1417" w:bottom="1134" '
           'w:left="1417" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>') % (
               W, body(pages))
    styles = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles xmlns:w="%s">'
              '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/>'
              '<w:rPr><w:sz w:val="24"/></w:rPr></w:style>'
              '<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/>'
              '<w:basedOn w:val="Normal"/><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style></w:styles>') % W
    types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/'
             'package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-'
             'package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override '
             'PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
             'wordprocessingml.document.main+xml"/><Override PartName="/word/styles.xml" ContentType="application/'
             'vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/></Types>')
    rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.'
            'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.'
            'openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
            '</Relationships>')
    doc_rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.'
                'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.'
                'openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
                '</Relationships>')
    with zipfile.ZipFile(argv[1], "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", types)
        z.writestr("_rels/.rels", rels)
        z.writestr("word/document.xml", doc)
        z.writestr("word/styles.xml", styles)
        z.writestr("word/_rels/document.xml.rels", doc_rels)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
