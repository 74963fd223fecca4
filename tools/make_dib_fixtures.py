#!/usr/bin/env python3
"""Writes the device-independent bitmap fixtures of tests/canvas/fixtures/dib.

Every fixture is a packed DIB (header, masks, palette, pixels; no file header) of one small
picture, 5 x 3 pixels, in one depth, header size and compression. Beside it, NAME.expect holds
the colours the reader must give, one line per pixel, top row first, as RRGGBB.
"""
import os
import struct
import sys

W, H = 5, 3
# Colour of pixel (x, y) by palette index; 16 entries.
PALETTE = [(0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0),
           (0, 255, 255), (255, 0, 255), (128, 64, 32), (16, 32, 48), (200, 100, 50), (10, 20, 30),
           (90, 180, 45), (33, 66, 99), (250, 125, 5), (1, 2, 3)]


def index_at(x, y, n):
    return (x + 2 * y) % n


def stride(width, bits):
    return ((width * bits + 7) // 8 + 3) & ~3


def rows_bottom_up(make_row, top_down=False):
    order = range(H) if top_down else range(H - 1, -1, -1)
    return b"".join(make_row(y) for y in order)


def pack_indices(y, bits, n):
    out = bytearray(stride(W, bits))
    for x in range(W):
        v = index_at(x, y, n)
        bit = x * bits
        out[bit // 8] |= v << (8 - bits - bit % 8)
    return bytes(out)


def info_header(size, bits, height, compression=0, size_image=0, clr_used=0, masks=None):
    h = struct.pack("<IiiHHIIiiII", size, W, height, 1, bits, compression, size_image, 2835, 2835, clr_used, 0)
    if size > 40:
        extra = b""
        if masks:
            extra = struct.pack("<IIII", *masks)
        h += (extra + bytes(size - 40))[: size - 40]
    return h


def palette_bytes(n, core=False):
    if core:
        return b"".join(bytes((b, g, r)) for r, g, b in PALETTE[:n])
    return b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE[:n])


def expect_palette(n):
    return [PALETTE[index_at(x, y, n)] for y in range(H) for x in range(W)]


def widen(v, bits):
    if bits == 5:
        return (v * 527 + 23) >> 6
    if bits >= 8:
        return v >> (bits - 8)
    top = (1 << bits) - 1
    return (v * 255 + top // 2) // top


def direct_colour(x, y):
    r, g, b = PALETTE[index_at(x, y, 16)]
    return r, g, b


def rle8(n):
    out = bytearray()
    for y in range(H - 1, -1, -1):
        idx = [index_at(x, y, n) for x in range(W)]
        if y == 1:
            out += bytes((0, 3)) + bytes(idx[:3]) + b"\0"  # an absolute run, padded to 16 bits
            for v in idx[3:]:
                out += bytes((1, v))
        else:
            for v in idx:
                out += bytes((1, v))
        out += b"\0\0"
    out += b"\0\1"
    return bytes(out)


def rle4(n):
    out = bytearray()
    for y in range(H - 1, -1, -1):
        idx = [index_at(x, y, n) for x in range(W)]
        # an absolute run of 3, then one pixel pairs
        out += bytes((0, 3, (idx[0] << 4) | idx[1], idx[2] << 4))
        out += bytes((1, idx[3] << 4))
        out += bytes((1, idx[4] << 4))
        out += b"\0\0"
    out += b"\0\1"
    return bytes(out)


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    fixtures = {}
    # Palette depths with the core header and every info header size.
    for bits, n in ((1, 2), (4, 16), (8, 16)):
        pix = rows_bottom_up(lambda y: pack_indices(y, bits, n))
        core = struct.pack("<IHHHH", 12, W, H, 1, bits)
        # A core header always has 2^bits palette entries.
        fixtures[f"core_{bits}"] = (core + palette_bytes(n, True) + bytes(3 * ((1 << bits) - n)) + pix, expect_palette(n))
        for size in (40, 56, 108, 124):
            hdr = info_header(size, bits, H, clr_used=n)
            fixtures[f"info{size}_{bits}"] = (hdr + palette_bytes(n) + pix, expect_palette(n))
        hdr = info_header(40, bits, -H, clr_used=n)
        fixtures[f"topdown_{bits}"] = (hdr + palette_bytes(n) + rows_bottom_up(lambda y: pack_indices(y, bits, n), True),
                                       expect_palette(n))
    # Run-length pictures.
    fixtures["rle8"] = (info_header(40, 8, H, compression=1, size_image=len(rle8(16)), clr_used=16) + palette_bytes(16) + rle8(16),
                        expect_palette(16))
    fixtures["rle4"] = (info_header(40, 4, H, compression=2, size_image=len(rle4(16)), clr_used=16) + palette_bytes(16) + rle4(16),
                        expect_palette(16))
    # 24 bits, bottom-up and top-down.
    def row24(y):
        r = b"".join(bytes((b, g, r_)) for r_, g, b in (direct_colour(x, y) for x in range(W)))
        return r + bytes(stride(W, 24) - len(r))
    exp_direct = [direct_colour(x, y) for y in range(H) for x in range(W)]
    for size in (40, 108, 124):
        fixtures[f"info{size}_24"] = (info_header(size, 24, H) + rows_bottom_up(row24), exp_direct)
    fixtures["topdown_24"] = (info_header(40, 24, -H) + rows_bottom_up(row24, True), exp_direct)
    # 32 bits, plain.
    def row32(y):
        return b"".join(bytes((b, g, r_, 0)) for r_, g, b in (direct_colour(x, y) for x in range(W)))
    fixtures["info40_32"] = (info_header(40, 32, H) + rows_bottom_up(row32), exp_direct)
    # 16 bits, plain 5-5-5.
    def pix555(x, y):
        r, g, b = direct_colour(x, y)
        return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)
    def row16(fn):
        def make(y):
            r = b"".join(struct.pack("<H", fn(x, y)) for x in range(W))
            return r + bytes(stride(W, 16) - len(r))
        return make
    exp555 = [tuple(widen(c >> 3, 5) for c in direct_colour(x, y)) for y in range(H) for x in range(W)]
    fixtures["info40_16"] = (info_header(40, 16, H) + rows_bottom_up(row16(pix555)), exp555)
    # 16 bits, 5-6-5 bit fields: masks after a 40-byte header and inside a 124-byte one.
    def pix565(x, y):
        r, g, b = direct_colour(x, y)
        return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)
    masks565 = (0xF800, 0x07E0, 0x001F, 0)
    exp565 = [(widen(r >> 3, 5), widen(g >> 2, 6), widen(b >> 3, 5)) for y in range(H) for x in range(W)
              for r, g, b in [direct_colour(x, y)]]
    fixtures["bitfields40_16"] = (info_header(40, 16, H, compression=3) + struct.pack("<III", *masks565[:3]) +
                                  rows_bottom_up(row16(pix565)), exp565)
    fixtures["bitfields124_16"] = (info_header(124, 16, H, compression=3, masks=masks565) + rows_bottom_up(row16(pix565)),
                                   exp565)
    # 32 bits with the channels in another order (red low).
    def row32rgb(y):
        return b"".join(bytes((r_, g, b, 0)) for r_, g, b in (direct_colour(x, y) for x in range(W)))
    fixtures["bitfields40_32"] = (info_header(40, 32, H, compression=3) + struct.pack("<III", 0xFF, 0xFF00, 0xFF0000) +
                                  rows_bottom_up(row32rgb), exp_direct)
    for name, (data, expect) in sorted(fixtures.items()):
        with open(os.path.join(out_dir, name + ".dib"), "wb") as f:
            f.write(data)
        with open(os.path.join(out_dir, name + ".expect"), "w") as f:
            f.write("".join("%02X%02X%02X\n" % c for c in expect))
    # One picture as a file with the 14-byte file header, for the tool's checks.
    data = fixtures["info40_24"][0]
    bmp = b"BM" + struct.pack("<IHHI", 14 + len(data), 0, 0, 14 + 40) + data
    with open(os.path.join(out_dir, "picture.bmp"), "wb") as f:
        f.write(bmp)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "canvas", "fixtures", "dib"))
