#!/usr/bin/env python3
"""Writes the picture fixtures of qvtool's checks (tests/tools/fixtures).

anim.gif: a 4 x 3 screen, loop count 0 (for ever), three frames: a full red one (disposal 1,
delay 10), a 2 x 2 green one at (1, 1) with transparent index 0 and disposal 2 (delay 20), and
an interlaced 1 x 3 blue one at (3, 0) with disposal 3 and no graphic control's delay (delay 0).
still.gif: one 2 x 1 frame at (1, 1) of a 3 x 2 screen, without graphic control extension.
palette.png (2 x 1, the first entry transparent), grey16.png (1 x 1, 16-bit grey 0x8000) and
alpha.png (1 x 1, RGBA 10 20 30 40). progressive.jpg and cmyk.jpg (16 x 12, quality 80, a
progressive RGB picture and an Adobe CMYK one) are not written here: they were made once with
libjpeg's encoder (jpeg_simple_progression; in_color_space JCS_CMYK). The GIF data uses literal codes only, with a clear code
often enough to keep every code 9 bits wide.
"""
import os
import struct
import sys
import zlib


def lzw_literals(pixels, min_code=8):
    clear, end = 1 << min_code, (1 << min_code) + 1
    codes = [clear]
    run = 0
    for p in pixels:
        if run == 250:
            codes.append(clear)
            run = 0
        codes.append(p)
        run += 1
    codes.append(end)
    acc = bits = 0
    out = bytearray()
    for c in codes:
        acc |= c << bits
        bits += 9
        while bits >= 8:
            out.append(acc & 255)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 255)
    blocks = bytearray([min_code])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\0")


def gce(disposal, delay, transparent=None):
    packed = (disposal << 2) | (1 if transparent is not None else 0)
    return b"!\xF9\x04" + bytes([packed]) + struct.pack("<H", delay) + bytes([transparent or 0, 0])


def descriptor(l, t, w, h, interlaced=False):
    return b"," + struct.pack("<HHHH", l, t, w, h) + bytes([0x40 if interlaced else 0])


def palette256():
    table = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)] + [(i, i, i) for i in range(4, 256)]
    return b"".join(bytes(c) for c in table)


def anim():
    g = b"GIF89a" + struct.pack("<HH", 4, 3) + bytes([0xF7, 0, 0]) + palette256()
    g += b"!\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    g += gce(1, 10) + descriptor(0, 0, 4, 3) + lzw_literals([1] * 12)
    g += gce(2, 20, 0) + descriptor(1, 1, 2, 2) + lzw_literals([2, 0, 0, 2])
    # Interlaced 1 x 3: stored rows 0, 2, 1.
    g += gce(3, 0) + descriptor(3, 0, 1, 3, True) + lzw_literals([3, 3, 0])
    return g + b";"


def still():
    g = b"GIF87a" + struct.pack("<HH", 3, 2) + bytes([0xF7, 0, 0]) + palette256()
    return g + descriptor(1, 1, 2, 1) + lzw_literals([1, 2]) + b";"


def png(w, h, depth, colour_type, raw_rows, extra=b""):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    ihdr = struct.pack(">IIBBBBB", w, h, depth, colour_type, 0, 0, 0)
    data = b"".join(b"\0" + r for r in raw_rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(data)) + chunk(b"IEND", b"")


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    files = {
        "anim.gif": anim(),
        "still.gif": still(),
        "palette.png": png(2, 1, 8, 3, [b"\x00\x01"], chunk(b"PLTE", b"\xff\x00\x00\x00\x00\xff") + chunk(b"tRNS", b"\x00")),
        "grey16.png": png(1, 1, 16, 0, [b"\x80\x00"]),
        "alpha.png": png(1, 1, 8, 6, [bytes((10, 20, 30, 40))]),
    }
    for name, data in files.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "tools", "fixtures"))
