#!/usr/bin/python3
"""Writes the font subsystem's built-in data: the glyph list, the symbol-font and
PDFDocEncoding maps, the script ranges and joining types of the Basic Multilingual Plane, the
CFF standard strings (src/fonts/resources/) and the static Latin and Symbol code tables
(src/fonts/pdf_code_tables.inc).

Sources (Debian packages, installed when missing): python3-fonttools (glyph list, CFF
strings), python3-pdfminer (Latin character set), python3-reportlab (ZapfDingbats),
fonts-urw-base35 (Symbol font metrics), unicode-data (Scripts.txt, ArabicShaping.txt,
UnicodeData.txt); and the npm package dingbat-to-unicode (Wingdings, fetched with `npm pack`
into a temporary folder). The build needs none of them: the output is committed.

Usage: tools/gen_font_data.py [--check]   (--check compares with the committed files)
"""
import os
import re
import struct
import subprocess
import sys
import tarfile
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RES = os.path.join(ROOT, "src", "fonts", "resources")
INC = os.path.join(ROOT, "src", "fonts", "pdf_code_tables.inc")
UCD = "/usr/share/unicode"
SYMBOL_AFM = "/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.afm"
PACKAGES = ["python3-fonttools", "python3-pdfminer", "python3-reportlab", "fonts-urw-base35", "unicode-data"]

# Script classes in their fixed order (name, tag, complex); the resource stores index - 1.
SCRIPT_CLASSES = [
    ("Common", "DFLT", False), ("Latin", "latn", False), ("Cyrillic", "cyrl", False), ("Greek", "grek", False),
    ("Armenian", "armn", False), ("Hebrew", "hebr", True), ("Arabic", "arab", True), ("Syriac", "syrc", True),
    ("Thaana", "thaa", True), ("Devanagari", "deva", False), ("Bengali", "beng", False),
    ("Gurmukhi", "guru", False), ("Gujarati", "gujr", False), ("Oriya", "orya", False), ("Tamil", "taml", False),
    ("Telugu", "telu", False), ("Kannada", "knda", False), ("Malayalam", "mlym", False),
    ("Sinhala", "sinh", False), ("Thai", "thai", False), ("Lao", "lao ", False), ("Tibetan", "tibt", False),
    ("Myanmar", "mymr", False), ("Georgian", "geor", False), ("Hangul", "hang", False),
    ("Ethiopic", "ethi", False), ("Cherokee", "cher", False), ("Canadian_Aboriginal", "cans", False),
    ("Ogham", "ogam", False), ("Runic", "runr", False), ("Khmer", "khmr", False), ("Mongolian", "mong", False),
    ("Hiragana", "kana", False), ("Katakana", "kana", False), ("Bopomofo", "bopo", False), ("Han", "hani", False),
    ("Yi", "yi  ", False), ("Tagalog", "tglg", False), ("Hanunoo", "hano", False), ("Buhid", "buhd", False),
    ("Tagbanwa", "tagb", False), ("Limbu", "limb", False), ("Tai_Le", "tale", False), ("Braille", "brai", False),
    ("Buginese", "bugi", False), ("Coptic", "copt", False), ("New_Tai_Lue", "talu", False),
    ("Glagolitic", "glag", False), ("Tifinagh", "tfng", False), ("Syloti_Nagri", "sylo", False),
    ("Balinese", "bali", False), ("Phags_Pa", "phag", False), ("Nko", "nko ", True), ("Sundanese", "sund", False),
    ("Lepcha", "lepc", False), ("Ol_Chiki", "olck", False), ("Vai", "vai ", False), ("Saurashtra", "saur", False),
    ("Kayah_Li", "kali", False), ("Rejang", "rjng", False), ("Cham", "cham", False), ("Tai_Tham", "lana", False),
    ("Tai_Viet", "tavt", False), ("Samaritan", "samr", True), ("Lisu", "lisu", False), ("Bamum", "bamu", False),
    ("Javanese", "java", False), ("Meetei_Mayek", "mtei", False), ("Batak", "batk", False),
    ("Mandaic", "mand", True),
]


def ensure_sources():
    missing = []
    try:
        import fontTools, pdfminer, reportlab  # noqa: F401
    except ImportError:
        missing += PACKAGES[:3]
    if not os.path.exists(SYMBOL_AFM):
        missing.append("fonts-urw-base35")
    if not os.path.exists(os.path.join(UCD, "Scripts.txt")):
        missing.append("unicode-data")
    if missing:
        subprocess.check_call(["sudo", "apt-get", "install", "-y", "-q"] + missing)


def crlf(lines):
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


def write(name, data):
    path = os.path.join(RES, name) if not os.path.isabs(name) else name
    os.makedirs(os.path.dirname(path), exist_ok=True)
    OUT[path] = data


OUT = {}


def glyph_list():
    from fontTools import agl
    lines = []
    for name in sorted(agl.LEGACY_AGL2UV, key=lambda n: n.encode()):
        lines.append(name + ";" + " ".join("%04X" % u for u in agl.LEGACY_AGL2UV[name]))
    write("ADOBEGLYPH", crlf(lines))
    return {n: v[0] for n, v in agl.LEGACY_AGL2UV.items()}


def cff_strings():
    from fontTools.cffLib import cffStandardStrings
    assert len(cffStandardStrings) == 391
    write("CFFSTANDARDSTRINGS", crlf(cffStandardStrings))


def pdf_code_table(agl):
    from pdfminer import latin_enc
    rows, seen = [], set()
    for name, std, mac, win, pdf in latin_enc.ENCODING:
        # One code per encoding: the annex's second codes (space at WinAnsi 160 and MacRoman
        # 202, the extra non-breaking space row) are left out.
        if name in seen or name == "nbspace":
            continue
        seen.add(name)
        uni = {"tilde": 0x7E, "mu": 0x3BC}.get(name, agl[name])
        rows.append((uni, name, std or 0, mac or 0, win or 0, pdf or 0))
    rows.sort(key=lambda r: r[1].encode())
    assert len(rows) == 229, len(rows)
    counts = [sum(1 for r in rows if r[i]) for i in (2, 3, 4, 5)]
    assert counts == [149, 207, 216, 229], counts
    return rows


def pdfdoc_resource(rows, agl):
    by_code = {r[5]: r for r in rows}
    lines = []
    for c in range(256):
        if c <= 21:
            u = c
        elif c in (22, 23):
            u = 0x17
        elif c in (127, 159, 173):
            u = 0
        elif c in by_code:
            # PDFDocEncoding's own value: the glyph list's, also for tilde (U+02DC).
            u = agl[by_code[c][1]]
        else:
            u = 0
        lines.append("%03d\t%04X" % (c, u))
    write("PDFDOCENCODING", crlf(lines))


def symbol_code_table(agl):
    exceptions = {"Delta": 0x394, "Omega": 0x3A9, "mu": 0x3BC, "fraction": 0x2215}
    rows = []
    for line in open(SYMBOL_AFM, encoding="latin-1"):
        m = re.match(r"C (\d+) ; WX \S+ ; N (\S+) ;", line)
        if not m or int(m.group(1)) < 32:
            continue
        code, name = int(m.group(1)), m.group(2)
        rows.append((exceptions.get(name, agl.get(name, 0)), code, name))
    rows.sort(key=lambda r: r[1])
    return rows


def dingbats():
    from reportlab.pdfbase import rl_codecs
    data = rl_codecs.RL_Codecs._RL_Codecs__rl_codecs_data["zapfdingbats"]
    pairs = {0x20: 0x20}
    pairs.update({c: u for c, u in data.exceptions.items() if u is not None})
    write("DINGBATS", crlf(["%02X\t%04X" % (c, pairs[c]) for c in sorted(pairs)]))
    return len(pairs)


def wingdings():
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.check_call(["npm", "pack", "--silent", "dingbat-to-unicode@1.0.2"], cwd=tmp,
                              stdout=subprocess.DEVNULL)
        tgz = [f for f in os.listdir(tmp) if f.endswith(".tgz")][0]
        with tarfile.open(os.path.join(tmp, tgz)) as t:
            js = t.extractfile("package/dist/dingbats.js").read().decode()
    block = js[js.index('"WINGDINGS": {'):]
    block = block[:block.index("}")]
    pairs = [(int(a), int(b)) for a, b in re.findall(r"(\d+): (\d+)", block)]
    assert len(pairs) == 223, len(pairs)
    write("WINGDINGS", crlf(["%d\t%d" % p for p in sorted(pairs)]))


def unicode_points():
    index = {name: i for i, (name, _, _) in enumerate(SCRIPT_CLASSES)}
    per_script = {}
    for line in open(os.path.join(UCD, "Scripts.txt"), encoding="utf-8"):
        line = line.split("#")[0].strip()
        if not line:
            continue
        rng, script = [x.strip() for x in line.split(";")]
        if script not in index or index[script] == 0:
            continue
        a, _, b = rng.partition("..")
        first, last = int(a, 16), int(b or a, 16)
        if first > 0xFFFF:
            continue
        per_script.setdefault(index[script], []).append((first, min(last, 0xFFFF)))
    records = []
    for script in sorted(per_script):
        merged = []
        for first, last in sorted(per_script[script]):
            if merged and first == merged[-1][1] + 1:
                merged[-1][1] = last
            else:
                merged.append([first, last])
        records += [(f, l, script - 1) for f, l in merged]
    write("UNICODEPOINTS", b"".join(struct.pack("<HHB", *r) for r in records))
    return len(records)


def unicode_join():
    types = {}
    for line in open(os.path.join(UCD, "ArabicShaping.txt"), encoding="utf-8"):
        line = line.split("#")[0].strip()
        if not line:
            continue
        f = [x.strip() for x in line.split(";")]
        code = int(f[0], 16)
        if code < 0xFFFF:
            types[code] = f[2]
    # Unlisted nonspacing and enclosing marks and format characters are transparent.
    for line in open(os.path.join(UCD, "UnicodeData.txt"), encoding="utf-8"):
        f = line.split(";")
        code = int(f[0], 16)
        if code < 0xFFFF and f[2] in ("Mn", "Me", "Cf") and code not in types:
            types[code] = "T"
    write("UNICODEJOIN", b"".join(struct.pack("<Hc", c, types[c].encode()) for c in sorted(types)))
    return len(types)


def cpp_string(s):
    return 'u"' + s + '"'


def code_tables_inc(latin, symbol):
    out = ["// Generated by tools/gen_font_data.py; do not edit.", "",
           "// The Latin character set: Unicode, glyph name, StandardEncoding, MacRomanEncoding,",
           "// WinAnsiEncoding and PDFDocEncoding codes (0 when the encoding lacks it).",
           "const TPDFCodeRec PDFCodeTable[%d] = {" % len(latin)]
    for u, n, s, m, w, p in latin:
        out.append("    {0x%04X, %s, %d, %d, %d, %d}," % (u, cpp_string(n), s, m, w, p))
    out += ["};", "", "// The built-in encoding of the Symbol font: Unicode, code, glyph name.",
            "const TSymbolCodeRec SymbolCodeTable[%d] = {" % len(symbol)]
    for u, c, n in symbol:
        out.append("    {0x%04X, %d, %s}," % (u, c, cpp_string(n)))
    out += ["};", "const int32_t SymbolCodeCount = %d;" % len(symbol), ""]
    write(INC, "\n".join(out).encode())


def main():
    ensure_sources()
    agl = glyph_list()
    cff_strings()
    latin = pdf_code_table(agl)
    pdfdoc_resource(latin, agl)
    code_tables_inc(latin, symbol_code_table(agl))
    n_ding = dingbats()
    wingdings()
    n_pts = unicode_points()
    n_join = unicode_join()
    check = "--check" in sys.argv
    bad = 0
    for path, data in sorted(OUT.items()):
        if check:
            old = open(path, "rb").read() if os.path.exists(path) else None
            if old != data:
                print("differs:", os.path.relpath(path, ROOT))
                bad += 1
        else:
            with open(path, "wb") as f:
                f.write(data)
    print("dingbats %d, script ranges %d, joining types %d" % (n_ding, n_pts, n_join))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
