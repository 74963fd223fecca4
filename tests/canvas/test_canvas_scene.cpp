// Scenes, dirty rectangles, the matrix stack, clearing and paging of the abstract canvas,
// through the recording canvas.
#include <gtest/gtest.h>

#include "canvas/recording_canvas.h"

namespace qv {
namespace {

using test::RecLog;
using test::RecLines;
using test::RecScene;
using test::TRecCanvas;

TEST(CanvasScene, AddUpdateRectKeepsWhatIsNewAndInView) {
  THtCanvasScene S = RecScene(100, 100);
  S.ClipRect = TRect(10, 10, 20, 20);
  S.AddUpdateRect(TRect(10, 10, 30, 30));
  S.AddUpdateRect(TRect(12, 12, 20, 20));    // inside the first
  S.AddUpdateRect(TRect(5, 5, 5, 50));       // empty
  S.AddUpdateRect(TRect(100, 0, 120, 10));   // only touches the view port
  S.AddUpdateRect(TRect(-50, -50, -10, -10));  // outside
  S.AddUpdateRect(TRect(50, 90, 150, 130));  // overlaps: kept unchanged
  ASSERT_EQ(S.UpdateRects.size(), 2u);
  EXPECT_EQ(S.UpdateRects[1], TRect(50, 90, 150, 130));
  EXPECT_EQ(S.ClipRect, TRect(10, 10, 150, 130));
}

TEST(CanvasScene, ExpandUpdateRectsClampsToTheViewPort) {
  THtCanvasScene S;
  S.Init(TRect(10, 10, 110, 110), nullptr);
  S.AddUpdateRect(TRect(20, 20, 30, 30));
  S.AddUpdateRect(TRect(90, 90, 100, 100));
  S.ExpandUpdateRects(5, 15, 20, 1);
  EXPECT_EQ(S.UpdateRects[0], TRect(15, 10, 50, 31));
  EXPECT_EQ(S.UpdateRects[1], TRect(85, 75, 110, 101));
}

TEST(CanvasScene, ScrollUpdateRectsMoveTheBlitAndMarkTheStrip) {
  alignas(4) uint8_t Buffer[4096] = {};
  struct Case {
    int32_t dx, dy, Stride;
    ptrdiff_t SrcMove, DestMove;
    TRect Strip;
  } cases[] = {
      {3, 0, 400, 0, 12, TRect(0, 0, 5, 50)},           // right: dest moves, strip at the left
      {-3, 0, 400, 12, 0, TRect(95, 0, 100, 50)},       // left
      {0, 2, 400, 0, 800, TRect(0, 0, 100, 4)},         // down
      {0, -2, 400, 800, 0, TRect(0, 46, 100, 50)},      // up
      {0, 2, -400, 800, 0, TRect(0, 0, 100, 4)},        // bottom-up rows: the source moves
  };
  for (const Case& c : cases) {
    THtCanvasScene S = RecScene(100, 50);
    S.Scale = 1.5f;  // the strip is widened by the scale rounded up
    uint8_t* src = Buffer + 1024;
    uint8_t* dest = Buffer + 1024;
    S.AddScrollUpdateRects(c.dx, c.dy, 100, 50, c.Stride, &src, &dest);
    EXPECT_EQ(src - (Buffer + 1024), c.SrcMove) << c.dx << "," << c.dy;
    EXPECT_EQ(dest - (Buffer + 1024), c.DestMove) << c.dx << "," << c.dy;
    ASSERT_EQ(S.UpdateRects.size(), 1u);
    EXPECT_EQ(S.UpdateRects[0], c.Strip);
  }
  // Listed rectangles grow toward the scroll.
  THtCanvasScene S = RecScene(100, 50);
  S.AddUpdateRect(TRect(40, 10, 50, 20));
  S.AddScrollUpdateRects(4, 0, 100, 50, 400, nullptr, nullptr);
  EXPECT_EQ(S.UpdateRects[0], TRect(40, 10, 54, 20));
}

TEST(CanvasScene, BeginSceneWidensDirtyRectanglesTowardTheScroll) {
  TRecCanvas C;
  THtCanvasScene S;
  S.Init(TRect(0, 0, 200, 100), nullptr);
  S.AddUpdateRect(TRect(10, 10, 20, 20));
  S.AddUpdateRect(TRect(150, 60, 195, 95));
  S.ScrollX = -7.4f;  // dx = 7: right edges move right, up to the view port
  S.ScrollY = 12;     // dy = -12: tops move up, not below 0
  S.OffsetX = 5;
  S.Scale = 2;
  C.SaveState();
  C.BeginScene(S);
  EXPECT_EQ(C.Scene.UpdateRects[0], TRect(10, 0, 27, 20));
  EXPECT_EQ(C.Scene.UpdateRects[1], TRect(150, 48, 200, 95));
  EXPECT_EQ(C.StateStackIndex(), -1);
  EXPECT_TRUE(C.CurrentMatrix()->Flags == mfIdentity);
  // The view-port offset, then the zoom.
  EXPECT_EQ(C.RootMatrix.TransformPoint(TPointF(1, 1)), TPointF(12, 2));
}

TEST(CanvasScene, MatrixStackAndTransforms) {
  TRecCanvas C;
  C.BeginScene(RecScene(100, 100));
  C.RestoreState();  // nothing saved: nothing changes
  EXPECT_EQ(C.StateStackIndex(), -1);
  C.TranslateTransform(10, 20);
  C.SaveState();
  C.ScaleTransform(2, 3);
  // The new transform applies first: (1,1) scales to (2,3), then moves.
  EXPECT_EQ(C.CurrentMatrix()->TransformPoint(TPointF(1, 1)), TPointF(12, 23));
  EXPECT_FLOAT_EQ(C.CurrentScale(), 2);
  C.SaveState();
  C.MatrixTransform(THtMatrixData::Identity(), false);
  C.RestoreState();
  EXPECT_EQ(C.CurrentMatrix()->TransformPoint(TPointF(1, 1)), TPointF(12, 23));
  C.RestoreState();
  EXPECT_EQ(C.CurrentMatrix()->TransformPoint(TPointF(1, 1)), TPointF(11, 21));
  C.RestoreState();  // the stack is empty again
  EXPECT_EQ(C.CurrentMatrix()->TransformPoint(TPointF(1, 1)), TPointF(11, 21));
  // Neutral transforms do not touch the matrix (its flags stay those of a translation).
  C.ScaleTransform(1, 1.00001f);
  C.TranslateTransform(0, 0.00001f);
  EXPECT_EQ(C.CurrentMatrix()->Flags, mfTranslation);
}

TEST(CanvasScene, ClearFillsDirtyAreasInCopyMode) {
  TRecCanvas C;
  THtCanvasScene S = RecScene(100, 80);
  C.BeginScene(S);
  C.TranslateTransform(10, 0);
  RecLog().clear();
  C.Clear(0x00000000);
  // No dirty rectangles: the clip rectangle, mapped back through the current matrix.
  ASSERT_EQ(RecLog().size(), 3u);
  EXPECT_EQ(RecLog()[0], "Compositing copy");
  EXPECT_EQ(RecLog()[1], "FillPath 00000000 M-10,0 L90,0 L90,80 L-10,80 Z [1,0,0,1,10,0]");
  EXPECT_EQ(RecLog()[2], "Compositing over");

  S.AddUpdateRect(TRect(0, 0, 10, 10));
  S.AddUpdateRect(TRect(50, 50, 60, 70));
  C.BeginScene(S);
  RecLog().clear();
  C.Clear(0x80FF0000);
  auto Fills = RecLines("FillPath");
  ASSERT_EQ(Fills.size(), 2u);
  EXPECT_EQ(Fills[1], "FillPath 80FF0000 M50,50 L60,50 L60,70 L50,70 Z [1,0,0,1,0,0]");
}

TEST(CanvasScene, RectsInView) {
  TRecCanvas C;
  THtCanvasScene S = RecScene(100, 100);
  S.AddUpdateRect(TRect(10, 10, 20, 20));
  C.BeginScene(S);
  EXPECT_TRUE(C.CanvasRectInView(TRect(15, 15, 30, 30)));
  EXPECT_FALSE(C.CanvasRectInView(TRect(30, 30, 40, 40)));  // in the clip, not dirty
  C.TranslateTransform(-20, 0);
  // (35.2..39.6) maps to (15.2..19.6) and is rounded outward.
  EXPECT_TRUE(C.DocumentRectInView(TRectF(35.2f, 12, 39.6f, 14)));
  EXPECT_FALSE(C.DocumentRectInView(TRectF(40.6f, 12, 50, 14)));
  EXPECT_TRUE(C.DocumentRectInViewPort(TRectF(40.6f, 12, 50, 14)));
  EXPECT_FALSE(C.DocumentRectInViewPort(TRectF(130, 12, 150, 14)));
}

TEST(CanvasScene, Paging) {
  TRecCanvas C;
  C.BeginPaging(210, 297, 96, coDefault);
  EXPECT_TRUE(C.Paged());
  EXPECT_EQ(C.PageWidthPixels(), 794);
  EXPECT_EQ(C.PageHeightPixels(), 1123);
  C.NewPage(coLandscape);
  ASSERT_EQ(C.PageCount(), 2);
  EXPECT_EQ(C.GetPage(0)->Number, 1);
  EXPECT_EQ(C.GetPage(1)->Number, 2);
  EXPECT_EQ(C.GetPage(0)->Orientation, coDefault);  // as asked, not from the size
  EXPECT_EQ(C.GetPage(1)->Orientation, coLandscape);
  EXPECT_EQ(C.GetPage(2), nullptr);
  C.SetPageWidthMM(297);
  EXPECT_EQ(C.PageWidthPixels(), 1123);
  C.BeginPaging(100, 100, 300, coPortrait);  // pages start over
  EXPECT_EQ(C.PageCount(), 1);
  EXPECT_EQ(C.GetPage(0)->WidthPx, 1181);
}

TEST(CanvasScene, PagesTakeTheirOrientationFromTheSize) {
  struct Case {
    float W, H;
    TCSSOrientation O;
  } cases[] = {{297, 210, coLandscape}, {210, 297, coPortrait}, {210, 210, coPortrait}};
  for (const Case& c : cases) {
    THtPage P(c.W, c.H, 1, 96);
    EXPECT_EQ(P.Orientation, c.O) << c.W << "x" << c.H;
  }
  THtPage P(210, 297, 1, 96);
  EXPECT_EQ(P.WidthPx, 794);
  EXPECT_EQ(P.HeightPx, 1123);
  EXPECT_THROW(P.AsMetaFileBytes(), rtl::Exception);
  try {
    P.AsMetaFile();
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), u"Metafile is not implemented for class THtPage");
  }
}

TEST(CanvasScene, ClassOperations) {
  const THtCanvasClass* R = TRecCanvas::ClassRef();
  EXPECT_TRUE(R->InheritsFrom(THtCanvas::ClassRef()));
  EXPECT_FALSE(THtCanvas::ClassRef()->InheritsFrom(R));
  std::unique_ptr<THtCanvas> C(R->Create());
  EXPECT_EQ(C->ClassType(), R);
  EXPECT_EQ(C->DPI(), 96);
  EXPECT_EQ(C->HPages(), 1);
  EXPECT_EQ(C->MultipageOrientation(), coDefault);
  EXPECT_FLOAT_EQ(C->ScaleFactor(), 1);
  EXPECT_EQ(C->Scale(2.5f), 2);  // halves to even
  EXPECT_EQ(C->GetFlags(), (THtCanvasFlags{hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing}));
  EXPECT_EQ(C->PrintCanvasClass(), R);
  // The abstract class cannot be created or asked for its fonts.
  EXPECT_THROW(THtCanvas::ClassRef()->Create(), EAbstractError);
  EXPECT_THROW(THtCanvas::ClassRef()->AllFonts(), EAbstractError);
  EXPECT_THROW(THtCanvas::ClassRef()->BitmapClass()->Create(1, 1, true), EAbstractError);
  // Shared tools are reused and reset.
  THtPen* P = C->GetPen(0xFF112233, 3);
  P->SetLineCap(lcRound);
  P->SetDashes({6, 3});
  EXPECT_EQ(C->GetPen(0xFF000000, 1), P);
  EXPECT_EQ(P->LineCap(), lcFlat);
  EXPECT_TRUE(P->Dashes.empty());
  EXPECT_EQ(P->Width(), 1);
  THtBrush* B = C->GetBrush(1);
  EXPECT_EQ(C->GetBrush(2), B);
  EXPECT_EQ(B->Color(), 2u);
  // The colour matrix is stored on first use.
  EXPECT_EQ(C->ImageColorMatrix(), nullptr);
  THtColorMatrix M;
  M.M[24] = 1;
  C->SetImageColorMatrix(M);
  EXPECT_EQ(C->ImageColorMatrix()->M[24], 1);
}

}  // namespace
}  // namespace qv
