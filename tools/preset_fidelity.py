#!/usr/bin/env python3
"""preset_fidelity.py [--qvtool PATH] [--out DIR] [--min 0.95] [NAME ...]: each preset shape of the
built-in library (or the NAMEs given) at 200 x 100 pixels with its default adjust values, filled
without stroke or text, painted by `qvtool render` from an HTML page holding the svg that
`qvtool preset` writes, against LibreOffice's rendering of the same preset (a PPTX with one
shape per slide written here, `soffice --convert-to pdf`, `pdftoppm` of each page cut to the
shape's box), compared by SSIM (tools/ssim.py). Prints one line per preset, then those below the
bound. With --rsvg our svg is painted by rsvg-convert instead, which tells the geometry apart from
the engine's painting. Needs soffice, pdftoppm, ImageMagick's convert and numpy."""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ssim  # noqa: E402

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PRESETS = os.path.join(TOP, "src", "office", "drawing", "resources", "presetshapedefinitions.xml")
EMU = 9525
# The slide is 300 x 200 pixels, the shape 200 x 100 at (50, 50).
SLIDE_W, SLIDE_H, X, Y, W, H = 300, 200, 50, 50, 200, 100
FILL = "4472C4"
NS = ('xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"')
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
GROUP = ('<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>'
         '<p:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/><a:chOff x="0" y="0"/>'
         '<a:chExt cx="0" cy="0"/></a:xfrm></p:grpSpPr>')
THEME = ('<a:theme ' + NS + ' name="T"><a:themeElements><a:clrScheme name="C">'
         '<a:dk1><a:srgbClr val="000000"/></a:dk1><a:lt1><a:srgbClr val="FFFFFF"/></a:lt1>'
         '<a:dk2><a:srgbClr val="44546A"/></a:dk2><a:lt2><a:srgbClr val="E7E6E6"/></a:lt2>'
         + "".join('<a:accent%d><a:srgbClr val="4472C4"/></a:accent%d>' % (i, i) for i in range(1, 7)) +
         '<a:hlink><a:srgbClr val="0563C1"/></a:hlink><a:folHlink><a:srgbClr val="954F72"/></a:folHlink>'
         '</a:clrScheme><a:fontScheme name="F"><a:majorFont><a:latin typeface="Liberation Sans"/><a:ea typeface=""/>'
         '<a:cs typeface=""/></a:majorFont><a:minorFont><a:latin typeface="Liberation Sans"/><a:ea typeface=""/>'
         '<a:cs typeface=""/></a:minorFont></a:fontScheme><a:fmtScheme name="S"><a:fillStyleLst>'
         + '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>' * 3 + '</a:fillStyleLst><a:lnStyleLst>'
         + '<a:ln w="9525"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>' * 3 +
         '</a:lnStyleLst><a:effectStyleLst>' + '<a:effectStyle><a:effectLst/></a:effectStyle>' * 3 +
         '</a:effectStyleLst><a:bgFillStyleLst>' + '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>' * 3 +
         '</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>')


def preset_names():
    text = open(PRESETS, encoding="utf-8").read()
    root = re.search(r"<presetShapeDefinitons>(.*)</presetShapeDefinitons>", text, re.S).group(1)
    names, depth = [], 0
    for m in re.finditer(r"<(/?)([A-Za-z0-9]+)[^>]*?(/?)>", root):
        closing, name, empty = m.group(1), m.group(2), m.group(3)
        if closing:
            depth -= 1
        else:
            if depth == 0:
                names.append(name)
            if not empty:
                depth += 1
    return names


def rels(items):
    return ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
            "".join('<Relationship Id="%s" Type="%s%s" Target="%s"/>' % i for i in items) + "</Relationships>")


def shape_xml(index, name, x, y, w, h, adjust=()):
    """One preset shape in pixels, filled without a line; adjust holds (name, value) pairs."""
    av = "".join('<a:gd name="%s" fmla="val %d"/>' % a for a in adjust)
    return ('<p:sp><p:nvSpPr><p:cNvPr id="%d" name="S%d"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm>'
            '<a:off x="%d" y="%d"/><a:ext cx="%d" cy="%d"/></a:xfrm><a:prstGeom prst="%s"><a:avLst>%s</a:avLst>'
            '</a:prstGeom><a:solidFill><a:srgbClr val="%s"/></a:solidFill><a:ln><a:noFill/></a:ln></p:spPr></p:sp>'
            % (index + 2, index, x * EMU, y * EMU, w * EMU, h * EMU, name, av, FILL))


def write_pptx(path, slides, slide_w=SLIDE_W, slide_h=SLIDE_H):
    """A presentation of slide_w x slide_h pixel slides, each the concatenated shape_xml texts of
    one entry of slides."""
    names = slides
    z = zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED)
    ct = ('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
          '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
          '<Default Extension="xml" ContentType="application/xml"/>'
          '<Override PartName="/ppt/presentation.xml" ContentType="application/vnd.openxmlformats-officedocument.'
          'presentationml.presentation.main+xml"/>'
          '<Override PartName="/ppt/slideMasters/slideMaster1.xml" ContentType="application/vnd.openxmlformats-'
          'officedocument.presentationml.slideMaster+xml"/>'
          '<Override PartName="/ppt/slideLayouts/slideLayout1.xml" ContentType="application/vnd.openxmlformats-'
          'officedocument.presentationml.slideLayout+xml"/>'
          '<Override PartName="/ppt/theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.'
          'theme+xml"/>')
    for i in range(len(names)):
        ct += ('<Override PartName="/ppt/slides/slide%d.xml" ContentType="application/vnd.openxmlformats-'
               'officedocument.presentationml.slide+xml"/>' % (i + 1))
    z.writestr("[Content_Types].xml", ct + "</Types>")
    z.writestr("_rels/.rels", rels([("rId1", REL, "officeDocument", "ppt/presentation.xml")]))
    pres = ('<p:presentation ' + NS + '><p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/>'
            '</p:sldMasterIdLst><p:sldIdLst>' +
            "".join('<p:sldId id="%d" r:id="rId%d"/>' % (256 + i, i + 3) for i in range(len(names))) +
            '</p:sldIdLst><p:sldSz cx="%d" cy="%d"/><p:notesSz cx="6858000" cy="9144000"/></p:presentation>'
            % (slide_w * EMU, slide_h * EMU))
    z.writestr("ppt/presentation.xml", pres)
    z.writestr("ppt/_rels/presentation.xml.rels", rels(
        [("rId1", REL, "slideMaster", "slideMasters/slideMaster1.xml"), ("rId2", REL, "theme", "theme/theme1.xml")] +
        [("rId%d" % (i + 3), REL, "slide", "slides/slide%d.xml" % (i + 1)) for i in range(len(names))]))
    z.writestr("ppt/theme/theme1.xml", THEME)
    z.writestr("ppt/slideMasters/slideMaster1.xml", (
        '<p:sldMaster ' + NS + '><p:cSld><p:spTree>' + GROUP + '</p:spTree></p:cSld>'
        '<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" '
        'accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/>'
        '<p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst></p:sldMaster>'))
    z.writestr("ppt/slideMasters/_rels/slideMaster1.xml.rels", rels(
        [("rId1", REL, "slideLayout", "../slideLayouts/slideLayout1.xml"), ("rId2", REL, "theme", "../theme/theme1.xml")]))
    z.writestr("ppt/slideLayouts/slideLayout1.xml",
               '<p:sldLayout ' + NS + '><p:cSld><p:spTree>' + GROUP + '</p:spTree></p:cSld></p:sldLayout>')
    z.writestr("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
               rels([("rId1", REL, "slideMaster", "../slideMasters/slideMaster1.xml")]))
    for i, shape in enumerate(slides):
        z.writestr("ppt/slides/slide%d.xml" % (i + 1),
                   '<p:sld ' + NS + '><p:cSld><p:spTree>' + GROUP + shape + '</p:spTree></p:cSld></p:sld>')
        z.writestr("ppt/slides/_rels/slide%d.xml.rels" % (i + 1),
                   rels([("rId1", REL, "slideLayout", "../slideLayouts/slideLayout1.xml")]))
    z.close()


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--qvtool", default=os.path.join(TOP, "build", "release", "tools", "qvtool", "qvtool"))
    ap.add_argument("--out", default=None)
    ap.add_argument("--min", type=float, default=0.95)
    ap.add_argument("--rsvg", action="store_true")
    ap.add_argument("names", nargs="*")
    a = ap.parse_args(argv)
    names = a.names or preset_names()
    out = a.out or tempfile.mkdtemp(prefix="preset_fidelity_")
    os.makedirs(out, exist_ok=True)
    pptx = os.path.join(out, "presets.pptx")
    write_pptx(pptx, [shape_xml(0, name, X, Y, W, H) for name in names])
    profile = "file://" + os.path.join(out, "lo_profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf", "--outdir", out,
                    pptx], check=True, capture_output=True)
    subprocess.run(["pdftoppm", "-r", "96", "-png", os.path.join(out, "presets.pdf"), os.path.join(out, "lo")],
                   check=True)
    pages = sorted(f for f in os.listdir(out) if f.startswith("lo-") and f.endswith(".png"))
    if len(pages) != len(names):
        sys.exit("LibreOffice gave %d pages for %d presets" % (len(pages), len(names)))
    low, scores = [], []
    for name, page in zip(names, pages):
        svg = subprocess.run([a.qvtool, "preset", name, "--width", str(W), "--height", str(H), "--fill", "#" + FILL],
                             check=True, capture_output=True, text=True).stdout
        html = os.path.join(out, name + ".html")
        with open(html, "w", encoding="utf-8") as f:
            f.write('<html><body style="margin:0;background:white"><div style="position:absolute;left:%dpx;top:%dpx;'
                    'width:%dpx;height:%dpx">%s</div></body></html>' % (X, Y, W, H, svg))
        ours = os.path.join(out, name + ".png")
        if a.rsvg:
            alone = os.path.join(out, name + ".svg")
            with open(alone, "w", encoding="utf-8") as f:
                f.write(svg.replace("<svg ", '<svg xmlns="http://www.w3.org/2000/svg" x="%d" y="%d" ' % (X, Y), 1)
                        .replace("&nbsp;", "&#160;"))
            with open(os.path.join(out, name + ".page.svg"), "w", encoding="utf-8") as f:
                f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d"><rect width="100%%" '
                        'height="100%%" fill="white"/>%s</svg>' % (SLIDE_W, SLIDE_H, open(alone).read()
                                                                   .replace(' xmlns="http://www.w3.org/2000/svg"', "", 1)))
            subprocess.run(["rsvg-convert", os.path.join(out, name + ".page.svg"), "-o", ours], check=True)
        else:
            subprocess.run([a.qvtool, "render", html, "--png", ours, "--width", str(SLIDE_W), "--height", str(SLIDE_H)],
                           check=True, capture_output=True)
        crop = (X, Y, W, H)
        s = ssim.ssim(ssim.load(ours, crop), ssim.load(os.path.join(out, page), crop))
        scores.append(s)
        print("%-28s %.4f" % (name, s))
        if s < a.min:
            low.append((name, s))
    print("presets: %d, mean SSIM %.4f, below %.2f: %d" % (len(names), sum(scores) / len(scores), a.min, len(low)))
    for name, s in low:
        print("  below: %s %.4f" % (name, s))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
