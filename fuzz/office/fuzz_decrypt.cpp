// Fuzz target of package decryption. The input is one byte choosing the password of one of the
// corpus's four protected packages ("pass", "tika", "tika", "password"), the length of
// "EncryptionInfo" as four bytes (little-endian), that stream, and then "EncryptedPackage"; the
// two streams go into a compound file that is decrypted with that password and, when it opens,
// read as a zip package. Seeds come from the corpus files (decrypt_seeds.sh). Only the
// readers' own errors may come out, and the plain package is never longer than its ciphertext.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../../tests/office/cfb_writer.h"
#include "office/office_decryption.h"
#include "rtl/zip_file.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  static const char16_t* const passwords[] = {u"pass", u"tika", u"tika", u"password"};
  const char16_t* password = passwords[data[0] % 4];
  size_t infoLen = size_t(data[1]) | size_t(data[2]) << 8 | size_t(data[3]) << 16 | size_t(data[4]) << 24;
  if (infoLen > size - 5) infoLen = size - 5;
  std::vector<qvtest::TCfbEntry> e(3);
  e[0].Name = u"Root Entry";
  e[0].Type = 5;
  e[0].Child = 1;
  e[1].Name = u"EncryptionInfo";
  e[1].Data.assign(reinterpret_cast<const char*>(data) + 5, infoLen);
  e[1].Right = 2;
  e[2].Name = u"EncryptedPackage";
  e[2].Data.assign(reinterpret_cast<const char*>(data) + 5 + infoLen, size - 5 - infoLen);
  const std::string file = qvtest::MakeCfb(e).Bytes;
  rtl::TPointerStream s(file.data(), int64_t(file.size()));
  String pw = password;
  try {
    const TBytes plain = DecryptOfficePackage(s, pw, nullptr, nullptr);
    if (plain.size() > e[2].Data.size()) std::abort();
    rtl::TBytesStream ps(plain);
    TZipFile zip;
    zip.Open(&ps);
    zip.SetMaxEntrySize(int64_t(16) << 20);
    for (int32_t i = 0; i < zip.FileCount(); ++i) {
      TBytes b;
      try {
        zip.Read(i, b);
      } catch (const rtl::Exception&) {
      }
    }
  } catch (const rtl::Exception&) {
  }
  return 0;
}
