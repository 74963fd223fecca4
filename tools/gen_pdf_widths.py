#!/usr/bin/python3
"""Writes the PDF reader's standard width tables (src/formats/pdf/pdf_standard_widths.inc): for
each of the eight faces, 226 widths of codes 30 to 255 in WinAnsiEncoding order, in thousandths
of an em, read from the metric-compatible Liberation faces (Debian package fonts-liberation).
Codes 30 and 31 hold the face's ascent and descent, code 160 is 0, and codes WinAnsiEncoding
leaves undefined take the width of the face's missing glyph. The build needs no font: the output
is committed.

Usage: tools/gen_pdf_widths.py [--check]   (--check compares with the committed file)
"""
import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "src", "formats", "pdf", "pdf_standard_widths.inc")
FONTS = "/usr/share/fonts/truetype/liberation"
# Table name and face file, in the order of the tables in the output.
FACES = [
    ("Helvetica", "LiberationSans-Regular.ttf"),
    ("HelveticaBold", "LiberationSans-Bold.ttf"),
    ("Times", "LiberationSerif-Regular.ttf"),
    ("TimesBold", "LiberationSerif-Bold.ttf"),
    ("TimesItalic", "LiberationSerif-Italic.ttf"),
    ("TimesBoldItalic", "LiberationSerif-BoldItalic.ttf"),
]


def tables(data):
    count = struct.unpack(">H", data[4:6])[0]
    out = {}
    for i in range(count):
        tag, _, off, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        out[tag.decode("latin-1")] = data[off:off + length]
    return out


def unicode_map(cmap):
    count = struct.unpack(">H", cmap[2:4])[0]
    for i in range(count):
        pid, eid, off = struct.unpack(">HHI", cmap[4 + 8 * i:12 + 8 * i])
        if pid == 3 and eid == 1 and struct.unpack(">H", cmap[off:off + 2])[0] == 4:
            sub = cmap[off:]
            segs = struct.unpack(">H", sub[6:8])[0] // 2
            ends = struct.unpack(">%dH" % segs, sub[14:14 + 2 * segs])
            base = 16 + 2 * segs
            starts = struct.unpack(">%dH" % segs, sub[base:base + 2 * segs])
            deltas = struct.unpack(">%dh" % segs, sub[base + 2 * segs:base + 4 * segs])
            ro_at = base + 4 * segs
            ros = struct.unpack(">%dH" % segs, sub[ro_at:ro_at + 2 * segs])
            result = {}
            for s in range(segs):
                for c in range(starts[s], ends[s] + 1):
                    if c == 0xFFFF:
                        continue
                    if ros[s] == 0:
                        g = (c + deltas[s]) & 0xFFFF
                    else:
                        at = ro_at + 2 * s + ros[s] + 2 * (c - starts[s])
                        g = struct.unpack(">H", sub[at:at + 2])[0]
                        if g:
                            g = (g + deltas[s]) & 0xFFFF
                    if g:
                        result[c] = g
            return result
    raise SystemExit("no Unicode cmap")


def face_row(path):
    with open(path, "rb") as f:
        t = tables(f.read())
    upem = struct.unpack(">H", t["head"][18:20])[0]
    ascent, descent = struct.unpack(">hh", t["hhea"][4:8])
    metrics = struct.unpack(">H", t["hhea"][34:36])[0]
    advances = [struct.unpack(">H", t["hmtx"][4 * i:4 * i + 2])[0] for i in range(metrics)]
    cmap = unicode_map(t["cmap"])

    def scale(v):
        return int((v * 1000 + (upem // 2 if v >= 0 else -(upem // 2))) / upem)

    def width(glyph):
        return scale(advances[min(glyph, metrics - 1)])

    row = [scale(ascent), scale(descent)]
    for code in range(32, 256):
        if code == 160:
            row.append(0)
            continue
        try:
            ch = bytes([code]).decode("cp1252")
        except UnicodeDecodeError:
            row.append(width(0))
            continue
        row.append(width(cmap.get(ord(ch), 0)))
    assert len(row) == 226
    return row


def render():
    lines = ["// Written by tools/gen_pdf_widths.py from the Liberation faces; do not edit.",
             "// Widths of codes 30 to 255 in WinAnsiEncoding order (30: ascent, 31: descent)."]
    for name, face in FACES:
        row = face_row(os.path.join(FONTS, face))
        lines.append("static const int16_t k%sWidths[226] = {" % name)
        for i in range(0, 226, 16):
            lines.append("    " + ", ".join(str(v) for v in row[i:i + 16]) + ",")
        lines.append("};")
    return "\n".join(lines) + "\n"


def main():
    text = render()
    if "--check" in sys.argv:
        with open(OUT) as f:
            if f.read() != text:
                raise SystemExit("pdf_standard_widths.inc differs")
        return
    with open(OUT, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
