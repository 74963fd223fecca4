// Digests and the AES block cipher for the readers of protected files (encrypted packages here,
// encrypted PDF files later), all through OpenSSL's libcrypto: no cipher or digest of our own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "rtl/strings.h"

namespace qv {

enum THtHashAlgorithm : uint8_t { haSHA1, haSHA256, haSHA384, haSHA512, haMD5, haMD4 };

// The digest size in bytes (MD4 and MD5 16, SHA-1 20, ...).
int32_t HashSize(THtHashAlgorithm Algorithm);

// One digest at a time, reusing its context: Init (or the constructor), Update as often as
// needed, Final. MD4 is not read by any caller and raises EHtOfficeException.
class THtDigest {
 public:
  explicit THtDigest(THtHashAlgorithm Algorithm);
  ~THtDigest();
  THtDigest(const THtDigest&) = delete;
  THtDigest& operator=(const THtDigest&) = delete;

  THtHashAlgorithm Algorithm() const { return FAlgorithm; }
  int32_t Size() const { return HashSize(FAlgorithm); }
  void Init();
  void Update(const void* Data, size_t Len);
  // Writes Size() bytes to Out and starts the next digest.
  void Final(uint8_t* Out);
  TBytes Final();
  // The digest of one buffer.
  TBytes Digest(const void* Data, size_t Len);

 private:
  struct TImpl;
  THtHashAlgorithm FAlgorithm;
  std::unique_ptr<TImpl> FImpl;
};

TBytes HashDigest(THtHashAlgorithm Algorithm, const void* Data, size_t Len);
inline TBytes HashDigest(THtHashAlgorithm Algorithm, const TBytes& Data) {
  return HashDigest(Algorithm, Data.data(), Data.size());
}

enum TAESMode : uint8_t { amECB, amCBC };

// AES with a 16, 24 or 32-byte key in ECB or CBC mode, without padding: whole 16-byte blocks
// are processed and a shorter tail is left as it is. One key serves many calls; a CBC call
// starts from the IV it is given (its first 16 bytes; a shorter IV is filled up with zeros).
class TAESCipher {
 public:
  // Raises EHtOfficeException for a key of another size.
  TAESCipher(const TBytes& Key, TAESMode Mode, bool Encrypt);
  ~TAESCipher();
  TAESCipher(const TAESCipher&) = delete;
  TAESCipher& operator=(const TAESCipher&) = delete;

  // Len bytes from In to Out (the two may be the same buffer).
  void Process(const uint8_t* IV, size_t IVLen, const uint8_t* In, uint8_t* Out, size_t Len);
  TBytes Process(const TBytes& IV, const TBytes& Data);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// One-shot forms: the result has Data's length.
TBytes AESDecryptCBC(const TBytes& IV, const TBytes& Data, const TBytes& Key);
TBytes AESEncryptCBC(const TBytes& IV, const TBytes& Data, const TBytes& Key);
TBytes AESDecryptECB(const TBytes& Data, const TBytes& Key);
TBytes AESEncryptECB(const TBytes& Data, const TBytes& Key);

}  // namespace qv
