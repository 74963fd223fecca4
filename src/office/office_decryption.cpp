#include "office/office_decryption.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

#include "markup/xml_node.h"
#include "office/cdf_container.h"
#include "office/office_conversions.h"
#include "office/office_exceptions.h"
#include "rtl/base64.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

constexpr int32_t kSegmentSize = 4096;
constexpr int32_t kBlockSize = 16;
// The block keys of the agile key derivation.
constexpr uint8_t kVerifierInputBlock[8] = {0xfe, 0xa7, 0xd2, 0x76, 0x3b, 0x4b, 0x9e, 0x79};
constexpr uint8_t kVerifierValueBlock[8] = {0xd7, 0xaa, 0x0f, 0x6d, 0x30, 0x61, 0x34, 0x4e};
constexpr uint8_t kKeyValueBlock[8] = {0x14, 0x6e, 0x0b, 0xe7, 0xab, 0xac, 0xd0, 0xd6};

[[noreturn]] void Encrypted() { throw EHtOfficeFileEncrypted("File is encrypted"); }

uint32_t LE32(const TBytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

bool ValidKeyBits(int32_t Bits) { return Bits == 128 || Bits == 192 || Bits == 256; }

bool ValidSalt(const TBytes& Salt) { return !Salt.empty() && Salt.size() <= size_t(MaxPackageSaltSize); }

// Key material and keys are wiped when they go.
struct TSecret {
  TBytes Bytes;
  ~TSecret() {
    if (!Bytes.empty()) OPENSSL_cleanse(Bytes.data(), Bytes.size());
  }
};

void ReadAgileDescriptor(const TBytes& Info, TPackageDecryptionParameters& P) {
  std::unique_ptr<THtXMLNode> root;
  try {
    root = std::make_unique<THtXMLNode>(BytestoString(Info, 65001, 8, -1));
  } catch (const rtl::EOutOfMemory&) {
    throw;
  } catch (const rtl::Exception&) {
    Encrypted();  // a descriptor that is no XML
  }
  THtXMLNode* key = root->NodebyName(u"keyEncryptors/keyEncryptor/p:encryptedKey");
  THtXMLNode* data = root->NodebyName(u"keyData");
  if (!key || !data) Encrypted();
  auto bytes = [](THtXMLNode* n, const char16_t* name) { return rtl::DecodeBase64(n->GetAttribute(name)); };
  P.Agile = true;
  P.Salt = bytes(key, u"saltValue");
  P.SpinCount = rtl::StrToIntDef(key->GetAttribute(u"spinCount"), 0);
  P.KeyBits = rtl::StrToIntDef(key->GetAttribute(u"keyBits"), 0);
  P.KeyDataSalt = bytes(data, u"saltValue");
  P.EncryptedVerifierHashInput = bytes(key, u"encryptedVerifierHashInput");
  P.EncryptedVerifierHashValue = bytes(key, u"encryptedVerifierHashValue");
  P.EncryptedKeyValue = bytes(key, u"encryptedKeyValue");
  // The same hash serves the password key, the verifier and the segment IVs.
  if (!HashAlgorithmFromName(data->GetAttribute(u"hashAlgorithm"), P.HashAlgorithm))
    throw EHtOfficeException("Unsupported hash type");
  const size_t hashSize = size_t(HashSize(P.HashAlgorithm));
  if (!ValidSalt(P.Salt) || !ValidSalt(P.KeyDataSalt) || P.SpinCount < 0 || P.SpinCount > MaxPackageSpinCount ||
      !ValidKeyBits(P.KeyBits) || P.EncryptedKeyValue.size() < size_t(P.KeyBits / 8) ||
      P.EncryptedVerifierHashInput.size() < size_t(kBlockSize) || P.EncryptedVerifierHashValue.size() < hashSize)
    Encrypted();
}

void ReadStandardDescriptor(const TBytes& Info, TPackageDecryptionParameters& P) {
  if (Info.size() < 12) Encrypted();
  const uint32_t headerSize = LE32(Info, 8);
  // The header's fixed fields, then the verifier: salt size, salt, encrypted verifier, verifier
  // hash size and the encrypted verifier hash.
  if (headerSize < 32 || headerSize > Info.size() - 12 || Info.size() - 12 - headerSize < 72) Encrypted();
  P.Agile = false;
  P.HashAlgorithm = haSHA1;
  P.SpinCount = 50000;
  P.KeyBits = int32_t(LE32(Info, 12 + 16));
  if (!ValidKeyBits(P.KeyBits)) Encrypted();
  P.CipherAlgId = P.KeyBits == 128 ? CALG_AES_128 : P.KeyBits == 192 ? CALG_AES_192 : CALG_AES_256;
  const size_t v = 12 + headerSize;
  P.Salt.assign(Info.begin() + long(v + 4), Info.begin() + long(v + 20));
  P.EncryptedVerifierHashInput.assign(Info.begin() + long(v + 20), Info.begin() + long(v + 36));
  P.EncryptedVerifierHashValue.assign(Info.begin() + long(v + 40), Info.begin() + long(v + 72));
}

int32_t CipherKeyBytes(uint32_t CipherAlgId) {
  switch (CipherAlgId) {
    case CALG_AES_128: return 16;
    case CALG_AES_192: return 24;
    case CALG_AES_256: return 32;
  }
  throw EHtOfficeException("Unsupported cipher");
}

}  // namespace

bool HashAlgorithmFromName(const String& Name, THtHashAlgorithm& Algorithm) {
  static const struct {
    const char16_t* Name;
    THtHashAlgorithm Algorithm;
  } names[] = {{u"SHA1", haSHA1},     {u"SHA-1", haSHA1}, {u"SHA256", haSHA256}, {u"SHA384", haSHA384},
               {u"SHA512", haSHA512}, {u"MD5", haMD5},    {u"MD4", haMD4}};
  for (const auto& n : names)
    if (Name == n.Name) {
      Algorithm = n.Algorithm;
      return true;
    }
  return false;
}

TBytes HashBytes(const TPackageDecryptionParameters& Parameters, const TBytes& Data) {
  return HashDigest(Parameters.HashAlgorithm, Data);
}

TPackageDecryptionParameters::TSpunHash::~TSpunHash() {
  if (!Hash.empty()) OPENSSL_cleanse(Hash.data(), Hash.size());
  if (!Password.empty()) OPENSSL_cleanse(Password.data(), Password.size() * sizeof(char16_t));
}

TBytes GenerateKey(const TPackageDecryptionParameters& P, const TBytes& Salt, const uint8_t* BlockKey) {
  THtDigest d(P.HashAlgorithm);
  const size_t n = size_t(d.Size());
  // buf holds the round number followed by the last hash, so each round is one digest call.
  TSecret buf;
  buf.Bytes.resize(4 + n + 8);
  uint8_t* h = buf.Bytes.data() + 4;
  TPackageDecryptionParameters::TSpunHash& spun = P.SpunHash;
  if (spun.SpinCount == P.SpinCount && spun.Algorithm == P.HashAlgorithm && spun.Hash.size() == n &&
      spun.Salt == Salt && spun.Password == P.Password) {
    std::memcpy(h, spun.Hash.data(), n);
  } else {
    d.Update(Salt.data(), Salt.size());
    for (char16_t c : P.Password) {
      const uint8_t unit[2] = {uint8_t(c & 0xFF), uint8_t(c >> 8)};
      d.Update(unit, 2);
    }
    d.Final(h);
    for (int32_t i = 0; i < P.SpinCount; ++i) {
      PutLE32(buf.Bytes.data(), uint32_t(i));
      d.Update(buf.Bytes.data(), 4 + n);
      d.Final(h);
    }
    spun.Hash.assign(h, h + n);
    spun.Salt = Salt;
    spun.Password = P.Password;
    spun.SpinCount = P.SpinCount;
    spun.Algorithm = P.HashAlgorithm;
  }
  if (P.Agile) {
    std::memcpy(h + n, BlockKey, 8);
    d.Update(h, n + 8);
    d.Final(h);
    TBytes key(h, h + n);
    // A short hash is extended with 0x36 bytes, as the key derivation prescribes.
    key.resize(size_t(std::max(P.KeyBits, 0) / 8), 0x36);
    return key;
  }
  TBytes material(h, h + n);
  material.resize(n + 4, 0);  // block number 0
  return material;
}

TBytes StandardEncryptionKey(const TBytes& KeyMaterial, uint32_t HashAlgId, uint32_t CipherAlgId) {
  if (HashAlgId != CALG_SHA1) throw EHtOfficeException("Unsupported hash type");
  const int32_t keyBytes = CipherKeyBytes(CipherAlgId);
  THtDigest d(haSHA1);
  TSecret final;
  final.Bytes = d.Digest(KeyMaterial.data(), KeyMaterial.size());
  TSecret x;
  x.Bytes.resize(40);
  uint8_t buf[64];
  for (int k = 0; k < 2; ++k) {
    std::memset(buf, k == 0 ? 0x36 : 0x5C, sizeof buf);
    for (size_t i = 0; i < final.Bytes.size(); ++i) buf[i] ^= final.Bytes[i];
    d.Update(buf, sizeof buf);
    d.Final(x.Bytes.data() + 20 * k);
  }
  OPENSSL_cleanse(buf, sizeof buf);
  return TBytes(x.Bytes.begin(), x.Bytes.begin() + keyBytes);
}

void AESDecryptECB(const TBytes& KeyMaterial, uint32_t HashAlgId, uint32_t CipherAlgId, TBytes& Data) {
  TSecret key;
  key.Bytes = StandardEncryptionKey(KeyMaterial, HashAlgId, CipherAlgId);
  TAESCipher(key.Bytes, amECB, false).Process(nullptr, 0, Data.data(), Data.data(), Data.size());
}

bool VerifyPassword(TPackageDecryptionParameters& P) {
  if (P.Agile) {
    TSecret k1, k2;
    k1.Bytes = GenerateKey(P, P.Salt, kVerifierInputBlock);
    P.VerifierInputHash = HashBytes(P, AESDecryptCBC(P.Salt, P.EncryptedVerifierHashInput, k1.Bytes));
    k2.Bytes = GenerateKey(P, P.Salt, kVerifierValueBlock);
    P.VerifierHashValue = AESDecryptCBC(P.Salt, P.EncryptedVerifierHashValue, k2.Bytes);
  } else {
    TSecret k;
    k.Bytes = GenerateKey(P, P.Salt, nullptr);
    TBytes verifier = P.EncryptedVerifierHashInput;
    AESDecryptECB(k.Bytes, CALG_SHA1, P.CipherAlgId, verifier);
    P.VerifierInputHash = HashDigest(haSHA1, verifier);
    P.VerifierHashValue = P.EncryptedVerifierHashValue;
    AESDecryptECB(k.Bytes, CALG_SHA1, P.CipherAlgId, P.VerifierHashValue);
  }
  // The whole digest must agree: a missing or short verifier never passes.
  const size_t n = size_t(HashSize(P.Agile ? P.HashAlgorithm : haSHA1));
  if (P.VerifierInputHash.size() < n || P.VerifierHashValue.size() < n) return false;
  return CRYPTO_memcmp(P.VerifierInputHash.data(), P.VerifierHashValue.data(), n) == 0;
}

void ReadEncryptionInfo(TCDFContainer& Container, TPackageDecryptionParameters& P) {
  const TBytes info = Container.StreambyName(u"EncryptionInfo")->Bytes();
  if (info.size() < 8) Encrypted();
  // The version tells the two kinds apart: 4.4 is agile, a minor version 2 standard.
  const uint32_t major = uint32_t(info[0] | info[1] << 8), minor = uint32_t(info[2] | info[3] << 8);
  if (major == 4 && minor == 4) ReadAgileDescriptor(info, P);
  else if (minor == 2 && major >= 2 && major <= 4) ReadStandardDescriptor(info, P);
  else Encrypted();
}

TBytes DecryptPackageBytes(TCDFContainer& Container, const TPackageDecryptionParameters& P) {
  const std::unique_ptr<rtl::TBytesStream> stream = Container.StreambyName(u"EncryptedPackage");
  const uint8_t* data = stream->Memory();
  const size_t size = size_t(stream->Size());
  if (size < 8) return TBytes();
  const int32_t plain = int32_t(uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24);
  // The stored size bounds the segments read, and the bytes present bound the stored size.
  const size_t present = size - 8;
  size_t left = plain > 0 ? std::min((size_t(plain) + kBlockSize - 1) / kBlockSize * kBlockSize, present) : 0;
  TBytes out(left);
  TSecret key;
  if (P.Agile) {
    TSecret k3;
    k3.Bytes = GenerateKey(P, P.Salt, kKeyValueBlock);
    key.Bytes = AESDecryptCBC(P.Salt, P.EncryptedKeyValue, k3.Bytes);
    key.Bytes.resize(size_t(P.KeyBits / 8));
  } else {
    TSecret material;
    material.Bytes = GenerateKey(P, P.Salt, nullptr);
    key.Bytes = StandardEncryptionKey(material.Bytes, CALG_SHA1, P.CipherAlgId);
  }
  TAESCipher cipher(key.Bytes, P.Agile ? amCBC : amECB, false);
  THtDigest ivHash(P.Agile ? P.HashAlgorithm : haSHA1);
  TBytes ivInput(P.KeyDataSalt);
  ivInput.resize(ivInput.size() + 4);
  TBytes iv(size_t(ivHash.Size()));
  size_t at = 0;
  for (uint32_t j = 0; left > 0; ++j) {
    const size_t n = std::min(left, size_t(kSegmentSize));
    if (P.Agile) {
      PutLE32(ivInput.data() + ivInput.size() - 4, j);
      ivHash.Update(ivInput.data(), ivInput.size());
      ivHash.Final(iv.data());
    }
    cipher.Process(iv.data(), iv.size(), data + 8 + at, out.data() + at, n);
    at += n;
    left -= n;
  }
  return out;
}

TBytes DecryptOfficePackage(rtl::TStream& Stream, String& Password, const THtPasswordRequestEvent& OnPassword,
                            TObject* Sender) {
  TCDFContainer container(Stream);
  TPackageDecryptionParameters p;
  ReadEncryptionInfo(container, p);
  if (Password.empty()) Password = DefaultPackagePassword;
  p.Password = Password;
  if (!VerifyPassword(p)) {
    if (!OnPassword || !OnPassword(Sender, Password)) Encrypted();
    p.Password = Password;
    if (!VerifyPassword(p)) throw EHtOfficeException("Incorrect password");
  }
  return DecryptPackageBytes(container, p);
}

}  // namespace qv
