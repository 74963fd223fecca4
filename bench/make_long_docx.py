#!/usr/bin/env python3
"""Writes a long DOCX package for the word converters' benchmarks:

    bench/make_long_docx.py OUT.docx [--pages N] [--formatting]
    bench/make_long_docx.py OUT.docx --lists [--styles S] [--items N]
    bench/make_long_docx.py OUT.docx --table [--rows R] [--columns C]

N pages (50) of ordinary prose: per page a heading paragraph and twelve paragraphs of five runs
each, plain, bold, italic, coloured and in a character style, with a tab and a symbol now and
then, so the run writer, the style indexer and the text pieces all do their share. The package
holds the parts a word processor writes (content types, relationships, styles, document).

--formatting gives every paragraph its own properties as well: alignment, spacing, indents,
borders (runs of equally bordered paragraphs), tab stops and a size, and every fourth a
heading style.

--lists writes S styles (2,000), each based on the one before and linked to a character style,
and N list items (20,000) over numberings of two definitions with three levels each; a plain
paragraph every 50 items interrupts the current numbering, and the paragraphs cycle through
the styles.

--table writes one table of R rows (10,000) by C columns (6) on a grid with a table style of
horizontal bands: a header row, every tenth row a cell spanning two columns and every
twentieth a cell merged with the two rows below it, so the span and merge paths are timed too.
"""

import argparse
import zipfile

NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')

WORDS = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore "
         "et dolore magna aliqua enim ad minim veniam quis nostrud exercitation ullamco laboris nisi aliquip "
         "ex ea commodo consequat duis aute irure in reprehenderit voluptate velit esse cillum").split()


def sentence(seed, n):
    return " ".join(WORDS[(seed * 7 + i * 3) % len(WORDS)] for i in range(n))


def run(text, props=""):
    rpr = "<w:rPr>%s</w:rPr>" % props if props else ""
    return '<w:r>%s<w:t xml:space="preserve">%s </w:t></w:r>' % (rpr, text)


def paragraph(seed):
    runs = [run(sentence(seed, 9)),
            run(sentence(seed + 1, 4), "<w:b/>"),
            run(sentence(seed + 2, 6), "<w:i/>"),
            run(sentence(seed + 3, 5), '<w:color w:val="1F497D"/><w:sz w:val="24"/>'),
            run(sentence(seed + 4, 7), '<w:rStyle w:val="Emphasis"/>')]
    if seed % 5 == 0:
        runs.append("<w:r><w:tab/></w:r>")
    if seed % 7 == 0:
        runs.append('<w:r><w:sym w:font="Symbol" w:char="F061"/></w:r>')
    return "<w:p>%s</w:p>" % "".join(runs)


def formatted_paragraph(seed):
    jc = ("left", "center", "right", "both")[seed % 4]
    ppr = ['<w:jc w:val="%s"/>' % jc,
           '<w:spacing w:before="%d" w:after="%d" w:line="%d" w:lineRule="auto"/>' % (seed % 3 * 60, 120, 240 + seed % 4 * 30),
           '<w:ind w:left="%d" w:hanging="%d"/>' % (seed % 5 * 180, seed % 2 * 360),
           '<w:tabs><w:tab w:val="left" w:pos="%d"/><w:tab w:val="right" w:pos="9000"/></w:tabs>' % (1440 + seed % 3 * 720)]
    if seed % 6 < 3:
        ppr.insert(0, '<w:pBdr><w:top w:val="single" w:sz="4" w:color="auto"/><w:bottom w:val="single" w:sz="4" w:color="auto"/></w:pBdr>')
    if seed % 4 == 0:
        ppr.insert(0, '<w:pStyle w:val="Heading%d"/>' % (seed % 3 + 1))
    runs = [run(sentence(seed, 6), '<w:b/><w:sz w:val="%d"/>' % (20 + seed % 8 * 2)),
            "<w:r><w:tab/></w:r>",
            run(sentence(seed + 1, 8), '<w:i/><w:sz w:val="22"/>'),
            run(sentence(seed + 2, 5), '<w:u w:val="single"/><w:color w:val="C00000"/>')]
    return "<w:p><w:pPr>%s</w:pPr>%s</w:p>" % ("".join(ppr), "".join(runs))


def document(pages, formatting=False):
    body = []
    seed = 0
    for page in range(pages):
        body.append('<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr>%s</w:p>' % run("Chapter %d" % (page + 1)))
        for _ in range(12):
            body.append(formatted_paragraph(seed) if formatting else paragraph(seed))
            seed += 1
        body.append('<w:p><w:r><w:br w:type="page"/></w:r></w:p>')
    body.append('<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>'
                '<w:pgMar w:top="1417" w:right="1417" w:bottom="1134" w:left="1417"/></w:sectPr>')
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document %s><w:body>%s</w:body></w:document>'
            % (NS, "".join(body)))


STYLES = ('<?xml version="1.0" encoding="UTF-8"?><w:styles %s>'
          '<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style>'
          '<w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/><w:basedOn w:val="Heading1"/>'
          '<w:rPr><w:sz w:val="28"/></w:rPr></w:style>'
          '<w:style w:type="paragraph" w:styleId="Heading3"><w:name w:val="heading 3"/><w:basedOn w:val="Heading1"/>'
          '<w:rPr><w:i/></w:rPr></w:style>'
          '<w:style w:type="character" w:styleId="Emphasis"><w:name w:val="Emphasis"/><w:rPr><w:i/></w:rPr></w:style>'
          '</w:styles>' % NS)


def list_styles(count):
    out = []
    for i in range(count):
        based = '<w:basedOn w:val="L%d"/>' % (i - 1) if i else ""
        out.append('<w:style w:type="paragraph" w:styleId="L%d"><w:name w:val="List %d"/>%s<w:link w:val="C%d"/>'
                   '<w:pPr><w:spacing w:after="%d"/></w:pPr><w:rPr><w:sz w:val="%d"/></w:rPr></w:style>'
                   '<w:style w:type="character" w:styleId="C%d"><w:rPr><w:color w:val="%06X"/></w:rPr></w:style>'
                   % (i, i, based, i, i % 200, 16 + i % 20, i, (i * 2654435761) & 0xFFFFFF))
    return '<?xml version="1.0" encoding="UTF-8"?><w:styles %s>%s</w:styles>' % (NS, "".join(out))


def numbering():
    levels = [("decimal", "%1."), ("lowerLetter", "%1.%2."), ("lowerRoman", "(%3)")]
    bullets = [("bullet", "\u2022"), ("bullet", "o"), ("bullet", "\u25aa")]
    out = []
    for aid, defs in ((0, levels), (1, bullets)):
        lvls = "".join('<w:lvl w:ilvl="%d"><w:start w:val="1"/><w:numFmt w:val="%s"/><w:lvlText w:val="%s"/>'
                       '<w:pPr><w:ind w:left="%d" w:hanging="360"/></w:pPr></w:lvl>' % (l, f, t, 720 * (l + 1))
                       for l, (f, t) in enumerate(defs))
        out.append('<w:abstractNum w:abstractNumId="%d">%s</w:abstractNum>' % (aid, lvls))
    # Numberings 1-50 of the numbered definition, 51-100 of the bullets.
    for n in range(1, 101):
        out.append('<w:num w:numId="%d"><w:abstractNumId w:val="%d"/></w:num>' % (n, 0 if n <= 50 else 1))
    return '<?xml version="1.0" encoding="UTF-8"?><w:numbering %s>%s</w:numbering>' % (NS, "".join(out))


def list_document(items, styles):
    body = []
    for i in range(items):
        if i % 50 == 49:
            body.append("<w:p>%s</w:p>" % run(sentence(i, 6)))
        num = (i // 50) % 100 + 1
        level = (i * 7 // 3) % 3
        body.append('<w:p><w:pPr><w:pStyle w:val="L%d"/><w:numPr><w:ilvl w:val="%d"/><w:numId w:val="%d"/></w:numPr></w:pPr>%s</w:p>'
                    % (i % styles, level, num, run(sentence(i, 8))))
    body.append('<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>'
                '<w:pgMar w:top="1417" w:right="1417" w:bottom="1134" w:left="1417"/></w:sectPr>')
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document %s><w:body>%s</w:body></w:document>'
            % (NS, "".join(body)))

def table_styles():
    return ('<?xml version="1.0" encoding="UTF-8"?><w:styles %s><w:style w:type="table" w:styleId="Grid">'
            '<w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4"/><w:left w:val="single" w:sz="4"/>'
            '<w:bottom w:val="single" w:sz="4"/><w:right w:val="single" w:sz="4"/></w:tblBorders>'
            '<w:tblCellMar><w:left w:w="108" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr>'
            '<w:tblStylePr w:type="band1Horz"><w:tcPr><w:shd w:val="clear" w:fill="EEEEEE"/></w:tcPr></w:tblStylePr>'
            '</w:style></w:styles>' % NS)


def table_document(rows, columns):
    def cell(text, props=""):
        return "<w:tc><w:tcPr><w:tcW w:w=\"1500\" w:type=\"dxa\"/>%s</w:tcPr><w:p>%s</w:p></w:tc>" % (props, run(text))
    out = ['<w:tbl><w:tblPr><w:tblStyle w:val="Grid"/><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid>']
    out.append('<w:gridCol w:w="1500"/>' * columns)
    out.append("</w:tblGrid>")
    for r in range(rows):
        cells = []
        c = 0
        while c < columns:
            if r % 10 == 5 and c == 1 and columns > 2:
                cells.append(cell(sentence(r + c, 3), '<w:gridSpan w:val="2"/>'))
                c += 2
                continue
            if c == 0 and r % 20 == 0:
                cells.append(cell(sentence(r, 3), '<w:vMerge w:val="restart"/>'))
            elif c == 0 and r % 20 in (1, 2):
                cells.append(cell("", "<w:vMerge/>"))
            else:
                cells.append(cell(sentence(r * columns + c, 3)))
            c += 1
        out.append("<w:tr>%s</w:tr>" % "".join(cells))
    out.append("</w:tbl><w:p/>")
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document %s><w:body>%s</w:body></w:document>'
            % (NS, "".join(out)))


CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8"?>'
                 '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                 '<Default Extension="xml" ContentType="application/xml"/>'
                 '<Override PartName="/word/document.xml" '
                 'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
                 '<Override PartName="/word/styles.xml" '
                 'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
                 '</Types>')

ROOT_RELS = ('<?xml version="1.0" encoding="UTF-8"?>'
             '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
             'Target="word/document.xml"/></Relationships>')

DOC_RELS = ('<?xml version="1.0" encoding="UTF-8"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" '
            'Target="styles.xml"/></Relationships>')


DOC_RELS_LISTS = DOC_RELS.replace(
    '</Relationships>',
    '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" '
    'Target="numbering.xml"/></Relationships>')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--pages", type=int, default=50)
    ap.add_argument("--formatting", action="store_true")
    ap.add_argument("--lists", action="store_true")
    ap.add_argument("--styles", type=int, default=2000)
    ap.add_argument("--items", type=int, default=20000)
    ap.add_argument("--table", action="store_true")
    ap.add_argument("--rows", type=int, default=10000)
    ap.add_argument("--columns", type=int, default=6)
    a = ap.parse_args()
    with zipfile.ZipFile(a.out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", ROOT_RELS)
        if a.lists:
            z.writestr("word/_rels/document.xml.rels", DOC_RELS_LISTS)
            z.writestr("word/styles.xml", list_styles(a.styles))
            z.writestr("word/numbering.xml", numbering())
            z.writestr("word/document.xml", list_document(a.items, a.styles))
            return
        z.writestr("word/_rels/document.xml.rels", DOC_RELS)
        if a.table:
            z.writestr("word/styles.xml", table_styles())
            z.writestr("word/document.xml", table_document(a.rows, a.columns))
            return
        z.writestr("word/styles.xml", STYLES)
        z.writestr("word/document.xml", document(a.pages, a.formatting))


if __name__ == "__main__":
    main()
