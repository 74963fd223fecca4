#!/usr/bin/env python3
"""make_pdf_fixtures.py [OUTDIR]: writes the small hand-made PDFs of the page-drawing tests
(paths, curves, rectangles, clips nested and even-odd, dashes, caps and joins, every colour-space
kind, rotated and cropped pages, axial and radial shadings, tiling patterns, nested forms,
transparency and blend modes, pictures with masks) into OUTDIR (tests/formats/fixtures/pdf by default). Each file
has one page; its objects and cross-reference table are written with every offset counted."""
import os
import sys
import zlib


def pdf(content, resources="", page_extra="", media="0 0 300 200", objects=None):
    """A one-page file: catalog 1, pages 2, page 3, content 4, further objects from 5."""
    objs = {
        1: b"<</Type/Catalog/Pages 2 0 R>>",
        2: b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
        3: ("<</Type/Page/Parent 2 0 R/MediaBox[%s]/Contents 4 0 R/Resources<<%s>>%s>>"
            % (media, resources, page_extra)).encode(),
    }
    data = zlib.compress(content.encode())
    objs[4] = b"<</Length %d/Filter/FlateDecode>>\nstream\n" % len(data) + data + b"\nendstream"
    for n, body in (objects or {}).items():
        objs[n] = body if isinstance(body, bytes) else body.encode()
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for n in sorted(objs):
        offsets[n] = len(out)
        out += b"%d 0 obj\n" % n + objs[n] + b"\nendobj\n"
    xref = len(out)
    size = max(objs) + 1
    out += b"xref\n0 %d\n0000000000 65535 f\r\n" % size
    for n in range(1, size):
        out += (b"%010d 00000 n\r\n" % offsets[n]) if n in offsets else b"0000000000 00000 f\r\n"
    out += b"trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    return bytes(out)


def stream(dictionary, data):
    """A stream object: the dictionary's inside (without Length) and the data, its length counted."""
    return b"<<" + dictionary + b"/Length %d>>\nstream\n" % len(data) + data + b"\nendstream"


def circle(cx, cy, r):
    k = 0.5523 * r
    return ("%g %g m %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c h "
            % (cx + r, cy, cx + r, cy + k, cx + k, cy + r, cx, cy + r, cx - k, cy + r, cx - r, cy + k, cx - r, cy,
               cx - r, cy - k, cx - k, cy - r, cx, cy - r, cx + k, cy - r, cx + r, cy - k, cx + r, cy))


FIXTURES = {
    "paths": pdf("2 w 0 0 1 RG 20 20 m 280 180 l S 20 180 m 150 20 l 280 180 l S "
                 "1 0 0 rg 40 100 m 120 160 l 160 60 l h f 0 0.6 0 RG 4 w 180 40 m 260 40 l 260 120 l s"),
    "curves": pdf("3 w 0 0 0 RG 20 100 m 60 190 120 10 160 100 c S 1 0.5 0 rg 170 20 m 200 190 280 20 v f "
                  "0 0 1 RG 20 20 m 80 80 140 20 y S 0.2 0.6 0.2 rg " + circle(230, 140, 40) + "f"),
    "rects": pdf("1 0 0 rg 20 20 60 40 re f 0 1 0 rg 100 20 60 40 re f 0 0 1 rg 180 20 60 40 re f "
                 "0 0 0 RG 5 w 20 90 80 80 re S 1 1 0 rg 0.5 0 0.5 RG 3 w 130 90 80 80 re B "
                 "0.3 g 230 90 50 80 re f"),
    "clips_nested": pdf("q 30 30 240 140 re W n " + circle(150, 100, 80) + "W n 1 0 0 rg 0 0 300 200 re f "
                        "q 0 0 150 200 re W n 0 0 1 rg 0 0 300 100 re f Q Q 0 g 0 0 20 20 re f"),
    "clip_evenodd": pdf("q 40 30 220 140 re 100 70 100 60 re W* n 0 0.5 1 rg 0 0 300 200 re f Q "
                        "1 0 0 rg 20 20 m 280 20 l 150 190 l h 100 60 m 200 60 l 150 140 l h f*"),
    "dashes": pdf("4 w 0 0 0 RG [] 0 d 20 180 m 280 180 l S [12] 0 d 20 150 m 280 150 l S "
                  "[12 4] 0 d 20 120 m 280 120 l S [20 5 5 5] 0 d 20 90 m 280 90 l S "
                  "[12 6] 6 d 20 60 m 280 60 l S 0 0 1 RG [8 8] 0 d 40 10 220 30 re S"),
    "caps_joins": pdf("16 w 0 0 0 RG 0 J 40 170 m 120 170 l S 1 J 40 130 m 120 130 l S 2 J 40 90 m 120 90 l S "
                      "0 J 0 j 160 40 m 200 180 l 240 40 l S 1 j 0 0 1 RG 180 30 m 220 110 l 260 30 l S "
                      "2 j 1 0 0 RG 20 20 m 60 60 l 100 20 l S"),
    "colorspaces": pdf(
        "0.4 g 10 110 40 80 re f 0 0.5 1 rg 55 110 40 80 re f 0 1 1 0 k 100 110 40 80 re f "
        "/CR cs 0.9 0.2 0.2 sc 145 110 40 80 re f /CG cs 0.6 sc 190 110 40 80 re f "
        "/LB cs 60 40 -30 sc 235 110 40 80 re f /IC cs 0.2 0.8 0.3 sc 10 10 40 80 re f "
        "/IX cs 2 sc 55 10 40 80 re f /SP cs 1 sc 100 10 40 80 re f /DN cs 1 0.5 sc 145 10 40 80 re f "
        "/DeviceCMYK cs 0.1 0.2 0.9 0 sc 190 10 40 80 re f /DeviceRGB CS 1 0 0 SC 6 w 240 20 m 290 90 l S",
        resources="/ColorSpace<</CR[/CalRGB<</WhitePoint[0.9505 1 1.089]/Gamma[2.2 2.2 2.2]"
                  "/Matrix[0.4124 0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 0.9505]>>]"
                  "/CG[/CalGray<</WhitePoint[0.9505 1 1.089]/Gamma 2.2>>]"
                  "/LB[/Lab<</WhitePoint[0.9505 1 1.089]/Range[-100 100 -100 100]>>]"
                  "/IC[/ICCBased 5 0 R]/IX[/Indexed/DeviceRGB 3<FF000000FF000000FFFFFF00>]"
                  "/SP[/Separation/Black/DeviceGray<</FunctionType 2/Domain[0 1]/C0[1]/C1[0]/N 1>>]"
                  "/DN[/DeviceN[/Cyan/Black]/DeviceCMYK 6 0 R]>>",
        objects={5: b"<</N 3/Alternate/DeviceRGB/Length 0>>\nstream\n\nendstream",
                 6: b"<</FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1 0 1]/Length 21>>\nstream\n"
                    b"{exch 0 0 4 -1 roll}\nendstream"}),
    "rotated": pdf("1 0 0 rg 20 20 100 40 re f 0 0 1 rg 200 120 60 60 re f 0 g 3 w 20 180 m 280 100 l S",
                   page_extra="/Rotate 90"),
    "cropped": pdf("0.8 g 0 0 400 300 re f 1 0 0 rg 60 60 100 60 re f 0 0 1 rg 200 150 80 80 re f "
                   "0 G 2 w 50 50 m 350 250 l S", media="0 0 400 300", page_extra="/CropBox[50 40 350 260]"),
    "shadings": pdf(
        "q 20 110 120 70 re W n /Ax sh Q q 160 110 120 70 re W n /Ra sh Q "
        "/Pattern cs /P0 scn 20 20 260 70 re f",
        resources="/Shading<</Ax<</ShadingType 2/ColorSpace/DeviceRGB/Coords[20 0 140 0]/Extend[true true]"
                  "/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>>>"
                  "/Ra<</ShadingType 3/ColorSpace/DeviceRGB/Coords[220 145 0 220 145 60]/Extend[true true]"
                  "/Function<</FunctionType 3/Domain[0 1]/Bounds[0.5]/Encode[0 1 0 1]/Functions["
                  "<</FunctionType 2/Domain[0 1]/C0[1 1 0]/C1[0 1 0]/N 1>><</FunctionType 2/Domain[0 1]/C0[0 1 0]"
                  "/C1[0 0.3 0.6]/N 1>>]>>>>>>"
                  "/Pattern<</P0<</PatternType 2/Shading<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 20 0 90]"
                  "/Extend[true true]/Function<</FunctionType 2/Domain[0 1]/C0[0.9]/C1[0.2]/N 1>>>>>>>>"),
    "tiling": pdf(
        "/Pattern cs /P0 scn 20 20 260 160 re f 0 G 2 w 20 20 260 160 re S",
        resources="/Pattern<</P0 5 0 R>>",
        objects={5: stream(b"/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 20 20]/XStep 20/YStep 20/Resources<<>>",
                           b"1 0 0 rg 0 0 10 10 re f 0 0 1 rg 10 10 10 10 re f")}),
    "forms_nested": pdf(
        "/F1 Do q 1 0 0 1 150 0 cm /F1 Do Q",
        resources="/XObject<</F1 5 0 R>>",
        objects={5: stream(b"/Type/XObject/Subtype/Form/BBox[0 0 150 200]/Resources<</XObject<</F2 6 0 R>>>>",
                           b"0 0.6 0 rg 10 10 130 180 re f /F2 Do"),
                 6: stream(b"/Type/XObject/Subtype/Form/BBox[0 0 60 60]/Matrix[1 0 0 1 40 60]",
                           b"1 1 0 rg -20 -20 100 100 re f")}),
    "transparency": pdf(
        "1 0 0 rg 20 60 120 100 re f /H gs 0 0 1 rg 80 40 120 100 re f /M gs 0 1 0 rg 160 20 120 100 re f",
        resources="/ExtGState<</H<</ca 0.5>>/M<</ca 1/BM/Multiply>>>>"),
    "pictures": pdf(
        "q 120 0 0 80 20 100 cm /Im0 Do Q q 120 0 0 80 160 100 cm /Im1 Do Q 1 0 0 rg q 80 0 0 80 40 10 cm /St Do Q "
        "q 120 0 0 80 160 10 cm BI /W 2 /H 2 /CS /RGB /BPC 8 /F /AHx ID FF000000FF000000FFFFFF00> EI Q",
        resources="/XObject<</Im0 5 0 R/Im1 6 0 R/St 7 0 R>>",
        objects={5: stream(b"/Type/XObject/Subtype/Image/Width 4/Height 2/ColorSpace/DeviceGray/BitsPerComponent 8",
                           b"\x00\x40\x80\xc0\xff\xc0\x80\x40"),
                 6: stream(b"/Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace[/Indexed/DeviceRGB 1<FF8000004080>]"
                           b"/BitsPerComponent 8/SMask 8 0 R", b"\x00\x01\x01\x00"),
                 7: stream(b"/Type/XObject/Subtype/Image/Width 8/Height 8/ImageMask true",
                           b"\x18\x3c\x7e\xff\xff\x7e\x3c\x18"),
                 8: stream(b"/Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceGray/BitsPerComponent 8",
                           b"\xff\x80\x40\xff")}),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "formats", "fixtures", "pdf")
    os.makedirs(out, exist_ok=True)
    for name, data in FIXTURES.items():
        with open(os.path.join(out, name + ".pdf"), "wb") as f:
            f.write(data)
    print("%d fixtures in %s" % (len(FIXTURES), os.path.normpath(out)))


if __name__ == "__main__":
    main()
