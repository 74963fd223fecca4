// The file structure of PDF files built here byte by byte: header after junk, startxref, classic
// tables and their line ends, cross-reference streams with Index and W, Prev chains with the
// newest section winning, hybrid files, object streams, the scan of files without a readable
// table, the bounds on hostile structures, and the filter chain of a stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "formats/pdf/pdf_file_structure.h"
#include "foundation/zip_stream.h"

namespace qv {
namespace {

TBytes B(const std::string& s) { return TBytes(s.begin(), s.end()); }

std::string S(const TBytes& b) { return std::string(b.begin(), b.end()); }

std::string Stream(const std::string& Dict, const std::string& Data) {
  return "<<" + Dict + " /Length " + std::to_string(Data.size()) + ">>\nstream\n" + Data + "\nendstream";
}

std::string Flate(const std::string& Data) {
  TBytes Z;
  THtZIP::ZCompress(B(Data), Z, false);
  return S(Z);
}

// A PDF file written piece by piece, every offset counted from the header.
struct TPdfText {
  explicit TPdfText(const std::string& Junk = "") : Header(Junk.size()) { Text = Junk + "%PDF-1.7\n%\xE2\xE3\n"; }
  int64_t Here() const { return int64_t(Text.size() - Header); }
  int64_t Obj(int N, const std::string& Body) {
    int64_t At = Here();
    Offsets[N] = At;
    Text += std::to_string(N) + " 0 obj\n" + Body + "\nendobj\n";
    return At;
  }
  // A classic table of the listed objects (a missing offset marks the object free), each
  // subsection a run of consecutive numbers.
  int64_t Table(const std::vector<std::vector<int>>& Subsections, const std::string& Eol = "\r\n",
                const std::vector<int>& Free = {}) {
    int64_t At = Here();
    Text += "xref\n";
    for (const auto& Sub : Subsections) {
      Text += std::to_string(Sub.front()) + " " + std::to_string(Sub.size()) + "\n";
      for (int N : Sub) {
        char Entry[32];
        bool IsFree = N == 0 || std::find(Free.begin(), Free.end(), N) != Free.end();
        snprintf(Entry, sizeof Entry, "%010lld %05d %c", IsFree ? 0LL : (long long)Offsets[N], IsFree && N == 0 ? 65535 : 0,
                 IsFree ? 'f' : 'n');
        Text += Entry + Eol;
      }
    }
    return At;
  }
  void Trailer(const std::string& Dict, int64_t StartXRef) {
    Text += "trailer\n<<" + Dict + ">>\nstartxref\n" + std::to_string(StartXRef) + "\n%%EOF\n";
  }
  void End(int64_t StartXRef) { Text += "startxref\n" + std::to_string(StartXRef) + "\n%%EOF\n"; }
  // Object N as the cross-reference stream ending the file: its dictionary, and its entries
  // made from its own offset and written with the widths W.
  using TRows = std::vector<std::array<int64_t, 3>>;
  int64_t XRefStreamEnd(int N, const std::string& Dict, const std::function<TRows(int64_t)>& Rows,
                        const std::array<int, 3>& W = {1, 2, 1});
  size_t Header;
  std::string Text;
  std::map<int, int64_t> Offsets;
};

// Entries of a cross-reference stream: type, second field, third field, with the widths.
std::string XRefEntries(const std::vector<std::array<int64_t, 3>>& Rows, const std::array<int, 3>& W) {
  std::string Out;
  for (const auto& R : Rows)
    for (int f = 0; f < 3; ++f)
      for (int k = W[f] - 1; k >= 0; --k) Out += char(k >= 8 ? 0 : (R[f] >> (8 * k)) & 0xFF);
  return Out;
}

int64_t TPdfText::XRefStreamEnd(int N, const std::string& Dict, const std::function<TRows(int64_t)>& Rows,
                                const std::array<int, 3>& W) {
  int64_t X = Here();
  Obj(N, Stream("/Type /XRef " + Dict, XRefEntries(Rows(X), W)));
  End(X);
  return X;
}

// An object stream holding the given objects.
std::string ObjStm(const std::vector<std::pair<int, std::string>>& Objects, int N = -1) {
  std::string Pairs, Body;
  for (const auto& [Num, Text] : Objects) {
    Pairs += std::to_string(Num) + " " + std::to_string(Body.size()) + " ";
    Body += Text + "\n";
  }
  if (N < 0) N = int(Objects.size());
  return Stream("/Type /ObjStm /N " + std::to_string(N) + " /First " + std::to_string(Pairs.size()), Pairs + Body);
}

struct TLoaded {
  explicit TLoaded(const std::string& Text) : F(B(Text)) { Loaded = F.Load(); }
  TPDFDictionary* Dict(int N) {
    auto* I = dynamic_cast<TPDFIndirectObject*>(F.GetObject(N));
    return I ? dynamic_cast<TPDFDictionary*>(I->Value.get()) : nullptr;
  }
  // The "V" entry of object N, or "-" when the object is not found.
  std::string V(int N) {
    TPDFDictionary* D = Dict(N);
    return D ? S(D->GetBytes(u"V")) : "-";
  }
  TPDFFileStructure F;
  bool Loaded;
};

std::string Val(const std::string& V) { return "<< /V (" + V + ") >>"; }

TEST(PdfFileStructure, OffsetsCountFromTheHeaderAfterLeadingJunk) {
  TPdfText P("junk before the header\r\n");
  P.Obj(1, "<< /Type /Catalog /V (one) >>");
  P.Obj(2, Val("two"));
  int64_t X = P.Table({{0, 1, 2}});
  P.Trailer("/Size 3 /Root 1 0 R /ID [<0102> <0304>]", X);
  TLoaded L(P.Text);
  ASSERT_TRUE(L.Loaded);
  EXPECT_EQ(L.V(1), "one");
  EXPECT_EQ(L.V(2), "two");
  ASSERT_NE(L.F.RootTrailer, nullptr);
  EXPECT_EQ(L.F.FileID, (TBytes{1, 2, 3, 4}));
}

TEST(PdfFileStructure, StartXRefPastTheEndUsesTheLastTable) {
  TPdfText P;
  P.Obj(1, Val("one"));
  int64_t X = P.Table({{0, 1}});
  P.Trailer("/Size 2 /Root 1 0 R", X + 1000000);
  TLoaded L(P.Text);
  EXPECT_EQ(L.V(1), "one");
}

TEST(PdfFileStructure, TableLineEnds) {
  for (std::string Eol : {"\r\n", " \n", " \r"}) {
    TPdfText P;
    P.Obj(1, Val("one"));
    P.Obj(2, Val("two"));
    P.Obj(3, Val("three"));
    int64_t X = P.Table({{0, 1, 2, 3}}, Eol);
    P.Trailer("/Size 4 /Root 1 0 R", X);
    TLoaded L(P.Text);
    EXPECT_EQ(L.V(1) + L.V(2) + L.V(3), "onetwothree") << int(Eol[0]);
  }
}

TEST(PdfFileStructure, NewestSectionWinsAndFreedObjectsStayFree) {
  TPdfText P;
  P.Obj(1, "<< /Type /Catalog >>");
  P.Obj(2, Val("old two"));
  P.Obj(3, Val("three"));
  P.Obj(4, Val("four"));
  int64_t X1 = P.Table({{0, 1, 2, 3, 4}});
  P.Trailer("/Size 5 /Root 1 0 R /Info 4 0 R", X1);
  // The update: a new object 2, object 3 freed, two subsections.
  P.Obj(2, Val("new two"));
  int64_t X2 = P.Table({{0}, {2, 3}}, "\r\n", {3});
  P.Trailer("/Size 5 /Root 1 0 R /Prev " + std::to_string(X1), X2);
  TLoaded L(P.Text);
  EXPECT_EQ(L.V(2), "new two");
  EXPECT_EQ(L.V(3), "-");
  EXPECT_EQ(L.V(4), "four");
  // The newest trailer fills the entries it has, an older one the rest.
  EXPECT_TRUE(L.F.RootTrailer->HasKey(u"Prev"));
  EXPECT_FALSE(L.F.InfoTrailer->HasKey(u"Prev"));
}

TEST(PdfFileStructure, ObjectParsedOnceAndOnFirstUse) {
  TPdfText P;
  P.Obj(1, Val("one"));
  P.Obj(2, Val("two"));
  int64_t X = P.Table({{0, 1, 2}});
  P.Trailer("/Size 3 /Root 1 0 R", X);
  TLoaded L(P.Text);
  size_t Before = L.F.Objects.size();
  TPDFObject* First = L.F.GetObject(2);
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(L.F.Objects.size(), Before + 1);
  EXPECT_EQ(L.F.GetObject(2), First);
  EXPECT_EQ(L.F.Objects.size(), Before + 1);
}

// A file whose objects 0-4 and 10-12 are listed by a cross-reference stream with Index
// [0 5 10 3] and widths [1 2 1]; 11 and 12 live in the object stream 10. Object 5 is in the
// file but not listed.
std::string IndexedXRefFile() {
  TPdfText P;
  P.Obj(1, "<< /Type /Catalog /V (one) >>");
  P.Obj(2, Val("two"));
  P.Obj(3, Val("three"));
  P.Obj(4, Val("four"));
  P.Obj(5, Val("five"));
  P.Obj(10, ObjStm({{11, Val("eleven")}, {12, Val("twelve")}}));
  P.XRefStreamEnd(20, "/Size 21 /Root 1 0 R /Index [0 5 10 3] /W [1 2 1]", [&](int64_t) {
    TPdfText::TRows Rows{{0, 0, 255}};
    for (int n = 1; n <= 4; ++n) Rows.push_back({1, P.Offsets[n], 0});
    Rows.push_back({1, P.Offsets[10], 0});
    Rows.push_back({2, 10, 0});
    Rows.push_back({2, 10, 1});
    return Rows;
  });
  return P.Text;
}

TEST(PdfFileStructure, CrossReferenceStreamWithIndexAndObjectStream) {
  TLoaded L(IndexedXRefFile());
  ASSERT_TRUE(L.Loaded);
  EXPECT_EQ(L.V(1) + L.V(2) + L.V(3) + L.V(4), "onetwothreefour");
  EXPECT_EQ(L.V(11), "eleven");
  EXPECT_EQ(L.V(12), "twelve");
  EXPECT_EQ(L.V(5), "-");
  ASSERT_NE(L.F.RootTrailer, nullptr);
  EXPECT_EQ(L.F.RootTrailer->GetString(u"Type"), u"XRef");
}

// The catalog 1, object 2 and the object stream 3 holding object 4.
TPdfText WithObjectStream() {
  TPdfText P;
  P.Obj(1, "<< /Type /Catalog /V (one) >>");
  P.Obj(2, Val("two"));
  P.Obj(3, ObjStm({{4, Val("four")}}));
  return P;
}

TEST(PdfFileStructure, CrossReferenceStreamWithoutIndexCompressedAndPredicted) {
  // Numbering from 0; wide fields; Flate with the PNG Up predictor as writers make them.
  TPdfText P = WithObjectStream();
  int64_t X = P.Here();
  std::array<int, 3> W{1, 4, 2};
  std::string Raw = XRefEntries({{0, 0, 65535}, {1, P.Offsets[1], 0}, {1, P.Offsets[2], 0}, {1, P.Offsets[3], 0},
                                 {2, 3, 0}, {1, X, 0}},
                                W);
  // PNG rows of type 2 (Up), 7 bytes each.
  std::string Rows, Prev(7, '\0');
  for (size_t r = 0; r < Raw.size(); r += 7) {
    Rows += '\2';
    for (size_t k = 0; k < 7; ++k) Rows += char(uint8_t(Raw[r + k]) - uint8_t(Prev[k]));
    Prev = Raw.substr(r, 7);
  }
  P.Obj(5, Stream("/Type /XRef /Size 6 /Root 1 0 R /W [1 4 2] /Filter /FlateDecode /DecodeParms << /Predictor 12 "
                  "/Columns 7 >>",
                  Flate(Rows)));
  P.End(X);
  TLoaded L(P.Text);
  EXPECT_EQ(L.V(1) + L.V(2) + L.V(4), "onetwofour");
}

TEST(PdfFileStructure, WideFieldsReadWhole) {
  // An 8-byte offset field: the value is in its low bytes.
  TPdfText P;
  P.Obj(1, "<< /Type /Catalog /V (one) >>");
  P.XRefStreamEnd(
      2, "/Size 3 /Root 1 0 R /W [1 8 1]", [&](int64_t X) { return TPdfText::TRows{{0, 0, 0}, {1, P.Offsets[1], 0}, {1, X, 0}}; },
      {1, 8, 1});
  TLoaded L(P.Text);
  EXPECT_EQ(L.V(1), "one");
}

TEST(PdfFileStructure, WithoutTypeFieldEveryEntryIsAtAnOffset) {
  TPdfText P;
  P.Obj(1, "<< /Type /Catalog /V (one) >>");
  P.Obj(2, Val("two"));
  P.XRefStreamEnd(
      3, "/Size 4 /Root 1 0 R /W [0 2 1] /Index [1 3]",
      [&](int64_t X) { return TPdfText::TRows{{0, P.Offsets[1], 0}, {0, P.Offsets[2], 0}, {0, X, 0}}; }, {0, 2, 1});
  TLoaded L(P.Text);
  EXPECT_EQ(L.V(1) + L.V(2), "onetwo");
}

TEST(PdfFileStructure, ObjectStreamWithFewerPairsThanN) {
  TPdfText P;
  P.Obj(1, "<< /Type /Catalog >>");
  P.Obj(2, ObjStm({{3, Val("three")}, {4, Val("four")}}, 2147483647));
  P.XRefStreamEnd(5, "/Size 6 /Root 1 0 R /W [1 2 1]", [&](int64_t X) {
    return TPdfText::TRows{{0, 0, 0}, {1, P.Offsets[1], 0}, {1, P.Offsets[2], 0}, {2, 2, 0}, {2, 2, 1}, {1, X, 0}};
  });
  TLoaded L(P.Text);
  EXPECT_EQ(L.V(3) + L.V(4), "threefour");
}

TEST(PdfFileStructure, HybridFileReadThroughXRefStm) {
  TPdfText P = WithObjectStream();
  int64_t XS = P.Here();
  P.Obj(5, Stream("/Type /XRef /Size 6 /W [1 2 1] /Index [3 3]",
                  XRefEntries({{1, P.Offsets[3], 0}, {2, 3, 0}, {1, XS, 0}}, {1, 2, 1})));
  int64_t X = P.Table({{0, 1, 2}});
  P.Trailer("/Size 6 /Root 1 0 R /XRefStm " + std::to_string(XS), X);
  TLoaded L(P.Text);
  EXPECT_EQ(L.V(2), "two");
  EXPECT_EQ(L.V(4), "four");
}

TEST(PdfFileStructure, OlderCopyInAnObjectStreamNeverHidesTheNewerOne) {
  TPdfText P;
  P.Obj(1, "<< /Type /Catalog >>");
  P.Obj(2, ObjStm({{3, Val("old three")}, {4, Val("four")}, {6, Val("old six")}}));
  int64_t X1 = P.XRefStreamEnd(5, "/Size 7 /Root 1 0 R /W [1 2 1]", [&](int64_t X) {
    return TPdfText::TRows{{0, 0, 0}, {1, P.Offsets[1], 0}, {1, P.Offsets[2], 0}, {2, 2, 0},
                           {2, 2, 1}, {1, X, 0},           {2, 2, 2}};
  });
  // The update: object 3 at an offset, object 6 freed.
  P.Obj(3, Val("new three"));
  int64_t X2 = P.Table({{3}, {6}}, "\r\n", {6});
  P.Trailer("/Size 7 /Root 1 0 R /Prev " + std::to_string(X1), X2);
  TLoaded L(P.Text);
  EXPECT_EQ(L.V(4), "four");  // expands the object stream first
  EXPECT_EQ(L.V(3), "new three");
  EXPECT_EQ(L.V(6), "-");
}

TEST(PdfFileStructure, FileWithoutReadableTableIsScanned) {
  for (bool WithTrailer : {true, false}) {
    TPdfText P("%junk\n");
    P.Obj(1, "<< /Type /Catalog /V (one) >>");
    P.Obj(2, Val("old two"));
    P.Obj(2, Val("two"));  // the last one wins
    P.Obj(3, ObjStm({{4, Val("four")}}));
    if (WithTrailer) {
      P.Text += "xref\n0 3\ngarbage garbage\ntrailer\n<< /Root 1 0 R /Size 5 >>\nstartxref\n123456789\n%%EOF\n";
    } else {
      P.Obj(5, Stream("/Type /XRef /Root 1 0 R /W [1 2 1]", "broken"));
      P.Text += "startxref\n3\n%%EOF\n";
    }
    TLoaded L(P.Text);
    ASSERT_TRUE(L.Loaded) << WithTrailer;
    EXPECT_EQ(L.V(1) + L.V(2) + L.V(4), "onetwofour") << WithTrailer;
    ASSERT_NE(L.F.RootTrailer, nullptr) << WithTrailer;
    EXPECT_NE(L.F.RootTrailer->GetValue(u"Root"), nullptr);
  }
}

TEST(PdfFileStructure, PrevLoopEnds) {
  TPdfText P;
  P.Obj(1, "<< /Type /Catalog >>");
  P.Obj(2, Val("two"));
  int64_t X1 = P.Table({{0, 1}});
  // The older section names the newer one as its Prev, and the newer one the older.
  P.Text += "trailer\n<< /Size 3 /Root 1 0 R /Prev ";
  size_t Hole = P.Text.size();
  P.Text += "0000000000 >>\n";
  int64_t X2 = P.Table({{2}});
  P.Trailer("/Size 3 /Root 1 0 R /Prev " + std::to_string(X1), X2);
  char Buf[16];
  snprintf(Buf, sizeof Buf, "%010lld", (long long)X2);
  P.Text.replace(Hole, 10, Buf);
  TLoaded L(P.Text);
  ASSERT_TRUE(L.Loaded);
  EXPECT_FALSE(L.F.Damaged());
  EXPECT_EQ(L.V(2), "two");
  EXPECT_NE(L.F.GetObject(1), nullptr);
}

TEST(PdfFileStructure, HostileEntries) {
  TPdfText P;
  P.Obj(1, "<< /Type /Catalog >>");
  P.Obj(2, ObjStm({{3, Val("three")}}));
  // An object stream that the cross-reference places inside object stream 2.
  P.Obj(4, ObjStm({{5, Val("five")}}));
  // A stream whose Length is the object being read.
  P.Obj(6, "<< /Length 6 0 R >>\nstream\nabc\nendstream");
  // An object whose offset names another object.
  P.Obj(7, Val("seven"));
  P.XRefStreamEnd(
      10, "/Size 11 /Root 1 0 R /W [1 4 1] /Prev /Name",
      [&](int64_t X) {
        return TPdfText::TRows{{0, 0, 0},
                               {1, P.Offsets[1], 0},
                               {1, P.Offsets[2], 0},
                               {2, 2, 0},
                               {2, 2, 1},                 // 4 in 2 (it is not there)
                               {2, 4, 0},                 // 5 in 4
                               {1, P.Offsets[6], 0},
                               {1, P.Offsets[1] + 3, 0},  // 7 at a wrong offset
                               {1, 99999999, 0},          // 8 beyond the file
                               {2, 9, 0},                 // 9 in itself
                               {1, X, 0}};
      },
      {1, 4, 1});
  TLoaded L(P.Text);
  ASSERT_TRUE(L.Loaded);  // a Prev of the wrong kind ends the chain
  EXPECT_EQ(L.V(3), "three");
  EXPECT_EQ(L.V(5), "-");
  // A wrong offset is mended from the object headers of the file.
  EXPECT_EQ(L.V(7), "seven");
  EXPECT_EQ(L.F.GetObject(8), nullptr);
  EXPECT_EQ(L.F.GetObject(9), nullptr);
  auto* Six = dynamic_cast<TPDFIndirectObject*>(L.F.GetObject(6));
  ASSERT_NE(Six, nullptr);
  auto* St = dynamic_cast<TPDFStreamObject*>(Six->Value.get());
  ASSERT_NE(St, nullptr);
  EXPECT_EQ(S(St->GetData()), "abc\n");
}

TEST(PdfFileStructure, MalformedWAndIndexReadNothingOutside) {
  struct Case {
    std::string Keys;
  } Cases[] = {{"/W 5"}, {"/W [1]"}, {"/W [1 2]"}, {"/W [-1 2 1]"}, {"/W [1 2 1] /Index [3]"}, {"/W [1 2 1] /Index 7"},
               {"/W [1 2 1] /Index [2147483647 5]"}, {"/W [1 2000000000 1]"}};
  for (const auto& C : Cases) {
    TPdfText P;
    P.Obj(1, Val("one"));
    P.XRefStreamEnd(2, "/Size 3 /Root 1 0 R " + C.Keys,
                    [&](int64_t X) { return TPdfText::TRows{{0, 0, 0}, {1, P.Offsets[1], 0}, {1, X, 0}}; });
    TPDFFileStructure F(B(P.Text));
    EXPECT_NO_THROW(F.Load()) << C.Keys;
    EXPECT_NE(F.RootTrailer, nullptr) << C.Keys;
  }
}

// ---- streams ----

struct TStreamFile {
  explicit TStreamFile(const std::string& Dict, const std::string& Data) {
    TPdfText P;
    P.Obj(1, Stream(Dict, Data));
    int64_t X = P.Table({{0, 1}});
    P.Trailer("/Size 2 /Root 1 0 R", X);
    F = std::make_unique<TPDFFileStructure>(B(P.Text));
    F->Load();
  }
  std::string Data() {
    auto* I = dynamic_cast<TPDFIndirectObject*>(F->GetObject(1));
    auto* St = I ? dynamic_cast<TPDFStreamObject*>(I->Value.get()) : nullptr;
    return St ? S(St->GetData()) : "-";
  }
  std::unique_ptr<TPDFFileStructure> F;
};

TEST(PdfStreamDecode, FilterChainsAndTheirParameters) {
  std::string Text = "Hello, filters";
  std::string Hex;
  for (uint8_t c : Flate(Text)) {
    char h[3];
    snprintf(h, sizeof h, "%02X", c);
    Hex += h;
  }
  // "Sub" rows of 2 bytes: the second byte of each row is stored as the difference.
  std::string SubRows;
  for (size_t i = 0; i < Text.size(); i += 2)
    SubRows += std::string("\1") + Text[i] + char(Text[i + 1] - Text[i]);
  struct Case {
    std::string Dict, Data, Out;
  } Cases[] = {
      {"/Filter /FlateDecode", Flate(Text), Text},
      {"/Filter /Fl", Flate(Text), Text},
      {"/Filter [/AHx /Fl]", Hex + ">", Text},
      {"/Filter /ASCIIHexDecode", "48 69>", "Hi"},
      {"/Filter /A85", "87cURDZ~>", "Hello"},
      {"/Filter /RL", std::string("\2abc\376x\200", 7), "abcxxx"},
      // DecodeParms paired with their filters: the predictor follows Flate, not ASCIIHex.
      {"/Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms [null << /Predictor 11 /Columns 2 >>]",
       [&] {
         std::string H;
         for (uint8_t c : Flate(SubRows)) {
           char h[3];
           snprintf(h, sizeof h, "%02X", c);
           H += h;
         }
         return H;
       }(),
       Text},
      {"/Filter /FlateDecode /DecodeParms [null << /Predictor 11 /Columns 2 >>]", Flate(SubRows), Text},
      {"/Filter /FlateDecode /DecodeParms << /Predictor 1 /Columns 2 >>", Flate(SubRows), SubRows},
      // An image codec's data, and what follows it, stays encoded.
      {"/Filter [/FlateDecode /DCTDecode]", Flate(Text), Text},
      {"/Filter [/DCTDecode /FlateDecode]", Flate(Text), Flate(Text)},
      {"/Filter /Unknown", "raw", "raw"},
  };
  for (const auto& C : Cases) EXPECT_EQ(TStreamFile(C.Dict, C.Data).Data(), C.Out) << C.Dict;
}

// An image's samples inflate to what the stream holds whether the size its dictionary gives is
// that, more (short data, sizes far beyond the data) or less (rows past the last).
TEST(PdfStreamDecode, ImageSamplesWhateverSizeTheDictionaryGives) {
  std::string Samples;
  for (int i = 0; i < 3000; ++i) Samples.push_back(char(i % 7 == 0 ? i % 251 : 255));
  std::string Rows;  // ten rows of 300 bytes, each with the PNG tag of no filtering
  for (int r = 0; r < 10; ++r) Rows += '\0' + Samples.substr(size_t(r) * 300, 300);
  const std::string Img = "/Subtype/Image/BitsPerComponent 8/Filter/FlateDecode";
  struct Case {
    std::string Dict, Data;
  } Cases[] = {
      {Img + "/Width 100/Height 10/ColorSpace/DeviceRGB", Flate(Samples)},
      {Img + "/Width 100/Height 30/ColorSpace/DeviceRGB", Flate(Samples)},
      {Img + "/Width 100/Height 3/ColorSpace/DeviceRGB", Flate(Samples)},
      {Img + "/Width 100000/Height 100000/ColorSpace/DeviceGray", Flate(Samples)},
      {Img + "/Width 3000/Height 1/ColorSpace[/ICCBased 9 0 R]", Flate(Samples)},
      {"/Subtype/Image/ImageMask true/Width 8/Height 3000/Filter/FlateDecode", Flate(Samples)},
      {Img + "/Width 100/Height 10/ColorSpace/DeviceRGB/DecodeParms<</Predictor 10/Colors 3/Columns 100>>", Flate(Rows)},
      {Img + "/Width 100/Height 4/ColorSpace/DeviceRGB/DecodeParms<</Predictor 10/Colors 3/Columns 100>>", Flate(Rows)},
  };
  for (const auto& C : Cases) EXPECT_EQ(TStreamFile(C.Dict, C.Data).Data(), Samples) << C.Dict;
}

TEST(PdfStreamDecode, DocumentBudgetBoundsEveryStream) {
  std::string Big(100000, 'x');
  TStreamFile Fi("/Filter /FlateDecode", Flate(Big));
  Fi.F->OutputBudget = 1000;
  EXPECT_EQ(Fi.Data(), std::string(1000, 'x'));
  EXPECT_EQ(Fi.F->OutputBudget, 0);
}

// A structure whose streams are "encrypted" by adding one to every byte.
class TShiftedFile : public TPDFFileStructure {
 public:
  using TPDFFileStructure::TPDFFileStructure;
  bool Encrypted() const override { return true; }
  void DecryptStream(TBytes& Bytes, int32_t ObjectNumber, int32_t Generation) override {
    for (auto& b : Bytes) --b;
    ++Calls;
  }
  int Calls = 0;
};

TEST(PdfStreamDecode, DecryptionRunsBeforeTheFiltersAndNotForCrossReferenceStreams) {
  TPdfText P;
  P.Obj(1, "<< /Type /Catalog >>");
  P.Obj(2, Stream("/Filter /ASCIIHexDecode", "59>"));  // "48" shifted by one
  P.XRefStreamEnd(3, "/Size 4 /Root 1 0 R /W [1 2 1]", [&](int64_t X) {
    return TPdfText::TRows{{0, 0, 0}, {1, P.Offsets[1], 0}, {1, P.Offsets[2], 0}, {1, X, 0}};
  });
  TShiftedFile F(B(P.Text));
  ASSERT_TRUE(F.Load());
  EXPECT_EQ(F.Calls, 0);
  auto* I = dynamic_cast<TPDFIndirectObject*>(F.GetObject(2));
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(S(static_cast<TPDFStreamObject*>(I->Value.get())->GetData()), "H");
  EXPECT_EQ(F.Calls, 1);
}

}  // namespace
}  // namespace qv
