#!/usr/bin/env python3
"""Writes a presentation of N slides (default 300) made from the slides of a source deck: the
slides are copied round-robin with their relations, renumbered in the presentation part, its
relations and the content types. Usage: make_long_pptx.py SOURCE.pptx OUT.pptx [N]"""
import re
import sys
import zipfile


def main():
    src, out = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 300
    with zipfile.ZipFile(src) as z:
        names = z.namelist()
        data = {n: z.read(n) for n in names}
    slides = sorted((n for n in names if re.fullmatch(r"ppt/slides/slide\d+\.xml", n)),
                    key=lambda n: int(re.search(r"(\d+)", n.rsplit("/", 1)[1]).group(1)))
    pres = data["ppt/presentation.xml"].decode("utf-8")
    rels = data["ppt/_rels/presentation.xml.rels"].decode("utf-8")
    types = data["[Content_Types].xml"].decode("utf-8")
    # Drop the source's slides from the list, the relations and the content types.
    rels = re.sub(r'<Relationship [^>]*Target="slides/slide\d+\.xml"[^>]*/>', "", rels)
    types = re.sub(r'<Override PartName="/ppt/slides/slide\d+\.xml"[^>]*/>', "", types)
    entries, overrides, new_rels = [], [], []
    for i in range(count):
        n = i + 1
        entries.append('<p:sldId id="%d" r:id="rIdQ%d"/>' % (256 + i, n))
        new_rels.append('<Relationship Id="rIdQ%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                        'relationships/slide" Target="slides/slide%d.xml"/>' % (n, n))
        overrides.append('<Override PartName="/ppt/slides/slide%d.xml" ContentType="application/'
                         'vnd.openxmlformats-officedocument.presentationml.slide+xml"/>' % n)
    pres = re.sub(r"<p:sldIdLst>.*?</p:sldIdLst>", "<p:sldIdLst>" + "".join(entries) + "</p:sldIdLst>", pres,
                  flags=re.S)
    rels = rels.replace("</Relationships>", "".join(new_rels) + "</Relationships>")
    types = types.replace("</Types>", "".join(overrides) + "</Types>")
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for n in names:
            if n in ("ppt/presentation.xml", "ppt/_rels/presentation.xml.rels", "[Content_Types].xml"):
                continue
            if re.fullmatch(r"ppt/slides/(_rels/)?slide\d+\.xml(\.rels)?", n):
                continue
            z.writestr(n, data[n])
        z.writestr("[Content_Types].xml", types)
        z.writestr("ppt/presentation.xml", pres)
        z.writestr("ppt/_rels/presentation.xml.rels", rels)
        for i in range(count):
            s = slides[i % len(slides)]
            base = s.rsplit("/", 1)[1]
            z.writestr("ppt/slides/slide%d.xml" % (i + 1), data[s])
            r = "ppt/slides/_rels/%s.rels" % base
            if r in data:
                z.writestr("ppt/slides/_rels/slide%d.xml.rels" % (i + 1), data[r])


if __name__ == "__main__":
    main()
