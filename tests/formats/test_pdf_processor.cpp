// The content-stream interpreter: the operator table, save and restore with the clip groups
// they close, the matrix, colours and colour spaces, line parameters, and content that is
// malformed or hostile.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "pdf_page_fixture.h"

namespace qv {
namespace {

TEST(PdfProcessor, TableHoldsEveryOperatorByItsFirstFourBytes) {
  const auto& T = PDFCommandTable();
  // The exact count fails when an operator is added or removed, or when two names share their
  // first four characters and one replaces the other.
  EXPECT_EQ(T.size(), 73u);
  for (const char16_t* Name : {u"q", u"re", u"f*", u"W*", u"SCN", u"scn", u"BDC", u"Lang", u"\"", u"'", u"d1"}) {
    auto It = T.find(PDFCommandCode(Name));
    ASSERT_NE(It, T.end()) << U8Text(Name);
    EXPECT_EQ(It->second.Name, Name);
    EXPECT_NE(It->second.Handler, nullptr);
  }
  // Only four bytes count: ActualText is found by "Actu".
  EXPECT_EQ(T.at(PDFCommandCode(u"Actu")).Name, u"ActualText");
  // ID and EI only mark off the data of an inline image, so they must not be found as operators of
  // their own.
  EXPECT_EQ(T.count(PDFCommandCode(u"ID")), 0u);
  EXPECT_EQ(T.count(PDFCommandCode(u"EI")), 0u);
}

TEST(PdfProcessor, SaveScaleRestoreGivesBackThePageMatrix) {
  TPageRun R("q 2 0 0 2 0 0 cm Q");
  R.Run();
  const THtMatrixData& M = R.Document->Pages[0]->PageMatrix;
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(R.State().CTM.Data[i], M.Data[i]) << i;
  TPageRun S("2 0 0 2 10 0 cm");
  S.Run();
  // The new matrix is applied before the page matrix. The scale doubles a11, while the shift of 10
  // is scaled by the page matrix alone and not by the 2.
  EXPECT_FLOAT_EQ(S.State().CTM.a11(), 2 * M.a11());
  EXPECT_FLOAT_EQ(S.State().CTM.a31(), M.a31() + 10 * M.a11());
}

TEST(PdfProcessor, RestoreWithoutSaveClosesEveryOpenGroupAndResets) {
  // There is no q, so the restores have no saved state to return to. They close both clip groups
  // and go back to the starting state: black fill and the page matrix.
  TPageRun R("1 0 0 rg 0 0 100 100 re W n 0 0 50 50 re W n 0 0 10 10 re f Q Q Q 0 0 5 5 re f");
  R.Run();
  EXPECT_EQ(R.Output->ClipDepth, 0);
  const std::string G = R.Graphics();
  // The inner group holds a single path, which carries its clip itself.
  EXPECT_EQ(Occurrences(G, "clip-path=\"url(#"), 2u) << G;
  EXPECT_EQ(Occurrences(G, "</g>"), 1u) << G;
  // The fill after the restores is outside the groups, black again and still in page pixels.
  EXPECT_GT(G.find("fill=\"#000000\" d=\"M0 133.33h6.6667 v-6.6667"), G.rfind("</g>")) << G;
  EXPECT_EQ(R.State().FillColor, 0xFF000000u);
}

TEST(PdfProcessor, RestoreDropsAPendingClipAndClosesOnlyItsOwnGroups) {
  // The clip of 2 x 2 is still pending when its Q comes and leaves no trace. The next Q ends the
  // 50 x 50 clip, and the last fill lands in the 100 x 100 group opened before the first q.
  TPageRun R("0 0 100 100 re W n 0 0 9 9 re f q 0 0 50 50 re W n 1 1 1 1 re f q 2 2 2 2 re W n Q Q 3 3 3 3 re f");
  R.Run();
  EXPECT_EQ(R.Output->ClipDepth, 1);
  EXPECT_TRUE(R.Output->PendingClip.empty());
  const std::string G = R.Graphics();
  EXPECT_EQ(Occurrences(G, "<clipPath "), 2u) << G;  // the third clip was never used
  // The outer group is still open when the content ends and closes with the page.
  EXPECT_EQ(Occurrences(G, "<g "), 1u) << G;
  EXPECT_EQ(G.substr(G.size() - 4), "</g>") << G;
  // The last fill starts at 3 points: 3 * 4/3 = 4 across and 133.33 - 4 = 129.33 down.
  EXPECT_LT(G.find("M4 129.33"), G.rfind("</g>")) << G;
}

TEST(PdfProcessor, ColourOperatorsRoundAndSetTheirSpaceKind) {
  struct {
    const char* Content;
    uint32_t Fill, Stroke;
    uint8_t FillKind, StrokeKind;
  } Cases[] = {
      {"0.5 g 0.5 G", 0xFF808080u, 0xFF808080u, pcsDeviceGray, pcsDeviceGray},
      {"1 0 0 rg 0 0 1 RG", 0xFFFF0000u, 0xFF0000FFu, pcsDeviceRGB, pcsDeviceRGB},
      {"0.2 0.4 0.6 rg 0.2 0.4 0.6 RG", 0xFF336699u, 0xFF336699u, pcsDeviceRGB, pcsDeviceRGB},
      {"0 0 0 1 k 1 0 0 0 K", CMYKToColor(0xFF000000u), CMYKToColor(0xFFu), pcsDeviceCMYK, pcsDeviceCMYK},
      // Out of range and wrongly typed operands.
      {"2 g -1 G", 0xFFFFFFFFu, 0xFF000000u, pcsDeviceGray, pcsDeviceGray},
      {"/Name g (s) 1 0 RG", 0xFF000000u, 0xFF000000u, pcsUnknown, pcsUnknown},
      {"/DeviceRGB cs 0 1 0 sc /DeviceGray CS 0.5 SC", 0xFF00FF00u, 0xFF808080u, pcsDeviceRGB, pcsDeviceGray},
      {"0 1 0 sc 0.5 SCN", 0xFF00FF00u, 0xFF808080u, pcsUnknown, pcsUnknown},
  };
  // Components are clamped to 0..1 and rounded: 0.5 * 255 = 127.5 gives 0x80, and 0.2 gives 0x33.
  // An operator with a wrongly typed operand changes neither colour nor kind. Without a cs, sc
  // goes by the number of operands, three for RGB and one for gray, and the kind stays unknown.
  for (const auto& C : Cases) {
    TPageRun R(C.Content);
    R.Run();
    EXPECT_EQ(R.State().FillColor, C.Fill) << C.Content;
    EXPECT_EQ(R.State().StrokeColor, C.Stroke) << C.Content;
    EXPECT_EQ(R.State().FillSpaceKind, C.FillKind) << C.Content;
    EXPECT_EQ(R.State().StrokeSpaceKind, C.StrokeKind) << C.Content;
  }
}

TEST(PdfProcessor, ColourSpaceByResourceNameKeepsTheSpaceObject) {
  // CS0 is an array with a profile stream, CS1 just another name for a device space, and CS2 a
  // palette of two entries, red and green.
  const std::string Res =
      "/ColorSpace<</CS0[/ICCBased 9 0 R]/CS1/DeviceCMYK/CS2[/Indexed/DeviceRGB 1<FF000000FF00>]>>";
  TPdfFixture F = PageFixture("/CS0 cs /CS1 CS", Res);
  F.Obj(9, "<</N 3/Length 0>>\nstream\n\nendstream");
  TPageRun R(F);
  R.Run();
  // The kind only tells device spaces apart. For another space it stays unknown and FillSpace
  // points to the array from the resources.
  EXPECT_EQ(R.State().FillSpaceKind, pcsUnknown);
  auto* A = dynamic_cast<TPDFArray*>(R.State().FillSpace);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->Items(0)->GetAsText(), u"ICCBased");
  EXPECT_EQ(R.State().StrokeSpaceKind, pcsDeviceCMYK);
  // A device space named directly needs no resources, so there is no object to keep.
  TPageRun D("/DeviceRGB cs");
  D.Run();
  EXPECT_EQ(D.State().FillSpaceKind, pcsDeviceRGB);
  EXPECT_EQ(D.State().FillSpace, nullptr);
  // Colours in a space from the resources.
  TPageRun I(PageFixture("/CS2 cs 1 sc /CS0 CS 0 0 1 SC", Res));
  I.Run();
  EXPECT_EQ(I.State().FillColor, 0xFF00FF00u);
  EXPECT_EQ(I.State().StrokeColor, 0xFF0000FFu);
}

TEST(PdfProcessor, ResourcesComeFromTheNearestAncestorThatHasThem) {
  TPdfFixture F = PageFixture("/CS0 cs 1 sc 0 0 10 10 re f");
  // The page hangs under node 5, which has no resources either, so the search has to climb two
  // levels to node 2.
  F.Obj(2, "<</Type/Pages/Kids[5 0 R]/Count 1/Resources<</ColorSpace<</CS0[/Indexed/DeviceRGB 1<FF0000 00FF00>]>>>>>>")
      .Obj(5, "<</Type/Pages/Parent 2 0 R/Kids[3 0 R]/Count 1>>")
      .Obj(3, "<</Type/Page/Parent 5 0 R/MediaBox[0 0 200 100]/Contents 4 0 R>>");
  const std::string H = PageHTML(F);
  EXPECT_NE(H.find("fill=\"#00ff00\""), std::string::npos) << H;
  // The page's own resources win.
  F.Obj(3, "<</Type/Page/Parent 5 0 R/MediaBox[0 0 200 100]/Contents 4 0 R/Resources<<>>>>");
  EXPECT_EQ(PageHTML(F).find("#00ff00"), std::string::npos);
}

TEST(PdfProcessor, LineParametersAreKept) {
  struct {
    const char* Content;
    THtPenStyle Style;
    std::vector<float> Dashes;
    float Phase;
  } Cases[] = {
      {"[] 0 d", hpsSolid, {}, 0},          {"[3] 0 d", hpsDash, {3}, 0},
      {"[3 3] 1 d", hpsDash, {3, 3}, 1},    {"[6 2] 0 d", hpsDashDot, {6, 2}, 0},
      {"[0 0] 0 d", hpsSolid, {}, 0},       {"[3 -1] 0 d", hpsSolid, {}, 0},  // void pattern: ignored
      {"3 d", hpsSolid, {}, 0},             {"[3 (x)] 0 d", hpsSolid, {}, 0},
  };
  // One length or two equal ones count as dashes, two unequal ones as dash-dot. A missing phase or
  // a string among the lengths leaves the line solid with no dashes stored, just as a void pattern
  // does.
  for (const auto& C : Cases) {
    TPageRun R(C.Content);
    R.Run();
    EXPECT_EQ(R.State().DashStyle, C.Style) << C.Content;
    EXPECT_EQ(R.State().DashArray, C.Dashes) << C.Content;
    EXPECT_EQ(R.State().DashPhase, C.Phase) << C.Content;
  }
  // The numbers map to the enum values, j 1 to a round join and J 2 to a square cap. Width 0 is
  // kept as 0; making it one pixel is left to the writing of the stroke.
  TPageRun J("1 j 2 J 7 M 0 w");
  J.Run();
  EXPECT_EQ(J.State().LineJoin, ljRound);
  EXPECT_EQ(J.State().LineCap, lcSquare);
  EXPECT_EQ(J.State().MiterLimit, 7);
  EXPECT_EQ(J.State().LineWidth, 0);
}

TEST(PdfProcessor, UnknownOperatorsAndBadOperandsAreSkippedAndTheRestDrawn) {
  // The first operators are unknown or short of operands. "bar" stands between a rectangle and its
  // f, so an unknown name must not drop the current path. A name among the operands of re spoils
  // only that rectangle, and the blue one after it is drawn.
  const std::string H = PageHTML(
      "1 0 0 rg foo 5 re 1 2 v 3 y (x) 0 m 0 0 10 10 re bar f 0 0 1 rg /N 1 2 3 re 0 0 20 20 re f");
  EXPECT_NE(H.find("fill=\"#ff0000\""), std::string::npos) << H;
  EXPECT_NE(H.find("fill=\"#0000ff\""), std::string::npos) << H;
}

TEST(PdfProcessor, InlineImageDataIsNotReadAsOperators) {
  // The image data holds a complete rectangle and fill. Only the 5 x 5 square after EI may be
  // painted. The Q behind EI has no matching q, and the drawing after it has to go on regardless.
  const std::string H = PageHTML("BI /W 4 /H 1 /BPC 8 /CS /G ID \n0 0 9 9 re f EI Q\n1 0 0 rg 0 0 5 5 re f");
  EXPECT_EQ(Occurrences(H, "<path"), 1u) << H;
  EXPECT_NE(H.find("#ff0000"), std::string::npos) << H;
}

TEST(PdfProcessor, HostileNumbersNeverReachThePathData) {
  // Two scalings by 1e38 multiply to far more than a float can hold, and 1e400 is beyond a double
  // too.
  const std::string H = PageHTML(
      "1e38 0 0 1e38 0 0 cm 1e38 0 0 1e38 0 0 cm 0 0 m 1e39 -1e39 l 99999999999 1 l S "
      "1 0 0 1 0 0 cm 0 0 1e400 1e400 re f");
  // The search covers the whole page, looking for infinities, NaN and exponent notation. The check
  // after it makes sure the numbers were not avoided by drawing nothing.
  for (const char* Bad : {"inf", "nan", "e+", "e3"}) EXPECT_EQ(H.find(Bad), std::string::npos) << Bad << H;
  EXPECT_NE(H.find("<path"), std::string::npos) << H;
}

TEST(PdfProcessor, SavesBeyondTheBoundStillPairWithTheirRestores) {
  std::string C;
  // Ten saves more than the stack takes. The red set at the deepest level has to be gone after the
  // last Q, with the stack empty.
  const int32_t N = TPDFProcessor::MaxSavedStates + 10;
  for (int32_t i = 0; i < N; ++i) C += "q ";
  C += "1 0 0 rg ";
  for (int32_t i = 0; i < N; ++i) C += "Q ";
  TPageRun R(C);
  R.Run();
  EXPECT_EQ(R.Processor->StateStack->Count(), 0);
  EXPECT_EQ(R.State().FillColor, 0xFF000000u);
}

TEST(PdfProcessor, PagesDrawOnSeveralThreadsAtOnce) {
  // The operator table is only read after it is built: documents on different threads draw
  // alike.
  const TPdfFixture F = PageFixture("1 0 0 rg 0 0 10 10 re W n 0 0 5 5 re f 2 w 0 0 m 9 9 l S q 0.5 g Q");
  // The single-threaded result comes first, so the operator table has been built before the
  // threads start.
  const std::string Expected = PageHTML(F);
  std::string Got[4];
  std::vector<std::thread> Threads;
  // The captured reference is to the array element, so each thread writes a string of its own and
  // no lock is needed. The results are compared only after the joins.
  for (auto& G : Got) Threads.emplace_back([&F, &G] { G = PageHTML(F); });
  for (auto& T : Threads) T.join();
  for (const auto& G : Got) EXPECT_EQ(G, Expected);
}

TEST(PdfProcessor, APageThatFailsKeepsWhatItDrewAndTheNextPageGoesOn) {
  // The colour-space resources are a stream keyword where a value belongs: reading them raises.
  TPdfFixture F = PageFixture("1 0 0 rg 0 0 5 5 re f /CS0 cs 0 0 1 rg 9 9 5 5 re f", "/ColorSpace 7 0 R");
  F.Obj(7, "stream\nxx\nendstream")
      .Obj(2, "<</Type/Pages/Kids[3 0 R 5 0 R]/Count 2>>")
      .Obj(5, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Contents 6 0 R>>")
      .Obj(6, "<</Length 20>>\nstream\n0 1 0 rg 1 1 1 1 re f\nendstream");
  auto D = LoadPdf(F.Bytes());
  ASSERT_EQ(D->PartCount(), 2);
  const std::string First = U8Text(D->Pages[0]->AsHTML());
  EXPECT_NE(First.find("#ff0000"), std::string::npos) << First;
  EXPECT_EQ(First.find("#0000ff"), std::string::npos) << First;
  // The second page uses no colour-space resources, so it can only fail if the first page's error
  // spreads.
  const std::string Second = U8Text(D->Pages[1]->AsHTML());
  EXPECT_NE(Second.find("#00ff00"), std::string::npos) << Second;
}

TEST(PdfProcessor, TextOnlyDocumentsRunNoGraphics) {
  auto D = std::make_unique<TPDFDocument>();
  // The flag has to be set before loading, which is why the document is built by hand here instead
  // of through the fixture's run.
  D->SetTextOnly(true);
  D->LoadFromBytes(PageFixture("1 0 0 rg 0 0 10 10 re f").Bytes());
  TPDFPage* P = D->Pages.at(0).get();
  TPDFOutput O(D.get(), P);
  // The processor is handed ContentData, so the contents have to be loaded before it is
  // constructed.
  P->LoadContents();
  TPDFProcessor Proc(P->ContentData, P, P->GetResources(), &O);
  Proc.Run(P->PageMatrix);
  // The content has a complete fill, so the empty list shows that painting was skipped and not
  // that there was nothing to paint.
  EXPECT_TRUE(O.Records.empty());
}

}  // namespace
}  // namespace qv
