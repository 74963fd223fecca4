// The standard security handler: files encrypted by qpdf (when installed) with RC4 of 40 and 128
// bits, with and without encrypted metadata, AES-128 with and without object streams, AES-256 of
// revisions 5 and 6, opened with the user and the owner password and refused with a wrong one;
// crypt filters of Identity; hostile Encrypt dictionaries; the encrypted corpus files against
// what qpdf decrypts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "office/office_exceptions.h"
#include "pdf_corpus_files.h"
#include "pdf_document_fixture.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Turns the program's UTF-16 strings into UTF-8, so that they compare with plain literals and
// print readably when an expectation fails.
std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// Both output streams are discarded, so the exit status is the whole answer: std::system gives 0
// only when the command ended with status 0. The redirection is appended as text and applies to
// the last command in the string.
bool RunQuiet(const std::string& Command) { return std::system((Command + " >/dev/null 2>&1").c_str()) == 0; }

// The function-local static runs the probe once per process. Later calls reuse the answer, so
// tests can ask inside a loop without starting a shell each time.
bool HaveQpdf() {
  static const bool Have = RunQuiet("qpdf --version");
  return Have;
}

// The stream's destructor closes the file on return, so the bytes are on disk before a caller
// hands the path to qpdf.
void WriteFile(const fs::path& P, const TBytes& B) {
  std::ofstream Out(P, std::ios::binary);
  Out.write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size()));
}

// After the C++ escapes the stream holds \(text\) with its backslashes. Tests compare the stream's
// bytes, not the text it shows, so the backslashes are expected in the result too.
const std::string PlainContent = "BT /F1 12 Tf 72 700 Td (Secret \\(text\\)) Tj ET";
const std::string PlainMetadata = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><dc:title>Geheim</dc:title></x:xmpmeta>";

// The clear text that qpdf encrypts: one page, an info dictionary, one outline entry and a
// metadata stream, so that strings and streams both pass through the cipher. Both /Length values
// are computed from the constants above, which can therefore be edited freely.
TBytes PlainFile() {
  TPdfFixture F;
  // The values set here are repeated as expectations in the test of the qpdf cases: the title, the
  // author, the outline entry and its target page. Change them together.
  F.Obj(1, "<</Type/Catalog/Pages 2 0 R/Outlines 7 0 R/Metadata 10 0 R>>")
      .Obj(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
      .Obj(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>")
      .Obj(4, "<</Length " + std::to_string(PlainContent.size()) + ">>\nstream\n" + PlainContent + "\nendstream")
      .Obj(5, "<</Title(Geheim \\(1\\))/Author<FEFF00E4>>>")
      .Obj(7, "<</First 8 0 R>>")
      .Obj(8, "<</Title(Kapitel)/Dest[3 0 R/Fit]>>")
      .Obj(10, "<</Type/Metadata/Subtype/XML/Length " + std::to_string(PlainMetadata.size()) + ">>\nstream\n" +
                   PlainMetadata + "\nendstream");
  // The first /ID string is an input of the key derivation up to revision 4, so the file carries a
  // fixed one. /Info makes the title and the author reachable.
  F.Trailer += " /Info 5 0 R /ID[<00112233445566778899AABBCCDDEEFF><00112233445566778899AABBCCDDEEFF>]";
  return F.Bytes();
}

// The decoded content of a page: its stream, or its streams one after the other.
std::string PageContent(TPDFPage& P) {
  // Streams of an array are joined without a separator. Whatever is not a stream, a null pointer
  // included, fails the dynamic_cast and adds nothing, so a page without content gives an empty
  // string.
  std::string S;
  auto Add = [&](TPDFObject* O) {
    if (auto* St = dynamic_cast<TPDFStreamObject*>(O)) {
      const TBytes& D = St->GetData();
      S.append(D.begin(), D.end());
    }
  };
  if (auto* A = dynamic_cast<TPDFArray*>(P.Contents))
    for (int32_t i = 0; i < A->Count(); ++i) Add(A->Items(i));
  else
    Add(P.Contents);
  return S;
}

// An empty result means that the file was opened. Only the exception for encrypted files is
// caught; any other one leaves the function and fails the calling test.
std::string ErrorOf(const TBytes& Bytes, const String& Password) {
  try {
    LoadPdf(Bytes, Password);
  } catch (const EHtOfficeFileEncrypted& E) {
    return E.what();
  }
  return "";
}

// One way of calling qpdf, with what the reader must then report about the file. The owner
// password is "o" in every row.
struct TQpdfCase {
  const char* Options;  // between qpdf and the file names
  const char* Method;
  int32_t V, R;
  bool EncryptMetadata;
  // An empty string marks a file that opens without a password; the checks with wrong passwords
  // are left out for it.
  const char* UserPassword;
};

// The position counts: the test of the password event takes entry 3, the AES-128 row with user
// password "u", so a row inserted before it shifts that choice. Leaving metadata in the clear
// moves 128-bit RC4 from V 2, R 3 to V 4, R 4.
const TQpdfCase QpdfCases[] = {
    {"--allow-weak-crypto --encrypt u o 40 --", "RC4-40", 1, 2, true, "u"},
    {"--allow-weak-crypto --encrypt u o 128 --use-aes=n --", "RC4-128", 2, 3, true, "u"},
    {"--allow-weak-crypto --encrypt u o 128 --use-aes=n --cleartext-metadata --", "RC4-128", 4, 4, false, "u"},
    {"--encrypt u o 128 --use-aes=y --", "AES-128", 4, 4, true, "u"},
    // Objects in object streams and a cross-reference stream.
    {"--object-streams=generate --encrypt u o 128 --use-aes=y --", "AES-128", 4, 4, true, "u"},
    {"--allow-weak-crypto --encrypt u o 256 --force-R5 --", "AES-256", 5, 5, true, "u"},
    {"--encrypt u o 256 --", "AES-256", 5, 6, true, "u"},
    {"--object-streams=generate --encrypt u o 256 --", "AES-256", 5, 6, true, "u"},
    {"--encrypt \"\" o 256 --", "AES-256", 5, 6, true, ""},
    {"--allow-weak-crypto --encrypt \"\" o 40 --", "RC4-40", 1, 2, true, ""},
};

// Returns the encrypted file, or no bytes when qpdf fails, which callers must check for. The
// process number keeps parallel runs apart and Index keeps calls of one process apart; the
// password event test passes 100 to stay clear of the table's indices.
TBytes QpdfEncrypted(const TQpdfCase& C, int Index) {
  const fs::path Dir = fs::path(testing::TempDir());
  // Tests of this program may run at the same time: every file has a name of its own.
  const std::string Tag = std::to_string(getpid()) + "_" + std::to_string(Index);
  const fs::path In = Dir / ("qv_pdf_plain_" + Tag + ".pdf");
  const fs::path Out = Dir / ("qv_pdf_encrypted_" + Tag + ".pdf");
  WriteFile(In, PlainFile());
  // The paths are quoted so that a blank in the temporary directory does not split them. Options
  // stays unquoted on purpose: the shell has to split it into words and turn its "" into an empty
  // argument.
  if (!RunQuiet("qpdf " + std::string(C.Options) + " '" + In.string() + "' '" + Out.string() + "'")) return TBytes();
  TBytes Bytes = ReadFile(Out);
  fs::remove(In);
  fs::remove(Out);
  return Bytes;
}

TEST(PdfEncryption, FilesEncryptedByQpdfOpenWithTheUserAndOwnerPassword) {
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
  int Index = 0;
  for (const TQpdfCase& C : QpdfCases) {
    SCOPED_TRACE(C.Options);
    const TBytes Bytes = QpdfEncrypted(C, Index++);
    ASSERT_FALSE(Bytes.empty());
    // The owner password reaches the file key by another route than the user password, so all
    // checks run for both and must see the same document.
    for (const char* Password : {C.UserPassword, "o"}) {
      auto D = LoadPdf(Bytes, rtl::UTF8ToUTF16(Password));
      // Asserted rather than expected, because the next line dereferences the pointer. E refers
      // into D and ends with it in each round.
      ASSERT_NE(D->Encryption(), nullptr);
      const TPDFEncryption& E = *D->Encryption();
      EXPECT_EQ(U8(E.MethodName()), C.Method);
      EXPECT_EQ(E.V, C.V);
      EXPECT_EQ(E.R, C.R);
      EXPECT_EQ(E.EncryptMetadata, C.EncryptMetadata);
      EXPECT_EQ(U8(D->FTitle), "Geheim (1)");
      // The hex string FEFF00E4 is UTF-16BE with a byte order mark. It decodes to U+00E4, which is
      // C3 A4 in UTF-8.
      EXPECT_EQ(U8(D->DecodeTextString(D->InfoDict->GetValue(u"Author"))), "\xC3\xA4");
      ASSERT_EQ(D->PartCount(), 1);
      EXPECT_EQ(PageContent(*D->Pages[0]), PlainContent);
      // Metadata reads the same whether it was encrypted or left in the clear.
      auto* Metadata = dynamic_cast<TPDFStreamObject*>(D->Catalog->GetValue(u"Metadata"));
      ASSERT_NE(Metadata, nullptr);
      const TBytes& Xmp = Metadata->GetData();
      EXPECT_EQ(std::string(Xmp.begin(), Xmp.end()), PlainMetadata);
      ASSERT_EQ(D->FTOC.size(), 1u);
      EXPECT_EQ(U8(D->FTOC[0].Title), "Kapitel");
      EXPECT_EQ(U8(D->FTOC[0].Target), "pdfpage0");
    }
    // With an empty user password the file opens without the right password being given, so a
    // refusal can only be expected when the user password is not empty.
    if (*C.UserPassword) {
      EXPECT_EQ(ErrorOf(Bytes, u"wrong"), "File is encrypted");
      EXPECT_EQ(ErrorOf(Bytes, String()), "File is encrypted");
    }
  }
}

TEST(PdfEncryption, ThePasswordEventIsAskedWhenTheEmptyPasswordFails) {
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
  const TBytes Bytes = QpdfEncrypted(QpdfCases[3], 100);
  ASSERT_FALSE(Bytes.empty());
  for (const char16_t* Answer : {u"u", u"nope"}) {
    TPDFDocument D;
    int Asked = 0;
    // Counting the calls shows that the event comes once: a wrong answer ends the load with the
    // exception and does not ask again.
    D.FOnPasswordRequest = [&](TObject*, String& P) {
      ++Asked;
      P = Answer;
      return true;
    };
    bool Refused = false;
    try {
      D.LoadFromBytes(Bytes);
    } catch (const EHtOfficeFileEncrypted&) {
      Refused = true;
    }
    EXPECT_EQ(Asked, 1);
    // The expected outcome is read off the answer's first letter: "nope" must be refused, "u" must
    // open the file.
    EXPECT_EQ(Refused, Answer[0] == u'n');
    if (!Refused) {
      EXPECT_EQ(D.PartCount(), 1);
    }
  }
}

// Builds a V 4 dictionary whose O and U have the required 32 bytes but are only filler. Filters is
// inserted behind /CF, so the caller decides whether StmF and StrF name the AES filter declared
// there or Identity.
std::string IdentityEncrypt(const std::string& Filters) {
  return "<</Filter/Standard/V 4/R 4/Length 128/P -4/O(" + std::string(32, 'o') + ")/U(" + std::string(32, 'u') +
         ")/CF<</StdCF<</CFM/AESV2/Length 16>>>>" + Filters + ">>";
}

TEST(PdfEncryption, IdentityCryptFiltersLeaveDataAsItIs) {
  TPdfFixture F;
  F.Obj(1, "<</Type/Catalog/Pages 2 0 R>>")
      .Obj(2, "<</Type/Pages/Kids[3 0 R]>>")
      .Obj(3, "<</Type/Page/Contents 4 0 R>>")
      .Obj(4, "<</Length 5>>\nstream\nplain\nendstream")
      .Obj(5, "<</Title(Klartext)>>")
      .Obj(6, IdentityEncrypt("/StmF/Identity/StrF/Identity"));
  F.Trailer += " /Info 5 0 R /Encrypt 6 0 R /ID[<01><01>]";
  // No password is passed and the filler in O and U belongs to none, yet the load must succeed,
  // because with Identity for strings and streams nothing needs a key. The document still has to
  // report itself as encrypted.
  auto D = LoadPdf(F.Bytes());
  ASSERT_TRUE(D->Encrypted());
  EXPECT_EQ(U8(D->FTitle), "Klartext");
  ASSERT_EQ(D->PartCount(), 1);
  EXPECT_EQ(PageContent(*D->Pages[0]), "plain");
}

// The tokenizer is moved to the first token before ReadObject takes over. No document is passed,
// so the text should hold direct values only. The caller owns the result.
std::unique_ptr<TPDFObject> ParseValue(const std::string& Text) {
  TPDFTokenizer Tk(std::make_shared<const TBytes>(Text.begin(), Text.end()));
  Tk.NextToken();
  return TPDFObject::ReadObject(Tk, nullptr);
}

TEST(PdfEncryption, StringsFollowStrFAndStreamsStmF) {
  // The third row leaves out StrF and expects pcmNone, since a missing entry means Identity. The
  // last row names a second filter with CFM V2, so one file mixes RC4 strings with AES streams.
  const struct {
    const char* Filters;
    TPDFCryptMethod Strings, Streams;
  } Cases[] = {
      {"/StmF/StdCF/StrF/StdCF", pcmAESV2, pcmAESV2},
      {"/StmF/StdCF/StrF/Identity", pcmNone, pcmAESV2},
      {"/StmF/StdCF", pcmNone, pcmAESV2},
      {"/StmF/Identity/StrF/StdCF", pcmAESV2, pcmNone},
      {"/StmF/StdCF/StrF/Other", pcmRC4, pcmAESV2},
  };
  for (const auto& C : Cases) {
    auto D = ParseValue(std::string("<</Filter/Standard/V 4/R 4/P -4/O(") + std::string(32, 'o') + ")/U(" +
                        std::string(32, 'u') + ")/CF<</StdCF<</CFM/AESV2>>/Other<</CFM/V2>>>>" + C.Filters + ">>");
    auto* Dict = dynamic_cast<TPDFDictionary*>(D.get());
    ASSERT_NE(Dict, nullptr);
    // The methods are settled when the object is built from the dictionary and a file ID; no
    // password is needed to read them.
    const TPDFEncryption E(*Dict, TBytes(16, 1));
    EXPECT_EQ(E.StringMethod, C.Strings) << C.Filters;
    EXPECT_EQ(E.StreamMethod, C.Streams) << C.Filters;
  }
}

TEST(PdfEncryption, HostileEncryptDictionariesAreRefused) {
  // 32 bytes suit the cases below V 5. The same strings serve in the first V 5 case as the error,
  // because revision 6 needs 48 bytes.
  const std::string O = "/O(" + std::string(32, 'o') + ")", U = "/U(" + std::string(32, 'u') + ")";
  // Each entry breaks one thing: key lengths of 0, 512 and 44 bits (44 is no whole number of
  // bytes), unknown V and R, a short O, a missing U, a foreign handler, an unknown method, a
  // filter name without /CF, and AES variants that do not fit their V.
  const std::string Cases[] = {
      "<</Filter/Standard/V 2/R 3/Length 0/P -4" + O + U + ">>",
      "<</Filter/Standard/V 2/R 3/Length 512/P -4" + O + U + ">>",
      "<</Filter/Standard/V 2/R 3/Length 44/P -4" + O + U + ">>",
      "<</Filter/Standard/V 3/R 3/P -4" + O + U + ">>",
      "<</Filter/Standard/V 2/R 7/P -4" + O + U + ">>",
      "<</Filter/Standard/V 1/R 2/P -4/O(short)" + U + ">>",
      "<</Filter/Standard/V 1/R 2/P -4" + O + ">>",
      "<</Filter/Other/V 1/R 2/P -4" + O + U + ">>",
      "<</Filter/Standard/V 4/R 4/P -4" + O + U + "/CF<</StdCF<</CFM/Rot13>>>>/StmF/StdCF/StrF/StdCF>>",
      "<</Filter/Standard/V 4/R 4/P -4" + O + U + "/StmF/StdCF/StrF/StdCF>>",
      "<</Filter/Standard/V 4/R 4/P -4" + O + U + "/CF<</StdCF<</CFM/AESV3>>>>/StmF/StdCF/StrF/StdCF>>",
      "<</Filter/Standard/V 5/R 6/P -4" + O + U + "/CF<</StdCF<</CFM/AESV3>>>>/StmF/StdCF/StrF/StdCF>>",
      "<</Filter/Standard/V 5/R 6/P -4/O(" + std::string(48, 'o') + ")/U(" + std::string(48, 'u') +
          ")/OE(" + std::string(32, 'e') + ")/UE(" + std::string(32, 'e') +
          ")/CF<</StdCF<</CFM/AESV2>>>>/StmF/StdCF/StrF/StdCF>>",
  };
  for (const std::string& C : Cases) {
    TPdfFixture F;
    F.Obj(1, "<</Type/Catalog/Pages 2 0 R>>").Obj(2, "<</Type/Pages/Kids[]>>").Obj(6, C);
    F.Trailer += " /Encrypt 6 0 R /ID[<01><01>]";
    // The text differs from the "File is encrypted" of a wrong password, so a case passes only
    // when the dictionary itself is rejected.
    EXPECT_EQ(ErrorOf(F.Bytes(), u"x"), "Unsupported PDF encryption") << C;
  }
}

TEST(PdfEncryption, AesDataWithoutWholeBlocksOrPaddingStaysBounded) {
  const TBytes Key(16, 7), IV(16, 1);
  // Three bytes of text and thirteen bytes of value 13 fill one block of 16. The padding is
  // written by hand, as the last argument of AESDecrypt decides whether it is taken off again.
  const TBytes Plain = {'a', 'b', 'c', 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13};
  TBytes Data = IV;
  const TBytes Cipher = TPDFEncryption::AESEncrypt(Key, IV, Plain);
  Data.insert(Data.end(), Cipher.begin(), Cipher.end());
  EXPECT_EQ(TPDFEncryption::AESDecrypt(Key, Data, true, true), TBytes({'a', 'b', 'c'}));
  EXPECT_EQ(TPDFEncryption::AESDecrypt(Key, Data, true, false), Plain);
  // A tail shorter than a block is dropped; data shorter than the vector gives nothing.
  TBytes Tail = Data;
  // Now 33 bytes: 16 of vector, one block of 16 and a single byte left over. The result is still
  // the three bytes of text.
  Tail.push_back(9);
  EXPECT_EQ(TPDFEncryption::AESDecrypt(Key, Tail, true, true).size(), 3u);
  EXPECT_TRUE(TPDFEncryption::AESDecrypt(Key, TBytes(10, 1), true, true).empty());
  // Padding that is not well formed stays.
  const TBytes Odd = {'x', 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 2};
  TBytes OddData = IV;
  const TBytes OddCipher = TPDFEncryption::AESEncrypt(Key, IV, Odd);
  OddData.insert(OddData.end(), OddCipher.begin(), OddCipher.end());
  EXPECT_EQ(TPDFEncryption::AESDecrypt(Key, OddData, true, true), Odd);
}

// ---- the corpus ----

struct TCorpusCase {
  const char* File;
  const char* Password;
  // Null where the method is not compared.
  const char* Method;
  bool EmptyOpens;  // the empty password is the user's or (r6) the owner's
};

const TCorpusCase CorpusCases[] = {{"issue3371.pdf", "ELXRTQWS", nullptr, false},
                                   {"r2-empty-password.pdf", "", "RC4-40", true},
                                   {"r4-aes-user-password.pdf", "asdfzxcv", "AES-128", false},
                                   {"r6-user-password.pdf", "asdfzxcv", "AES-256", true}};

TEST(PdfEncryption, EncryptedCorpusFilesDecryptAsQpdfDoes) {
  const std::string Dir = CorpusDir();
  if (Dir.empty()) GTEST_SKIP() << "the corpus is not present";
  for (const TCorpusCase& C : CorpusCases) {
    SCOPED_TRACE(C.File);
    const fs::path Path = fs::path(Dir) / C.File;
    const TBytes Bytes = ReadFile(Path);
    EXPECT_EQ(ErrorOf(Bytes, String()), C.EmptyOpens ? "" : "File is encrypted");
    // Where the empty password opens the file, a wrong password is no obstacle either, so both
    // calls expect the same result.
    EXPECT_EQ(ErrorOf(Bytes, u"not it"), C.EmptyOpens ? "" : "File is encrypted");
    auto D = LoadPdf(Bytes, rtl::UTF8ToUTF16(C.Password));
    ASSERT_NE(D->Encryption(), nullptr);
    if (C.Method) {
      EXPECT_EQ(U8(D->Encryption()->MethodName()), C.Method);
    }
    ASSERT_GT(D->PartCount(), 0);
    // Without qpdf the opening checks above still count, so the loop goes on to the next file
    // instead of skipping the test.
    if (!HaveQpdf()) continue;
    const fs::path Out =
        fs::path(testing::TempDir()) / ("qv_decrypted_" + std::to_string(getpid()) + "_" + std::string(C.File));
    ASSERT_TRUE(RunQuiet("qpdf --password='" + std::string(C.Password) + "' --decrypt '" + Path.string() + "' '" +
                    Out.string() + "'"));
    auto Plain = LoadPdf(ReadFile(Out));
    fs::remove(Out);
    EXPECT_EQ(Plain->Encryption(), nullptr);
    // The counts must agree before the loop below, which uses the index of one document's page for
    // the other.
    ASSERT_EQ(Plain->PartCount(), D->PartCount());
    for (int32_t i = 0; i < D->PartCount(); ++i)
      EXPECT_EQ(PageContent(*D->Pages[size_t(i)]), PageContent(*Plain->Pages[size_t(i)])) << "page " << i + 1;
    EXPECT_EQ(U8(D->FTitle), U8(Plain->FTitle));
    ASSERT_EQ(D->FTOC.size(), Plain->FTOC.size());
    for (size_t i = 0; i < D->FTOC.size(); ++i) EXPECT_EQ(U8(D->FTOC[i].Title), U8(Plain->FTOC[i].Title));
  }
}

}  // namespace
}  // namespace qv
