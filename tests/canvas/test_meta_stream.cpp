// The byte form of recorded drawings: exact bytes of the small cases, every record kind
// written, read and written again to the same bytes, and hostile streams.
#include <gtest/gtest.h>

#include <cstring>

#include "canvas/font_collection.h"
#include "canvas/meta_stream.h"
#include "meta_test_support.h"

namespace qv::test {
namespace {

class MetaStream : public ::testing::Test {
 protected:
  void SetUp() override { Fonts.reset(TRecImgCanvas::ClassRef()->CreateFontCollection()); }
  const THtCanvasClass* CC = TRecImgCanvas::ClassRef();
  std::unique_ptr<THtFontCollection> Fonts;

  THtMetaList* Load(const TBytes& B) {
    auto* L = new THtMetaList(true);
    TBytesStream S(B);
    L->LoadfromStream(S, CC, Fonts.get());
    return L;
  }
};

TEST_F(MetaStream, SmallCasesHaveTheirExactBytes) {
  THtMetaList Empty(true);
  EXPECT_EQ(HexBytes(StreamBytes(Empty)), "00 00 00 00");
  std::unique_ptr<THtMetaList> Back(Load(StreamBytes(Empty)));
  EXPECT_EQ(Back->Count(), 0);

  THtMetaList One(true);
  One.Add(new THtMetaStateRec(true));
  EXPECT_EQ(HexBytes(StreamBytes(One)), "01 00 00 00 06 00 01");

  // Links and shadows are written as a bare code 0 and dropped on reading.
  THtMetaList LS(true);
  LS.Add(new THtMetaLinkRec(TRectF(0, 0, 5, 5), u"#x", true));
  LS.Add(new THtMetaStateRec(false));
  LS.Add(new THtMetaShadowRec(nullptr, THtShadowProps()));
  EXPECT_EQ(HexBytes(StreamBytes(LS)), "03 00 00 00 00 00 06 00 00 00 00");
  Back.reset(Load(StreamBytes(LS)));
  ASSERT_EQ(Back->Count(), 1);
  EXPECT_NE(dynamic_cast<THtMetaStateRec*>(Back->GetRec(0)), nullptr);
}

TEST_F(MetaStream, MatrixFlagIsByte24AndTextStyleIs56Bytes) {
  THtMatrixData M;
  M.Init(2, 0, 0, 3, 0, 0);
  ASSERT_EQ(M.Flags, mfScale);
  THtMetaList L(true);
  L.Add(new THtMetaMatrixRec(M));
  TBytes B = StreamBytes(L);
  ASSERT_EQ(B.size(), 4u + 2 + 28);
  EXPECT_EQ(B[6 + 24], 2);
  EXPECT_EQ(B[6 + 25] | B[6 + 26] | B[6 + 27], 0);

  THtTextStyle S;
  S.Opacity = 0.5f;
  S.DecorationColor = 0xFF112233;
  S.WritingMode = wmVerticalLR;
  S.FontFeatures = u"liga";
  TBytesStream TS;
  MetaWriteTextStyle(TS, S);
  TBytes T = TS.Bytes();
  ASSERT_EQ(T.size(), 56u);
  uint32_t dc;
  std::memcpy(&dc, T.data() + 24, 4);
  EXPECT_EQ(dc, 0xFF112233u);
  EXPECT_EQ(T[44], 2);
  TBytesStream In(T);
  TMetaReader R(In);
  THtTextStyle Back = R.TextStyle();
  EXPECT_EQ(Back.Opacity, 0.5f);
  EXPECT_EQ(Back.WritingMode, wmVerticalLR);
  EXPECT_TRUE(Back.FontFeatures.empty());
}

// One record of every kind that is stored, with tools that exercise the blocks.
void FillAllKinds(THtMetaList& L, THtFontCollection& Fonts) {
  THtFont* F = Fonts.GetFont(u"Arial", THtFontStyles{hfsBold}, {}, 16);
  THtTextStyle TS;
  TS.Color = 0xFF000000;
  L.Add(new THtMetaTextRec(u"Hallo Welt", TRectF(1, 2, 80, 20), F, TS));
  THtCustomPath P;
  P.MoveTo(0, 0);
  P.LineTo(10, 0);
  P.LineTo(10, 10);
  P.CloseFigure();
  THtBrush G(TRectF(0, 0, 10, 10), 0, 0, 45, TRectF(0, 0, 10, 10));
  G.SetGradientColors({0, 1}, {0xFFFF0000, 0xFF0000FF});
  L.Add(new THtMetaPathRec(&P, &G, nullptr, true));
  THtPen Dashed(0xFF00FF00, 2);
  Dashed.SetStyle(hpsDash);
  Dashed.SetDashUnits({3, 1});
  Dashed.SetLineCap(lcRound);
  L.Add(new THtMetaPathRec(&P, nullptr, &Dashed, false));
  L.Add(new THtMetaLineRec(&Dashed, 0, 1, 2, 3));
  TBytesImage Img;
  Img.LoadFromBytes({7, 9, 1, 2, 3}, false);
  L.Add(new THtMetaImageRec(&Img, TRectF(0, 0, 7, 9), TRectF(5, 5, 12, 14), 0.75f));
  THtMatrixData M;
  M.Init(1, 0, 0, 1, 5, 6);
  L.Add(new THtMetaMatrixRec(M));
  L.Add(new THtMetaStateRec(true));
  L.Add(new THtMetaClipRec(TRectF(0, 0, 50, 50), nullptr));
  THtCustomPath CP(true);
  CP.AddRectangle(1, 1, 4, 4);
  L.Add(new THtMetaClipRec(TRectF(), &CP));
  THtBrush Radial(1, 2, 3, 4, 5, 6, 7, THtMatrixData::Identity());
  Radial.SetGradientColors({0, 1}, {0xFF000000, 0xFFFFFFFF});
  L.Add(new THtMetaEllipseRec(1, 2, 3, 4, &Radial, nullptr));
  L.Add(new THtMetaEllipseRec(1, 2, 3, 4, nullptr, &Dashed));
  THtBrush Solid(0xFF123456);
  THtPen Plain(0xFF654321, 1.5f);
  L.Add(new THtMetaRectRec(1, 2, 3, 4, &Solid, nullptr));
  L.Add(new THtMetaRectRec(1, 2, 3, 4, nullptr, &Plain));
  L.Add(new THtMetaRectRec(1, 2, 3, 4, &G, nullptr));
  auto* RR = static_cast<THtMetaRectRec*>(L.Add(new THtMetaRectRec(1, 2, 3, 4, nullptr, &Dashed)));
  RR->Rounded = true;
  RR->Rx = RR->Ry = 2;
  L.Add(new THtMetaStateRec(false));
  // The image is about to go away with this function: keep its bytes.
  L.Unify();
}

TEST_F(MetaStream, EveryKindRoundTripsToTheSameBytes) {
  THtMetaList L(true);
  FillAllKinds(L, *Fonts);
  TBytes First = StreamBytes(L);
  std::unique_ptr<THtMetaList> Back(Load(First));
  EXPECT_EQ(Back->Count(), L.Count());
  EXPECT_EQ(StreamBytes(*Back), First);

  // Pen dashes come back as stored (pen-width units), not divided by the width again.
  auto* Line = dynamic_cast<THtMetaLineRec*>(Back->GetRec(3));
  ASSERT_NE(Line, nullptr);
  EXPECT_EQ(Line->Pen->Dashes, (TSingleArray{3, 1}));
  EXPECT_EQ(Line->Pen->Style(), hpsDash);
  EXPECT_EQ(Line->Pen->LineCap(), lcRound);
  // A rectangle record stored without Fill strokes.
  auto* Stroked = dynamic_cast<THtMetaRectRec*>(Back->GetRec(12));
  ASSERT_NE(Stroked, nullptr);
  EXPECT_TRUE(Stroked->Stroke);
  EXPECT_EQ(Stroked->PenColor, 0xFF654321u);
  // Text comes back with a font of the collection and its style.
  auto* T = dynamic_cast<THtMetaTextRec*>(Back->GetRec(0));
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->Text, u"Hallo Welt");
  ASSERT_NE(T->Font, nullptr);
  EXPECT_TRUE(T->FontStyle.Contains(hfsBold));
  EXPECT_EQ(T->Font->Height(), 16);
  // A loaded image belongs to its record and has the stored bytes.
  auto* I = dynamic_cast<THtMetaImageRec*>(Back->GetRec(4));
  ASSERT_NE(I, nullptr);
  EXPECT_TRUE(I->FImageSelfCreated);
  EXPECT_EQ(GetImageBytes(I->Image), (TBytes{7, 9, 1, 2, 3}));
}

TEST_F(MetaStream, DerivedRecordsLoadAsTheirParents) {
  THtFont* F = Fonts->GetFont(u"Arial", {}, {}, 12);
  THtTextStyle TS;
  TS.Color = 0xFF000000;
  THtBrush Fill(0xFFFF0000);
  THtMetaList L(true);
  L.Add(new THtMetaTextExRec(u"x", TRectF(0, 0, 5, 5), F, TS, {1, 2}, &Fill, nullptr));
  TBytesImage Img;
  Img.LoadFromBytes({4, 4, 0}, false);
  TElementBackground Bg;
  L.Add(new THtMetaFillImageRec(TRectF(0, 0, 20, 20), &Img, 1, 2, Bg, 1, 0));
  L.Unify();
  std::unique_ptr<THtMetaList> Back(Load(StreamBytes(L)));
  ASSERT_EQ(Back->Count(), 2);
  EXPECT_EQ(typeid(*Back->GetRec(0)), typeid(THtMetaTextRec));
  EXPECT_EQ(typeid(*Back->GetRec(1)), typeid(THtMetaImageRec));
  EXPECT_EQ(static_cast<THtMetaImageRec*>(Back->GetRec(1))->RSource, TRectF());
  // The former fill image is drawn once into its rectangle.
  RecLog().clear();
  TRecImgCanvas C;
  C.BeginScene(RecScene(100, 100));
  Back->Play(C, 1);
  EXPECT_EQ(RecLines("DrawImage"), (std::vector<std::string>{"DrawImage 0,0,20,20"}));
}

TEST_F(MetaStream, ImageBrushIsStoredAsSolidAndEmptyDashesStayEmpty) {
  THtBrush B(0xFF00AA00);
  B.Kind = hbImage;
  THtMetaList L(true);
  L.Add(new THtMetaEllipseRec(0, 0, 4, 4, &B, nullptr));
  THtPen P(0xFF000000, 3);
  L.Add(new THtMetaEllipseRec(0, 0, 4, 4, nullptr, &P));
  std::unique_ptr<THtMetaList> Back(Load(StreamBytes(L)));
  auto* E = static_cast<THtMetaEllipseRec*>(Back->GetRec(0));
  EXPECT_EQ(E->Brush->Kind, hbSolid);
  EXPECT_EQ(E->Brush->Color(), 0xFF00AA00u);
  EXPECT_TRUE(static_cast<THtMetaEllipseRec*>(Back->GetRec(1))->Pen->Dashes.empty());
}

TEST_F(MetaStream, LoadingAppendsToTheList) {
  THtMetaList L(true);
  L.Add(new THtMetaStateRec(true));
  TBytes B = StreamBytes(L);
  TBytesStream S(B);
  L.LoadfromStream(S, CC, Fonts.get());
  EXPECT_EQ(L.Count(), 2);
}

TEST_F(MetaStream, TruncatedStreamsKeepCompletedRecordsOrFail) {
  THtMetaList L(true);
  FillAllKinds(L, *Fonts);
  TBytes Full = StreamBytes(L);
  // Every prefix: the records completed so far or an error, never a crash or a leak.
  for (size_t n = 0; n < Full.size(); ++n) {
    TBytes Part(Full.begin(), Full.begin() + long(n));
    THtMetaList Back(true);
    TBytesStream S(Part);
    EXPECT_THROW(Back.LoadfromStream(S, CC, Fonts.get()), EHtMetaStreamError) << n;
    EXPECT_LT(Back.Count(), L.Count());
  }
}

TEST_F(MetaStream, HostileCountsAndCodes) {
  struct Case {
    const char* Name;
    TBytes Bytes;
    int32_t Records;  // -1: an error
  };
  const Case Cases[] = {
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}, -1},
      {"huge count, nothing there", {0xFF, 0xFF, 0xFF, 0x7F}, -1},
      // a state record, then code 10: reading ends, the state record stays
      {"code above 9", {3, 0, 0, 0, 6, 0, 1, 10, 0, 6, 0, 1}, 1},
      // a text record whose string claims two billion code units
      {"huge string", {1, 0, 0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0x41, 0}, -1},
      {"negative string", {1, 0, 0, 0, 1, 0, 0xFE, 0xFF, 0xFF, 0xFF}, -1},
      // an image record whose byte block claims more than is there
      {"huge bytes",
       {1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x10},
       -1},
  };
  for (const Case& C : Cases) {
    THtMetaList Back(true);
    TBytesStream S(C.Bytes);
    if (C.Records < 0) {
      EXPECT_THROW(Back.LoadfromStream(S, CC, Fonts.get()), EHtMetaStreamError) << C.Name;
    } else {
      Back.LoadfromStream(S, CC, Fonts.get());
      EXPECT_EQ(Back.Count(), C.Records) << C.Name;
    }
  }
}

}  // namespace
}  // namespace qv::test
