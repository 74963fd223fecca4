#!/usr/bin/env python3
"""Writes a password-protected OOXML package for bench_decrypt:

    bench/make_encrypted_package.py OUT SIZE_MB PASSWORD

A zip package of about SIZE_MB megabytes (a content-types part and one large stored part) is
encrypted the agile way with SHA-512, 100,000 spin rounds and AES-256 in 4096-byte segments
(python3-cryptography for AES), and stored with its descriptor in a compound file of 4096-byte
sectors written here. An empty PASSWORD encrypts with the default password of packages that
have no user password.
"""

import hashlib
import io
import os
import struct
import sys
import zipfile
from base64 import b64encode

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

DEFAULT_PASSWORD = "VelvetSweatshop"
BLOCK_INPUT = bytes([0xfe, 0xa7, 0xd2, 0x76, 0x3b, 0x4b, 0x9e, 0x79])
BLOCK_VALUE = bytes([0xd7, 0xaa, 0x0f, 0x6d, 0x30, 0x61, 0x34, 0x4e])
BLOCK_KEY = bytes([0x14, 0x6e, 0x0b, 0xe7, 0xab, 0xac, 0xd0, 0xd6])
SPIN = 100000


def aes_cbc(key, iv, data):
    e = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return e.update(data) + e.finalize()


def pad16(b):
    return b + b"\0" * (-len(b) % 16)


def package(size_mb):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as z:
        z.writestr("[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>")
        z.writestr("xl/media/data.bin", os.urandom(size_mb << 20))
    return out.getvalue()


def encrypt(plain, password):
    sha = hashlib.sha512
    key_salt, data_salt, secret, verifier = os.urandom(16), os.urandom(16), os.urandom(32), os.urandom(16)
    h = sha(key_salt + password.encode("utf-16-le")).digest()
    for i in range(SPIN):
        h = sha(struct.pack("<I", i) + h).digest()

    def key(block):
        return sha(h + block).digest()[:32]

    enc_input = aes_cbc(key(BLOCK_INPUT), key_salt, verifier)
    enc_value = aes_cbc(key(BLOCK_VALUE), key_salt, pad16(sha(verifier).digest()))
    enc_key = aes_cbc(key(BLOCK_KEY), key_salt, secret)
    segments = []
    for j, at in enumerate(range(0, len(plain), 4096)):
        iv = sha(data_salt + struct.pack("<I", j)).digest()[:16]
        segments.append(aes_cbc(secret, iv, pad16(plain[at:at + 4096])))
    common = ('saltSize="16" blockSize="16" keyBits="256" hashSize="64" cipherAlgorithm="AES" '
              'cipherChaining="ChainingModeCBC" hashAlgorithm="SHA512"')
    xml = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
           '<encryption xmlns="http://schemas.microsoft.com/office/2006/encryption" '
           'xmlns:p="http://schemas.microsoft.com/office/2006/keyEncryptor/password">'
           f'<keyData {common} saltValue="{b64encode(data_salt).decode()}"/>'
           # Readers that want the element find it; the integrity values are not checked.
           f'<dataIntegrity encryptedHmacKey="{b64encode(os.urandom(64)).decode()}" '
           f'encryptedHmacValue="{b64encode(os.urandom(64)).decode()}"/>'
           '<keyEncryptors><keyEncryptor uri="http://schemas.microsoft.com/office/2006/keyEncryptor/password">'
           f'<p:encryptedKey spinCount="{SPIN}" {common} saltValue="{b64encode(key_salt).decode()}" '
           f'encryptedVerifierHashInput="{b64encode(enc_input).decode()}" '
           f'encryptedVerifierHashValue="{b64encode(enc_value).decode()}" '
           f'encryptedKeyValue="{b64encode(enc_key).decode()}"/>'
           '</keyEncryptor></keyEncryptors></encryption>')
    info = struct.pack("<HHI", 4, 4, 0x40) + xml.encode()
    return info, struct.pack("<Q", len(plain)) + b"".join(segments)


def compound_file(streams):
    """A compound file (version 4, 4096-byte sectors) holding the streams below its root."""
    ss, end, free, fatsect, nostream = 4096, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF
    sectors, fat = [], []

    def alloc(data):
        if not data:
            return end
        first = len(sectors)
        for at in range(0, len(data), ss):
            sectors.append(data[at:at + ss].ljust(ss, b"\0"))
            fat.append(len(sectors))
        fat[-1] = end
        return first

    mini, minifat, starts = b"", [], []
    for _, data in streams:
        if len(data) < 4096:
            first = len(minifat)
            for at in range(0, len(data), 64):
                mini += data[at:at + 64].ljust(64, b"\0")
                minifat.append(len(minifat) + 1)
            minifat[-1] = end
            starts.append(first)
        else:
            starts.append(None)
    mini_start = alloc(mini)
    for i, (_, data) in enumerate(streams):
        if starts[i] is None:
            starts[i] = alloc(data)

    def entry(name, kind, child, right, start, size):
        n = name.encode("utf-16-le") + b"\0\0"
        return (n.ljust(64, b"\0") + struct.pack("<HBBIII", len(n), kind, 1, nostream, right, child) +
                b"\0" * 36 + struct.pack("<IQ", start, size))

    d = entry("Root Entry", 5, 1, nostream, mini_start, len(mini))
    for i, (name, data) in enumerate(streams):
        d += entry(name, 2, nostream, i + 2 if i + 1 < len(streams) else nostream, starts[i], len(data))
    d = d.ljust(-(-len(d) // ss) * ss, b"\0")
    dir_start = alloc(d)
    mf = b"".join(struct.pack("<I", v) for v in minifat)
    minifat_start = alloc(mf)
    per = ss // 4
    nfat = 1
    while len(sectors) + nfat > nfat * per:
        nfat += 1
    fat_sectors = list(range(len(sectors), len(sectors) + nfat))
    fat += [fatsect] * nfat
    fat += [free] * (nfat * per - len(fat))
    table = b"".join(struct.pack("<I", v) for v in fat)
    for k in range(nfat):
        sectors.append(table[k * ss:(k + 1) * ss])
    assert nfat <= 109
    difat = fat_sectors + [free] * (109 - nfat)
    header = (bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1]) + b"\0" * 16 +
              struct.pack("<HHHHH", 0x3E, 4, 0xFFFE, 12, 6) + b"\0" * 6 +
              struct.pack("<IIIIIIIII", len(d) // ss, nfat, dir_start, 0, 4096, minifat_start,
                          -(-len(mf) // ss), end, 0) +
              b"".join(struct.pack("<I", v) for v in difat))
    return header.ljust(ss, b"\0") + b"".join(sectors)


def main():
    out, size_mb, password = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    info, pkg = encrypt(package(size_mb), password or DEFAULT_PASSWORD)
    with open(out, "wb") as f:
        f.write(compound_file([("EncryptionInfo", info), ("EncryptedPackage", pkg)]))


if __name__ == "__main__":
    main()
