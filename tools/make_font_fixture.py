#!/usr/bin/python3
"""Writes tests/canvas/fixtures/fmx/qvtestmono.ttf: a few glyphs of DejaVu Sans Mono under the
family name "Qv Test Mono", a face no system has, for the document-font tests."""
import sys
from fontTools import subset
from fontTools.ttLib import TTFont

src = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
out = sys.argv[2] if len(sys.argv) > 2 else "tests/canvas/fixtures/fmx/qvtestmono.ttf"
font = TTFont(src)
opts = subset.Options()
opts.name_IDs = ["*"]
opts.hinting = False
s = subset.Subsetter(opts)
s.populate(text="HWi ab")
s.subset(font)
for rec in font["name"].names:
    if rec.nameID in (1, 16):
        rec.string = "Qv Test Mono"
    elif rec.nameID in (4,):
        rec.string = "Qv Test Mono"
    elif rec.nameID == 6:
        rec.string = "QvTestMono"
font.save(out)
