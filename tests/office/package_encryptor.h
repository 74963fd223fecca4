// Encrypted packages for the decryption tests, written the way Office writes them: agile
// encryption (an XML descriptor, AES-CBC in 4096-byte segments, one IV per segment) and standard
// encryption (a binary descriptor, AES-ECB), inside a compound file made by cfb_writer.h. The
// descriptor's attribute values are kept as text so that tests can break any of them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cfb_writer.h"
#include "office/crypto_routines.h"
#include "rtl/base64.h"
#include "rtl/strings.h"

namespace qvtest {

// Derives keys from a password and encrypts a plain text into the two streams of an encrypted
// package. On the agile path, MakeAgilePackage fills a TAgilePackage, which a test may alter
// before AgileFile turns it into a descriptor and a file. StandardFile does the whole job in one
// call. Both paths start from PasswordHash, pad with PadTo16 before encrypting data of free
// length, and end in EncryptedFile. Salts, keys and verifiers come from Pattern, so equal
// arguments give equal files.
inline qv::TBytes ToBytes(const std::string& s) { return qv::TBytes(s.begin(), s.end()); }
inline std::string ToString(const qv::TBytes& b) { return std::string(b.begin(), b.end()); }
inline std::string LE32Text(uint32_t v) {
  std::string s(4, '\0');
  SetLE32(s, 0, v);
  return s;
}

// Bytes 0, 1, 2 ... from Seed, so that every salt and key differs.
inline qv::TBytes Pattern(size_t n, uint8_t Seed) {
  qv::TBytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(Seed + i * 7);
  return b;
}

// Hashes the salt followed by the password as UTF-16 little-endian, then rehashes SpinCount times
// with the 32-bit round number in front of the previous digest. The result is not yet a key:
// callers append a block value and hash once more.
inline qv::TBytes PasswordHash(qv::THtHashAlgorithm Hash, const qv::TBytes& Salt, const std::u16string& Password,
                               int32_t SpinCount) {
  qv::TBytes in = Salt;
  for (char16_t c : Password) {
    in.push_back(uint8_t(c & 0xFF));
    in.push_back(uint8_t(c >> 8));
  }
  qv::TBytes h = qv::HashDigest(Hash, in);
  for (int32_t i = 0; i < SpinCount; ++i) {
    qv::TBytes round = ToBytes(LE32Text(uint32_t(i)));
    round.insert(round.end(), h.begin(), h.end());
    h = qv::HashDigest(Hash, round);
  }
  return h;
}

// Rounds the length up to whole AES blocks: 20 bytes become 32, while 16 or 0 stay as they are.
inline qv::TBytes PadTo16(qv::TBytes b, uint8_t Fill = 0) {
  b.resize((b.size() + 15) / 16 * 16, Fill);
  return b;
}

struct TAgilePackage {
  // Attributes of keyData and of p:encryptedKey, as written.
  std::map<std::string, std::string> KeyData, EncryptedKey;
  std::string Package;  // "EncryptedPackage": plain size, then the segments
  // One IV per 4096-byte segment, in segment order. They are a record for tests and are not
  // written to the file.
  std::vector<qv::TBytes> SegmentIVs;
  // The integrity values other readers expect (not checked on reading).
  std::string Hmac = rtl::UTF16ToUTF8(rtl::EncodeBase64(Pattern(64, 77)));
};

inline TAgilePackage MakeAgilePackage(const std::string& Plain, const std::u16string& Password,
                                      qv::THtHashAlgorithm Hash = qv::haSHA512, const std::string& HashName = "SHA512",
                                      int32_t SpinCount = 1000, int32_t KeyBits = 256) {
  static const uint8_t kInput[8] = {0xfe, 0xa7, 0xd2, 0x76, 0x3b, 0x4b, 0x9e, 0x79};
  static const uint8_t kValue[8] = {0xd7, 0xaa, 0x0f, 0x6d, 0x30, 0x61, 0x34, 0x4e};
  static const uint8_t kKey[8] = {0x14, 0x6e, 0x0b, 0xe7, 0xab, 0xac, 0xd0, 0xd6};
  // The package is encrypted with secret, and the password only protects secret. keySalt goes into
  // the password hash and is the IV of the three values in EncryptedKey; dataSalt goes into the
  // segment IVs.
  const qv::TBytes keySalt = Pattern(16, 3), dataSalt = Pattern(16, 91), secret = Pattern(size_t(KeyBits / 8), 40);
  const qv::TBytes h = PasswordHash(Hash, keySalt, Password, SpinCount);
  // Each purpose has its own block value, so the verifier, its hash and the secret are encrypted
  // under different keys.
  auto key = [&](const uint8_t* Block) {
    qv::TBytes in = h;
    in.insert(in.end(), Block, Block + 8);
    qv::TBytes k = qv::HashDigest(Hash, in);
    // Cuts or extends the digest to the key length: for 256 bits, a 64-byte SHA-512 digest is cut
    // to 32 bytes, while a 20-byte SHA-1 digest gains twelve bytes of 0x36.
    k.resize(size_t(KeyBits / 8), 0x36);
    return k;
  };
  const qv::TBytes verifier = Pattern(16, 200);
  TAgilePackage p;
  auto b64 = [](const qv::TBytes& b) { return rtl::UTF16ToUTF8(rtl::EncodeBase64(b)); };
  const std::string bits = std::to_string(KeyBits), hashSize = std::to_string(qv::HashSize(Hash));
  p.KeyData = {{"saltSize", "16"},        {"blockSize", "16"}, {"keyBits", bits}, {"hashSize", hashSize},
               {"cipherAlgorithm", "AES"}, {"cipherChaining", "ChainingModeCBC"}, {"hashAlgorithm", HashName},
               {"saltValue", b64(dataSalt)}};
  // The copy has to come first, because the lines below replace its salt and add the password
  // fields. KeyData keeps dataSalt.
  p.EncryptedKey = p.KeyData;
  p.EncryptedKey["saltValue"] = b64(keySalt);
  p.EncryptedKey["spinCount"] = std::to_string(SpinCount);
  p.EncryptedKey["encryptedVerifierHashInput"] = b64(qv::AESEncryptCBC(keySalt, verifier, key(kInput)));
  p.EncryptedKey["encryptedVerifierHashValue"] =
      b64(qv::AESEncryptCBC(keySalt, PadTo16(qv::HashDigest(Hash, verifier)), key(kValue)));
  p.EncryptedKey["encryptedKeyValue"] = b64(qv::AESEncryptCBC(keySalt, secret, key(kKey)));
  // The plain size takes eight bytes, low half first. A reader needs it to drop the zero padding
  // of the last segment.
  p.Package = LE32Text(uint32_t(Plain.size())) + LE32Text(0);
  // The cipher restarts for each segment with an IV hashed from dataSalt and the segment number,
  // so a segment can be decrypted without the ones before it. A plain text of 5000 bytes gives
  // segments of 4096 and 904 bytes, the second padded to 912.
  for (size_t at = 0, j = 0; at < Plain.size(); at += 4096, ++j) {
    qv::TBytes ivIn = dataSalt;
    const std::string jb = LE32Text(uint32_t(j));
    ivIn.insert(ivIn.end(), jb.begin(), jb.end());
    qv::TBytes iv = qv::HashDigest(Hash, ivIn);
    iv.resize(16);
    p.SegmentIVs.push_back(iv);
    p.Package += ToString(qv::AESEncryptCBC(iv, PadTo16(ToBytes(Plain.substr(at, 4096))), secret));
  }
  return p;
}

// The map writes the attributes in name order, and the values go in unescaped. The explicit length
// 8 keeps the zero bytes of the binary prefix, which would otherwise end the literal early.
inline std::string AgileDescriptor(const TAgilePackage& P) {
  auto attrs = [](const std::map<std::string, std::string>& m) {
    std::string s;
    for (const auto& [k, v] : m) s += " " + k + "=\"" + v + "\"";
    return s;
  };
  return std::string("\x04\x00\x04\x00\x40\x00\x00\x00", 8) +
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
         "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
         "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
         "<keyData" + attrs(P.KeyData) + "/><dataIntegrity encryptedHmacKey=\"" + P.Hmac +
         "\" encryptedHmacValue=\"" + P.Hmac + "\"/><keyEncryptors><keyEncryptor uri=\"password\"><p:encryptedKey" +
         attrs(P.EncryptedKey) + "/></keyEncryptor></keyEncryptors></encryption>";
}

// The compound file with the two streams.
inline std::string EncryptedFile(const std::string& Info, const std::string& Package) {
  std::vector<TCfbEntry> e(3);
  e[0].Name = u"Root Entry";
  e[0].Type = 5;
  e[0].Child = 1;
  e[1].Name = u"EncryptionInfo";
  e[1].Data = Info;
  // The siblings form a search tree in which shorter names sort first, so the 16-character name
  // belongs to the right of the 14-character one.
  e[1].Right = 2;
  e[2].Name = u"EncryptedPackage";
  e[2].Data = Package;
  return MakeCfb(e).Bytes;
}

inline std::string AgileFile(const TAgilePackage& P) { return EncryptedFile(AgileDescriptor(P), P.Package); }

// Standard encryption with AES-128 and SHA-1, 50000 rounds.
inline std::string StandardFile(const std::string& Plain, const std::u16string& Password) {
  const qv::TBytes salt = Pattern(16, 17);
  qv::TBytes h = PasswordHash(qv::haSHA1, salt, Password, 50000);
  // Block number 0 is hashed in after the last round, as the final step before the key is formed.
  const std::string block0 = LE32Text(0);
  h.insert(h.end(), block0.begin(), block0.end());
  const qv::TBytes hfinal = qv::HashDigest(qv::haSHA1, h);
  qv::TBytes x;
  // Joins the digests of two 64-byte buffers, each a fill byte XORed with hfinal. Since x is cut
  // to 16 bytes and the first digest has 20, the key comes wholly from the 0x36 buffer.
  for (uint8_t fill : {uint8_t(0x36), uint8_t(0x5C)}) {
    qv::TBytes buf(64, fill);
    for (size_t i = 0; i < hfinal.size(); ++i) buf[i] ^= hfinal[i];
    const qv::TBytes d = qv::HashDigest(qv::haSHA1, buf);
    x.insert(x.end(), d.begin(), d.end());
  }
  x.resize(16);
  const qv::TBytes verifier = Pattern(16, 120);
  // The 128 here has to agree with the 16-byte key in x. The two zero bytes at the end are an
  // empty UTF-16 string, which brings the header to 34 bytes.
  std::string header = LE32Text(0x24) + LE32Text(0) + LE32Text(0x660E) + LE32Text(0x8004) + LE32Text(128) +
                       LE32Text(0x18) + LE32Text(0) + LE32Text(0) + std::string(2, '\0');
  std::string info = std::string("\x03\x00\x02\x00\x24\x00\x00\x00", 8) + LE32Text(uint32_t(header.size())) + header;
  // The 20 is the length of the bare SHA-1 digest, although the digest is padded to 32 bytes for
  // encryption.
  info += LE32Text(16) + ToString(salt) + ToString(qv::AESEncryptECB(verifier, x)) + LE32Text(20) +
          ToString(qv::AESEncryptECB(PadTo16(qv::HashDigest(qv::haSHA1, verifier)), x));
  // Here the password's key encrypts the package directly, with no segments or IVs.
  const std::string package =
      LE32Text(uint32_t(Plain.size())) + LE32Text(0) + ToString(qv::AESEncryptECB(PadTo16(ToBytes(Plain)), x));
  return EncryptedFile(info, package);
}

}  // namespace qvtest
