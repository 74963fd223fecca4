// RC4 decryption of a BIFF8 workbook stream. After the FILEPASS record every record's data is
// encrypted while the headers stay plain; the key stream runs over the whole workbook stream and
// is keyed anew at every 1024-byte block counted from the stream's start, so the bytes of
// headers and of records left plain are passed over in the key stream too.
#include <algorithm>
#include <cstring>

#include "formats/spreadsheet/xls_document.h"
#include "foundation/checksums.h"
#include "office/office_exceptions.h"

namespace qv {

namespace {

constexpr int64_t kRC4BlockSize = 1024;

}  // namespace

void TExcelDocument::ReadFilePass(const TExcelRecord& Record) {
  FEncrypted = true;
  // The 8-bit layouts only know XOR obfuscation, and their FILEPASS has no encryption type.
  if (!IsBIFF8 || Record.U16(0) == 0) throw rtl::Exception("Unsupported XOR encryption");
  if (Record.U16(2) != 1) throw EHtOfficeException(u"Unsupported CryptoAPI encryption");
  uint8_t info[48] = {};
  if (Record.Data.size() > 6) std::memcpy(info, Record.Data.data() + 6, std::min<size_t>(48, Record.Data.size() - 6));
  std::memcpy(FSalt, info, 16);
  std::memcpy(FVerifier, info + 16, 16);
  std::memcpy(FVerifierHash, info + 32, 16);
  // The format's default password first (workbooks that are only protected against changes are
  // saved with it), then the one the password request gives.
  String password = FPassword.empty() ? String(DefaultExcelPassword) : FPassword;
  if (!VerifyRC4Password(password)) {
    if (!FOnPasswordRequest || !FOnPasswordRequest(this, password)) throw EHtOfficeFileEncrypted(u"File is encrypted");
    if (!VerifyRC4Password(password)) throw EHtOfficeException(u"File is password protected");
  }
  FPassword = password;
  FCurrentBlock = -1;
  FLastEnd = 0;
}

bool TExcelDocument::VerifyRC4Password(const String& Password) {
  DeriveRC4Key(Password);
  FCurrentBlock = 0;
  RekeyRC4();
  uint8_t verifier[16], hash[16];
  std::memcpy(verifier, FVerifier, 16);
  std::memcpy(hash, FVerifierHash, 16);
  RC4Crypt(FRC4, verifier, 16);
  const TBytes digest = MD5Digest(TBytes(verifier, verifier + 16));
  RC4Crypt(FRC4, hash, 16);
  uint8_t diff = 0;
  for (size_t i = 0; i < 16; ++i) diff |= uint8_t(digest[i] ^ hash[i]);
  return diff == 0;
}

void TExcelDocument::DeriveRC4Key(const String& Password) {
  const String& p = Password.empty() ? String(DefaultExcelPassword) : Password;
  TBytes unicode;
  unicode.reserve(p.size() * 2);
  for (char16_t c : p) {
    unicode.push_back(uint8_t(c));
    unicode.push_back(uint8_t(c >> 8));
  }
  const TBytes h0 = MD5Digest(unicode);
  TBytes unit(h0.begin(), h0.begin() + 5);
  unit.insert(unit.end(), FSalt, FSalt + 16);
  TBytes repeated;
  repeated.reserve(unit.size() * 16);
  for (int i = 0; i < 16; ++i) repeated.insert(repeated.end(), unit.begin(), unit.end());
  const TBytes h1 = MD5Digest(repeated);
  std::memcpy(FIntermediateKey, h1.data(), 16);
}

void TExcelDocument::RekeyRC4() {
  TBytes input(FIntermediateKey, FIntermediateKey + 5);
  const uint32_t block = uint32_t(FCurrentBlock);
  for (int i = 0; i < 4; ++i) input.push_back(uint8_t(block >> (8 * i)));
  const TBytes key = MD5Digest(input);
  RC4Init(FRC4, key.data(), int32_t(key.size()));
}

void TExcelDocument::DecryptRecord(uint8_t* Data, size_t Size, int64_t Offset) {
  int64_t skip = Offset - FLastEnd;
  if (Offset / kRC4BlockSize != FCurrentBlock) {
    FCurrentBlock = Offset / kRC4BlockSize;
    RekeyRC4();
    skip = Offset % kRC4BlockSize;
  }
  // What lies between the last decrypted byte and this record (headers, plain records) takes
  // key stream too.
  uint8_t waste[kRC4BlockSize] = {};
  if (skip > 0) RC4Crypt(FRC4, waste, int32_t(std::min<int64_t>(skip, kRC4BlockSize)));
  FLastEnd = Offset + int64_t(Size);
  while (Size > 0 && FCurrentBlock != (Offset + int64_t(Size)) / kRC4BlockSize) {
    const size_t n = size_t(kRC4BlockSize - Offset % kRC4BlockSize);
    RC4Crypt(FRC4, Data, int32_t(n));
    Data += n;
    Size -= n;
    Offset += int64_t(n);
    ++FCurrentBlock;
    RekeyRC4();
  }
  if (Size > 0) RC4Crypt(FRC4, Data, int32_t(Size));
}

}  // namespace qv
