// PDF font objects loaded from font dictionaries of small files: types, names and styles,
// widths, encodings, ToUnicode maps, code offsets, composite fonts, shared programs and CMaps,
// and the text they decode.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fonts/font_test_support.h"
#include "formats/pdf/pdf_fonts.h"
#include "formats/pdf/pdf_objects.h"
#include "pdf_document_fixture.h"

namespace qv {
namespace {

std::string Stream(const std::string& Dict, const std::string& Data) {
  return "<<" + Dict + "/Length " + std::to_string(Data.size()) + ">>\nstream\n" + Data + "\nendstream";
}

// A tiny TrueType program of four glyphs.
std::string TinyTrueType() {
  using namespace fonttest;
  const Bytes B = BuildSfnt(0x00010000, TinyFont({SimpleGlyph(3), SimpleGlyph(3), SimpleGlyph(3), SimpleGlyph(3)}));
  return std::string(B.begin(), B.end());
}

// A document with a catalog and one page; fonts and their parts are the objects from 10 on.
struct TFontFile {
  TPdfFixture F;
  std::unique_ptr<TPDFDocument> Doc;

  TFontFile() {
    F.Obj(1, "<</Type/Catalog/Pages 2 0 R>>").Obj(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>").Obj(3, "<</Type/Page/Parent 2 0 R>>");
  }
  TFontFile& Obj(int N, const std::string& Body) {
    F.Obj(N, Body);
    return *this;
  }
  TPDFDocument& Open() {
    if (!Doc) Doc = LoadPdf(F.Bytes());
    return *Doc;
  }
  TPDFObject* Object(int N) {
    TPDFObject* O = Open().Structure->GetObject(N);
    auto* I = dynamic_cast<TPDFIndirectObject*>(O);
    return I ? I->Value.get() : O;
  }
  TPDFFont& Load(int N) { return *LoadPDFFont(Open(), Object(N)); }
};

String Decode(const TPDFFont& Font, const std::string& Bytes) {
  TPDFLine Line;
  Font.DecodeText(TBytes(Bytes.begin(), Bytes.end()), Line);
  return Line.Text();
}

TEST(PdfFontLoadingTest, NamesStylesAndStandardWidths) {
  TFontFile P;
  P.Obj(10, "<</Type/Font/Subtype/TrueType/BaseFont/Arial,BoldItalic>>")
      .Obj(11, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica-Bold>>")
      .Obj(12, "<</Type/Font/Subtype/Type1/BaseFont/Times-BoldItalic>>")
      .Obj(13, "<</Type/Font/Subtype/TrueType/BaseFont/Foo/FontDescriptor 14 0 R>>")
      .Obj(14, "<</Type/FontDescriptor/ItalicAngle -12/FontWeight 700/MissingWidth 333/Ascent 800/Descent -200>>")
      .Obj(15, "<</Type/Font/Subtype/Type1/BaseFont/Bar/FontDescriptor<</ItalicAngle 0/Flags 32>>>>");
  TPDFFont& Arial = P.Load(10);
  EXPECT_EQ(Arial.FamilyName, u"Arial");
  EXPECT_TRUE(Arial.Style.Contains(hfsBold));
  EXPECT_TRUE(Arial.Style.Contains(hfsItalic));
  EXPECT_EQ(Arial.FontType, pfTrueType);

  TPDFFont& Helv = P.Load(11);
  EXPECT_FALSE(Helv.IsTrueType);
  EXPECT_EQ(Helv.FirstChar, 30);
  EXPECT_EQ(Helv.GetWidths(65), 722);
  EXPECT_EQ(Helv.GetWidths(32), 278);
  EXPECT_EQ(Helv.FamilyName, u"Arial");
  EXPECT_TRUE(Helv.Style.Contains(hfsBold));

  TPDFFont& Times = P.Load(12);
  EXPECT_EQ(Times.GetWidths(65), 667);
  EXPECT_EQ(Times.GetWidths(32), 250);
  EXPECT_EQ(Times.FamilyName, u"Times New Roman");

  // Italic faces lean right with negative angles.
  TPDFFont& Foo = P.Load(13);
  EXPECT_TRUE(Foo.Style.Contains(hfsItalic));
  EXPECT_TRUE(Foo.Style.Contains(hfsBold));
  EXPECT_EQ(Foo.GetWidths(65), 333);
  EXPECT_EQ(Foo.Ascent, 800);
  EXPECT_EQ(Foo.FontHeight, 1000);
  TPDFFont& Bar = P.Load(15);
  EXPECT_FALSE(Bar.Style.Contains(hfsItalic));
  EXPECT_EQ(Bar.Flags, 32);
  EXPECT_EQ(Bar.GetWidths(65), 600);
}

TEST(PdfFontLoadingTest, EmbeddedProgramNamesAFamilyPerFontObject) {
  TFontFile P;
  P.Obj(7, "<</Type/Font/Subtype/TrueType/BaseFont/ABCDEF+Calibri-Bold/FontDescriptor 8 0 R>>")
      .Obj(8, "<</Type/FontDescriptor/FontWeight 700/FontFile2 9 0 R>>")
      .Obj(9, Stream("", TinyTrueType()));
  TPDFFont& F = P.Load(7);
  ASSERT_NE(F.FontProgram, nullptr);
  ASSERT_NE(F.FontProgram->OpenType, nullptr);
  EXPECT_EQ(F.FontName, u"ABCDEF+Calibri7");
  EXPECT_EQ(F.FamilyName, u"ABCDEF+Calibri7");
  EXPECT_FALSE(F.Style.Contains(hfsBold));
  EXPECT_EQ(F.ObjectNumber, 7);
  EXPECT_TRUE(F.IsTrueType);
  EXPECT_EQ(CachedFont(P.Open(), 7), &F);
}

TEST(PdfFontLoadingTest, ProgramFormatsByEntry) {
  TFontFile P;
  P.Obj(10, "<</Type/Font/Subtype/TrueType/BaseFont/A/FontDescriptor<</FontFile3 20 0 R>>>>")
      .Obj(11, "<</Type/Font/Subtype/TrueType/BaseFont/B/FontDescriptor<</FontFile3 21 0 R/FontFile2 22 0 R>>>>")
      .Obj(20, Stream("/Subtype/opentype", TinyTrueType()))
      .Obj(21, Stream("/Subtype/Type1C", "junk"))
      .Obj(22, Stream("", TinyTrueType()));
  TPDFFont& A = P.Load(10);
  ASSERT_NE(A.FontProgram, nullptr);
  EXPECT_EQ(A.FontProgram->Format, ffTrueType);
  EXPECT_NE(A.FontProgram->OpenType, nullptr);
  // FontFile2 comes first.
  TPDFFont& B = P.Load(11);
  ASSERT_NE(B.FontProgram, nullptr);
  EXPECT_EQ(B.FontProgram->Stream, P.Object(22));
}

TEST(PdfFontLoadingTest, DifferencesThroughTheFont) {
  TFontFile P;
  P.Obj(10, "<</Type/Font/Subtype/Type1/BaseFont/X/Encoding<</Differences[32/space/A]>>>>")
      .Obj(11, "<</Type/Font/Subtype/Type1/BaseFont/X/LastChar 40/Encoding<</Differences[65/periodcentered/middot/A/A 17/g17]>>>>")
      .Obj(12, "<</Type/Font/Subtype/Type1/BaseFont/X/LastChar 300/Encoding<</Differences[65/periodcentered/middot]>>>>");
  TPDFFont& F = P.Load(10);
  EXPECT_EQ(F.ConversionMethod, ptmEncoding);
  EXPECT_EQ(Decode(F, " !"), u" A");
  EXPECT_EQ(F.SpaceCode, 32);
  // Two glyphs with one character stay apart; one glyph at two codes shares it.
  TPDFFont& G = P.Load(11);
  // The unknown name /g17 stands for its code, which as a control code moves to U+1E00 + 17.
  EXPECT_EQ(Decode(G, "ABCD\x11"), String(u"\u00B7") + char16_t(256) + u"AA" + char16_t(0x1E00 + 17));
  EXPECT_EQ(Decode(P.Load(12), "AB"), String(u"\u00B7") + char16_t(301));
  // A font other than Type1 with a program of its own keeps even one glyph name's codes apart.
  TFontFile Q;
  Q.Obj(10, "<</Type/Font/Subtype/TrueType/BaseFont/X/FirstChar 65/LastChar 66/Encoding<</Differences[65/A/A]>>"
            "/FontDescriptor<</FontFile2 11 0 R>>>>")
      .Obj(11, Stream("", TinyTrueType()));
  TPDFFont& T = Q.Load(10);
  ASSERT_NE(T.FontProgram, nullptr);
  EXPECT_EQ(Decode(T, "AB"), String(u"A") + char16_t(256));
}

TEST(PdfFontLoadingTest, CodeOffsetsWithAndWithoutAProgram) {
  struct Row {
    const char* Last;
    bool Program;
    char16_t Code1;
  } Rows[] = {
      {"60", true, u'!'}, {"500", true, char16_t(255)}, {"0", true, char16_t(0xE001)}, {"60", false, char16_t(1)},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(std::string(R.Last) + (R.Program ? " program" : ""));
    TFontFile P;
    P.Obj(10, std::string("<</Type/Font/Subtype/TrueType/BaseFont/X/FirstChar 1/LastChar ") + R.Last +
                  "/FontDescriptor 11 0 R>>")
        .Obj(11, R.Program ? "<</FontFile2 12 0 R>>" : "<</Flags 4>>")
        .Obj(12, Stream("", TinyTrueType()));
    TPDFFont& F = P.Load(10);
    EXPECT_EQ(F.FontProgram != nullptr, R.Program);
    EXPECT_EQ(Decode(F, "\x01"), String(1, R.Code1));
    EXPECT_EQ(F.SpaceCode, R.Program ? 65535 : 32);
  }
}

TEST(PdfFontLoadingTest, UnknownEncodingNameKeepsTheFont) {
  TFontFile P;
  P.Obj(10, "<</Type/Font/Subtype/Type1/BaseFont/X/Encoding/NoSuchEncoding>>")
      .Obj(11, "<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/NoSuchCMap/DescendantFonts[<<>>]>>");
  TPDFFont& F = P.Load(10);
  EXPECT_EQ(F.Warning, u"Unknow PDF encoding NoSuchEncoding");
  // StandardEncoding: the quote at 0x27 is the right single quotation mark.
  EXPECT_EQ(Decode(F, "A'"), u"A\u2019");
  // A composite font reads its two-byte codes as they are.
  TPDFFont& C = P.Load(11);
  EXPECT_EQ(C.Warning, u"Unknow PDF encoding NoSuchCMap");
  EXPECT_EQ(Decode(C, std::string("\0A\x30\x42", 4)), u"A\u3042");
}

TEST(PdfFontLoadingTest, WrongKindsOfEntries) {
  TFontFile P;
  P.Obj(10, "<</Type/Font/Subtype/TrueType/BaseFont/X/FontDescriptor<</FontFile2 5/FontFile 12 0 R>>>>")
      .Obj(11, "<</Type/Font/Subtype/TrueType/BaseFont/X/FontDescriptor 7>>")
      .Obj(12, Stream("", TinyTrueType()))
      .Obj(13, "<</Type/Font/Subtype/Type0/BaseFont/X/DescendantFonts[13 0 R]/Encoding/Identity-H>>")
      .Obj(14, "<</Type/Font/Subtype/Type0/BaseFont/X/DescendantFonts 5>>")
      .Obj(15, "<</Type/Font/Subtype/TrueType/BaseFont/X/FontDescriptor<</FontFile2 16 0 R>>>>")
      .Obj(16, Stream("", "not a font at all"));
  // A FontFile2 that is no stream leaves the font without a program.
  EXPECT_EQ(P.Load(10).FontProgram, nullptr);
  EXPECT_THROW(P.Load(11), rtl::EInvalidCast);
  EXPECT_THROW(LoadPDFFont(P.Open(), P.Object(12)), rtl::EInvalidCast);
  // A font that is its own descendant has none.
  auto* Self = dynamic_cast<TPDFType0Font*>(&P.Load(13));
  ASSERT_NE(Self, nullptr);
  EXPECT_EQ(Self->DescendantFont, nullptr);
  EXPECT_EQ(Self->CodeLength, 2);
  EXPECT_THROW(P.Load(14), rtl::EInvalidCast);
  // A program the loader refuses: the font shows its text in a system family.
  TPDFFont& Broken = P.Load(15);
  EXPECT_EQ(Broken.FontProgram, nullptr);
  EXPECT_FALSE(Broken.Warning.empty());
  EXPECT_EQ(Decode(Broken, "A"), u"A");
}

TEST(PdfFontLoadingTest, CompositeWidths) {
  TFontFile P;
  P.Obj(10, "<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H/DescendantFonts[11 0 R]>>")
      .Obj(11, "<</Type/Font/Subtype/CIDFontType2/DW 800/W[1[500 600]10 12 300]>>")
      .Obj(12, "<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H/DescendantFonts[<</DW 750>>]>>")
      .Obj(13, "<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H/DescendantFonts[<</Subtype/CIDFontType2>>]>>")
      .Obj(14, "<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H/DescendantFonts[<</W[2147483600[1 2 3] 0 2147483647 9 -5 -1 7]>>]>>");
  TPDFFont& F = P.Load(10);
  EXPECT_EQ(F.WidthCount(), 65);
  EXPECT_EQ(F.FirstCID, 1);
  const int32_t Expect[][2] = {{1, 500}, {2, 600}, {10, 300}, {11, 300}, {12, 300}, {3, 800}, {0, 800}, {64, 800}, {65, 800}, {1000, 800}};
  for (const auto& E : Expect) EXPECT_EQ(F.GetWidths(E[0]), E[1]) << E[0];
  // Without W every CID takes DW, 1000 when it is absent too.
  EXPECT_EQ(P.Load(12).GetWidths(5), 750);
  EXPECT_EQ(P.Load(13).GetWidths(5), 1000);
  // The descendant's CIDToGIDMap and the descriptor's CIDSet (CIDs 0, 1, 3 and 9).
  TFontFile Q;
  Q.Obj(10, "<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H/DescendantFonts[<</CIDToGIDMap 11 0 R/FontDescriptor<</CIDSet 12 0 R>>>>]>>")
      .Obj(11, Stream("", std::string("\x00\x05\x00\x07", 4)))
      .Obj(12, Stream("", std::string("\xD0\x40", 2)));
  auto* Sets = dynamic_cast<TPDFType0Font*>(&Q.Load(10));
  ASSERT_NE(Sets, nullptr);
  EXPECT_EQ(Sets->CIDToGIDMap, (TBytes{0, 5, 0, 7}));
  EXPECT_EQ(Sets->CIDSetCount, 4);
  EXPECT_EQ(Sets->GIDtoCID(2), 3);
  EXPECT_EQ(Sets->GIDtoCID(3), 9);

  // CIDs far beyond 16 bits are dropped and a range stops at the last CID.
  TPDFFont& Big = P.Load(14);
  EXPECT_EQ(Big.WidthCount(), 65536);
  EXPECT_EQ(Big.GetWidths(65535), 9);
  EXPECT_EQ(Big.GetWidths(0), 9);
  // Ranges over every CID again and again end once they have set 256 times as many widths.
  std::string Repeated = "<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H/DescendantFonts[<</W[";
  for (int K = 0; K < 300; ++K) Repeated += "0 65535 " + std::to_string(K) + " ";
  TFontFile R;
  R.Obj(10, Repeated + "]>>]>>");
  EXPECT_EQ(R.Load(10).GetWidths(100), 255);
}

TEST(PdfFontLoadingTest, CMapProgramBlocks) {
  auto Parse = [](const std::string& Text) {
    auto M = std::make_unique<TPDFCMap>();
    ParseCMapProgram(TBytes(Text.begin(), Text.end()), *M);
    return M;
  };
  EXPECT_EQ(Parse("1 begincodespacerange <0000> <FFFF> endcodespacerange")->CodeSpaceBytes, 2);
  EXPECT_EQ(Parse("1 begincodespacerange <00> <FF> endcodespacerange")->CodeSpaceBytes, 1);

  auto M = Parse(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "4 beginbfchar <01> <D835DC00> <02> <00660069> <03> <FFFD> <04> <0041> endbfchar\n"
      "2 beginbfrange <20> <7E> <0020> <80> <81> [<0042> <00660066>] endbfrange\n"
      "1 begincidrange <0100> <01FF> 100 endcidrange\n"
      "1 begincidchar <0300> 7 endcidchar\n"
      "1 beginbfrange <90> <10> <0041> endbfrange\n"
      "endcmap");
  const THtCMapRec* Pair = M->Find(1);
  ASSERT_NE(Pair, nullptr);
  EXPECT_EQ(Pair->CBase, 0x1D400u);
  EXPECT_TRUE(Pair->Ligature.empty());
  ASSERT_NE(M->Find(2), nullptr);
  EXPECT_EQ(M->Find(2)->Ligature, u"fi");
  EXPECT_EQ(M->Find(3), nullptr);  // U+FFFD adds nothing
  EXPECT_EQ(M->Decode(0x41), 0x41u);
  EXPECT_EQ(M->Decode(0x80), 0x42u);
  EXPECT_EQ(M->Find(0x81)->Ligature, u"ff");
  EXPECT_EQ(M->Decode(0x101), 101u);
  EXPECT_EQ(M->Decode(0x300), 7u);
  EXPECT_EQ(M->Find(0x50)->CStart, 0x20u);  // the reversed range is dropped

  TPDFLine Line;
  M->DecodeToLine(TBytes{1, 2, 0x41, 5}, Line, 1, true);
  EXPECT_EQ(Line.Text(), String(u"\xD835\xDC00") + u"fiA" + char16_t(5));
  EXPECT_EQ(Line.CodeCount, 4);
  EXPECT_EQ(Line.Codes[1], 2);
  Line.Clear();
  M->DecodeToLine(TBytes{2}, Line, 1, false);
  EXPECT_EQ(Line.Text(), String(1, char16_t(0x69)));  // the record's own value without ligatures

  // A destination with a blank inside a byte's digits keeps its last unit and no ligature.
  auto Split = Parse("1 beginbfchar <07> <0066 0 069> endbfchar");
  ASSERT_NE(Split->Find(7), nullptr);
  EXPECT_EQ(Split->Find(7)->CBase, 0x69u);
  EXPECT_TRUE(Split->Find(7)->Ligature.empty());

  // Destinations keep at most 15 units.
  std::string Long = "1 beginbfchar <05> <";
  for (int I = 0; I < 20; ++I) Long += "0061";
  auto L = Parse(Long + "> endbfchar");
  ASSERT_NE(L->Find(5), nullptr);
  EXPECT_EQ(L->Find(5)->Ligature, String(15, u'a'));

  // Many ranges written from the last code down are all kept, in order.
  std::string Many = "100000 begincidrange\n";
  char Buf[64];
  for (int I = 99999; I >= 0; --I) {
    snprintf(Buf, sizeof Buf, "<%06X> <%06X> %d\n", I * 2, I * 2 + 1, I);
    Many += Buf;
  }
  auto Big = Parse(Many + "endcidrange");
  ASSERT_EQ(Big->Count(), 100000);
  EXPECT_EQ(Big->List().front().CStart, 0u);
  EXPECT_EQ(Big->Decode(2 * 77777 + 1), 77778u);
  EXPECT_EQ(Big->CIDCount(), 200000);

  // A block the data ends inside keeps what was read.
  auto Cut = Parse("2 beginbfchar <41> <0061> <42>");
  EXPECT_EQ(Cut->Decode(0x41), 0x61u);
  EXPECT_EQ(Cut->Count(), 1);
  // So does one the tokenizer cannot read past (a name with a broken escape).
  auto Broken = Parse("2 beginbfchar <41> <0061> /a#zz <42> <0062> endbfchar");
  EXPECT_EQ(Broken->Decode(0x41), 0x61u);
  EXPECT_EQ(Broken->Count(), 1);
}

TEST(PdfFontLoadingTest, MixedCodeSpacesAndUsedCMaps) {
  auto M = std::make_unique<TPDFCMap>();
  const std::string Text =
      "2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange\n"
      "2 begincidchar <41> 34 <8140> 633 endcidchar";
  ParseCMapProgram(TBytes(Text.begin(), Text.end()), *M);
  EXPECT_EQ(M->CodeSpaceBytes, 2);
  TPDFLine Line;
  M->DecodeToLine(TBytes{0x41, 0x81, 0x40, 0x42}, Line, 2, false);
  ASSERT_EQ(Line.CodeCount, 3);
  EXPECT_EQ(Line.Codes[0], 0x41);
  EXPECT_EQ(Line.Codes[1], 0x8140);
  EXPECT_EQ(Line.Codes[2], 0x42);
  EXPECT_EQ(Line.Chars[0], char16_t(34));
  EXPECT_EQ(Line.Chars[1], char16_t(633));

  // A predefined CMap fills in the codes the program leaves out.
  auto U = std::make_unique<TPDFCMap>();
  const std::string Used = "/Adobe-Japan1-UCS2 usecmap 1 beginbfchar <0022> <0061> endbfchar";
  ParseCMapProgram(TBytes(Used.begin(), Used.end()), *U);
  EXPECT_EQ(U->Decode(34), 0x61u);
  EXPECT_EQ(U->Decode(33), 0x40u);
  EXPECT_EQ(U->Decode(35), 0x42u);
}

TEST(PdfFontLoadingTest, SharedToUnicodeAndProgramLoadOnce) {
  const std::string ToU =
      "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfrange <20> <7E> <0020> endbfrange";
  TFontFile P;
  P.Obj(10, "<</Type/Font/Subtype/TrueType/BaseFont/A/FirstChar 32/LastChar 126/ToUnicode 12 0 R/FontDescriptor 13 0 R>>")
      .Obj(11, "<</Type/Font/Subtype/TrueType/BaseFont/B/FirstChar 32/LastChar 126/ToUnicode 12 0 R/FontDescriptor 13 0 R>>")
      .Obj(12, Stream("", ToU))
      .Obj(13, "<</FontFile2 14 0 R>>")
      .Obj(14, Stream("", TinyTrueType()));
  TPDFFont& A = P.Load(10);
  TPDFFont& B = P.Load(11);
  TPDFFontStore& Store = DocumentFonts(P.Open());
  EXPECT_EQ(Store.CMapParses, 1);
  ASSERT_EQ(Store.FontPrograms.size(), 1u);
  EXPECT_EQ(A.FontProgram, B.FontProgram);
  EXPECT_TRUE(A.FontProgram->Stream->Data.empty());
  // The second font makes the same web font: it takes the first one's family and is not listed.
  EXPECT_EQ(B.FontName, A.FontName);
  EXPECT_EQ(A.FontProgram->Fonts.size(), 1u);
  EXPECT_EQ(A.ConversionMethod, ptmUnicode);
  EXPECT_EQ(Decode(A, "Hi "), u"Hi ");
  EXPECT_EQ(A.SpaceCode, 32);
}

TEST(PdfFontLoadingTest, ProgramFontWithToUnicodeKeepsCodesApart) {
  // Codes 1 and 2 both stand for "A": the program's glyphs need characters of their own.
  const std::string ToU = "1 beginbfchar <01> <0041> <02> <0041> <03> <0042> endbfchar";
  TFontFile P;
  P.Obj(10, "<</Type/Font/Subtype/TrueType/BaseFont/A/FirstChar 1/LastChar 3/ToUnicode 11 0 R/FontDescriptor 12 0 R>>")
      .Obj(11, Stream("", ToU))
      .Obj(12, "<</FontFile2 13 0 R>>")
      .Obj(13, Stream("", TinyTrueType()));
  TPDFFont& F = P.Load(10);
  EXPECT_EQ(F.ConversionMethod, ptmEncoding);
  EXPECT_EQ(F.CodeOffset, 32);
  const String S = Decode(F, "\x01\x02\x03");
  ASSERT_EQ(S.size(), 3u);
  EXPECT_EQ(S[0], u'A');
  EXPECT_NE(S[1], u'A');
  EXPECT_EQ(S[2], u'B');
  // The shared map of the stream is left as it was.
  EXPECT_EQ(DocumentFonts(P.Open()).CMapOfStream.begin()->second->CIDShift, 0);
}

TEST(PdfFontLoadingTest, PredefinedCMapWithoutProgramReadsCharacters) {
  TFontFile P;
  P.Obj(10, "<</Type/Font/Subtype/Type0/BaseFont/MS-Mincho/Encoding/90ms-RKSJ-H/DescendantFonts[11 0 R]>>")
      .Obj(11, "<</Subtype/CIDFontType0/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 2>>>>");
  TPDFFont& F = P.Load(10);
  // Shift-JIS 82 A0 is hiragana a.
  EXPECT_EQ(Decode(F, "\x82\xA0"), u"\u3042");
}

TEST(PdfFontLoadingTest, Type3MatrixZapfDingbatsAndCacheReplacement) {
  TFontFile P;
  P.Obj(10, "<</Type/Font/Subtype/Type3/FontMatrix[0.001 0 0 0.002 0 0]/CharProcs<</a 5 0 R>>/FirstChar 97/LastChar 97/Widths[500]>>")
      .Obj(11, "<</Type/Font/Subtype/Type1/BaseFont/ZapfDingbats>>");
  TPDFFont& T3 = P.Load(10);
  EXPECT_FLOAT_EQ(T3.FontMatrix.Data[0], 0.001f);
  EXPECT_FLOAT_EQ(T3.FontMatrix.Data[3], 0.002f);
  EXPECT_NE(T3.CharProcs, nullptr);
  EXPECT_EQ(T3.GetWidths(97), 500);
  TPDFFont& Z = P.Load(11);
  EXPECT_EQ(Decode(Z, "\x21"), u"\u2701");
  // Loading a font again replaces the cache entry; the first object stays usable.
  TPDFFont& Again = P.Load(11);
  EXPECT_EQ(CachedFont(P.Open(), 11), &Again);
  EXPECT_EQ(Decode(Z, "\x21"), u"\u2701");
}

TEST(PdfFontLoadingTest, TextOnlyModeReadsToUnicodeWithoutPrograms) {
  const std::string ToU = "1 beginbfchar <01> <0041> <02> <0041> endbfchar";
  TFontFile P;
  P.Obj(10, "<</Type/Font/Subtype/TrueType/BaseFont/A/FirstChar 1/LastChar 2/ToUnicode 11 0 R/FontDescriptor 12 0 R>>")
      .Obj(11, Stream("", ToU))
      .Obj(12, "<</FontFile2 13 0 R>>")
      .Obj(13, Stream("", TinyTrueType()));
  P.Open().FTextOnly = true;
  TPDFFont& F = P.Load(10);
  EXPECT_EQ(F.FontProgram, nullptr);
  EXPECT_EQ(F.ConversionMethod, ptmUnicode);
  EXPECT_EQ(Decode(F, "\x01\x02"), u"AA");
}

TEST(PdfFontLoadingTest, EncodingCodeSpacesSplitToUnicodeText) {
  const std::string Enc =
      "2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange 2 begincidchar <41> 34 <8140> 633 endcidchar";
  const std::string ToU =
      "1 begincodespacerange <0000> <FFFF> endcodespacerange 2 beginbfchar <41> <0041> <8140> <3000> endbfchar";
  TFontFile P;
  P.Obj(10, "<</Type/Font/Subtype/Type0/BaseFont/X/Encoding 11 0 R/ToUnicode 12 0 R/DescendantFonts[<</W[34[500]]>>]>>")
      .Obj(11, Stream("/Type/CMap", Enc))
      .Obj(12, Stream("", ToU));
  P.Open().FTextOnly = true;
  TPDFFont& F = P.Load(10);
  EXPECT_EQ(F.ConversionMethod, ptmUnicode);
  EXPECT_EQ(F.CodeLength, 2);
  EXPECT_EQ(Decode(F, "A\x81\x40" "A"), u"A\u3000A");
}

TEST(PdfFontLoadingTest, RawCodesAndLineGrowth) {
  TFontFile P;
  P.Obj(10, "<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H/DescendantFonts[<</W[0[250]]>>]/FontDescriptor<</FontFile2 11 0 R>>>>")
      .Obj(11, Stream("", TinyTrueType()));
  TPDFFont& F = P.Load(10);
  EXPECT_EQ(F.ConversionMethod, ptmCID);
  EXPECT_EQ(F.CodeOffset, 57344);
  std::string Bytes;
  for (int I = 0; I < 100; ++I) Bytes += std::string("\x00\x01", 2);
  Bytes += "\x07";  // a lone last byte is no code of its own here
  TPDFLine Line;
  F.DecodeText(TBytes(Bytes.begin(), Bytes.end()), Line);
  ASSERT_EQ(Line.CharCount, 100);
  EXPECT_EQ(Line.Chars[99], char16_t(0xE001));
  EXPECT_GE(Line.Adjustments.size(), size_t(Line.CharCount) + 1);
}

}  // namespace
}  // namespace qv
