#!/usr/bin/python3
"""Writes the predefined CMaps of composite PDF fonts in the program's compact binary form
(src/fonts/resources/cmaps/C<name>, one file per CMap) and the CID to Unicode table of the
Adobe-GB1 collection (src/fonts/resources/GB2312: pairs of signed 32-bit little-endian
numbers, CID and code point, ascending by CID, the non-zero entries only).

Source: the Debian package poppler-data (its CMap files and cidToUnicode/Adobe-GB1), installed
when missing. The build needs none of it: the output is committed.

Binary form: one header byte, then records. A record starts with a byte
  type << 5 | sequence flag << 4 | (data size - 1)
followed, for types 0 to 5, by the entry count and the entries; numbers are runs of 7-bit
groups, most significant first, the top bit set on every byte but the last; a signed number s
is written as 2s (s >= 0) or -2s - 1. Entries after the first are coded relative to the one
before; the entries of a record ascend, and a new record starts where the file's order breaks
(or the code length changes). Types: 0 code space ranges, 1 notdef ranges, 2 CID characters,
3 CID ranges, 4 bf characters, 5 bf ranges, 7 metadata (low bits 0: a comment; low bits 1: the
name of the base CMap). Destinations of more than 4 bytes (UTF-16 text of three to eight units)
are written whole in every entry; a range with such a destination is written as characters.

Usage: tools/gen_cmaps.py [--check]   (--check compares with the committed files)
"""
import os
import re
import struct
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "src", "fonts", "resources", "cmaps")
GB_OUT = os.path.join(ROOT, "src", "fonts", "resources", "GB2312")
SRC = "/usr/share/poppler/cMap"
GB_SRC = "/usr/share/poppler/cidToUnicode/Adobe-GB1"

NAMES = """78-euc-h 78-euc-v 78-h 78-rksj-h 78-rksj-v 78-v 78ms-rksj-h 78ms-rksj-v 83pv-rksj-h
90ms-rksj-h 90ms-rksj-v 90msp-rksj-h 90msp-rksj-v 90pv-rksj-h 90pv-rksj-v add-h add-rksj-h add-rksj-v add-v
adobe-cns1-0 adobe-cns1-1 adobe-cns1-2 adobe-cns1-3 adobe-cns1-4 adobe-cns1-5 adobe-cns1-6 adobe-cns1-ucs2
adobe-gb1-0 adobe-gb1-1 adobe-gb1-2 adobe-gb1-3 adobe-gb1-4 adobe-gb1-5 adobe-gb1-ucs2
adobe-japan1-0 adobe-japan1-1 adobe-japan1-2 adobe-japan1-3 adobe-japan1-4 adobe-japan1-5 adobe-japan1-6
adobe-japan1-ucs2 adobe-korea1-0 adobe-korea1-1 adobe-korea1-2 adobe-korea1-ucs2 b5-h b5-v b5pc-h b5pc-v
cns-euc-h cns-euc-v cns1-h cns1-v cns2-h cns2-v eten-b5-h eten-b5-v etenms-b5-h etenms-b5-v ethk-b5-h
ethk-b5-v euc-h euc-v ext-h ext-rksj-h ext-rksj-v ext-v gb-euc-h gb-h gb-v gbk-euc-h gbk-euc-v gbk2k-h
gbk2k-v gbkp-euc-h gbkp-euc-v gbpc-euc-h gbpc-euc-v gbt-euc-h gbt-euc-v gbt-h gbt-v gbtpc-euc-h gbtpc-euc-v
h hankaku hiragana hkdla-b5-h hkdla-b5-v hkdlb-b5-h hkdlb-b5-v hkgccs-b5-h hkgccs-b5-v hkm314-b5-h
hkm314-b5-v hkm471-b5-h hkm471-b5-v hkscs-b5-h hkscs-b5-v katakana ksc-euc-h ksc-euc-v ksc-h ksc-johab-h
ksc-johab-v ksc-v kscms-uhc-h kscms-uhc-hw-h kscms-uhc-hw-v kscms-uhc-v kscpc-euc-h kscpc-euc-v nwp-h nwp-v
rksj-h rksj-v roman unicns-ucs2-h unicns-ucs2-v unicns-utf16-h unicns-utf16-v unicns-utf32-h unicns-utf32-v
unicns-utf8-h unicns-utf8-v unigb-ucs2-h unigb-ucs2-v unigb-utf16-h unigb-utf16-v unigb-utf32-h
unigb-utf32-v unigb-utf8-h unigb-utf8-v unijis-ucs2-h unijis-ucs2-hw-h unijis-ucs2-hw-v unijis-ucs2-v
unijis-utf16-h unijis-utf16-v unijis-utf32-h unijis-utf32-v unijis-utf8-h unijis-utf8-v unijis2004-utf16-h
unijis2004-utf16-v unijis2004-utf32-h unijis2004-utf32-v unijis2004-utf8-h unijis2004-utf8-v
unijispro-ucs2-hw-v unijispro-ucs2-v unijispro-utf8-v unijisx0213-utf32-h unijisx0213-utf32-v
unijisx02132004-utf32-h unijisx02132004-utf32-v uniks-ucs2-h uniks-ucs2-v uniks-utf16-h uniks-utf16-v
uniks-utf32-h uniks-utf32-v uniks-utf8-h uniks-utf8-v v wp-symbol""".split()

CODESPACE, NOTDEF, CIDCHAR, CIDRANGE, BFCHAR, BFRANGE, META = 0, 1, 2, 3, 4, 5, 7
SECTIONS = {"codespacerange": CODESPACE, "notdefrange": NOTDEF, "cidchar": CIDCHAR, "cidrange": CIDRANGE,
            "bfchar": BFCHAR, "bfrange": BFRANGE}
RANGE_TYPES = (CODESPACE, NOTDEF, CIDRANGE, BFRANGE)


def ensure_sources():
    if not os.path.isdir(SRC):
        subprocess.check_call(["sudo", "apt-get", "install", "-y", "-q", "poppler-data"])


def unsigned(v):
    assert v >= 0
    groups = [v & 0x7F]
    v >>= 7
    while v:
        groups.append(v & 0x7F)
        v >>= 7
    groups.reverse()
    return bytes([g | 0x80 for g in groups[:-1]] + [groups[-1]])


def signed(s):
    return unsigned(2 * s if s >= 0 else -2 * s - 1)


def hexval(v, size):
    return v.to_bytes(size, "big")


TOKEN = re.compile(rb"<([0-9A-Fa-f\s]*)>|\[|\]|/?[^\s<>\[\]/]+")


def parse(path):
    """The CMap file's base name (or None) and its entries per section, in file order:
    (type, code size, start, end, value, value size); value is a CID or destination bytes."""
    data = open(path, "rb").read()
    data = b"\n".join(l for l in data.split(b"\n") if not l.lstrip().startswith(b"%"))
    toks = [m.group(0) for m in TOKEN.finditer(data)]
    base, entries, i, prev = None, [], 0, None
    while i < len(toks):
        t = toks[i]
        if t == b"usecmap" and prev is not None and prev.startswith(b"/"):
            base = prev[1:].decode()
        m = re.match(rb"begin(\w+)$", t)
        if m and m.group(1).decode() in SECTIONS:
            kind = SECTIONS[m.group(1).decode()]
            i += 1
            while not toks[i].startswith(b"end"):
                if kind in (CODESPACE,):
                    a, b = toks[i], toks[i + 1]
                    i += 2
                    entries.append((kind, len(hexbytes(a)), hexnum(a), hexnum(b), 0, 0))
                elif kind in (NOTDEF, CIDRANGE):
                    a, b, c = toks[i], toks[i + 1], toks[i + 2]
                    i += 3
                    entries.append((kind, len(hexbytes(a)), hexnum(a), hexnum(b), int(c), 0))
                elif kind == CIDCHAR:
                    a, c = toks[i], toks[i + 1]
                    i += 2
                    entries.append((kind, len(hexbytes(a)), hexnum(a), hexnum(a), int(c), 0))
                elif kind == BFCHAR:
                    a, d = toks[i], toks[i + 1]
                    i += 2
                    entries.append((kind, len(hexbytes(a)), hexnum(a), hexnum(a), hexbytes(d), 0))
                else:  # bfrange: destination or an array of destinations
                    a, b = hexnum(toks[i]), hexnum(toks[i + 1])
                    size = len(hexbytes(toks[i]))
                    i += 2
                    if toks[i] == b"[":
                        i += 1
                        code = a
                        while toks[i] != b"]":
                            entries.append((BFCHAR, size, code, code, hexbytes(toks[i]), 0))
                            code += 1
                            i += 1
                        i += 1
                    else:
                        d = hexbytes(toks[i])
                        i += 1
                        if len(d) > 4:
                            for code in range(a, b + 1):
                                entries.append((BFCHAR, size, code, code, d, 0))
                        else:
                            entries.append((BFRANGE, size, a, b, d, 0))
        prev = t
        i += 1
    return base, entries


def hexbytes(tok):
    s = re.sub(rb"\s", b"", tok[1:-1])
    return bytes.fromhex(s.decode())


def hexnum(tok):
    return int.from_bytes(hexbytes(tok), "big")


def data_size(e):
    kind = e[0]
    if kind in (BFCHAR, BFRANGE):
        return len(e[4])
    return e[1]


def ascends(prev, e):
    return e[2] > prev[3]


def split_records(entries):
    """Runs of entries of one type and data size whose codes ascend."""
    runs = []
    for e in entries:
        r = runs[-1] if runs else None
        if r and r[0][0] == e[0] and data_size(r[0]) == data_size(e) and ascends(r[-1], e) and \
                (e[0] != BFRANGE or len(e[4]) <= 4):
            r.append(e)
        else:
            runs.append([e])
    return runs


def encode_record(run):
    kind, size = run[0][0], data_size(run[0])
    assert 1 <= size <= 16, size
    seq = len(run) > 1 and kind in (CIDCHAR, CIDRANGE, BFCHAR, BFRANGE) and \
        all(b[2] == a[3] + 1 for a, b in zip(run, run[1:]))
    out = bytearray([kind << 5 | (0x10 if seq else 0) | (size - 1)])
    out += unsigned(len(run))
    for n, e in enumerate(run):
        _, _, start, end, value, _ = e
        first = n == 0
        p = run[n - 1] if n else None
        if kind in (CODESPACE, NOTDEF, CIDRANGE, BFRANGE):
            if first:
                out += hexval(start, 2) if kind == BFRANGE else hexval(start, size)
            elif kind in (CODESPACE, NOTDEF) or not seq:
                out += unsigned(start - p[3] - 1)
            out += unsigned(end - start)
            if kind in (NOTDEF, CIDRANGE):
                out += unsigned(value)
            elif kind == BFRANGE:
                out += value
        else:  # CIDCHAR, BFCHAR
            if first:
                out += hexval(start, 2) if kind == BFCHAR else hexval(start, size)
            elif not seq:
                out += unsigned(start - p[2] - 1)
            if kind == CIDCHAR:
                out += unsigned(value) if first else signed(value - p[4] - 1)
            elif first or size > 4:
                out += value
            else:
                out += signed(int.from_bytes(value, "big") - int.from_bytes(p[4], "big") - 1)
    return bytes(out)


def meta(low, text):
    b = text.encode("latin-1")
    return bytes([META << 5 | low]) + unsigned(len(b)) + b


def find_source(name):
    for d in sorted(os.listdir(SRC)):
        folder = os.path.join(SRC, d)
        if not os.path.isdir(folder):
            continue
        for f in os.listdir(folder):
            if f.lower() == name:
                return os.path.join(folder, f), f
    raise SystemExit("CMap %s not found in %s" % (name, SRC))


def build(name):
    path, real = find_source(name)
    base, entries = parse(path)
    out = bytearray([1]) + meta(0, "CMap " + real)
    if base:
        out += meta(1, base)
    for run in split_records(entries):
        out += encode_record(run)
    return real, bytes(out)


def gb2312():
    out = bytearray()
    for cid, line in enumerate(open(GB_SRC, encoding="ascii")):
        line = line.strip()
        v = int(line, 16) if line else 0
        if v:
            out += struct.pack("<ii", cid, v)
    return bytes(out)


def main():
    check = "--check" in sys.argv[1:]
    ensure_sources()
    files = {}
    for name in NAMES:
        real, data = build(name)
        files[os.path.join(OUT, "C" + real)] = data
    files[GB_OUT] = gb2312()
    assert len(NAMES) == 167
    bad = 0
    os.makedirs(OUT, exist_ok=True)
    for path, data in sorted(files.items()):
        old = open(path, "rb").read() if os.path.exists(path) else None
        if check:
            if old != data:
                print("differs:", os.path.relpath(path, ROOT))
                bad += 1
        elif old != data:
            with open(path, "wb") as f:
                f.write(data)
    if not check:
        print("%d files, %d bytes" % (len(files), sum(len(d) for d in files.values())))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
