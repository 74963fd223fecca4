// Text runs: how shown strings join or split runs, their spacing, style classes, scaling and
// rotation, Type 3 glyphs, and the plain text of text-only mode.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pdf_corpus_files.h"
#include "pdf_page_fixture.h"

namespace qv {
namespace {

// Helvetica (standard widths: "A" 667, blank 278) as F1; the page at one pixel per unit.
const std::string Helvetica = "/Font<</F1 5 0 R>>";
const std::string Scale1 = "0.75 0 0 0.75 0 0 cm ";

TPdfFixture TextFixture(const std::string& Content, const std::string& Resources = Helvetica) {
  TPdfFixture F = PageFixture(Scale1 + Content, Resources);
  F.Obj(5, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>");
  return F;
}

struct TTextRun {
  TPageRun Run;
  explicit TTextRun(const TPdfFixture& F) : Run(F) { Run.Run(); Run.Output->WriteRecords(); }
  std::string Text() const { return U8Text(Run.Output->TextLayer.AsString()); }
  std::string CSS() const { return U8Text(Run.Document->StyleIndexer.GetCSS()); }
};

std::string PlainText(const TPdfFixture& F) {
  auto D = std::make_unique<TPDFDocument>();
  D->FTextOnly = true;
  D->LoadFromBytes(F.Bytes());
  return U8Text(D->Pages.at(0)->AsText(nullptr));
}

const std::string ZWSP = "\xE2\x80\x8B";

size_t Runs(const std::string& S) { return Occurrences(S, "<text "); }

TEST(PdfText, NearStringsOnOneBaselineJoinOneRunWithTheGapAsOffset) {
  // "AA" is 13.34 wide at size 10: the second string starts 2 units after it.
  TTextRun R(TextFixture("BT /F1 10 Tf 1 0 0 1 10 50 Tm (AA) Tj 1 0 0 1 25.34 50 Tm (AA) Tj ET"));
  EXPECT_EQ(R.Text(), "<text class=\"f0\" y=\"83.3\" dx=\"10 0 2\">AA" + ZWSP + "AA</text>\r");
  EXPECT_NEAR(R.Run.Output->RunAdvance, 28.68, 0.01);
}

TEST(PdfText, WhereTheNextStringStartsDecidesWhetherItJoins) {
  struct TCase {
    const char* Second;
    size_t Runs;
  } Cases[] = {
      {"1 0 0 1 123.34 50 Tm", 2},   // 100 units after the run's end
      {"1 0 0 1 23.34 50.4 Tm", 1},  // 0.4 above the baseline
      {"1 0 0 1 23.34 50.6 Tm", 2},  // 0.6 above it
      {"1 0 0 1 23.34 50 Tm 0 0 1 rg", 2},
  };
  for (const TCase& C : Cases) {
    TTextRun R(TextFixture(std::string("BT /F1 10 Tf 1 0 0 1 10 50 Tm (AA) Tj ") + C.Second + " (AA) Tj ET"));
    EXPECT_EQ(Runs(R.Text()), C.Runs) << C.Second << "\n" << R.Text();
  }
}

TEST(PdfText, AColourChangeStartsAClassAndEqualStylesShareOne) {
  TTextRun R(TextFixture("BT /F1 10 Tf 10 50 Td (A) Tj 1 0 0 rg (A) Tj 0 g 0 -30 Td (A) Tj ET"));
  const std::string T = R.Text();
  ASSERT_EQ(Runs(T), 3u) << T;
  EXPECT_EQ(Occurrences(T, "class=\"f0\""), 2u) << T;
  EXPECT_EQ(Occurrences(T, "class=\"f1\""), 1u) << T;
  EXPECT_NE(R.CSS().find(".f1{font-size:10px;font-family:\"Helvetica\";fill:#ff0000}"), std::string::npos) << R.CSS();
}

TEST(PdfText, SpacingTabsAndSoftHyphens) {
  struct TCase {
    const char* Content;
    const char* Expected;
  } Cases[] = {
      // TJ -250 at size 12 is 3 units after the first character.
      {"BT /F1 12 Tf 10 50 Td [(A) -250 (A)] TJ ET", "dx=\"10 3\">AA<"},
      {"BT /F1 10 Tf 10 50 Td [-500 (A)] TJ ET", "x=\"15\">A<"},
      {"BT /F1 10 Tf 2 Tc 3 Tw 10 50 Td (A A) Tj ET", "dx=\"10 2 5\">A A<"},
      {"BT /F1 10 Tf 10 50 Td (A\tB\255C) Tj ET", ">A\xE2\x80\x85" "B-C<"},
  };
  for (const TCase& C : Cases) {
    TTextRun R(TextFixture(C.Content));
    EXPECT_NE(R.Text().find(C.Expected), std::string::npos) << C.Content << "\n" << R.Text();
  }
}

TEST(PdfText, InvisibleTextStaysSelectableWithATransparentFill) {
  TTextRun R(TextFixture("BT 3 Tr /F1 10 Tf 10 50 Td (AA) Tj ET"));
  EXPECT_EQ(Runs(R.Text()), 1u);
  EXPECT_NE(R.CSS().find("fill:transparent"), std::string::npos) << R.CSS();
}

TEST(PdfText, HorizontalScalingAndRotationCarryTheirMatrix) {
  TTextRun Half(TextFixture("BT /F1 10 Tf 50 Tz 10 50 Td (AA) Tj ET"));
  EXPECT_NE(Half.Text().find("transform=\"matrix(.5,0,0,1,10,83.3333)\">AA<"), std::string::npos) << Half.Text();
  EXPECT_NEAR(Half.Run.State().TextMatrix.Matrix.a31(), 10 + 13.34 / 2, 0.001);
  TTextRun Turned(TextFixture("BT /F1 10 Tf 0 1 -1 0 50 50 Tm (AA) Tj ET"));
  EXPECT_NE(Turned.Text().find("transform=\"matrix(0,-1,1,0,50,83.3333)\">AA<"), std::string::npos) << Turned.Text();
  // h = 1: the class gives the font size itself.
  EXPECT_NE(Turned.CSS().find("font-size:10px"), std::string::npos) << Turned.CSS();
  TTextRun Scaled(TextFixture("BT /F1 10 Tf 2 0 0 2 10 50 Tm (A) Tj ET"));
  EXPECT_NE(Scaled.CSS().find("font-size:20px"), std::string::npos) << Scaled.CSS();
}

TEST(PdfText, TheQuoteOperatorsMoveToTheNextLine) {
  TTextRun R(TextFixture("BT /F1 10 Tf 14 TL 10 50 Td 2 1 (AB) \" (C) ' ET"));
  EXPECT_DOUBLE_EQ(R.Run.State().WordSpacing, 2);
  EXPECT_DOUBLE_EQ(R.Run.State().CharSpacing, 1);
  EXPECT_FLOAT_EQ(R.Run.State().TextMatrix.Matrix.a32(), 50 - 28);
  const std::string T = R.Text();
  EXPECT_NE(T.find("y=\"97.3\""), std::string::npos) << T;
  EXPECT_NE(T.find("y=\"111.3\""), std::string::npos) << T;
}

TEST(PdfText, WidthsOfZeroAdvanceNothingAndMissingCodesTakeMissingWidth) {
  const std::string Res = "/Font<</F2 6 0 R>>";
  auto F = [&](const char* Text) {
    TPdfFixture P = TextFixture(std::string("BT /F2 10 Tf 10 50 Td (") + Text + ") Tj ET", Res);
    P.Obj(6, "<</Type/Font/Subtype/Type1/BaseFont/Plain/FirstChar 65/LastChar 66/Widths[0 500]"
             "/FontDescriptor 7 0 R>>");
    P.Obj(7, "<</Type/FontDescriptor/FontName/Plain/Flags 32/MissingWidth 300>>");
    return P;
  };
  struct TCase {
    const char* Text;
    float Advance;
  } Cases[] = {{"AB", 5}, {"A", 0}, {"C", 3}};
  for (const TCase& C : Cases) {
    TTextRun R(F(C.Text));
    EXPECT_NEAR(R.Run.State().TextMatrix.Matrix.a31(), 10 + C.Advance, 0.001) << C.Text;
  }
}

TEST(PdfText, ARunHoldsAtMostItsBoundAndGoesOnWhereItsCharactersStand) {
  const std::string Long(10000, 'A');
  TTextRun R(TextFixture("BT /F1 10 Tf 10 50 Td (" + Long + ") Tj ET"));
  const auto& Recs = R.Run.Output->Records;
  ASSERT_EQ(Recs.size(), 2u);
  EXPECT_NEAR(Recs[1].Bounds.Left, 10 + 8192 * 6.67, 1);
  EXPECT_EQ(Occurrences(R.Text(), "A"), 10000u);
}

TEST(PdfText, ATJArrayLongerThanTheOperandBoundShowsWhole) {
  std::string Items;
  for (int i = 0; i < 50000; ++i) Items += "(A) -10 ";
  const std::string Content = "BT /F1 10 Tf 10 50 Td [" + Items + "] TJ ET";
  TTextRun R(TextFixture(Content));
  EXPECT_EQ(Occurrences(R.Text(), "A"), 50000u);
  // Pen: 50,000 widths of 6.67 and 49,999 adjustments of 0.1 after the start.
  EXPECT_NEAR(R.Run.State().TextMatrix.Matrix.a31(), 10 + 50000 * 6.67 + 50000 * 0.1, 1);
  auto D = std::make_unique<TPDFDocument>();
  D->FTextOnly = true;
  D->LoadFromBytes(TextFixture(Content).Bytes());
  EXPECT_EQ(Occurrences(U8Text(D->Pages.at(0)->AsText(nullptr)), "A"), 50000u);
  // An array that no TJ ends shows nothing.
  TTextRun Unended(TextFixture("BT /F1 10 Tf 10 50 Td [" + Items + "] 0 0 m ET"));
  EXPECT_EQ(Occurrences(Unended.Text(), "<text"), 0u);
}

TEST(PdfText, AShowWithoutFontShowsNothingAndKeepsThePen) {
  TTextRun R(TextFixture("BT 10 50 Td (AA) Tj /Missing 10 Tf (AA) Tj ET"));
  EXPECT_EQ(Runs(R.Text()), 0u);
  EXPECT_FLOAT_EQ(R.Run.State().TextMatrix.Matrix.a31(), 10);
  EXPECT_DOUBLE_EQ(R.Run.State().FontSize, 10);
}

// A Type 3 font whose "a" fills a square.
TPdfFixture Type3Fixture(const std::string& Content) {
  TPdfFixture P = TextFixture(Content, "/Font<</T3 6 0 R>>");
  P.Obj(6, "<</Type/Font/Subtype/Type3/FontMatrix[0.001 0 0 0.001 0 0]/FontBBox[0 0 1000 1000]"
           "/CharProcs<</a 7 0 R>>/Encoding<</Type/Encoding/Differences[97/a]>>/FirstChar 97/LastChar 97"
           "/Widths[1000]>>");
  const std::string Glyph = "1000 0 d0 0 0 1000 1000 re f";
  P.Obj(7, "<</Length " + std::to_string(Glyph.size()) + ">>\nstream\n" + Glyph + "\nendstream");
  return P;
}

TEST(PdfText, Type3GlyphsAreDrawnWithTheirTextSelectableOverThem) {
  TTextRun R(Type3Fixture("BT /T3 10 Tf 10 50 Td (aa) Tj ET"));
  const std::string G = U8Text(R.Run.Output->GraphicsLayer.AsString());
  EXPECT_EQ(Occurrences(G, "<path "), 1u) << G;
  EXPECT_EQ(Occurrences(G, "h10 "), 2u) << G;  // two squares of 10 pixels
  EXPECT_NE(R.Text().find(">aa</text>"), std::string::npos) << R.Text();
  EXPECT_NE(R.CSS().find("fill:transparent"), std::string::npos) << R.CSS();
  EXPECT_NEAR(R.Run.State().TextMatrix.Matrix.a31(), 30, 0.001);
  EXPECT_EQ(PlainText(Type3Fixture("BT /T3 10 Tf 10 50 Td (aa) Tj ET")), "aa\r");
}

TEST(PdfText, Type3GlyphsUseTheFontsOwnResources) {
  TPdfFixture P = Type3Fixture("BT /T3 10 Tf 10 50 Td (a) Tj ET");
  P.Obj(6, "<</Type/Font/Subtype/Type3/FontMatrix[0.001 0 0 0.001 0 0]/CharProcs<</a 7 0 R>>"
           "/Resources<</Font<</G1 5 0 R>>>>/Encoding<</Type/Encoding/Differences[97/a]>>/FirstChar 97"
           "/LastChar 97/Widths[1000]>>");
  const std::string Glyph = "1000 0 d0 BT /G1 100 Tf (Z) Tj ET";
  P.Obj(7, "<</Length " + std::to_string(Glyph.size()) + ">>\nstream\n" + Glyph + "\nendstream");
  TTextRun R(P);
  EXPECT_NE(R.Text().find(">Z</text>"), std::string::npos) << R.Text();
  // Shown in the font's own Helvetica, not in the Type 3 font it is drawn by.
  EXPECT_NE(R.CSS().find("font-size:1px;font-family:\"Helvetica\";fill:#000000"), std::string::npos) << R.CSS();
}

TEST(PdfText, AFontThatCannotBeReadLeavesTheCurrentOne) {
  TPdfFixture P = TextFixture("BT /F1 10 Tf 10 50 Td (A) Tj /Bad 10 Tf (B) Tj ET", "/Font<</F1 5 0 R/Bad 6 0 R>>");
  P.Obj(6, "<</Type/Font/Subtype/Type1/BaseFont/Bad/FontDescriptor 7>>");
  TTextRun R(P);
  EXPECT_NE(R.Text().find(">AB</text>"), std::string::npos) << R.Text();
}

TEST(PdfText, Type3GlyphsThatShowTheirOwnFontStopAtTheDepthBound) {
  TPdfFixture P = Type3Fixture("BT /T3 10 Tf 10 50 Td (a) Tj ET");
  P.Obj(6, "<</Type/Font/Subtype/Type3/FontMatrix[0.001 0 0 0.001 0 0]/CharProcs<</a 7 0 R>>"
           "/Resources<</Font<</T3 6 0 R>>>>/Encoding<</Type/Encoding/Differences[97/a]>>/FirstChar 97"
           "/LastChar 97/Widths[1000]>>");
  const std::string Glyph = "1000 0 d0 0 0 10 10 re f BT /T3 1000 Tf (aa) Tj ET";
  P.Obj(7, "<</Length " + std::to_string(Glyph.size()) + ">>\nstream\n" + Glyph + "\nendstream");
  TTextRun R(P);
  // Each level draws its square and shows two glyphs: 1 + 2 + 4 + ... squares down to the bound.
  EXPECT_EQ(Occurrences(U8Text(R.Run.Output->GraphicsLayer.AsString()), "h"), (1u << (TPDFProcessor::MaxDepth + 1)) - 1);
  // Wide glyphs stop at the page's bound of glyph procedures instead.
  const std::string Wide = "1000 0 d0 0 0 10 10 re f BT /T3 1000 Tf (" + std::string(200, 'a') + ") Tj ET";
  P.Obj(7, "<</Length " + std::to_string(Wide.size()) + ">>\nstream\n" + Wide + "\nendstream");
  TTextRun W(P);
  EXPECT_LE(W.Run.Output->GlyphProcedures, TPDFOutput::MaxGlyphProcedures);
  EXPECT_GT(W.Run.Output->GlyphProcedures, TPDFOutput::MaxGlyphProcedures / 2);
}

TEST(PdfText, PlainTextLinesWordsAndHyphens) {
  struct TCase {
    const char* Content;
    const char* Expected;
  } Cases[] = {
      {"BT /F1 10 Tf 10 50 Td (exam-) Tj 0 -12 Td (ple) Tj ET", "example\r"},
      // A hyphen after a digit or inside a line stays.
      {"BT /F1 10 Tf 10 50 Td (10-) Tj (20) Tj ET", "10-20\r"},
      {"BT /F1 10 Tf 10 50 Td (pages 10-) Tj 0 -12 Td (20) Tj ET", "pages 10-\r20\r"},
      // Two columns on one baseline.
      {"BT /F1 10 Tf 10 50 Td (left) Tj 150 0 Td (right) Tj ET", "left\rright\r"},
      // A gap of a word, and the blank a TJ number makes.
      {"BT /F1 10 Tf 10 50 Td (AA) Tj 1 0 0 1 25.34 50 Tm (AA) Tj ET", "AA AA\r"},
      {"BT /F1 10 Tf 10 50 Td (AA) Tj 1 0 0 1 30 50 Tm (AA) Tj ET", "AA\rAA\r"},
      {"BT /F1 10 Tf 10 50 Td [(A) -300 (B)] TJ ET", "A B\r"},
      {"BT /F1 10 Tf 14 TL 10 50 Td (one) Tj T* (two) Tj (three) ' ET", "one\rtwo\rthree\r"},
      // A text object starts at the origin again.
      {"BT /F1 10 Tf 10 50 Td (one) Tj ET BT /F1 10 Tf 10 50 Td (two) Tj ET", "one two\r"},
      // Text in a larger size right after a run is a word of its own.
      {"BT /F1 1 Tf 10 0 0 10 10 50 Tm (AA) Tj 12 0 0 12 24 50 Tm (AA) Tj ET", "AA AA\r"},
      {"BT /F1 10 Tf 10 50 Td (a) Tj ET BI /W 1 /H 1 ID \x01 (x) Tj EI BT /F1 10 Tf 10 30 Td (b) Tj ET", "a\rb\r"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(PlainText(TextFixture(C.Content)), C.Expected) << C.Content;
}

TEST(PdfText, RightToLeftLinesComeInReadingOrder) {
  // Lines as the glyphs stand from left to right, and as they read.
  struct TCase {
    const char16_t* Visual;
    const char16_t* Logical;
  };
  const TCase Cases[] = {
      {u"abc def", u"abc def"},
      // A right-to-left line: its rightmost word comes first, each word from its right end.
      {u"\u05D2\u05D1\u05D0 \u05D5\u05D4\u05D3", u"\u05D3\u05D4\u05D5 \u05D0\u05D1\u05D2"},
      // A number inside right-to-left text keeps its digits in order.
      {u"12 \u05D1\u05D0", u"\u05D0\u05D1 12"},
      // A right-to-left word inside a left-to-right line turns alone.
      {u"see \u05D1\u05D0 here", u"see \u05D0\u05D1 here"},
      // A left-to-right word inside a right-to-left line keeps its letters in order.
      {u"\u05D1\u05D0 ok \u05D3\u05D2", u"\u05D2\u05D3 ok \u05D0\u05D1"},
      // Every line on its own.
      {u"\u05D1\u05D0\r\u05D3\u05D2\nab", u"\u05D0\u05D1\r\u05D2\u05D3\nab"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(U8Text(PlainTextInReadingOrder(C.Visual)), U8Text(C.Logical)) << U8Text(C.Visual);
}

TEST(PdfText, IdentityCodedCollectionFontsReadTheirCIDsAsCharacters) {
  // A composite font on Identity-V or Identity-H, no ToUnicode: the collection's CIDs give the
  // characters (843, 845 and 3284 are "\u3042", "\u3044" and "\u65E5" in Japan1).
  struct TCase {
    const char* Encoding;
    const char* Ordering;
    bool Mapped;
  } Cases[] = {{"Identity-V", "Japan1", true}, {"Identity-H", "Japan1", true}, {"Identity-H", "Identity", false}};
  for (const TCase& C : Cases) {
    TPdfFixture F = PageFixture(Scale1 + "BT /F2 10 Tf 10 50 Td <034B034D0CD4> Tj ET", "/Font<</F2 6 0 R>>");
    F.Obj(6, std::string("<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/") + C.Encoding +
                 "/DescendantFonts[<</Type/Font/Subtype/CIDFontType2/BaseFont/X/CIDSystemInfo<</Registry(Adobe)/Ordering(" +
                 C.Ordering + ")/Supplement 1>>/DW 1000>>]>>");
    const std::string T = PlainText(F);
    EXPECT_EQ(T.find("\u3042\u3044\u65E5") != std::string::npos, C.Mapped) << C.Encoding << " " << C.Ordering << ": " << T;
  }
}

TEST(PdfText, ArabicPageTextReadsFromTheRight) {
  const std::string Dir = CorpusDir();
  if (Dir.empty()) GTEST_SKIP() << "the corpus is not present";
  auto D = std::make_unique<TPDFDocument>();
  D->FTextOnly = true;
  D->LoadFromBytes(ReadFile(Dir + "/ArabicCIDTrueType.pdf"));
  ASSERT_FALSE(D->Pages.empty());
  const String T = D->Pages.at(0)->AsText(nullptr);
  // The line's first word, then its last, each in the order its letters are read.
  const String First = u"\u0627\uFEE7\uFEEE\u0627\u0639", Last = u"\u0627\uFEDF\uFECC\uFEAE\uFE91\uFEF4\uFE94";
  EXPECT_EQ(T.substr(0, First.size()), First) << U8Text(T);
  const size_t Break = T.find(u'\r');
  ASSERT_NE(Break, String::npos) << U8Text(T);
  ASSERT_GE(Break, Last.size());
  EXPECT_EQ(T.substr(Break - Last.size(), Last.size()), Last) << U8Text(T);
}

}  // namespace
}  // namespace qv
