// The PDF values: reading from tokens (references against numbers, streams with and without a
// usable Length, indirect objects, nesting bounds), the typed lookups that resolve references,
// and writing back in PDF syntax.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include "fonts/pdf_writer.h"
#include "formats/pdf/pdf_objects.h"
#include "foundation/zip_stream.h"
#include "office/office_exceptions.h"
#include "pdf_value_checks.h"
#include "rtl/stream.h"

namespace qv {
namespace {

// Copies the whole range, so embedded zero bytes in a std::string survive. Input text and expected
// bytes both go through it.
TBytes B(const std::string& s) { return TBytes(s.begin(), s.end()); }

// A document's object lookup over a table of objects.
class TTableLookup : public TPDFObjectLookup {
 public:
  // Generation is ignored, and a number missing from the table gives null without adding an entry.
  // The map keeps ownership, so the table must outlive any value that resolves through it.
  TPDFObject* GetObject(int32_t Number, int32_t Generation) override {
    auto It = Objects.find(Number);
    return It == Objects.end() ? nullptr : It->second.get();
  }
  bool DrawGraphics() const override { return Graphics; }
  std::map<int32_t, std::unique_ptr<TPDFObject>> Objects;
  bool Graphics = true;
};

struct Reader {
  // ReadObject starts from the tokenizer's current token, so the first one must be loaded here.
  // Each read leaves the token after its value current, which lets tests call Read repeatedly
  // without stepping in between.
  explicit Reader(const std::string& Text, TPDFObjectLookup* Owner = nullptr) : Tk(B(Text)), Owner(Owner) {
    Tk.NextToken();
  }
  std::unique_ptr<TPDFObject> Read() { return TPDFObject::ReadObject(Tk, Owner); }
  TPDFTokenizer Tk;
  // Not owned. With the default null there is no table to resolve references, which suits tests
  // that look only at the syntax.
  TPDFObjectLookup* Owner;
};

// Gives null for a value of another type as well as for an empty pointer, so tests assert the
// result before using it. Ownership stays with the caller's unique_ptr.
template <class T>
T* As(const std::unique_ptr<TPDFObject>& P) {
  return dynamic_cast<T*>(P.get());
}

std::string Written(TPDFObject& O) {
  rtl::TBytesStream S;
  THtPDFWriter W(S);
  O.WriteTo(W);
  TBytes Out = S.Bytes();
  return std::string(Out.begin(), Out.end());
}

TEST(PdfObjects, ReferenceAgainstThreeNumbersInAnArray) {
  Reader R("[12 0 R] [12 0 13]");
  auto A = R.Read();
  ASSERT_TRUE(As<TPDFArray>(A));
  ASSERT_EQ(As<TPDFArray>(A)->Count(), 1);
  // RawItem hands back the stored reference itself. This reader has no lookup, so nothing could be
  // resolved here anyway.
  auto* Ref = dynamic_cast<TPDFObjectRef*>(As<TPDFArray>(A)->RawItem(0));
  ASSERT_TRUE(Ref);
  EXPECT_EQ(Ref->ObjectNumber, 12);
  EXPECT_EQ(Ref->Generation, 0);

  auto N = R.Read();
  auto* A2 = As<TPDFArray>(N);
  ASSERT_TRUE(A2);
  ASSERT_EQ(A2->Count(), 3);
  // The same leading "12 0" must stay two numbers when the third token is 13 instead of R, so
  // nothing read ahead may be lost.
  EXPECT_EQ(A2->GetAsText(), u"[12,0,13]");
  EXPECT_EQ(R.Read(), nullptr);
  EXPECT_TRUE(R.Tk.AtEnd);
}

TEST(PdfObjects, ValuesOfEveryKind) {
  Reader R("(s) <4142> /N 2.5 true false null -7 << /K /V >> % c\n 3 1 R");
  // The temporary returned by Read lives until the end of the full expression, so the bytes can
  // still be compared here.
  EXPECT_EQ(As<TPDFStringObject>(R.Read())->RawBytes(), B("s"));
  EXPECT_EQ(As<TPDFHexString>(R.Read())->RawBytes(), B("AB"));
  EXPECT_EQ(R.Read()->GetAsText(), u"N");
  EXPECT_EQ(R.Read()->GetAsNumber(), 2.5);
  auto T = R.Read();
  ASSERT_TRUE(As<TPDFBooleanObject>(T));
  EXPECT_EQ(T->GetAsText(), u"true");
  EXPECT_EQ(R.Read()->GetAsText(), u"false");
  // The literal null and the end of input both read as nullptr. Only AtEnd tells them apart, hence
  // the check that follows.
  EXPECT_EQ(R.Read(), nullptr);
  EXPECT_FALSE(R.Tk.AtEnd);
  EXPECT_EQ(R.Read()->GetAsNumber(), -7);
  EXPECT_EQ(R.Read()->GetAsText(), u"K: V\n");
  auto Ref = R.Read();
  ASSERT_TRUE(As<TPDFObjectRef>(Ref));
  EXPECT_EQ(Ref->ObjectNumber, 3);
  EXPECT_EQ(Ref->Generation, 1);
  EXPECT_EQ(R.Read(), nullptr);
}

TEST(PdfObjects, IndirectObjectNumbersItsStrings) {
  Reader R("7 0 obj << /T (title) /H <00> >> endobj 8 0 obj 5 endobj");
  auto I = R.Read();
  auto* Ind = As<TPDFIndirectObject>(I);
  ASSERT_TRUE(Ind);
  EXPECT_EQ(Ind->ObjectNumber, 7);
  auto* D = dynamic_cast<TPDFDictionary*>(Ind->Value.get());
  ASSERT_TRUE(D);
  EXPECT_EQ(D->ObjectNumber, 7);
  // The number of the enclosing object reaches nested values too: the string under /T carries 7,
  // just as the dictionary does.
  EXPECT_EQ(D->GetValue(u"T")->ObjectNumber, 7);
  EXPECT_EQ(R.Tk.CurrentObject, 7);
  // Reads "8 0 obj" directly; the caller does not have to step over the first endobj.
  auto I2 = R.Read();
  ASSERT_TRUE(As<TPDFIndirectObject>(I2));
  EXPECT_EQ(As<TPDFIndirectObject>(I2)->Value->GetAsNumber(), 5);
  EXPECT_EQ(I2->ObjectNumber, 8);
}

TEST(PdfObjects, StreamKeywordWithoutDictionaryIsAnError) {
  Reader R("stream abc endstream");
  EXPECT_THROW(R.Read(), EHtOfficeException);
}

TEST(PdfObjects, StreamLengths) {
  std::string Data(1234, 'd');
  Data[100] = 'e';  // a byte "e" inside the data changes nothing
  TTableLookup L;
  // Target of the "/Length 9 0 R" case, which can be right only if the length is resolved through
  // the lookup.
  L.Objects[9] = std::make_unique<TPDFNumberObject>(nullptr, 1234);
  struct Case {
    std::string Dict;
    size_t Len;
  } Cases[] = {
      {"<< /Length 9 0 R >>", 1234},
      {"<< /Length 1234 >>", 1234},
      {"<< /Length 1000 >>", 1234},  // wrong: cut at endstream
      {"<< /Length 99999 >>", 1234},  // beyond the data
      {"<< /Length -5 >>", 1234},
      {"<< /Length (x) >>", 1234},  // no integer
      {"<< >>", 1234},
  };
  for (const auto& C : Cases) {
    // There is no "7 0 obj" style wrapper around the stream, so endobj is not part of the value
    // and must be the current token after the read.
    Reader R(C.Dict + " stream\r\n" + Data + "\r\nendstream endobj /Next", &L);
    auto S = R.Read();
    auto* St = As<TPDFStreamObject>(S);
    ASSERT_TRUE(St) << C.Dict;
    // A wrong Length leaves the line end before the marker in the data.
    size_t Expect = C.Dict == "<< /Length 9 0 R >>" || C.Dict == "<< /Length 1234 >>" ? 1234 : 1236;
    // With a usable Length the data is exactly 1234 bytes. Otherwise the cut falls at endstream
    // and the preceding \r\n is counted: 1234 + 2 = 1236.
    EXPECT_EQ(St->Data.size(), Expect) << C.Dict;
    EXPECT_EQ(std::string(St->Data.begin(), St->Data.begin() + 1234), Data) << C.Dict;
    EXPECT_EQ(R.Tk.Current().Kind, pttEndObject) << C.Dict;
  }
}

TEST(PdfObjects, StreamWithoutEndMarkerTakesTheRestOfTheData) {
  // Length claims 50 bytes but only 3 follow, and no endstream exists to fall back on. The read
  // still succeeds with those 3.
  Reader R("<< /Length 50 >> stream\nabc");
  auto S = R.Read();
  ASSERT_TRUE(As<TPDFStreamObject>(S));
  EXPECT_EQ(As<TPDFStreamObject>(S)->Data, B("abc"));
}

TEST(PdfObjects, ImageStreamWithoutDataInTextOnlyMode) {
  TTableLookup L;
  L.Graphics = false;
  // Only the first stream is an image. It keeps its dictionary but loses its data, and the reader
  // must still get past "abc" and endstream so that the second stream reads normally with its data
  // intact.
  Reader R("<< /Subtype /Image /Length 3 >> stream\nabc\nendstream <</Length 3>> stream\nxyz\nendstream", &L);
  auto Img = R.Read();
  ASSERT_TRUE(As<TPDFStreamObject>(Img));
  EXPECT_TRUE(As<TPDFStreamObject>(Img)->Data.empty());
  EXPECT_EQ(As<TPDFStreamObject>(Img)->Dictionary->GetString(u"Subtype"), u"Image");
  auto Other = R.Read();
  ASSERT_TRUE(As<TPDFStreamObject>(Other));
  EXPECT_EQ(As<TPDFStreamObject>(Other)->Data, B("xyz"));
}

TEST(PdfObjects, DictionaryLookups) {
  TTableLookup L;
  L.Objects[5] = std::make_unique<TPDFNumberObject>(nullptr, 42);
  // The lookup can return an indirect object instead of a bare value. GetString on /Ind must see
  // through both the reference and this wrapper to reach the name.
  auto Ind = std::make_unique<TPDFIndirectObject>(nullptr);
  Ind->Value = std::make_unique<TPDFNameObject>(nullptr, u"Wrapped");
  L.Objects[6] = std::move(Ind);
  Reader R(
      "<< /Filter [/FlateDecode /DCTDecode] /R1 90.6 /R2 [180] /R3 [] /R4 (12x) /R5 (-17) /R6 89.5 /R7 90.5"
      " /Ref 5 0 R /Ind 6 0 R /Lost 77 0 R /Nil null /B true /F (2.5) /One [(ab)] /Type /Page /Type /Other"
      " /Refs [6 0 R 5 0 R] >>",
      &L);
  auto O = R.Read();
  auto* D = As<TPDFDictionary>(O);
  ASSERT_TRUE(D);
  // An array read as a string is its items joined with commas; /Refs below shows that each item is
  // resolved first.
  EXPECT_EQ(D->GetString(u"Filter"), u"FlateDecode,DCTDecode");
  struct IntCase {
    const char16_t* Key;
    int32_t Value;
  } Ints[] = {{u"R1", 91},  {u"R2", 180}, {u"R3", -1},  {u"R4", -1},   {u"R5", -17}, {u"R6", 90},
              {u"R7", 90},  {u"Ref", 42}, {u"Lost", -1}, {u"Missing", -1}, {u"Nil", -1}};
  // Fractions round to nearest with ties to even: 90.6 gives 91, 89.5 gives 90 and 90.5 also gives
  // 90. A one-item array counts as its item and numeric text such as (-17) converts, while [],
  // (12x), null, a lost reference and a missing key yield the default.
  for (const auto& C : Ints) EXPECT_EQ(D->GetInteger(C.Key, -1), C.Value) << rtl::UTF16ToUTF8(C.Key);
  EXPECT_EQ(D->GetString(u"Ind"), u"Wrapped");
  EXPECT_EQ(D->GetString(u"Refs"), u"Wrapped,42");
  EXPECT_EQ(D->GetValue(u"Lost"), nullptr);
  // A key whose value is null still exists, so HasKey and GetValue answer different questions.
  // Keys are also case-sensitive, as the nil check shows.
  EXPECT_TRUE(D->HasKey(u"Nil"));
  EXPECT_EQ(D->GetValue(u"Nil"), nullptr);
  EXPECT_FALSE(D->HasKey(u"nil"));
  EXPECT_TRUE(D->GetBoolean(u"B", false));
  EXPECT_TRUE(D->GetBoolean(u"Missing", true));
  EXPECT_DOUBLE_EQ(D->GetFloat(u"F", 0), 2.5);
  EXPECT_DOUBLE_EQ(D->GetFloat(u"Missing", 7), 7);
  EXPECT_EQ(D->GetBytes(u"One"), B("ab"));
  // /Type occurs twice in the source; the first occurrence wins.
  EXPECT_EQ(D->GetString(u"Type"), u"Page");
}

TEST(PdfObjects, TextForms) {
  Reader R("[] [1 2] [1.5 /N (s)] 0.1 1e");
  EXPECT_EQ(R.Read()->GetAsText(), u"[]");
  EXPECT_EQ(R.Read()->GetAsText(), u"[1,2]");
  EXPECT_EQ(R.Read()->GetAsText(), u"[1.5,N,s]");
  // Locale-free, whatever the process's number settings.
  const char* Old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // That locale uses a decimal comma, so locale-dependent formatting would give "0,1" here.
  EXPECT_EQ(R.Read()->GetAsText(), u"0.1");
  // The locale is process-wide, so it is put back before other tests run. A null result means the
  // locale is not installed and nothing was changed.
  if (Old) std::setlocale(LC_NUMERIC, "C");
  TPDFDictionary D(nullptr);
  D.Add(u"Empty", nullptr);
  D.Add(u"A", std::make_unique<TPDFNumberObject>(nullptr, 1));
  // A null value leaves the text after the colon empty but keeps its line.
  EXPECT_EQ(D.GetAsText(), u"Empty: \nA: 1\n");
}

TEST(PdfObjects, Writing) {
  struct Case {
    std::unique_ptr<TPDFObject> O;
    std::string Out;
  };
  auto Str = std::make_unique<TPDFStringObject>(nullptr, B("a(b"));
  auto Hex = std::make_unique<TPDFHexString>(nullptr, TBytes{0xAB, 0x01});
  auto Arr = std::make_unique<TPDFArray>(nullptr);
  Arr->AddNumber(1);
  Arr->AddName(u"N");
  // The array holds two items, so index 3 lies past the end. Index 2 is filled with null, giving
  // [1 /N null 2 ].
  Arr->SetNumber(3, 2);
  auto Dict = std::make_unique<TPDFDictionary>(nullptr);
  Dict->SetName(u"Type", u"Page");
  Dict->Add(u"Nil", nullptr);
  Dict->SetReference(u"Parent", TPDFObjectRef(nullptr, 4, 0));
  // Setting an existing key replaces its value in place: only "5 1 R" appears in the output, not a
  // second /Parent.
  Dict->SetReference(u"Parent", TPDFObjectRef(nullptr, 5, 1));
  // Case holds a unique_ptr and cannot be copied, so the entries are moved in one by one rather
  // than given in a braced list.
  std::vector<Case> Cases;
  Cases.push_back({std::make_unique<TPDFNumberObject>(nullptr, 3.0), "3 "});
  Cases.push_back({std::make_unique<TPDFNumberObject>(nullptr, 0.5), "0.5 "});
  Cases.push_back({std::make_unique<TPDFNumberObject>(nullptr, -12), "-12 "});
  // Characters that would end or corrupt a name are written as # and two hex digits: space becomes
  // #20, # itself #23, and U+00E9 becomes #E9.
  Cases.push_back({std::make_unique<TPDFNameObject>(nullptr, u"A B#(x)/\u00E9"), "/A#20B#23#28x#29#2F#E9 "});
  Cases.push_back({std::make_unique<TPDFBooleanObject>(nullptr, false), "false "});
  Cases.push_back({std::make_unique<TPDFObjectRef>(nullptr, 12, 0), "12 0 R "});
  Cases.push_back({std::move(Arr), "[1 /N null 2 ]"});
  Cases.push_back({std::move(Dict), "<</Type /Page /Nil null\r\n/Parent 5 1 R >>\r\n"});
  for (auto& C : Cases) EXPECT_EQ(Written(*C.O), C.Out);
  // Only the opening bracket is checked; that the contents survive escaping is covered by the
  // round-trip tests below.
  EXPECT_EQ(Written(*Str).front(), '(');
  EXPECT_EQ(Written(*Hex), "<AB01>");
}

TEST(PdfObjects, StreamsWriteWithCompressionAboveTheThreshold) {
  // One size on each side of the 128-byte threshold: 100 is stored as is, 200 is compressed.
  for (size_t N : {100, 200}) {
    TPDFStreamObject S(nullptr);
    S.Data.assign(N, 'x');
    std::string Out = Written(S);
    bool Packed = N > 128;
    EXPECT_EQ(Out.find("/Filter /FlateDecode ") != std::string::npos, Packed) << N;
    size_t At = Out.find(">>\r\nstream\r\n");
    ASSERT_NE(At, std::string::npos) << Out;
    EXPECT_EQ(Out.substr(Out.size() - 13), "\r\nendstream\r\n");
    // The marker found at At is 12 bytes long and the trailer 13, so what remains between them is
    // exactly the stored body.
    std::string Body = Out.substr(At + 12, Out.size() - 13 - At - 12);
    // Length must give the size of the stored bytes, which for a packed stream differs from the
    // size of Data before writing.
    EXPECT_NE(Out.find("/Length " + std::to_string(Body.size()) + " "), std::string::npos) << Out;
    if (Packed) {
      TBytes Plain;
      THtZIP::ZDecompress(B(Body), Plain);
      EXPECT_EQ(Plain, TBytes(N, 'x'));
    } else {
      EXPECT_EQ(Body, std::string(N, 'x'));
    }
    // What was written reads back.
    Reader R(Out);
    auto Back = R.Read();
    ASSERT_TRUE(As<TPDFStreamObject>(Back));
    // Reading does not decompress: Data holds the body as stored, with the filter still named in
    // the dictionary.
    EXPECT_EQ(As<TPDFStreamObject>(Back)->Data, B(Body));
  }
}

TEST(PdfObjects, WrittenValuesReadBackEqual) {
  Reader R("<< /Kids [1 0 R 2 0 R] /Name /A#20B /S (x\\)y) /H <00FF> /N -2.5 /Ok true /Z [[/a] << /b 1 >>] >>");
  auto D = R.Read();
  ASSERT_TRUE(D);
  std::string Once = Written(*D);
  Reader R2(Once);
  auto D2 = R2.Read();
  ASSERT_TRUE(D2);
  EXPECT_EQ(Written(*D2), Once);
  // Comparing the two written forms alone would miss something dropped by the first write, since
  // both would lack it. The text form of the original value catches that.
  EXPECT_EQ(D2->GetAsText(), D->GetAsText());
}

TEST(PdfObjects, DeepNestingIsBoundedAndLinear) {
  const size_t Levels = 1000000;
  std::string Text(Levels, '[');
  Text += std::string(Levels, ']');
  Text += " /After";
  Reader R(Text);
  auto A = R.Read();
  ASSERT_TRUE(As<TPDFArray>(A));
  int Depth = 1;
  // Starts at 1 and adds one per array, so n nested arrays give n + 1. The walk ends at the first
  // item that is not an array.
  for (TPDFObject* P = A.get(); auto* Arr = dynamic_cast<TPDFArray*>(P); P = Arr->RawItem(0)) ++Depth;
  EXPECT_LE(Depth, TPDFObject::MaxNesting + 1);
  EXPECT_GE(Depth, TPDFObject::MaxNesting);
  // Each level entered must be left again, even when the limit cuts the nesting short; otherwise
  // later values would start with less depth available.
  EXPECT_EQ(R.Tk.NestingDepth, 0);
  // The remaining closing brackets read as nothing until the name.
  std::unique_ptr<TPDFObject> Last;
  // The iteration cap makes a reader that stops advancing fail the test instead of hanging it. A
  // null read may leave the token in place, so the loop steps over it itself.
  for (int i = 0; i < 3 * int(Levels) && !R.Tk.AtEnd && !Last; ++i) {
    Last = R.Read();
    if (!Last && !R.Tk.AtEnd) R.Tk.NextToken();
  }
  ASSERT_TRUE(Last);
  EXPECT_EQ(Last->GetAsText(), u"After");
}

TEST(PdfObjects, TruncatedContainersKeepWhatWasRead) {
  // The cuts fall after a key, inside a nested array, inside a string, and after two integers that
  // could still have become a reference.
  for (const char* Text : {"<< /A 1 /B", "<< /A 1 /B [2 3", "[1 2 (x", "[ 1 0", "<< /A 1 0"}) {
    Reader R(Text);
    auto O = R.Read();
    ASSERT_TRUE(O) << Text;
    EXPECT_TRUE(R.Tk.AtEnd) << Text;
  }
  Reader R("<< /A 1 /B");
  auto O = R.Read();
  EXPECT_EQ(As<TPDFDictionary>(O)->GetInteger(u"A", 0), 1);
  // A key cut off before its value is kept, with no value.
  EXPECT_TRUE(As<TPDFDictionary>(O)->HasKey(u"B"));
}

TEST(PdfObjects, LargeContainersReadWhole) {
  std::string Dict = "<<";
  // The keys are all different, so the count must match the number of pairs written.
  for (int i = 0; i < 100000; ++i) Dict += " /K" + std::to_string(i) + " " + std::to_string(i);
  Dict += " >>";
  Reader R(Dict);
  auto D = R.Read();
  ASSERT_TRUE(As<TPDFDictionary>(D));
  EXPECT_EQ(As<TPDFDictionary>(D)->Count(), 100000);
  EXPECT_EQ(As<TPDFDictionary>(D)->GetInteger(u"K99999", 0), 99999);

  std::string Arr = "[";
  for (int i = 0; i < 1000000; ++i) Arr += "7 ";
  Arr += "]";
  Reader RA(Arr);
  auto A = RA.Read();
  ASSERT_TRUE(As<TPDFArray>(A));
  EXPECT_EQ(As<TPDFArray>(A)->Count(), 1000000);
}

// Every object of every PDF of the corpus, read in sequence from the first byte to the last.
TEST(PdfObjects, CorpusFilesReadInSequence) {
  const char* env = std::getenv("QV_CORPUS");
  std::filesystem::path dir = std::filesystem::path(env ? env : "") / "pdf";
  // Without the variable, dir would be the relative path "pdf", so env is tested as well to avoid
  // picking up an unrelated folder.
  if (!env || !std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  int Files = 0;
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    if (f.path().extension() != ".pdf") continue;
    SCOPED_TRACE(f.path().filename().string());
    std::ifstream In(f.path(), std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    TBytes Data((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    TPDFTokenizer Tk(Data);
    int Indirect = 0, Streams = 0;
    ReadEveryPDFValue(Tk, [&](TPDFObject& O) {
      if (auto* I = dynamic_cast<TPDFIndirectObject*>(&O)) {
        ++Indirect;
        EXPECT_GT(I->ObjectNumber, 0);
        // Streams are counted through the indirect object holding them, and a null Value simply
        // fails the cast.
        if (dynamic_cast<TPDFStreamObject*>(I->Value.get())) ++Streams;
      }
    });
    EXPECT_GT(Indirect, 0);
    EXPECT_GT(Streams, 0);
    ++Files;
  }
  // A corpus folder without a single .pdf file fails here rather than passing unnoticed.
  EXPECT_GT(Files, 0);
}

// A random value of every kind, nested up to Depth levels.
std::unique_ptr<TPDFObject> RandomValue(std::mt19937& G, int Depth) {
  // Yields 0 to N - 1; N must be positive because it is the divisor.
  auto Pick = [&](int N) { return int(G() % unsigned(N)); };
  auto RandomBytes = [&](int Max) {
    TBytes Bytes(size_t(Pick(Max)));
    for (auto& b : Bytes) b = uint8_t(G());
    return Bytes;
  };
  // At depth 0 only the six scalar kinds can be chosen, which is what ends the recursion.
  switch (Depth > 0 ? Pick(9) : Pick(6)) {
    case 0: return std::make_unique<TPDFStringObject>(nullptr, RandomBytes(40));
    case 1: return std::make_unique<TPDFHexString>(nullptr, RandomBytes(40));
    case 2: {
      // Half the numbers are whole and half are fractions. The 1 + keeps the divisor from being
      // zero.
      double V = Pick(2) ? double(int32_t(G())) : (double(int32_t(G())) / double(1 + Pick(100000)));
      return std::make_unique<TPDFNumberObject>(nullptr, V);
    }
    case 3: {
      String Text;
      // Characters cover 0 to 255, including delimiters and zero, and the name may be empty, so
      // escaping is exercised fully.
      for (uint8_t b : RandomBytes(12)) Text.push_back(char16_t(b));
      return std::make_unique<TPDFNameObject>(nullptr, Text);
    }
    case 4: return std::make_unique<TPDFBooleanObject>(nullptr, Pick(2));
    case 5: return std::make_unique<TPDFObjectRef>(nullptr, Pick(100000), Pick(3));
    case 6: {
      auto A = std::make_unique<TPDFArray>(nullptr);
      // About one item in eight is null, since Pick(8) is zero that often.
      for (int i = Pick(6); i > 0; --i) A->Add(Pick(8) ? RandomValue(G, Depth - 1) : nullptr);
      return A;
    }
    case 7: {
      auto D = std::make_unique<TPDFDictionary>(nullptr);
      for (int i = Pick(6); i > 0; --i) {
        String Key;
        for (uint8_t b : RandomBytes(8)) Key.push_back(char16_t(b));
        D->Add(Key, Pick(8) ? RandomValue(G, Depth - 1) : nullptr);
      }
      return D;
    }
    default: {
      auto S = std::make_unique<TPDFStreamObject>(nullptr);
      S->Data = RandomBytes(400);
      if (Pick(2)) {
        S->Dictionary = std::make_unique<TPDFDictionary>(nullptr);
        // Length gets an arbitrary scalar, often not a number and hardly ever the right size, so
        // the writer cannot rely on what it finds there.
        S->Dictionary->Add(u"Length", RandomValue(G, 0));
      }
      return S;
    }
  }
}

TEST(PdfObjects, GeneratedValuesRoundTrip) {
  // The seed is fixed, so the index printed on failure leads back to the same value on a repeat
  // run.
  std::mt19937 G(83);
  for (int i = 0; i < 3000; ++i) {
    auto V = RandomValue(G, 4);
    std::string Text = Written(*V);
    EXPECT_TRUE(PDFValueRoundTrips(*V)) << i << ": " << Text;
  }
  // The comparison itself tells different values apart.
  TPDFNumberObject One(nullptr, 1), Two(nullptr, 2);
  TPDFNameObject N(nullptr, u"1");
  EXPECT_FALSE(SamePDFValue(&One, &Two));
  // Both have the text "1", so a comparison by text alone would wrongly call them equal.
  EXPECT_FALSE(SamePDFValue(&One, &N));
  EXPECT_FALSE(SamePDFValue(&One, nullptr));
}

TEST(PdfObjects, StreamLengthThatHoldsNoNumberIsReplacedWhenWritten) {
  TPDFStreamObject S(nullptr);
  S.Dictionary = std::make_unique<TPDFDictionary>(nullptr);
  S.Dictionary->Add(u"Length", std::make_unique<TPDFStringObject>(nullptr, B("x")));
  S.Data = B("endstream inside");
  // The string (x) gives way to the real size: "endstream inside" is 9 + 1 + 6 = 16 bytes. That is
  // below the compression threshold, so no Filter appears, and the marker word inside the data is
  // written unchanged.
  EXPECT_EQ(Written(S), "<</Length 16 >>\r\nstream\r\nendstream inside\r\nendstream\r\n");
}

}  // namespace
}  // namespace qv
