#!/usr/bin/env bash
# docx_seeds.sh CORPUS OUTDIR [FONT]: the seeds of fuzz_docx: every DOCX of the corpus as it is
# (mode byte 1), the document part of each again inside the fixed package (mode byte 0), a few
# bodies of word-processing shapes, VML drawings and equations, and, when FONT is given, that font
# file embedded through the font table, plain (mode byte 4) and obfuscated with the fixed key
# (mode byte 12).
set -euo pipefail
corpus=$1 out=$2 font=${3:-}
mkdir -p "$out"
python3 - "$corpus" "$out" "$font" <<'PY'
import glob, os, sys, zipfile
corpus, out, font = sys.argv[1], sys.argv[2], sys.argv[3]
def seed(name, mode, data):
    open(os.path.join(out, name), "wb").write(bytes([mode]) + data)
for i, path in enumerate(sorted(glob.glob(os.path.join(corpus, "docx", "*.docx")))):
    raw = open(path, "rb").read()
    seed("raw%d" % i, 1, raw)
    try:
        seed("part%d" % i, 0, zipfile.ZipFile(path).read("word/document.xml"))
    except Exception:
        pass
def doc(body):
    return ('<w:document><w:body><w:p><w:r>%s</w:r></w:p></w:body></w:document>' % body).encode()
seed("shape", 0, doc('<wps:wsp><wps:spPr><a:xfrm rot="5400000" flipH="1"><a:off x="9525" y="9525"/><a:ext cx="952500" cy="476250"/></a:xfrm>'
                     '<a:prstGeom prst="star5"><a:avLst/></a:prstGeom><a:gradFill><a:gsLst><a:gs pos="0"><a:srgbClr val="FF0000"/></a:gs>'
                     '</a:gsLst><a:path path="circle"/></a:gradFill><a:ln w="12700"/></wps:spPr><wps:style><a:lnRef idx="0"><a:srgbClr val="000000"/>'
                     '</a:lnRef></wps:style><wps:bodyPr lIns="0"/><wps:txbx><w:txbxContent><w:p><w:r><w:t>x</w:t></w:r></w:p></w:txbxContent></wps:txbx></wps:wsp>'))
seed("custom", 0, doc('<wps:wsp><wps:spPr><a:xfrm><a:ext cx="952500" cy="952500"/></a:xfrm><a:custGeom><a:gdLst><a:gd name="g" fmla="*/ w 1 2"/></a:gdLst>'
                      '<a:pathLst><a:path w="100" h="100"><a:moveTo><a:pt x="0" y="0"/></a:moveTo><a:lnTo><a:pt x="g" y="100"/></a:lnTo><a:close/>'
                      '</a:path></a:pathLst></a:custGeom></wps:spPr></wps:wsp>'))
seed("vml", 0, doc('<w:pict><v:group style="width:200pt;height:100pt" coordsize="1000,500" coordorigin="-10,5"><v:rect style="left:100;top:50;width:500;'
                   'height:250;rotation:30" fillcolor="#4f81bd [3204]" strokeweight="1pt"><v:fill opacity="32768f"/></v:rect><v:roundrect arcsize="6554f" '
                   'style="width:100;height:50"/><v:line from="0,0" to="100pt,50pt"/><v:shape style="width:300;height:50"><v:textpath string="ABC" '
                   'style="font-size:17px"/></v:shape><v:shape><v:imagedata r:id="rId1"/></v:shape></v:group></w:pict>'))
seed("math", 0, doc('<m:oMathPara><m:oMath><m:sSup><m:e><m:r><m:t>x</m:t></m:r></m:e><m:sup><m:r><m:t>2</m:t></m:r><m:r><m:t>n</m:t></m:r></m:sup></m:sSup>'
                    '<m:f><m:num><m:r><w:rPr><w:rFonts w:ascii="Cambria Math"/></w:rPr><m:t>a&lt;b</m:t></m:r></m:num><m:den><m:sSub><m:e><m:r><m:t>c'
                    '</m:t></m:r></m:e><m:sub><m:r><m:t>i</m:t></m:r></m:sub></m:sSub></m:den></m:f></m:oMath></m:oMathPara>'))
if font:
    data = bytearray(open(font, "rb").read())
    seed("font", 4, doc("") + b"\0<w:styles/>\0" + bytes(data))
    key = bytes.fromhex("00112233445566778899AABBCCDDEEFF")
    for i in range(min(32, len(data))):
        data[i] ^= key[15 - i % 16]
    seed("fontkey", 12, doc("") + b"\0<w:styles/>\0" + bytes(data))
PY
