/*
 * Wraps OpenSSL's EVP interface for digests and AES and turns its failed calls into
 * EHtOfficeException. The method tables are fetched on first use and kept for the process, while
 * each THtDigest or TAESCipher owns one context that carries its state between calls. A digest is
 * ready for new data after Final; a cipher takes its key once, in the constructor, and Process
 * reuses it. Since the calls change that context, one object must not work on two pieces of data
 * at the same time.
 */
#include "office/crypto_routines.h"

#include <openssl/evp.h>

#include <climits>
#include <cstring>

#include "office/office_exceptions.h"

namespace qv {

namespace {

// The digest methods, fetched once per process (fetching is the slow part of a digest).
const EVP_MD* DigestMethod(THtHashAlgorithm Algorithm) {
  // The order follows THtHashAlgorithm, whose value is the index: haSHA1 is 0, haMD5 is 4. A
  // method that OpenSSL cannot provide is null here and is refused below.
  static const EVP_MD* const methods[] = {
      EVP_MD_fetch(nullptr, "SHA1", nullptr),   EVP_MD_fetch(nullptr, "SHA256", nullptr),
      EVP_MD_fetch(nullptr, "SHA384", nullptr), EVP_MD_fetch(nullptr, "SHA512", nullptr),
      EVP_MD_fetch(nullptr, "MD5", nullptr)};
  // haMD4 is 5, one past the table's last entry, so it has to be refused before the table is
  // indexed.
  if (Algorithm == haMD4) throw EHtOfficeException("Unsupported hash: MD4");
  if (Algorithm > haMD5 || !methods[Algorithm]) throw EHtOfficeException("Unsupported hash type");
  return methods[Algorithm];
}

const EVP_CIPHER* AESMethod(size_t KeyLen, TAESMode Mode) {
  static const EVP_CIPHER* const methods[2][3] = {
      {EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr), EVP_CIPHER_fetch(nullptr, "AES-192-ECB", nullptr),
       EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr)},
      {EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr), EVP_CIPHER_fetch(nullptr, "AES-192-CBC", nullptr),
       EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr)}};
  // The mode picks the row and the key length the column: a 24-byte key in CBC mode gives
  // methods[1][1].
  const int k = KeyLen == 16 ? 0 : KeyLen == 24 ? 1 : KeyLen == 32 ? 2 : -1;
  if (k < 0) throw EHtOfficeException("Unsupported AES key size");
  const EVP_CIPHER* c = methods[Mode == amCBC ? 1 : 0][k];
  if (!c) throw EHtOfficeException("AES is not available");
  return c;
}

[[noreturn]] void CryptoFailed() { throw EHtOfficeException("Cipher failed"); }

}  // namespace

int32_t HashSize(THtHashAlgorithm Algorithm) {
  switch (Algorithm) {
    case haSHA1: return 20;
    case haSHA256: return 32;
    case haSHA384: return 48;
    case haSHA512: return 64;
    case haMD5:
    case haMD4: return 16;
  }
  return 0;
}

// ---- THtDigest ----

struct THtDigest::TImpl {
  EVP_MD_CTX* Ctx = nullptr;
  const EVP_MD* Method = nullptr;
  // Freeing a null context does nothing, so this also holds when the constructor throws before the
  // context exists.
  ~TImpl() { EVP_MD_CTX_free(Ctx); }
};

THtDigest::THtDigest(THtHashAlgorithm Algorithm) : FAlgorithm(Algorithm), FImpl(std::make_unique<TImpl>()) {
  FImpl->Method = DigestMethod(Algorithm);
  FImpl->Ctx = EVP_MD_CTX_new();
  if (!FImpl->Ctx) throw std::bad_alloc();
  Init();
}

THtDigest::~THtDigest() = default;

void THtDigest::Init() {
  if (EVP_DigestInit_ex2(FImpl->Ctx, FImpl->Method, nullptr) != 1) CryptoFailed();
}

void THtDigest::Update(const void* Data, size_t Len) {
  // An empty piece never reaches EVP, so Data may be null when Len is 0.
  if (Len && EVP_DigestUpdate(FImpl->Ctx, Data, Len) != 1) CryptoFailed();
}

void THtDigest::Final(uint8_t* Out) {
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(FImpl->Ctx, Out, &n) != 1) CryptoFailed();
  // EVP needs a new initialisation after a final call before it takes more data.
  Init();
}

TBytes THtDigest::Final() {
  TBytes out(static_cast<size_t>(Size()));
  Final(out.data());
  return out;
}

// Continues from the current state: bytes given to Update since the last Final or Init become part
// of the result.
TBytes THtDigest::Digest(const void* Data, size_t Len) {
  Update(Data, Len);
  return Final();
}

TBytes HashDigest(THtHashAlgorithm Algorithm, const void* Data, size_t Len) {
  // EVP writes the digest without knowing the buffer's size, so HashSize must agree with the
  // method that DigestMethod returns.
  TBytes out(size_t(HashSize(Algorithm)));
  unsigned int n = 0;
  if (EVP_Digest(Data, Len, out.data(), &n, DigestMethod(Algorithm), nullptr) != 1) CryptoFailed();
  return out;
}

// ---- TAESCipher ----

struct TAESCipher::TImpl {
  EVP_CIPHER_CTX* Ctx = nullptr;
  TAESMode Mode = amECB;
  bool Encrypt = false;
  ~TImpl() { EVP_CIPHER_CTX_free(Ctx); }
};

TAESCipher::TAESCipher(const TBytes& Key, TAESMode Mode, bool Encrypt) : FImpl(std::make_unique<TImpl>()) {
  const EVP_CIPHER* method = AESMethod(Key.size(), Mode);
  FImpl->Mode = Mode;
  FImpl->Encrypt = Encrypt;
  FImpl->Ctx = EVP_CIPHER_CTX_new();
  if (!FImpl->Ctx) throw std::bad_alloc();
  // This IV only completes the initialisation; Process sets its own before each CBC call.
  static const uint8_t zeroIV[16] = {};
  if (EVP_CipherInit_ex2(FImpl->Ctx, method, Key.data(), Mode == amCBC ? zeroIV : nullptr, Encrypt ? 1 : 0,
                         nullptr) != 1)
    CryptoFailed();
  // With padding on, decryption would hold back the last block and the length check in Process
  // would fail.
  EVP_CIPHER_CTX_set_padding(FImpl->Ctx, 0);
}

TAESCipher::~TAESCipher() = default;

void TAESCipher::Process(const uint8_t* IV, size_t IVLen, const uint8_t* In, uint8_t* Out, size_t Len) {
  if (FImpl->Mode == amCBC) {
    uint8_t iv[16] = {};
    if (IV) std::memcpy(iv, IV, IVLen < 16 ? IVLen : 16);
    // The null method and key keep the cipher and its key; only the IV is new, so no chaining
    // carries over from the previous call.
    if (EVP_CipherInit_ex2(FImpl->Ctx, nullptr, nullptr, iv, FImpl->Encrypt ? 1 : 0, nullptr) != 1) CryptoFailed();
  }
  // A Len of 37 gives 32 bytes to process, and the last 5 are copied unchanged. In place they are
  // already where they belong.
  size_t whole = Len & ~size_t(15);
  if (In != Out && Len > whole) std::memcpy(Out + whole, In + whole, Len - whole);
  // EVP counts in int: large buffers go in pieces of whole blocks.
  constexpr size_t kPiece = size_t(1) << 30;
  while (whole) {
    // The context keeps the chaining value between updates, so the pieces give the same result as
    // one long CBC run.
    const size_t n = whole < kPiece ? whole : kPiece;
    int outLen = 0;
    if (EVP_CipherUpdate(FImpl->Ctx, Out, &outLen, In, int(n)) != 1 || size_t(outLen) != n) CryptoFailed();
    In += n;
    Out += n;
    whole -= n;
  }
}

TBytes TAESCipher::Process(const TBytes& IV, const TBytes& Data) {
  TBytes out(Data.size());
  Process(IV.data(), IV.size(), Data.data(), out.data(), Data.size());
  return out;
}

TBytes AESDecryptCBC(const TBytes& IV, const TBytes& Data, const TBytes& Key) {
  return TAESCipher(Key, amCBC, false).Process(IV, Data);
}
TBytes AESEncryptCBC(const TBytes& IV, const TBytes& Data, const TBytes& Key) {
  return TAESCipher(Key, amCBC, true).Process(IV, Data);
}
// ECB uses no IV, so Process ignores the empty one passed here.
TBytes AESDecryptECB(const TBytes& Data, const TBytes& Key) { return TAESCipher(Key, amECB, false).Process({}, Data); }
TBytes AESEncryptECB(const TBytes& Data, const TBytes& Key) { return TAESCipher(Key, amECB, true).Process({}, Data); }

}  // namespace qv
