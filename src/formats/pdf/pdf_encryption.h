// The standard security handler of encrypted PDF files: RC4 with 40 to 128-bit keys, AES-128
// (crypt filter "AESV2") and AES-256 of revisions 5 and 6 ("AESV3"). The handler reads the
// Encrypt dictionary, checks a password against the user and owner entries, derives the file key
// and decrypts strings and streams object by object. AES and the SHA-2 digests come from
// libcrypto through the office crypto routines; MD5 and RC4 from the foundation.
#pragma once

#include <cstdint>

#include "formats/pdf/pdf_objects.h"
#include "rtl/strings.h"

namespace qv {

// How one kind of data (strings or streams) is encrypted.
enum TPDFCryptMethod : uint8_t { pcmNone, pcmRC4, pcmAESV2, pcmAESV3 };

class TPDFEncryption {
 public:
  // Reads the Encrypt dictionary; FileID is the first identifier of the trailer. Raises
  // EHtOfficeFileEncrypted "Unsupported PDF encryption" for a handler, version, revision, key
  // length or crypt method it does not read, and for "O" or "U" entries shorter than the
  // revision needs.
  TPDFEncryption(TPDFDictionary& Encrypt, const TBytes& AFileID);

  // Checks Password as user password, then as owner password; on success the file key is set
  // and the handler decrypts. The empty password opens most files.
  bool Authenticate(const String& Password);
  bool Authenticated() const { return FAuthenticated; }

  // Decrypt the bytes in place for the object. Data shorter than an AES initialization vector
  // becomes empty; AES padding is removed when it is well formed.
  void DecryptString(TBytes& Bytes, int32_t ObjectNumber, int32_t Generation) const;
  void DecryptStream(TBytes& Bytes, int32_t ObjectNumber, int32_t Generation) const;

  // "RC4-40", "RC4-128", "AES-128" or "AES-256" (RC4 of other lengths: "RC4-" and the bits).
  String MethodName() const;

  // AES-CBC with a 16 or 32-byte key. HasIV: the data begin with their 16-byte initialization
  // vector (else the vector is zero). Whole blocks only; a tail shorter than a block is dropped.
  // Decryption leaves the vector out of the result; RemovePadding strips well-formed padding.
  static TBytes AESDecrypt(const TBytes& Key, const TBytes& Data, bool HasIV, bool RemovePadding);
  static TBytes AESEncrypt(const TBytes& Key, const TBytes& IV, const TBytes& Data);
  // The hash of revisions 5 (plain SHA-256) and 6 (the iterated hash) of the password's bytes,
  // a salt and, for the owner check, the 48 bytes of "U".
  static TBytes PasswordHash(int32_t Revision, const TBytes& Password, const uint8_t* Salt, const TBytes& UserData);

  int32_t V = 0;
  int32_t R = 0;
  int32_t KeyLength = 40;  // bits
  int64_t Permissions = 0;
  bool EncryptMetadata = true;
  TBytes FileID;
  TBytes OwnerHash, UserHash, OwnerKey, UserKey;  // "O", "U", "OE", "UE"
  TBytes Key;                                     // the file key once authenticated
  TPDFCryptMethod StringMethod = pcmNone;
  TPDFCryptMethod StreamMethod = pcmNone;

 private:
  TBytes ComputeRC4Key(const TBytes& PaddedPassword) const;
  bool CheckUserRC4(const TBytes& Password, TBytes& FileKey) const;
  bool CheckOwnerRC4(const TBytes& Password, TBytes& FileKey) const;
  bool CheckAES256(const TBytes& Password, bool Owner, TBytes& FileKey) const;
  void Decrypt(TPDFCryptMethod Method, TBytes& Bytes, int32_t ObjectNumber, int32_t Generation) const;

  bool FAuthenticated = false;
};

}  // namespace qv
