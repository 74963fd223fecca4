/*
 * Runs protected packages through the decryption and checks what comes out against the plain
 * archive that went in. Sample files are built in memory by the encryptor helper, sometimes with
 * one attribute or byte changed, and go through Open, which loads them as a document, or Decrypt,
 * which returns the bare bytes. Failure wraps Open and turns the exception into its message, so a
 * test can tell an encrypted file from a wrong answer to the password event. The last test needs a
 * corpus directory and is skipped without it.
 */
#include "office/office_decryption.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../rtl/zip_writer.h"
#include "office/cdf_container.h"
#include "office/oo_document.h"
#include "package_encryptor.h"
#include "rtl/files.h"

namespace qv {
namespace {

using qvtest::AgileFile;
using qvtest::MakeAgilePackage;
using qvtest::TAgilePackage;

const std::string& SamplePackage() {
  static const std::string zip =
      qvtest::MakeZip({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", "<w:document/>", true}});
  return zip;
}

// EventCalls counts how often the password event ran while the document was loading; it stays 0
// when no event was set.
struct TOpenResult {
  std::unique_ptr<TOODocument> Doc;
  int EventCalls = 0;
};

// Opens File as a package document with FPassword Password; the event, when Answer is given,
// sets that password and answers True.
TOpenResult Open(const std::string& File, const String& Password, const String* Answer) {
  TOpenResult r;
  r.Doc = std::make_unique<TOODocument>();
  r.Doc->FPassword = Password;
  if (Answer) {
    // The event keeps a pointer to this function's own r, so it may be called only while Open
    // runs. LoadFromBytes below does so before the return.
    TOpenResult* res = &r;
    // The answer is copied into the event, which then does not depend on the caller's string.
    const String a = *Answer;
    r.Doc->FOnPasswordRequest = [res, a](TObject* Sender, String& P) {
      ++res->EventCalls;
      EXPECT_EQ(Sender, res->Doc.get());
      P = a;
      return true;
    };
  }
  r.Doc->LoadFromBytes(TBytes(File.begin(), File.end()));
  return r;
}

// Goes round the document class and sets no event, so the caller sees the decrypted bytes as they
// are, block padding included.
TBytes Decrypt(const std::string& File, String Password) {
  rtl::TPointerStream s(File.data(), int64_t(File.size()));
  return DecryptOfficePackage(s, Password, nullptr, nullptr);
}

// The message of the office exception File raises, with whether it was EHtOfficeFileEncrypted.
std::string Failure(const std::string& File, const String& Password, const String* Answer = nullptr,
                    bool* FileEncrypted = nullptr) {
  // Handlers are tried in order, so the more exact exception type has to come first for the flag
  // to tell the two apart. When the file opens, the flag keeps its old value and the result is
  // "opened".
  try {
    Open(File, Password, Answer);
  } catch (const EHtOfficeFileEncrypted& e) {
    if (FileEncrypted) *FileEncrypted = true;
    return e.what();
  } catch (const EHtOfficeException& e) {
    if (FileEncrypted) *FileEncrypted = false;
    return e.what();
  }
  return "opened";
}

TEST(CryptoRoutines, AESAndDigestsGiveThePublishedAnswers) {
  auto hex = [](const TBytes& b) {
    std::string s;
    char buf[3];
    for (uint8_t c : b) {
      // Three characters are two hex digits and the closing zero that snprintf writes.
      std::snprintf(buf, sizeof buf, "%02x", c);
      s += buf;
    }
    return s;
  };
  auto unhex = [](const std::string& s) {
    TBytes b;
    for (size_t i = 0; i + 1 < s.size(); i += 2) b.push_back(uint8_t(std::stoi(s.substr(i, 2), nullptr, 16)));
    return b;
  };
  // FIPS-197 appendix C.1 and SP 800-38A F.2.1 (first block).
  EXPECT_EQ(hex(AESEncryptECB(unhex("00112233445566778899aabbccddeeff"), unhex("000102030405060708090a0b0c0d0e0f"))),
            "69c4e0d86a7b0430d8cdb78070b4c55a");
  // The CBC routines take the initialisation vector first, then the data, then the key, while the
  // ECB ones take data and key. All three CBC values here are 16 bytes long, so a swapped pair
  // would still run and show up only as a wrong result.
  const TBytes cbc = AESEncryptCBC(unhex("000102030405060708090a0b0c0d0e0f"), unhex("6bc1bee22e409f96e93d7e117393172a"),
                                   unhex("2b7e151628aed2a6abf7158809cf4f3c"));
  EXPECT_EQ(hex(cbc), "7649abac8119b246cee98e9b12e9197d");
  EXPECT_EQ(hex(AESDecryptCBC(unhex("000102030405060708090a0b0c0d0e0f"), cbc, unhex("2b7e151628aed2a6abf7158809cf4f3c"))),
            "6bc1bee22e409f96e93d7e117393172a");
  const std::string abc = "abc";
  EXPECT_EQ(hex(HashDigest(haSHA1, abc.data(), 3)), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(hex(HashDigest(haMD5, abc.data(), 3)), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(hex(HashDigest(haSHA512, abc.data(), 3)).substr(0, 16), "ddaf35a193617aba");
  // A tail shorter than a block stays as it is; other key sizes are refused.
  const TBytes tail = AESDecryptECB(unhex("00112233445566778899aabbccddeeff0102"), TBytes(16, 1));
  // 18 bytes are one block of 16, which is decrypted, and 2 bytes that pass through unchanged.
  EXPECT_EQ(tail.size(), 18u);
  EXPECT_EQ(tail[16], 0x01);
  EXPECT_EQ(tail[17], 0x02);
  EXPECT_THROW(AESDecryptECB(TBytes(16), TBytes(15)), EHtOfficeException);
  EXPECT_THROW(HashDigest(haMD4, abc.data(), 3), EHtOfficeException);
}

TEST(OfficeDecryption, TheDefaultPasswordOpensWithoutTheEvent) {
  // The document gets an empty password and an event with a wrong answer. That the file opens with
  // no event call shows the default password is tried before anyone is asked.
  const std::string file = AgileFile(MakeAgilePackage(SamplePackage(), DefaultPackagePassword));
  const String never = u"never";
  TOpenResult r = Open(file, u"", &never);
  EXPECT_EQ(r.EventCalls, 0);
  EXPECT_EQ(r.Doc->FZip->FileCount(), 2);
  EXPECT_EQ(r.Doc->LoadXML(u"word/document.xml")->Tag(), u"w:document");
}

TEST(OfficeDecryption, TheEventIsAskedOnceAfterAWrongPassword) {
  const std::string file = AgileFile(MakeAgilePackage(SamplePackage(), u"secret"));
  const String right = u"secret", wrong = u"wrong";
  // The first password fails, the event replaces it with the right one, and the second attempt
  // succeeds. A count of 1 also shows that the event is not asked again after that.
  TOpenResult r = Open(file, u"wrong", &right);
  EXPECT_EQ(r.EventCalls, 1);
  EXPECT_EQ(r.Doc->FZip->FileCount(), 2);
  bool encrypted = false;
  // The event keeping a wrong password, and no event at all.
  EXPECT_EQ(Failure(file, u"wrong", &wrong, &encrypted), "Incorrect password");
  EXPECT_FALSE(encrypted);
  EXPECT_EQ(Failure(file, u"wrong", nullptr, &encrypted), "File is encrypted");
  EXPECT_TRUE(encrypted);
  EXPECT_EQ(Failure(file, u"", nullptr, &encrypted), "File is encrypted");
  EXPECT_TRUE(encrypted);
}

TEST(OfficeDecryption, EveryHashOfTheDescriptorIsRead) {
  struct {
    THtHashAlgorithm Hash;
    const char* Name;
    int32_t KeyBits;
  } cases[] = {{haSHA1, "SHA1", 256},  {haSHA1, "SHA-1", 128},     {haSHA256, "SHA256", 256},
               {haSHA384, "SHA384", 192}, {haSHA512, "SHA512", 256}, {haMD5, "MD5", 128}};
  // The cases differ in how the digest compares with the key. SHA-1 gives 20 bytes for a 32-byte
  // key, so the key is longer than the digest; SHA-512 gives 64 bytes for 32, so part is left
  // over; MD5 gives exactly the 16 bytes needed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBytes plain = Decrypt(AgileFile(MakeAgilePackage(SamplePackage(), u"pw", c.Hash, c.Name, 10, c.KeyBits)), u"pw");
    // Decrypted data may be longer than the sample because of padding, so the prefix is compared.
    // The size must be asserted first, or the iterator below could run past the end.
    ASSERT_GE(plain.size(), SamplePackage().size());
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + long(SamplePackage().size())), SamplePackage());
  }
  TAgilePackage md4 = MakeAgilePackage(SamplePackage(), u"pw");
  // The name in KeyData is changed after encryption, so the error comes from the name alone. It is
  // reported as an unsupported hash although the password is right.
  md4.KeyData["hashAlgorithm"] = "MD4";
  EXPECT_EQ(Failure(AgileFile(md4), u"pw"), "Unsupported hash: MD4");
  md4.KeyData["hashAlgorithm"] = "SHA-512";
  EXPECT_EQ(Failure(AgileFile(md4), u"pw"), "Unsupported hash type");
}

TEST(OfficeDecryption, SegmentsOf4096BytesEachHaveTheirOwnIV) {
  std::string plain(5000, '\0');
  // The i / 251 term keeps the pattern from repeating each 256 bytes. Byte 0 is 0 and byte 4096,
  // the first of the second segment, is 16, so segments that were mixed up would not compare
  // equal.
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = char(i * 31 + i / 251);
  const TAgilePackage p = MakeAgilePackage(plain, u"pw");
  ASSERT_EQ(p.SegmentIVs.size(), 2u);
  // The 8 bytes in front hold the plain size. The second segment has 5000 - 4096 = 904 bytes,
  // padded to 912, the next multiple of 16.
  ASSERT_EQ(p.Package.size(), 8u + 4096 + 912);
  const TBytes out = Decrypt(AgileFile(p), u"pw");
  // The second segment is padded to the block size; the padding stays.
  ASSERT_EQ(out.size(), 4096u + 912);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 5000), plain);
}

TEST(OfficeDecryption, StandardEncryptionOpens) {
  const std::string file = qvtest::StandardFile(SamplePackage(), u"std");
  const String right = u"std";
  TOpenResult r = Open(file, u"", &right);
  // With an empty password the first attempt fails here, so the event is needed, unlike for a
  // package made with the default password.
  EXPECT_EQ(r.EventCalls, 1);
  EXPECT_EQ(r.Doc->LoadXML(u"[Content_Types].xml")->Tag(), u"Types");
  EXPECT_EQ(Failure(file, u"other"), "File is encrypted");
}

TEST(OfficeDecryption, DescriptorsThatCannotBeReadAreEncryptedFiles) {
  const TAgilePackage good = MakeAgilePackage(SamplePackage(), u"pw");
  struct {
    const char *Attribute, *Value;
  } cases[] = {
      {"encryptedVerifierHashValue", ""},   // a missing verifier never passes
      {"encryptedVerifierHashValue", "AAAAAAAAAAAAAAAAAAAAAA=="},  // shorter than the digest
      {"encryptedVerifierHashInput", ""},
      {"encryptedKeyValue", "AAAAAAAAAAAAAAAAAAAAAA=="},  // shorter than the key
      {"saltValue", ""},
      {"spinCount", "10000001"},
      {"spinCount", "-1"},
      {"keyBits", "0"},
      {"keyBits", "64"},
  };
  // Each round changes one attribute in a new copy of a good package and gives the right password,
  // so the refusal can come only from that attribute. The two keyBits values are no AES key
  // lengths, which are 128, 192 and 256.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Attribute) + "=" + c.Value);
    TAgilePackage p = good;
    p.EncryptedKey[c.Attribute] = c.Value;
    bool encrypted = false;
    EXPECT_EQ(Failure(AgileFile(p), u"pw", nullptr, &encrypted), "File is encrypted");
    EXPECT_TRUE(encrypted);
  }
  TAgilePackage bigSalt = good;
  // This salt belongs to KeyData, not to the encrypted key changed above, and is one byte longer
  // than 65536.
  bigSalt.KeyData["saltValue"] = rtl::UTF16ToUTF8(rtl::EncodeBase64(TBytes(65537, 1)));
  EXPECT_EQ(Failure(AgileFile(bigSalt), u"pw"), "File is encrypted");
  // Versions other than agile 4.4 and standard x.2, and XML that does not parse.
  std::string info = qvtest::AgileDescriptor(good);
  // The version is two little-endian 16-bit numbers, so byte 2 is the low half of the second one
  // and 4.4 becomes 4.3.
  info[2] = 3;
  EXPECT_EQ(Failure(qvtest::EncryptedFile(info, good.Package), u"pw"), "File is encrypted");
  // The length is passed because the header holds zero bytes; as a plain C string it would end
  // after its first byte.
  EXPECT_EQ(Failure(qvtest::EncryptedFile(std::string("\x04\x00\x04\x00\x40\x00\x00\x00<a><b></a>", 19), good.Package),
                    u"pw"),
            "File is encrypted");
  // Descriptor XML nested beyond the markup reader's bound.
  std::string deep = std::string("\x04\x00\x04\x00\x40\x00\x00\x00", 8);
  // The elements are never closed either, but the depth of 2000 is what this case is about.
  for (int i = 0; i < 2000; ++i) deep += "<e>";
  EXPECT_EQ(Failure(qvtest::EncryptedFile(deep, good.Package), u"pw"), "File is encrypted");
  // Version 3.2 selects standard encryption, and any 32-bit field read from the bytes after it is
  // 0xFFFFFFFF, a size no file of this length can hold.
  EXPECT_EQ(Failure(qvtest::EncryptedFile(std::string("\x03\x00\x02\x00", 4) + std::string(20, '\xFF'), good.Package),
                    u"pw"),
            "File is encrypted");
}

TEST(OfficeDecryption, VerifierDigestsMustAgreeInFull) {
  // EncryptedVerifierHashValue is left out on purpose and so stays empty, while the other fields
  // are filled with lengths that fit.
  TPackageDecryptionParameters p;
  p.Agile = true;
  p.HashAlgorithm = haSHA1;
  p.KeyBits = 128;
  p.Salt = TBytes(16, 1);
  p.EncryptedVerifierHashInput = TBytes(16, 2);
  // An empty stored digest compares nothing and must still fail.
  EXPECT_FALSE(VerifyPassword(p));
}

TEST(OfficeDecryption, APlainSizeBeyondTheDataStopsAtTheData) {
  TAgilePackage p = MakeAgilePackage(SamplePackage(), u"pw");
  // Overwrites the low half of the size in front of the data. The output must then end with the
  // data, which is the package less those 8 bytes.
  qvtest::SetLE32(p.Package, 0, 0x7FFFFFF0);
  const TBytes out = Decrypt(AgileFile(p), u"pw");
  EXPECT_EQ(out.size(), p.Package.size() - 8);
  EXPECT_EQ(std::string(out.begin(), out.begin() + long(SamplePackage().size())), SamplePackage());
  // A negative size holds nothing.
  qvtest::SetLE32(p.Package, 0, 0x80000000u);
  // Read as a signed 32-bit number, 0x80000000 is -2147483648.
  EXPECT_TRUE(Decrypt(AgileFile(p), u"pw").empty());
}

TEST(OfficeDecryption, MissingStreamsAreNamed) {
  // A valid compound file whose one stream has another name, so the lookup of EncryptionInfo fails
  // before any password is tried.
  std::vector<qvtest::TCfbEntry> e(2);
  e[0].Name = u"Root Entry";
  e[0].Type = 5;
  e[0].Child = 1;
  e[1].Name = u"Other";
  e[1].Data = "x";
  EXPECT_EQ(Failure(qvtest::MakeCfb(e).Bytes, u"pw"), "DirEntry EncryptionInfo not found");
}

// The protected packages of the corpus, with the passwords their sources give.
TEST(OfficeDecryption, CorpusPackagesOpenWithTheirPasswords) {
  const char* env = std::getenv("QV_CORPUS");
  // An unset variable or a path that is no directory skips the test instead of failing it.
  if (!env || !std::filesystem::is_directory(env)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  struct {
    const char *File, *Password, *Main;
  } cases[] = {{"docx/bug53475-password-is-pass.docx", "pass", "word/document.xml"},
               {"xlsx/protected_passtika.xlsx", "tika", "xl/workbook.xml"},
               {"xlsb/protected_passtika.xlsb", "tika", "xl/workbook.bin"},
               {"xlsx/encryptSHA512.xlsx", "password", "xl/workbook.xml"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const TBytes bytes = rtl::ReadAllBytes(rtl::UTF8ToUTF16((std::filesystem::path(env) / c.File).string()));
    const std::string file(bytes.begin(), bytes.end());
    const String password = rtl::UTF8ToUTF16(c.Password);
    TOpenResult r = Open(file, password, nullptr);
    EXPECT_GE(r.Doc->EntryIndex(u"[Content_Types].xml"), 0);
    // The main part is looked up by name and not parsed, since the one of the xlsb file is binary
    // and not XML.
    EXPECT_GE(r.Doc->EntryIndex(rtl::UTF8ToUTF16(c.Main)), 0);
    EXPECT_EQ(r.Doc->LoadXML(u"[Content_Types].xml")->Tag(), u"Types");
    // Without the password, and with a wrong one, nothing opens.
    bool encrypted = false;
    EXPECT_EQ(Failure(file, u"", nullptr, &encrypted), "File is encrypted");
    EXPECT_TRUE(encrypted);
    const String wrong = u"wrong";
    EXPECT_EQ(Failure(file, u"", &wrong), "Incorrect password");
  }
}

}  // namespace
}  // namespace qv
