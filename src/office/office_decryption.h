// The decryption of password-protected OOXML packages: a compound file whose "EncryptionInfo"
// stream describes the encryption (agile: an XML descriptor; standard: a binary one with AES)
// and whose "EncryptedPackage" stream holds the package, AES-encrypted in 4096-byte segments.
//
// Every value of the descriptor is checked before it is used: salts of 1 to 65536 bytes, spin
// counts up to 10,000,000, keys of 128, 192 or 256 bits, encrypted key and verifier values at
// least as long as the key and the digest they carry; a descriptor that fails any of these, or
// has a version this reader does not know, is answered with "File is encrypted". The plain size
// stored before the package is never trusted beyond the encrypted bytes actually present.
#pragma once

#include <cstdint>

#include "canvas/document_converter.h"
#include "office/crypto_routines.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

class TCDFContainer;

// The password of packages encrypted without a user password: every Office application tries it
// before asking the user.
inline constexpr const char16_t* DefaultPackagePassword = u"VelvetSweatshop";

// The largest spin count a descriptor may ask for, and the salt size bounds.
inline constexpr int32_t MaxPackageSpinCount = 10000000;
inline constexpr int32_t MaxPackageSaltSize = 65536;

// Algorithm ids of standard encryption.
inline constexpr uint32_t CALG_SHA1 = 0x8004;
inline constexpr uint32_t CALG_AES_128 = 0x660E;
inline constexpr uint32_t CALG_AES_192 = 0x660F;
inline constexpr uint32_t CALG_AES_256 = 0x6610;

// What one decryption works with.
struct TPackageDecryptionParameters {
  THtHashAlgorithm HashAlgorithm = haSHA1;
  String Password;
  int32_t SpinCount = 0;
  bool Agile = false;
  int32_t KeyBits = 0;
  uint32_t CipherAlgId = CALG_AES_128;  // standard encryption
  // The key encryptor's salt (agile) or the verifier salt (standard).
  TBytes Salt;
  // EncryptedVerifierHashInput (agile) or EncryptedVerifier (standard).
  TBytes EncryptedVerifierHashInput;
  TBytes VerifierInputHash;
  // EncryptedVerifierHashValue (agile) or EncryptedVerifierHash (standard).
  TBytes EncryptedVerifierHashValue;
  TBytes VerifierHashValue;
  // Agile only.
  TBytes EncryptedKeyValue;
  TBytes KeyDataSalt;

  // The password hashed through every spin round, kept for the next key of the same password,
  // salt, hash and count (each password check derives two keys, the package a third); wiped
  // when the record goes.
  struct TSpunHash {
    TBytes Hash, Salt;
    String Password;
    int32_t SpinCount = -1;
    THtHashAlgorithm Algorithm = haSHA1;
    ~TSpunHash();
  };
  mutable TSpunHash SpunHash;
};

// The hash name of an agile descriptor: "SHA1" and "SHA-1", "SHA256", "SHA384", "SHA512", "MD5",
// "MD4". False for any other name.
bool HashAlgorithmFromName(const String& Name, THtHashAlgorithm& Algorithm);

// The digest of Data with the parameters' hash; MD4 raises "Unsupported hash: MD4".
TBytes HashBytes(const TPackageDecryptionParameters& Parameters, const TBytes& Data);

// The key for a block key (8 bytes; null for standard encryption): the password hashed with the
// salt, SpinCount rounds, then for agile the block key, cut or extended with 0x36 bytes to
// KeyBits / 8; for standard the key material (the last hash and block number 0).
TBytes GenerateKey(const TPackageDecryptionParameters& Parameters, const TBytes& Salt, const uint8_t* BlockKey);

// Standard encryption's AES key from its key material, and the ECB decryption with it in place.
TBytes StandardEncryptionKey(const TBytes& KeyMaterial, uint32_t HashAlgId, uint32_t CipherAlgId);
void AESDecryptECB(const TBytes& KeyMaterial, uint32_t HashAlgId, uint32_t CipherAlgId, TBytes& Data);

// True when Parameters.Password is the document's: the verifier's digest and the stored digest
// agree in every byte of the digest's size (neither may be shorter).
bool VerifyPassword(TPackageDecryptionParameters& Parameters);

// Reads "EncryptionInfo" into Parameters (Password stays). Raises EHtOfficeFileEncrypted "File is
// encrypted" for a descriptor that cannot be read, the container's errors for missing streams.
void ReadEncryptionInfo(TCDFContainer& Container, TPackageDecryptionParameters& Parameters);

// The decrypted package: the segments of "EncryptedPackage" in order, each padded to the block
// size, the whole never longer than the stored plain size rounded up to a block nor than the
// encrypted bytes present.
TBytes DecryptPackageBytes(TCDFContainer& Container, const TPackageDecryptionParameters& Parameters);

// The whole flow over a compound file at the stream's position: the password (the default
// package password when empty; the event, once, when that fails), then the package. Password
// is left as the event made it. Raises EHtOfficeFileEncrypted "File is encrypted" when no
// password opens the file and the event is missing or declines, EHtOfficeException "Incorrect
// password" when the event's password is wrong.
TBytes DecryptOfficePackage(rtl::TStream& Stream, String& Password, const THtPasswordRequestEvent& OnPassword,
                            TObject* Sender);

}  // namespace qv
