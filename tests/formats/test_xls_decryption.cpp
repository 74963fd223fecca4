#include <gtest/gtest.h>

#include <string>

#include "formats/spreadsheet/xls_document.h"
#include "formats/xls_fixture.h"
#include "foundation/checksums.h"
#include "office/office_exceptions.h"
#include "rtl/strings.h"

namespace qv {
namespace {

using qvtest::Bytes;
using qvtest::Put16;
using qvtest::Put32;

TBytes Md5(const Bytes& B) { return MD5Digest(TBytes(B.begin(), B.end())); }

// The key stream of one 1024-byte block for a password and salt.
Bytes BlockStream(const std::u16string& Password, const Bytes& Salt, uint32_t Block, size_t Length = 1024) {
  Bytes pw;
  for (char16_t c : Password) Put16(pw, c);
  const TBytes h0 = Md5(pw);
  Bytes unit(h0.begin(), h0.begin() + 5);
  unit.insert(unit.end(), Salt.begin(), Salt.end());
  Bytes all;
  for (int i = 0; i < 16; ++i) all.insert(all.end(), unit.begin(), unit.end());
  const TBytes h1 = Md5(all);
  Bytes in(h1.begin(), h1.begin() + 5);
  Put32(in, Block);
  const TBytes key = Md5(in);
  TRC4Key rc4;
  RC4Init(rc4, key.data(), 16);
  Bytes ks(Length, 0);
  RC4Crypt(rc4, ks.data(), int32_t(Length));
  return ks;
}

// A workbook whose globals hold FILEPASS for Password, a BOUNDSHEET and a string table, with a
// worksheet whose labels stand around the first 1024-byte boundary of the stream. Every byte of
// record data after FILEPASS is XORed with the key stream at its stream position, except BOF
// data and the BOUNDSHEET's first four bytes.
Bytes EncryptedWorkbook(const std::u16string& Password) {
  const Bytes salt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  Bytes verifier(16);
  for (size_t i = 0; i < 16; ++i) verifier[i] = uint8_t(0xA0 + i);
  const TBytes hash = Md5(verifier);
  const Bytes ks0 = BlockStream(Password, salt, 0, 32);
  Bytes pass = {1, 0, 1, 0, 1, 0};
  pass.insert(pass.end(), salt.begin(), salt.end());
  for (size_t i = 0; i < 16; ++i) pass.push_back(uint8_t(verifier[i] ^ ks0[i]));
  for (size_t i = 0; i < 16; ++i) pass.push_back(uint8_t(hash[i] ^ ks0[16 + i]));

  qvtest::TBiffStream b;
  struct TPlain {
    size_t From, To;  // data bytes left as stored
  };
  std::vector<TPlain> plain;
  auto bof = [&](uint8_t Kind) {
    plain.push_back({b.Data.size() + 4, b.Data.size() + 12});
    b.Rec(0x0809, {0, 6, Kind, 0, 0, 0, 0, 0});
  };
  bof(0x05);
  b.Rec(0x002F, pass);
  const size_t encryptedFrom = b.Data.size();
  const size_t bound = b.Data.size() + 4;
  plain.push_back({bound, bound + 4});
  b.Rec(0x0085, {0, 0, 0, 0, 0, 0, 5, 0, 'S', 'h', 'e', 'e', 't'});
  Bytes sst;
  Put32(sst, 1);
  Put32(sst, 1);
  Put16(sst, 6);
  sst.push_back(0);
  for (char c : std::string("shared")) sst.push_back(uint8_t(c));
  b.Rec(0x00FC, sst);
  const uint32_t sheetAt = uint32_t(b.Data.size());
  for (int i = 0; i < 4; ++i) b.Data[bound + size_t(i)] = uint8_t(sheetAt >> (8 * i));
  bof(0x10);
  // Labels of 200 characters: the fifth crosses offset 1024.
  for (uint16_t r = 0; r < 6; ++r) {
    Bytes l = qvtest::TBiffStream::Head(r, 0, 0);
    Put16(l, 200);
    l.push_back(0);
    for (int i = 0; i < 200; ++i) l.push_back(uint8_t('a' + r));
    b.Rec(0x0204, l);
  }
  Bytes sl = qvtest::TBiffStream::Head(6, 0, 0);
  Put32(sl, 0);
  b.Rec(0x00FD, sl);
  b.Rec(0x000A, {});

  // Headers stay plain: mark every record header after FILEPASS.
  std::vector<bool> keep(b.Data.size(), false);
  for (size_t p = 0; p + 4 <= b.Data.size();) {
    for (size_t i = 0; i < 4; ++i) keep[p + i] = true;
    p += 4 + size_t(b.Data[p + 2] | b.Data[p + 3] << 8);
  }
  for (const TPlain& k : plain)
    for (size_t i = k.From; i < k.To; ++i) keep[i] = true;
  Bytes ks;
  for (size_t p = encryptedFrom; p < b.Data.size(); ++p) {
    if (p % 1024 == 0 || ks.empty()) ks = BlockStream(Password, salt, uint32_t(p / 1024));
    if (!keep[p]) b.Data[p] ^= ks[p % 1024];
  }
  return b.Data;
}

std::string Text(TExcelDocument& D, int Row) { return rtl::UTF16ToUTF8(D.GetSheet(0)->GetCell(Row, 0)->Text); }

TEST(XLSDecryption, DefaultPasswordOpensAsIfPlain) {
  auto doc = qvtest::LoadWorkbook(EncryptedWorkbook(DefaultExcelPassword));
  ASSERT_EQ(doc->SheetCount(), 1);
  EXPECT_EQ(rtl::UTF16ToUTF8(doc->GetSheet(0)->Name), "Sheet");  // the BOF offset stayed plain
  for (int r = 0; r < 6; ++r) EXPECT_EQ(Text(*doc, r), std::string(200, char('a' + r))) << r;
  EXPECT_EQ(Text(*doc, 6), "shared");
}

// A "Workbook" stream that ends where its bytes end (a compound file would pad it).
class TExactWorkbook : public TExcelDocument {
 public:
  explicit TExactWorkbook(const Bytes& Data) {
    WorkbookStream = std::make_unique<rtl::TBytesStream>(rtl::TBytes(Data.begin(), Data.end()));
    Sheets.push_back(std::make_unique<TExcelSheet>(this));
    CurrentSheet = Sheets.back().get();
    ReadRecords();
    ProcessRecords();
  }
};

TEST(XLSDecryption, TruncatedEncryptedStreamKeepsWhatWasRead) {
  Bytes data = EncryptedWorkbook(DefaultExcelPassword);
  data.resize(1100);  // within the label that crosses offset 1024
  TExactWorkbook doc(data);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(Text(doc, r), std::string(200, char('a' + r))) << r;
  EXPECT_EQ(Text(doc, 4), std::string(1100 - 972 - 13, 'e'));  // the characters before the end
}

std::unique_ptr<TExcelDocument> LoadWithAnswer(const Bytes& Data, const char16_t* Answer, int& Asked) {
  return qvtest::LoadWorkbook(Data, [&Asked, Answer](TExcelDocument& D) {
    if (Answer)
      D.FOnPasswordRequest = [&Asked, Answer](TObject*, String& P) {
        ++Asked;
        P = Answer;
        return true;
      };
  });
}

TEST(XLSDecryption, UserPasswordThroughTheRequest) {
  const Bytes data = EncryptedWorkbook(u"s3cr\u00E9t");
  int asked = 0;
  auto doc = LoadWithAnswer(data, u"s3cr\u00E9t", asked);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Text(*doc, 4), std::string(200, 'e'));
  try {
    LoadWithAnswer(data, nullptr, asked);
    ADD_FAILURE() << "opened without a password";
  } catch (const EHtOfficeFileEncrypted& e) {
    EXPECT_EQ(rtl::UTF16ToUTF8(e.Message()), "File is encrypted");
  }
  try {
    LoadWithAnswer(data, u"wrong", asked);
    ADD_FAILURE() << "opened with a wrong password";
  } catch (const EHtOfficeFileEncrypted&) {
    ADD_FAILURE() << "a wrong password is no missing one";
  } catch (const EHtOfficeException& e) {
    EXPECT_EQ(rtl::UTF16ToUTF8(e.Message()), "File is password protected");
  }
}

TEST(XLSDecryption, OtherSchemesAreRefused) {
  struct Case {
    Bytes FilePass;
    const char* Message;
  } cases[] = {
      {{0, 0, 0x34, 0x12, 0x78, 0x56}, "Unsupported XOR encryption"},
      {{1, 0, 4, 0, 2, 0}, "Unsupported CryptoAPI encryption"},
  };
  for (const Case& c : cases) {
    qvtest::TBiffStream b;
    b.Rec(0x0809, {0, 6, 5, 0});
    b.Rec(0x002F, c.FilePass);
    b.WorksheetBOF();
    try {
      qvtest::LoadWorkbook(b.Data);
      ADD_FAILURE() << c.Message;
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(rtl::UTF16ToUTF8(e.Message()), c.Message);
    }
  }
  // The 8-bit layouts know only XOR obfuscation, whatever their FILEPASS holds.
  qvtest::TBiffStream bare;
  bare.Rec(0x0809, {0, 6, 5, 0});
  bare.Rec(0x002F, {1, 0, 1, 0, 1, 0});
  rtl::TBytesStream s(rtl::TBytes(bare.Data.begin(), bare.Data.end()));
  TExcelDocument doc;
  try {
    doc.LoadFromStream(s);
    ADD_FAILURE() << "a bare stream's FILEPASS was not refused";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(rtl::UTF16ToUTF8(e.Message()), "Unsupported XOR encryption");
  }
}

}  // namespace
}  // namespace qv
