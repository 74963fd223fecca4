// The PDF canvas: page matrix, text objects and glyph runs, font keys and font files, fills
// and strokes, clips, states, links and pictures, checked on the content bytes.
#include <gtest/gtest.h>

#include "fonts/cmap_tables.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "canvas/path.h"
#include "fonts/opentype_tables.h"
#include "fonts/pdf_canvas.h"
#include "rtl/files.h"

using namespace qv;

namespace {

const char* const SansFile = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
const char* const SansFile2 = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

TBytes SansBytes() {
  for (const char* f : {SansFile, SansFile2})
    if (rtl::FileExists(rtl::UTF8ToUTF16(f))) return rtl::ReadAllBytes(rtl::UTF8ToUTF16(f));
  return TBytes();
}

std::string Text(const TBytes& B) { return std::string(B.begin(), B.end()); }

std::string F(double v) {
  rtl::TBytesStream S;
  THtPDFWriter W(S);
  W.Float(v);
  return Text(S.Bytes());
}

size_t Count(const std::string& S, const std::string& What) {
  size_t n = 0;
  for (size_t p = S.find(What); p != std::string::npos; p = S.find(What, p + What.size())) ++n;
  return n;
}

THtCanvasScene Page(int W = 794, int H = 1123) {
  THtCanvasScene S;
  S.Init(TRect(0, 0, W, H), nullptr);
  return S;
}

// A page with Liberation Sans for every family (or what Source gives).
struct TPage {
  THtPDFFontCollection Fonts;
  THtPDFImageList Images;
  std::unique_ptr<THtPDFCanvas> C;
  explicit TPage(bool Begin = true) {
    Fonts.FontSource = [](const String&, THtFontStyles) { return SansBytes(); };
    C = std::make_unique<THtPDFCanvas>(&Fonts, &Images);
    if (Begin) C->BeginScene(Page());
  }
  std::string Out() const { return Text(C->Data()); }
  THtFont* Font(float H, THtFontStyles S = {}) { return Fonts.GetFont(u"Arial", S, {}, H); }
};

class PDFCanvas : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SansBytes().empty()) GTEST_SKIP() << "Liberation Sans is not installed";
  }
};

TEST_F(PDFCanvas, PageStartsWithTheScaleFlipAndTranslation) {
  TPage P;
  EXPECT_EQ(P.Out(), "0.75 0 0 -0.75 0 842 cm ");
  TPage Q(false);
  Q.C->BeginScene(Page(794, 1000));  // 750 exactly
  EXPECT_EQ(Q.Out(), "0.75 0 0 -0.75 0 750 cm ");
}

TEST_F(PDFCanvas, TextOnOneLineSharesOneTextObject) {
  TPage P;
  THtFont* Fn = P.Font(16);
  THtTextStyle St;
  St.Color = 0xFF000000;
  P.C->DrawString(u"A", TRectF(10, 20, 30, 40), Fn, St, 1, -1);
  P.C->DrawString(u"B", TRectF(25, 20, 40, 40), Fn, St, 1, -1);
  std::string Want = "0.75 0 0 -0.75 0 842 cm q 1 0 0 -1 0 20 cm 0 0 0 rg BT /F0 16 Tf 10 " + F(-static_cast<THtFontPDF*>(Fn)->BaselineOffset) +
                     "Td [<0024>] TJ 15 0 Td [<0025>] TJ ";
  EXPECT_EQ(P.Out(), Want);
  // Another height, another top and a fill each close the object and open a new one.
  P.C->DrawString(u"C", TRectF(10, 20, 30, 40), P.Font(12), St, 1, -1);
  P.C->DrawString(u"D", TRectF(10, 60, 30, 80), P.Font(12), St, 1, -1);
  THtBrush B(0xFFFF0000);
  P.C->FillRectangle(&B, 0, 0, 5, 5);
  P.C->DrawString(u"E", TRectF(10, 60, 30, 80), P.Font(12), St, 1, -1);
  P.C->EndScene();
  std::string S = P.Out();
  EXPECT_EQ(Count(S, "BT "), 4u);
  EXPECT_EQ(Count(S, "ET Q\r"), 4u);
  EXPECT_NE(S.find("ET Q\r1 0 0 rg 0 0 5 5 re f "), std::string::npos) << S;
}

TEST_F(PDFCanvas, VerticalTextIsTurnedInATextObjectOfItsOwn) {
  TPage P;
  THtFont* Fn = P.Font(16);
  const std::string d = F(-static_cast<THtFontPDF*>(Fn)->BaselineOffset);
  THtTextStyle St;
  St.Color = 0xFF000000;
  St.WritingMode = wmVerticalRL;
  // The run's rectangle on the page: x 10 .. 30, y 20 .. 60. Turned clockwise about its top-left
  // corner and moved right by the font's height (16): text space x runs down the page from y 20,
  // its y to the right.
  P.C->DrawString(u"A", TRectF(10, 20, 30, 60), Fn, St, 1, -1);
  St.WritingMode = wmSidewaysLR;
  // Counter-clockwise: up the page from the bottom (60), glyph tops to the left (x 10).
  P.C->DrawString(u"B", TRectF(10, 20, 30, 60), Fn, St, 1, -1);
  St.WritingMode = wmHorizontalTB;
  P.C->DrawString(u"C", TRectF(10, 20, 30, 60), Fn, St, 1, -1);
  std::string Want = "0.75 0 0 -0.75 0 842 cm q 0 1 1 0 26 10 cm 0 0 0 rg BT /F0 16 Tf 10 " + d +
                     "Td [<0024>] TJ ET Q\rq 0 -1 -1 0 10 70 cm 0 0 0 rg BT /F0 16 Tf 10 " + d +
                     "Td [<0025>] TJ ET Q\rq 1 0 0 -1 0 20 cm 0 0 0 rg BT /F0 16 Tf 10 " + d + "Td [<0026>] TJ ";
  EXPECT_EQ(P.Out(), Want);
}

TEST_F(PDFCanvas, AnotherColourInsideATextObjectIsWrittenBeforeItsTd) {
  TPage P;
  THtFont* Fn = P.Font(16);
  THtTextStyle St;
  St.Color = 0xFF000000;
  P.C->DrawString(u"A", TRectF(10, 20, 30, 40), Fn, St, 1, -1);
  St.Color = 0xFFFF0000;
  P.C->DrawString(u"A", TRectF(20, 20, 30, 40), Fn, St, 1, -1);
  EXPECT_NE(P.Out().find("[<0024>] TJ 1 0 0 rg 10 0 Td [<0024>] TJ "), std::string::npos) << P.Out();
}

// Letter case is folded beyond ASCII too: one family, whatever the case of its letters.
TEST_F(PDFCanvas, FamilyCaseFoldsBeyondASCII) {
  TPage P;
  THtFont* A = P.Fonts.GetFont(u"\u00C4rial Sans", {}, {}, 16);
  EXPECT_EQ(P.Fonts.GetFont(u"\u00E4RIAL sans", {}, {}, 16), A);
  EXPECT_NE(P.Fonts.GetFont(u"Arial Sans", {}, {}, 16), A);
  EXPECT_EQ(P.Fonts.FontFileCount(), 2);
}

TEST_F(PDFCanvas, FontsAreKeyedByFamilyHeightAndStyleWithoutDecoration) {
  TPage P;
  THtFontStyles Bold{hfsBold}, BoldU{hfsBold, hfsUnderline};
  THtFont* A = P.Fonts.GetFont(u"Arial", Bold, {}, 16);
  THtFont* B = P.Fonts.GetFont(u"ARIAL", BoldU, {}, 16);
  EXPECT_EQ(A, B);
  EXPECT_TRUE(A->Style().Contains(hfsUnderline));
  THtFont* C = P.Fonts.GetFont(u"Arial", Bold, {}, 20);
  EXPECT_NE(A, C);
  EXPECT_EQ(C->RealName, u"F0");
  EXPECT_EQ(static_cast<THtFontPDF*>(C)->FontData, static_cast<THtFontPDF*>(A)->FontData);
  THtFont* D = P.Fonts.GetFont(u"Arial", {}, {}, 16);
  EXPECT_EQ(D->RealName, u"F1");
  EXPECT_EQ(P.Fonts.FontFileCount(), 2);
  // Heights are keyed by their text with two decimals, whatever height was asked before.
  EXPECT_EQ(P.Fonts.GetFont(u"Arial", Bold, {}, 16.004f), A);
  EXPECT_EQ(P.Fonts.GetFont(u"Arial", Bold, {}, 20), C);
  EXPECT_EQ(P.Fonts.GetFont(u"Arial", Bold, {}, 16), A);
  THtFont* E = P.Fonts.GetFont(u"Arial", Bold, {}, 16.5f);
  EXPECT_NE(E, A);
  EXPECT_EQ(P.Fonts.GetFont(u"arial", Bold, {}, 16.5f), E);
  EXPECT_EQ(P.Fonts.GetFont(u"Arial", {}, {}, 16.5f)->RealName, u"F1");
  EXPECT_EQ(P.Fonts.GetFont(u"Arial", {}, {}, 16), D);
  // Metrics from OS/2 at the pixel height.
  EXPECT_NEAR(A->Ascent, 1491.0f * 16 / 2048, 0.01);
  EXPECT_NEAR(A->Descent, 431.0f * 16 / 2048, 0.01);
  EXPECT_NEAR(A->LineHeight, A->Ascent + A->Descent + 307.0f * 16 / 2048, 0.01);
  // The baseline sits where the screen's text layout puts it: the hhea ascender, as Liberation
  // Sans does not ask for its typographic metrics.
  EXPECT_NEAR(static_cast<THtFontPDF*>(A)->BaselineOffset, 1854.0f * 16 / 2048, 0.01);
}

TEST_F(PDFCanvas, AFamilyWithoutAFileTakesLiberationSansAndWithoutThatFails) {
  TPage P;
  P.Fonts.FontSource = [](const String& Fam, THtFontStyles) {
    return Fam == u"Liberation Sans" ? SansBytes() : TBytes();
  };
  THtFont* Fn = P.Fonts.GetFont(u"No Such Family", {}, {}, 12);
  EXPECT_EQ(Fn->Family(), u"Liberation Sans");
  ASSERT_NE(static_cast<THtFontPDF*>(Fn)->FontData, nullptr);

  TPage Q;
  Q.Fonts.FontSource = [](const String&, THtFontStyles) { return TBytes(); };
  try {
    Q.Fonts.GetFont(u"No Such Family", {}, {}, 12);
    FAIL() << "no exception";
  } catch (const EHtFontException& e) {
    EXPECT_NE(std::string(e.what()).find("No Such Family"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Q.Fonts.FontFileCount(), 0);
}

TEST_F(PDFCanvas, CFFOutlinesAreEmbeddedAsTrueTypeAndAFontWithoutOutlinesIsRefused) {
  const char* Otf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
  if (!rtl::FileExists(rtl::UTF8ToUTF16(Otf))) GTEST_SKIP() << "no URW OpenType font";
  TBytes bytes = rtl::ReadAllBytes(rtl::UTF8ToUTF16(Otf));
  {
    TPage P;
    P.Fonts.FontSource = [&](const String&, THtFontStyles) { return bytes; };
    auto* Fn = static_cast<THtFontPDF*>(P.Fonts.GetFont(u"Nimbus Sans", {}, {}, 12));
    ASSERT_NE(Fn, nullptr);
    ASSERT_TRUE(Fn->FontData->OTFFont->Glyf);
    EXPECT_TRUE(Fn->FontData->OTFFont->IsTrueType());
    P.C->DrawString(u"AB", TRectF(0, 0, 10, 10), Fn, THtTextStyle(), 1, 2);
    uint32_t a = Fn->FontData->OTFFont->Cmap->CharToGlyph(u'A');
    ASSERT_GT(a, 0u);
    EXPECT_TRUE(Fn->FontData->OTFFont->IsGlyphUsed(int32_t(a)));
  }
  // The CFF table cut to four bytes: no program, no outlines.
  for (size_t i = 12; i + 16 <= bytes.size(); i += 16)
    if (bytes[i] == 'C' && bytes[i + 1] == 'F' && bytes[i + 2] == 'F' && bytes[i + 3] == ' ') {
      bytes[i + 12] = bytes[i + 13] = bytes[i + 14] = 0;
      bytes[i + 15] = 4;
      break;
    }
  TPage P;
  P.Fonts.FontSource = [&](const String&, THtFontStyles) { return bytes; };
  EXPECT_THROW(P.Fonts.GetFont(u"Nimbus Sans", {}, {}, 12), EHtFontException);
}

TEST_F(PDFCanvas, DrawnGlyphsAndCharactersAreRecorded) {
  TPage P;
  auto* Fn = static_cast<THtFontPDF*>(P.Font(16));
  P.C->DrawString(u"xBA", TRectF(0, 0, 10, 10), Fn, THtTextStyle(), 2, 2);
  TPDFFontData& D = *Fn->FontData;
  EXPECT_EQ(D.GIDMin, 36);
  EXPECT_EQ(D.GIDMax, 37);
  EXPECT_EQ(D.CIDMin, int32_t(u'A'));
  EXPECT_EQ(D.CIDMax, int32_t(u'x'));  // the whole text counts for the characters
  EXPECT_TRUE(D.OTFFont->IsGlyphUsed(36));
  EXPECT_TRUE(D.OTFFont->IsGlyphUsed(0));
  EXPECT_FALSE(D.OTFFont->IsGlyphUsed(91));  // "x" was not drawn
  EXPECT_TRUE(D.OTFFont->Glyf->Glyphs[36].Used);
  EXPECT_TRUE(D.OTFFont->Glyf->Glyphs[0].Used);
  EXPECT_FALSE(D.OTFFont->Glyf->Glyphs[91].Used);
  EXPECT_EQ(D.GlyphText[36], u"A");
  EXPECT_EQ(D.GlyphText[37], u"B");
}

TEST_F(PDFCanvas, ALigatureGlyphStandsForAllItsCharacters) {
  const char* DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!rtl::FileExists(rtl::UTF8ToUTF16(DejaVu))) GTEST_SKIP() << "DejaVu Sans is not installed";
  TPage P;
  P.Fonts.FontSource = [&](const String&, THtFontStyles) { return rtl::ReadAllBytes(rtl::UTF8ToUTF16(DejaVu)); };
  auto* Fn = static_cast<THtFontPDF*>(P.Font(16));
  P.C->DrawString(u"office", TRectF(0, 0, 100, 20), Fn, THtTextStyle(), 1, -1);
  // "ffi" becomes one glyph; the text of the run is still all there for extraction.
  String All;
  size_t Glyphs = 0;
  for (const auto& [g, t] : Fn->FontData->GlyphText) {
    All += t;
    ++Glyphs;
  }
  EXPECT_EQ(Glyphs, 4u);  // o, ffi, c, e
  EXPECT_EQ(All.size(), 6u);
  bool Lig = false;
  for (const auto& [g, t] : Fn->FontData->GlyphText) Lig |= t == u"ffi";
  EXPECT_TRUE(Lig);
}

TEST_F(PDFCanvas, RunsKeepSpacingAndComeInPiecesWhenLong) {
  TPage P;
  THtFont* Fn = P.Font(10);
  THtTextStyle St;
  St.LetterSpacing = 2;
  St.WordSpacing = 5;
  P.C->DrawString(u"H H", TRectF(0, 0, 10, 10), Fn, St, 1, -1);
  // Letter spacing with Tc; word spacing moves the glyph after the space by 5 px = 500/1000 em.
  EXPECT_NE(P.Out().find("2 Tc [<002B0003>-500 <002B>] TJ "), std::string::npos) << P.Out();
  // Kerning of the shaped run reaches the page: "AV" moves closer by the font's pair value.
  P.C->DrawString(u"AV", TRectF(0, 20, 10, 30), Fn, THtTextStyle(), 1, -1);
  std::string KS = P.Out();
  size_t K = KS.find("[<0024>");
  ASSERT_NE(K, std::string::npos) << KS;
  EXPECT_GT(std::atof(KS.c_str() + K + 7), 10.0) << KS;
  EXPECT_NE(KS.find("<0039>] TJ ", K), std::string::npos) << KS;

  TPage Q;
  String Long(10000, u'A');
  Q.C->DrawString(Long, TRectF(0, 0, 10, 10), Q.Font(10), THtTextStyle(), 1, -1);
  std::string S = Q.Out();
  EXPECT_EQ(Count(S, "] TJ "), 3u);
  EXPECT_EQ(Count(S, "0024"), 10000u);
}

// Right-to-left letters are written in visual order, also in a run not flagged right to left
// (the screen finds the direction from the text); Latin letters inside a right-to-left run keep
// their order, and a flagged run ends at its rectangle's right edge, as on the screen.
TEST_F(PDFCanvas, RightToLeftRunsAreInVisualOrder) {
  const String Hebrew = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";  // Liberation Sans has no Hebrew
  if (!rtl::FileExists(Hebrew)) GTEST_SKIP() << "DejaVu Sans is not installed";
  auto source = [Hebrew](const String&, THtFontStyles) { return rtl::ReadAllBytes(Hebrew); };
  TPage P;
  P.Fonts.FontSource = source;
  THtFont* Fn = P.Font(10);
  const TOTFFont& O = *static_cast<THtFontPDF*>(Fn)->FontData->OTFFont;
  ASSERT_TRUE(O.Cmap && O.Cmap->Format4);
  char hex[8];
  auto gid = [&](char32_t c) {
    std::snprintf(hex, sizeof hex, "%04X", unsigned(O.Cmap->Format4->CodeToGlyph(c)));
    return std::string(hex);
  };
  const std::string alef = gid(0x05D0), bet = gid(0x05D1);
  ASSERT_NE(alef, "0000");
  struct {
    const char16_t* Text;
    bool RTL;
    std::string Shown;
  } cases[] = {
      {u"\u05D0\u05D1", true, "[<" + bet + alef + ">] TJ "},
      {u"\u05D0\u05D1", false, "[<" + bet + alef + ">] TJ "},
      {u"AB \u05D0\u05D1", true, "[<" + bet + alef + "000300240025>] TJ "},
      {u"AB", true, "[<00240025>] TJ "},
      {u"AB", false, "[<00240025>] TJ "},
  };
  for (const auto& c : cases) {
    TPage Q;
    Q.Fonts.FontSource = source;
    THtTextStyle St;
    St.RTL = c.RTL;
    Q.C->DrawString(c.Text, TRectF(0, 0, 40, 10), Q.Font(10), St, 1, -1);
    const std::string S = Q.Out();
    EXPECT_NE(S.find(c.Shown), std::string::npos) << S;
    // Flagged runs end at x = 40: their start is 40 less their width; others start at 0.
    const size_t Td = S.find(" Td ");
    ASSERT_NE(Td, std::string::npos) << S;
    const size_t Start = S.rfind("Tf ", Td) + 3;
    const float X = std::stof(S.substr(Start, S.find(' ', Start) - Start));
    if (c.RTL) {
      EXPECT_GT(X, 5) << S;
      EXPECT_LT(X, 35) << S;
    } else {
      EXPECT_EQ(X, 0) << S;
    }
  }
}

// A run drawn again with the same face is shown as it was the first time only where its text,
// height, direction and word spacing agree: the same text at another size, in the other
// direction or with other word spacing is shaped and shown for them, and a text too long to be
// kept is shaped every time.
TEST_F(PDFCanvas, RunsDrawnAgainShowWhatAFreshPageShows) {
  const String DejaVu = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";  // Hebrew and kerning
  if (!rtl::FileExists(DejaVu)) GTEST_SKIP() << "DejaVu Sans is not installed";
  auto source = [DejaVu](const String&, THtFontStyles) { return rtl::ReadAllBytes(DejaVu); };
  String Long;
  for (int i = 0; i < 60; ++i) Long += u"AVo ";  // past the longest kept run
  struct {
    String Text;
    float Height;
    bool RTL;
    float WordSpacing;
  } draws[] = {
      {u"AVATAR Wo", 10, false, 0}, {u"AVATAR Wo", 20, false, 0}, {u"AVATAR Wo", 10, false, 0},
      {u"AB \u05D0\u05D1", 12, true, 0}, {u"AB \u05D0\u05D1", 12, false, 0}, {u"AB \u05D0\u05D1", 12, true, 0},
      {u"AVATAR Wo", 10, false, 3}, {u"AVATAR Wo", 10, false, 0}, {u"AVATAR Wo", 10, false, 3},
      {Long, 10, false, 0}, {Long, 14, false, 0}, {Long, 10, false, 0},
  };
  // Every text show of one draw, in order.
  auto shows = [](const std::string& S) {
    std::vector<std::string> out;
    for (size_t b = S.find("Td "); b != std::string::npos; b = S.find("Td ", b + 3)) {
      const size_t e = S.find("] TJ ", b);
      if (e == std::string::npos) break;
      out.push_back(S.substr(b + 3, e - b - 3));
    }
    return out;
  };
  TPage Shared;
  Shared.Fonts.FontSource = source;
  std::vector<std::string> again, fresh;
  float y = 0;
  for (const auto& d : draws) {
    THtTextStyle St;
    St.RTL = d.RTL;
    St.WordSpacing = d.WordSpacing;
    // Each draw on a line of its own, so that it opens its own text object.
    Shared.C->DrawString(d.Text, TRectF(0, y, 4000, y + 30), Shared.Font(d.Height), St, 1, -1);
    y += 40;
    TPage Q;
    Q.Fonts.FontSource = source;
    Q.C->DrawString(d.Text, TRectF(0, 0, 4000, 30), Q.Font(d.Height), St, 1, -1);
    for (const std::string& s : shows(Q.Out())) fresh.push_back(s);
  }
  again = shows(Shared.Out());
  ASSERT_EQ(again.size(), fresh.size());
  for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i], fresh[i]) << i;
  // The directions and the word spacings really do differ (sizes differ in the advances the
  // adjustments are made from).
  EXPECT_NE(fresh[3], fresh[4]);
  EXPECT_NE(fresh[6], fresh[7]);
}

TEST_F(PDFCanvas, UnderlineAndStrikeOutAreDrawn) {
  TPage P;
  THtTextStyle St;
  St.DecorationColor = 0xFF0000FF;
  THtFont* Fn = P.Fonts.GetFont(u"Arial", THtFontStyles{hfsUnderline, hfsStrikeOut}, {}, 16);
  P.C->DrawString(u"A", TRectF(10, 20, 30, 40), Fn, St, 1, -1);
  std::string S = P.Out();
  EXPECT_NE(S.find("0 0 1 RG 1  w 10 40 m 30 40 l S "), std::string::npos) << S;
  float Sy = 20 + static_cast<THtFontPDF*>(Fn)->BaselineOffset - Fn->StrikeoutPosition;
  EXPECT_NE(S.find("10 " + F(Sy) + "m 30 " + F(Sy) + "l S "), std::string::npos) << S;
}

TEST_F(PDFCanvas, GradientFillsClipAShadingAfterTheSavedState) {
  TPage P;
  THtBrush G(TRectF(0, 0, 100, 100), 0xFFFF0000, 0xFF0000FF, 90, TRectF(0, 0, 100, 100));
  G.Kind = hbGradient;
  P.C->FillRectangle(&G, 0, 0, 100, 50);
  P.C->FillEllipse(&G, 0, 0, 10, 10);
  std::string S = P.Out();
  // q stands before the path: a path object takes no state operators.
  EXPECT_NE(S.find("q 0 0 100 50 re W n /B0  sh Q "), std::string::npos) << S;
  EXPECT_NE(S.find("q 0 5 m "), std::string::npos) << S;
  EXPECT_NE(S.find("W n /B1  sh Q "), std::string::npos) << S;
  ASSERT_EQ(P.C->Brushes.size(), 2u);
  EXPECT_EQ(P.C->Brushes[0]->Kind, hbGradient);
  EXPECT_NE(P.C->Brushes[0].get(), &G);
}

TEST_F(PDFCanvas, StrokesWriteTheirStyleBeforeThePath) {
  TPage P;
  THtPen Pen(0xFF000000, 2);
  P.C->DrawRectangle(&Pen, 10, 10, 100, 50);
  EXPECT_EQ(P.Out().substr(24), "0 0 0 RG 2 w 11 11 98 48 re S ");
  {
    // A rounded rectangle is inset by half the pen too; its radii stay those asked for.
    TPage R;
    R.C->RoundRect(&Pen, TRectF(10, 10, 110, 60), 4, 4);
    std::string S = R.Out();
    EXPECT_NE(S.find(" 15 11 m 105 11 l "), std::string::npos) << S;
    EXPECT_NE(S.find(" 109 15 c 109 55 l "), std::string::npos) << S;
  }
  Pen.SetLineCap(lcRound);
  Pen.SetLineJoin(ljBevel);
  Pen.SetDashUnits({3, 1});
  P.C->DrawEllipse(&Pen, 0, 0, 4, 4);
  EXPECT_NE(P.Out().find("2 w 1 J 2 j [6 2 ] 0 d 0 2 m "), std::string::npos) << P.Out();
  // The dash offset is a length in pixels, as on the screen.
  Pen.SetDashOffset(5);
  P.C->DrawEllipse(&Pen, 0, 0, 4, 4);
  EXPECT_NE(P.Out().find("[6 2 ] 5 d 0 2 m "), std::string::npos) << P.Out();
  // Unchanged styles are not repeated.
  THtPen Plain(0xFF000000, 1);
  P.C->DrawLine(&Plain, 0, 0, 1, 1);
  P.C->DrawLine(&Plain, 0, 0, 2, 2);
  std::string S = P.Out();
  EXPECT_EQ(Count(S, " J "), 2u) << S;
}

TEST_F(PDFCanvas, PathsClipsAndStates) {
  TPage P;
  THtCustomPath Path;
  Path.MoveTo(1, 2);
  Path.LineTo(3, 4);
  Path.StartFigure();
  Path.CloseFigure();
  P.C->IntersectClip(&Path);
  P.C->IntersectClip(TRectF(5, 6, 15, 26));
  P.C->RestoreState();  // nothing saved: no Q
  P.C->SaveState();
  P.C->SaveState();
  P.C->RestoreState();
  P.C->EndScene();  // closes the state left open
  EXPECT_EQ(P.Out().substr(24), "1 2 m 3 4 l h W n 5 6 10 20 re W n q q Q Q ");
}

TEST_F(PDFCanvas, MatrixTransformsAreConcatenated) {
  TPage P;
  THtMatrixData M;
  M.Init(2, 0, 0, 2, 10, 20);
  P.C->MatrixTransform(M, true);
  EXPECT_EQ(P.Out().substr(24), "2 0 0 2 10 20 cm ");
}

TEST_F(PDFCanvas, LinksAreMappedToPageSpaceAndOnlySafeOnesKept) {
  TPage P;
  P.C->DrawLink(TRectF(0, 0, 100, 20), u"https://example.org/a", false);
  P.C->DrawLink(TRectF(0, 0, 100, 20), u"anchor", true);
  for (const char16_t* Bad : {u"javascript:alert(1)", u" JavaScript:x", u"file:///etc/passwd",
                              u"data:text/html,x", u"relative/page.html", u"#"})
    P.C->DrawLink(TRectF(0, 0, 1, 1), Bad, false);
  P.C->DrawLink(TRectF(0, 0, 1, 1), u"MAILTO:a@b.c", false);
  P.C->DrawLink(TRectF(0, 0, 1, 1), u"#part2", false);
  ASSERT_EQ(P.C->Annotations.size(), 3u);
  const THtPDFAnnotaion& A = *P.C->Annotations[0];
  EXPECT_FLOAT_EQ(A.R.Left, 0);
  EXPECT_FLOAT_EQ(A.R.Top, 827.25f);
  EXPECT_FLOAT_EQ(A.R.Right, 75);
  EXPECT_FLOAT_EQ(A.R.Bottom, 842.25f);
  EXPECT_EQ(A.Kind, plkURI);
  EXPECT_EQ(P.C->Annotations[1]->Destination, u"MAILTO:a@b.c");
  EXPECT_EQ(P.C->Annotations[2]->Kind, plkGoTo);
  EXPECT_EQ(P.C->Annotations[2]->Destination, u"part2");
  EXPECT_EQ(P.Out().substr(24), "");  // links write nothing
}

TEST_F(PDFCanvas, PicturesAreListedOncePerObject) {
  TBytes Png = rtl::ReadAllBytes(rtl::UTF8ToUTF16(std::string(QV_SOURCE_DIR) + "/tests/tools/fixtures/alpha.png"));
  TPage P;
  std::unique_ptr<THtImage> Own(THtImage::CreateFromBytes(Png, THtImagePDF::ClassRef()));
  int32_t i = P.Images.Add(std::unique_ptr<THtImagePDF>(static_cast<THtImagePDF*>(Own.release())));
  THtImage* Listed = P.Images.Items(i);
  P.C->DrawImage(Listed, TRectF(0, 0, 10, 20), 1);
  P.C->DrawImage(Listed, TRectF(0, 0, 10, 20), 1);
  EXPECT_EQ(P.Images.Count(), 1);
  std::unique_ptr<THtImage> Foreign(THtImage::CreateFromBytes(Png, THtImagePDF::ClassRef()));
  P.C->DrawImage(Foreign.get(), TRectF(0, 0, 10, 20), 1);
  P.C->DrawImage(Foreign.get(), TRectF(0, 0, 10, 20), 1);
  EXPECT_EQ(P.Images.Count(), 3);
  std::string S = P.Out();
  EXPECT_EQ(Count(S, "q 10 0 0 -20 0 20 cm /Im0  Do Q\r"), 2u) << S;
  EXPECT_EQ(Count(S, "/Im2  Do Q\r"), 1u);
  // A picture without data is not named on the page.
  THtImage Empty;
  P.C->DrawImage(&Empty, TRectF(0, 0, 1, 1), 1);
  EXPECT_EQ(P.Images.Count(), 3);
}

TEST_F(PDFCanvas, HostileValuesNeverWriteNanOrStrayStates) {
  TPage P;
  const float Nan = std::nanf(""), Inf = INFINITY;
  THtBrush B(0xFF000000);
  THtPen Pen(0xFF000000, Nan);
  P.C->FillRectangle(&B, Nan, Inf, -Inf, 1e30f);
  P.C->DrawLine(&Pen, Nan, 0, Inf, 0);
  P.C->DrawString(u"A", TRectF(Nan, Inf, 0, 0), P.Font(12), THtTextStyle(), 1, -1);
  P.C->DrawLink(TRectF(Nan, 0, Inf, 1), u"http://x", false);
  for (int i = 0; i < 10; ++i) P.C->RestoreState();
  P.C->EndScene();
  std::string S = P.Out();
  EXPECT_EQ(S.find("nan"), std::string::npos) << S;
  EXPECT_EQ(S.find("inf"), std::string::npos) << S;
  EXPECT_EQ(Count(S, "Q "), 0u) << S;
  EXPECT_TRUE(P.C->Annotations.empty());
}

TEST_F(PDFCanvas, TheClassRefusesUIUseAndMeasuresNothing) {
  const THtCanvasClass* C = THtPDFCanvas::ClassRef();
  EXPECT_THROW(C->AllFonts(), rtl::Exception);
  EXPECT_EQ(C->FontClass(), THtFontPDF::ClassRef());
  EXPECT_EQ(C->ImageClass(), THtImagePDF::ClassRef());
  TPage P;
  EXPECT_EQ(P.C->MeasureString(u"abc", P.Font(12), THtTextStyle(), 1, 1, 3), 0);
}

}  // namespace

// A character the face has no glyph for goes to the face the fallback source names: drawn with
// that face's glyph and text, the face asked for keeping the characters it has; the source is
// asked once per character, and a character no face has stays with the face asked for.
TEST_F(PDFCanvas, MissingCharactersAreDrawnInTheFallbackFace) {
  const char* DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!rtl::FileExists(rtl::UTF8ToUTF16(DejaVu))) GTEST_SKIP() << "DejaVu Sans is not installed";
  TPage P;
  P.Fonts.FontSource = [&](const String& Family, THtFontStyles) {
    return Family == u"Fallback" ? rtl::ReadAllBytes(rtl::UTF8ToUTF16(DejaVu)) : SansBytes();
  };
  int32_t Asked = 0;
  P.Fonts.FallbackSource = [&](const String&, THtFontStyles, uint32_t C) {
    ++Asked;
    return C == 0x2630 ? String(u"Fallback") : String();
  };
  auto* Base = static_cast<THtFontPDF*>(P.Font(16));
  ASSERT_EQ(Base->FontData->OTFFont->Cmap->CharToGlyph(0x2630), 0u) << "the base face has the test character";
  P.C->DrawString(u"a\u2630b\u2630", TRectF(0, 0, 100, 20), Base, THtTextStyle(), 1, 4);
  P.C->DrawString(u"\u2630\uE123", TRectF(0, 30, 100, 50), Base, THtTextStyle(), 1, 2);
  EXPECT_EQ(Asked, 2);  // U+2630 once, U+E123 once
  THtFontPDF* Fallback = P.Fonts.FallbackFont(*Base, 0x2630);
  ASSERT_TRUE(Fallback);
  EXPECT_EQ(Asked, 2);
  const uint32_t G = Fallback->FontData->OTFFont->Cmap->CharToGlyph(0x2630);
  ASSERT_GT(G, 0u);
  EXPECT_TRUE(Fallback->FontData->OTFFont->IsGlyphUsed(int32_t(G)));
  EXPECT_EQ(Fallback->FontData->GlyphText[uint16_t(G)], u"\u2630");
  const TPDFFontData& D = *Base->FontData;
  EXPECT_EQ(D.GlyphText.at(uint16_t(D.OTFFont->Cmap->CharToGlyph(u'a'))), u"a");
  EXPECT_EQ(D.GlyphText.at(uint16_t(D.OTFFont->Cmap->CharToGlyph(u'b'))), u"b");
  // Glyph 0 of the face asked for stands only for the character no face has.
  EXPECT_EQ(D.GlyphText.at(0), u"\uE123");
  // The pieces follow each other: two text objects in two resources on the first line.
  const std::string Out = P.Out();
  EXPECT_NE(Out.find("/" + rtl::UTF16ToUTF8(Fallback->RealName) + " 16 Tf"), std::string::npos) << Out;
}

// Every kind of painting with a translucent colour selects the alpha's graphics state inside a
// saved state it closes again; opaque painting writes none and the page records no alpha.
TEST_F(PDFCanvas, TranslucentPaintingSelectsItsAlphaAndRestoresIt) {
  THtCustomPath Path;
  Path.MoveTo(1, 2);
  Path.LineTo(3, 4);
  const struct {
    const char* What;
    std::function<void(THtPDFCanvas&, uint32_t)> Paint;
  } cases[] = {
      {"fill rectangle", [](THtPDFCanvas& C, uint32_t c) { THtBrush B(c); C.FillRectangle(&B, 0, 0, 5, 5); }},
      {"fill ellipse", [](THtPDFCanvas& C, uint32_t c) { THtBrush B(c); C.FillEllipse(&B, 0, 0, 5, 5); }},
      {"fill path", [&](THtPDFCanvas& C, uint32_t c) { THtBrush B(c); C.FillPath(&B, &Path); }},
      {"stroke path", [&](THtPDFCanvas& C, uint32_t c) { THtPen P(c, 1); C.DrawPath(&P, &Path); }},
      {"line", [](THtPDFCanvas& C, uint32_t c) { THtPen P(c, 1); C.DrawLine(&P, 0, 0, 5, 5); }},
      {"rectangle", [](THtPDFCanvas& C, uint32_t c) { THtPen P(c, 1); C.DrawRectangle(&P, 0, 0, 5, 5); }},
      {"ellipse", [](THtPDFCanvas& C, uint32_t c) { THtPen P(c, 1); C.DrawEllipse(&P, 0, 0, 5, 5); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.What);
    TPage P;
    k.Paint(*P.C, 0x80000000);
    std::string S = P.Out().substr(24);
    EXPECT_EQ(S.rfind("q /A128 gs ", 0), 0u) << S;
    EXPECT_EQ(S.substr(S.size() - 2), "Q ") << S;
    EXPECT_EQ(Count(S, "q "), Count(S, "Q "));
    EXPECT_EQ(P.C->Alphas, std::set<uint8_t>{128});
    TPage O;
    k.Paint(*O.C, 0xFF000000);
    EXPECT_EQ(O.Out().find("gs "), std::string::npos) << O.Out();
    EXPECT_TRUE(O.C->Alphas.empty());
  }
}

// Text of another alpha opens a text object of its own, whose Q ends the alpha.
TEST_F(PDFCanvas, TextOfAnotherAlphaHasATextObjectOfItsOwn) {
  TPage P;
  THtFont* Fn = P.Font(16);
  THtTextStyle St;
  St.Color = 0x40000000;
  P.C->DrawString(u"A", TRectF(10, 20, 30, 40), Fn, St, 1, -1);
  St.Color = 0xFF000000;
  P.C->DrawString(u"B", TRectF(25, 20, 40, 40), Fn, St, 1, -1);
  P.C->EndScene();
  std::string S = P.Out();
  EXPECT_EQ(Count(S, "BT "), 2u) << S;
  EXPECT_NE(S.find("q 1 0 0 -1 0 20 cm /A64 gs 0 0 0 rg BT "), std::string::npos) << S;
  EXPECT_NE(S.find("ET Q\rq 1 0 0 -1 0 20 cm 0 0 0 rg BT "), std::string::npos) << S;
  EXPECT_EQ(P.C->Alphas, std::set<uint8_t>{64});
}
