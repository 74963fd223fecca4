#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "canvas/fmx_test_support.h"

// fontconfig keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

using namespace qv;
using qv::test::TFMXScene;
using qv::test::Near;

namespace {

std::unique_ptr<THtPathFMX> RectPath(float x, float y, float w, float h) {
  auto P = std::make_unique<THtPathFMX>();
  P->AddRectangle(x, y, w, h);
  return P;
}

}  // namespace

TEST(CanvasFMX, IsTheReferenceCanvas) {
  const THtCanvasClass* Old = RefCanvasClass;
  RefCanvasClass = nullptr;
  UseScreenCanvasClass();
  EXPECT_EQ(RefCanvasClass, THtCanvasFMX::ClassRef());
  RefCanvasClass = Old;
  const THtCanvasClass* C = THtCanvasFMX::ClassRef();
  EXPECT_EQ(C->BrushClass(), THtBrushFMX::ClassRef());
  EXPECT_EQ(C->PathClass(), THtPathFMX::ClassRef());
  EXPECT_EQ(C->GetFlags(), (THtCanvasFlags{hcfCacheTextWidth, hcfSupportsSimpleLayouts}));
  EXPECT_EQ(C->SharedFontCollection(), C->SharedFontCollection());
  TStringList L;
  C->GetFonts(L);
  EXPECT_GE(L.IndexOf(u"DejaVu Sans"), 0);
}

TEST(CanvasFMX, DrawRectangleIsInsetByHalfThePen) {
  TFMXScene S(60, 60);
  S.Begin();
  THtPenFMX Pen(0xFFFF0000, 4);
  S.C->DrawRectangle(&Pen, 10, 10, 30, 30);
  S.End();
  EXPECT_TRUE(Near(S.Px(10, 20), 0xFFFF0000));
  EXPECT_TRUE(Near(S.Px(13, 20), 0xFFFF0000));
  EXPECT_EQ(S.Px(9, 20), 0u);
  EXPECT_EQ(S.Px(14, 20), 0u);
  EXPECT_TRUE(Near(S.Px(39, 20), 0xFFFF0000));
  EXPECT_EQ(S.Px(40, 20), 0u);
  EXPECT_EQ(Pen.Pen->Cap, fmx::TStrokeCap::Flat);
}

TEST(CanvasFMX, RoundRectCornersStayOpen) {
  TFMXScene S(60, 60);
  S.Begin();
  THtBrushFMX B(0xFF0000FF);
  S.C->FillRoundRect(&B, TRectF(10, 10, 50, 50), 10, 10);
  S.End();
  EXPECT_EQ(S.Px(11, 11), 0u);
  EXPECT_TRUE(Near(S.Px(30, 11), 0xFF0000FF));
  EXPECT_TRUE(Near(S.Px(15, 15), 0xFF0000FF));
}

TEST(CanvasFMX, ClipsRectanglesPathsAndStates) {
  TFMXScene S(60, 60);
  S.Begin();
  THtBrushFMX B(0xFF00FF00);
  S.C->SaveState();
  S.C->IntersectClip(TRectF(0, 0, 20, 60));
  S.C->FillRectangle(&B, 0, 0, 60, 10);
  S.C->RestoreState();
  S.C->FillRectangle(&B, 0, 20, 60, 10);
  // A circle clips to the circle itself.
  S.C->SaveState();
  auto Circle = std::make_unique<THtPathFMX>(true);
  Circle->AddEllipse(0, 40, 20, 20);
  S.C->IntersectClip(Circle.get());
  EXPECT_FALSE(S.C->ClipRegionData().empty());
  S.C->FillRectangle(&B, 0, 40, 20, 20);
  S.C->RestoreState();
  EXPECT_TRUE(S.C->ClipRegionData().empty());
  // With nothing saved the clip holds to the end of the scene.
  S.C->IntersectClip(TRectF(40, 0, 60, 60));
  S.C->FillRectangle(&B, 30, 0, 30, 5);
  S.End();
  EXPECT_TRUE(Near(S.Px(10, 5), 0xFF00FF00));
  EXPECT_EQ(S.Px(30, 5), 0u);
  EXPECT_TRUE(Near(S.Px(50, 25), 0xFF00FF00));
  EXPECT_TRUE(Near(S.Px(10, 50), 0xFF00FF00));
  EXPECT_EQ(S.Px(1, 41), 0u);  // outside the circle, inside its bounds
  EXPECT_EQ(S.Px(35, 2), 0u);
  EXPECT_TRUE(Near(S.Px(45, 2), 0xFF00FF00));
  // The next scene starts unclipped.
  S.Begin();
  S.C->FillRectangle(&B, 0, 0, 60, 60);
  S.End();
  EXPECT_TRUE(Near(S.Px(30, 5), 0xFF00FF00));
  EXPECT_THROW(S.C->RestoreState(), rtl::Exception);
}

TEST(CanvasFMX, LinearAndRadialGradients) {
  TFMXScene S(100, 100);
  S.Begin();
  std::unique_ptr<THtBrushFMX> L(new THtBrushFMX(TRectF(0, 0, 100, 0), 0, 0, 0, TRectF(0, 0, 100, 20)));
  L->SetGradientColors({0, 1}, {0xFFFF0000, 0xFF0000FF});
  S.C->FillRectangle(L.get(), 0, 0, 100, 20);
  // Uneven stops: each colour at its distance from the centre.
  std::unique_ptr<THtBrushFMX> R(new THtBrushFMX(0, 0, 50, 60, 50, 60, 40, THtMatrixData::Identity()));
  R->SetGradientColors({0, 0.3f, 1}, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
  ASSERT_EQ(R->Brush->Gradient.Points.size(), 3u);
  EXPECT_FLOAT_EQ(R->Brush->Gradient.Points[1].Offset, 0.7f);
  EXPECT_EQ(R->Brush->Gradient.Points[1].Color, 0xFF00FF00u);
  S.C->FillRectangle(R.get(), 0, 20, 100, 80);
  S.End();
  EXPECT_GT(qv::test::Red(S.Px(2, 10)), 240);
  EXPECT_GT(qv::test::Blue(S.Px(97, 10)), 240);
  EXPECT_TRUE(Near(S.Px(50, 60), 0xFFFF0000, 20));
  EXPECT_TRUE(Near(S.Px(62, 60), 0xFF00FF00, 8));  // 0.3 of the radius
  EXPECT_TRUE(Near(S.Px(95, 60), 0xFF0000FF, 8));
}

TEST(CanvasFMX, GradientPositions) {
  THtBrushFMX L(TRectF(10, 20, 110, 20), 0, 0, 0, TRectF(0, 0, 200, 100));
  EXPECT_FLOAT_EQ(L.Brush->Gradient.StartPosition.X, 0.05f);
  EXPECT_FLOAT_EQ(L.Brush->Gradient.StopPosition.X, 0.55f);
  EXPECT_FLOAT_EQ(L.Brush->Gradient.StopPosition.Y, 0.2f);
  THtBrushFMX A(TRectF(5, 5, 5, 5), 0, 0, -90, TRectF(0, 0, 10, 10));
  EXPECT_FLOAT_EQ(A.Angle, 270);
  EXPECT_FLOAT_EQ(A.Brush->Gradient.StartPosition.X, 1);
  EXPECT_NEAR(A.Brush->Gradient.StopPosition.X, 0, 1e-6);
  // No filled width: the first colour, no division by zero.
  TFMXScene S(20, 20);
  S.Begin();
  THtBrushFMX Z(TRectF(0, 0, 10, 10), 0, 0, 0, TRectF(0, 0, 0, 10));
  Z.SetGradientColors({0, 1}, {0xFFFF0000, 0xFF0000FF});
  S.C->FillRectangle(&Z, 0, 0, 20, 20);
  S.End();
  EXPECT_TRUE(Near(S.Px(15, 15), 0xFFFF0000));
  // One stop leaves later platform points in place.
  Z.SetGradientColors({0.5f}, {0xFF00FF00});
  EXPECT_EQ(Z.Brush->Gradient.Points.size(), 2u);
}

TEST(CanvasFMX, DashesClearPensAndHostileStrokes) {
  TFMXScene S(100, 40);
  S.Begin();
  THtPenFMX P(0xFF000000, 2);
  P.SetDashes({10, 10});
  S.C->DrawLine(&P, 0, 5, 100, 5);
  THtPenFMX Z(0xFF000000, 2);
  Z.SetDashes({0, 0});  // nothing to dash with: solid
  S.C->DrawLine(&Z, 0, 15, 100, 15);
  THtPenFMX N(0xFF000000, 2);
  N.SetDashes({-1, 4});
  S.C->DrawLine(&N, 0, 25, 100, 25);
  THtPenFMX C(0xFF000000, 2);
  C.SetStyle(hpsClear);
  EXPECT_EQ(C.GetStyle(), hpsClear);
  S.C->DrawLine(&C, 0, 35, 100, 35);
  S.End();
  EXPECT_NE(S.Px(5, 5), 0u);
  EXPECT_EQ(S.Px(15, 5), 0u);
  EXPECT_NE(S.Px(25, 5), 0u);
  EXPECT_NE(S.Px(15, 15), 0u);
  EXPECT_NE(S.Px(15, 25), 0u);
  EXPECT_EQ(S.Px(15, 35), 0u);
  THtPenFMX D(0, 1);
  D.SetStyle(hpsDashDotDot);
  EXPECT_EQ(D.GetStyle(), hpsDashDotDot);
  EXPECT_EQ(D.Pen->Dash, fmx::TStrokeDash::DashDotDot);
}

TEST(CanvasFMX, SingularMatrixDrawsNothingAndLeavesTheContextWell) {
  TFMXScene S(20, 20);
  S.Begin();
  THtBrushFMX B(0xFFFF0000);
  S.C->SaveState();
  S.C->ScaleTransform(0, 0);
  S.C->FillRectangle(&B, 0, 0, 20, 20);
  S.C->MatrixTransform(THtMatrixData{{NAN, 0, 0, 1, 0, 0}, mfScale}, true);
  S.C->FillRectangle(&B, 0, 0, 20, 20);
  S.C->RestoreState();
  EXPECT_EQ(S.Px(10, 10), 0u);
  S.C->FillRectangle(&B, 0, 0, 5, 5);
  S.C->FillRectangle(&B, NAN, 0, INFINITY, 5);
  S.End();
  EXPECT_EQ(cairo_status(S.Bmp->GetCanvas()->Context()), CAIRO_STATUS_SUCCESS);
  EXPECT_TRUE(Near(S.Px(2, 2), 0xFFFF0000));
  EXPECT_EQ(S.Px(10, 10), 0u);
}

TEST(CanvasFMX, PathsKeepBothFormsAndTheFillRule) {
  THtPathFMX P;
  P.AddLine(0, 0, 10, 0);
  P.AddLine(10, 0, 10, 10);  // continues: no move
  EXPECT_EQ(P.Path.Count(), 3);
  P.AddLine(20, 20, 30, 20);  // elsewhere: a new figure
  EXPECT_EQ(P.Path.Points(3).Kind, fmx::TPathPointKind::MoveTo);
  THtPathFMX E;
  E.CloseFigure();
  EXPECT_TRUE(E.Empty());
  THtPathFMX Clip(true);
  Clip.AddEllipse(0, 0, 10, 10);
  std::unique_ptr<THtPath> C(Clip.Clone());
  EXPECT_TRUE(C->ForClip());
  EXPECT_EQ(static_cast<THtPathFMX*>(C.get())->Path.Data(), Clip.Path.Data());
  EXPECT_EQ(C->AsString(), Clip.AsString());
  // Bounds of the whole rotated rectangle.
  auto R = RectPath(0, 0, 10, 10);
  THtMatrixData M;
  M.CreateRotation(45);
  TRectF B;
  R->GetBounds(B, &M);
  EXPECT_NEAR(B.Width(), 14.142f, 0.01f);
  // Two nested squares, same direction: the hole exists only under even-odd.
  THtPathFMX Sq;
  Sq.AddRectangle(0, 0, 30, 30);
  Sq.AddRectangle(10, 10, 10, 10);
  EXPECT_TRUE(THtCanvasFMX::ClassRef()->PointInPath(15, 15, &Sq));
  Sq.SetFillModeWinding(false);
  EXPECT_FALSE(THtCanvasFMX::ClassRef()->PointInPath(15, 15, &Sq));
  EXPECT_TRUE(THtCanvasFMX::ClassRef()->PointInPath(5, 5, &Sq));
  TFMXScene S(30, 30);
  S.Begin();
  THtBrushFMX Br(0xFF000000);
  S.C->FillPath(&Br, &Sq);
  S.End();
  EXPECT_EQ(S.Px(15, 15), 0u);
  EXPECT_NE(S.Px(5, 5), 0u);
}

TEST(CanvasFMX, ClearOnBitmapAndDirectScenes) {
  TFMXScene S(20, 20);
  S.Begin();
  THtBrushFMX B(0xFF0000FF);
  S.C->FillRectangle(&B, 0, 0, 20, 20);
  S.C->Clear(0);
  S.End();
  EXPECT_TRUE(Near(S.Px(5, 5), 0xFF0000FF));
  S.Begin();
  S.C->Clear(0x80FF0000);
  S.End();
  EXPECT_EQ(S.Px(5, 5), 0x80800000u);  // replaced, premultiplied
  // A direct scene blends a colour that is not opaque.
  fmx::TBitmap T(20, 20);
  fmx::TCanvas TC(T.Surface());
  THtCanvasFMX D;
  THtCanvasScene Sc;
  Sc.ViewPort = TRect(0, 0, 20, 20);
  Sc.ClipRect = TRect(0, 0, 10, 20);
  Sc.Canvas = &TC;
  D.BeginScene(Sc);
  D.Clear(0xFF000000);
  D.Clear(0x80FFFFFF);
  D.EndScene();
  EXPECT_TRUE(Near(TFMXScene::PixelOf(T, 5, 5), 0xFF808080, 2));
  EXPECT_EQ(TFMXScene::PixelOf(T, 15, 5), 0u);
}

// A bitmap scene starts clear: a new bitmap is clear already, one drawn on or written is cleared.
TEST(CanvasFMX, BitmapScenesStartClear) {
  TFMXScene S(8, 8);
  S.Begin();
  EXPECT_EQ(S.Px(3, 3), 0u);
  THtBrushFMX B(0xFF0000FF);
  S.C->FillRectangle(&B, 0, 0, 8, 8);
  S.End();
  ASSERT_EQ(S.Px(3, 3), 0xFF0000FFu);
  S.Begin();
  S.End();
  EXPECT_EQ(S.Px(3, 3), 0u);
  TFMXScene W(8, 8);
  fmx::TBitmapData D;
  ASSERT_TRUE(W.Bmp->Bitmap->Map(fmx::TMapAccess::Write, D));
  const uint32_t Red = 0xFFFF0000u;
  std::memcpy(D.GetScanline(3) + 12, &Red, 4);
  W.Bmp->Bitmap->Unmap(D);
  W.Begin();
  W.End();
  EXPECT_EQ(W.Px(3, 3), 0u);
}

TEST(CanvasFMX, ScrollBlitMovesPixelsAndMarksTheStrip) {
  TFMXScene S(40, 80);
  S.C->SetScreenScale(2);
  auto paint = [&](float ScrollY) {
    S.Begin(0, ScrollY);
    THtBrushFMX B(0xFFFF0000);
    S.C->FillRectangle(&B, 0, 20, 20, 5);  // device rows 40..49
  };
  paint(0);
  S.End();
  EXPECT_EQ(S.C->BackBuffer(), nullptr);
  // First scrolled scene: a back buffer, a full repaint, no clear first.
  S.Begin(0, 10);
  EXPECT_NE(S.C->BackBuffer(), nullptr);
  EXPECT_TRUE(S.C->Scene.UpdateRects.empty());
  S.End();
  EXPECT_TRUE(Near(S.Px(10, 45), 0xFFFF0000));
  // Now 10 up at scale 2: 20 device rows up, the bottom strip transparent and dirty.
  S.Begin(0, 10);
  ASSERT_FALSE(S.C->Scene.UpdateRects.empty());
  EXPECT_EQ(S.C->Scene.UpdateRects.back().Bottom, 80);
  EXPECT_LE(S.C->Scene.UpdateRects.back().Top, 60);
  S.End();
  EXPECT_TRUE(Near(S.Px(10, 25), 0xFFFF0000));
  EXPECT_EQ(S.Px(10, 45), 0u);
  EXPECT_EQ(S.Px(10, 79), 0u);
  // Half a device pixel rounds to no move; a scene without scroll frees the buffer.
  S.Begin(0.25f, 0);
  S.End();
  EXPECT_EQ(S.C->BackBuffer(), nullptr);
}

TEST(CanvasFMX, BoxBlurRadii) {
  struct Case {
    int W, H, Radius;
    bool Changes;
  } Cases[] = {{12, 12, 10, true}, {3, 12, 10, false}, {12, 3, 10, false}, {12, 12, 0, false}};
  for (const Case& c : Cases) {
    std::vector<uint8_t> Px(size_t(c.W) * c.H * 4, 0);
    Px[size_t((c.H / 2) * c.W + c.W / 2) * 4 + 1] = 255;
    std::vector<uint8_t> Old = Px;
    BoxBlurRect(Px.data(), c.W, c.H, c.W * 4, TRect(0, 0, c.W, c.H), c.Radius);
    EXPECT_EQ(Px != Old, c.Changes) << c.W << "x" << c.H << " r" << c.Radius;
  }
  // Radius 10 over 12 x 12 is radius 5: two passes of an 11-wide box.
  std::vector<uint8_t> Px(12 * 12 * 4, 0);
  for (int i = 0; i < 12 * 12; ++i) Px[size_t(i) * 4] = 110;
  Px[(6 * 12 + 6) * 4] = 231;
  BoxBlurRect(Px.data(), 12, 12, 48, TRect(0, 0, 12, 12), 10);
  EXPECT_EQ(Px[0], 110);
  EXPECT_EQ(Px[(6 * 12 + 6) * 4], 111);  // 121 spread over an 11 x 11 box, which the second pass keeps
}

TEST(CanvasFMX, BlurRectOfTheWholeSceneBitmap) {
  TFMXScene S(20, 20);
  S.Begin();
  THtBrushFMX B(0xFFFFFFFF);
  S.C->FillRectangle(&B, 0, 0, 10, 20);
  S.C->BlurRect(TRectF(0, 0, 20, 20), nullptr, 3);
  S.C->FillRectangle(&B, 15, 15, 5, 5);  // the scene goes on
  S.End();
  int a = qv::test::Alpha(S.Px(10, 10));
  EXPECT_GT(a, 60);
  EXPECT_LT(a, 200);
  EXPECT_EQ(qv::test::Alpha(S.Px(18, 18)), 255);
}

TEST(CanvasFMX, BitmapsWithAndWithoutInterpolation) {
  THtBitmapFMX Src(2, 1, false);
  Src.FillRect(TRect(0, 0, 2, 1), 0xFF000000);
  Src.FillRect(TRect(1, 0, 2, 1), 0xFFFFFFFF);
  TFMXScene S(40, 20);
  S.Begin();
  S.C->DrawBitmap(&Src, TRectF(0, 0, 2, 1), TRect(0, 0, 2, 1), 1);      // one pixel each
  S.C->DrawBitmap(&Src, TRectF(0, 10, 40, 20), TRect(0, 0, 2, 1), 1);   // stretched, smoothed
  S.End();
  EXPECT_EQ(S.Px(0, 0), 0xFF000000u);
  EXPECT_EQ(S.Px(1, 0), 0xFFFFFFFFu);
  int mid = qv::test::Red(S.Px(20, 15));
  EXPECT_GT(mid, 60);
  EXPECT_LT(mid, 200);
  // FillRect of the whole bitmap with 0 clears it; of a part, blends nothing.
  Src.FillRect(TRect(0, 0, 1, 1), 0);
  EXPECT_EQ(TFMXScene::PixelOf(*Src.Bitmap, 0, 0), 0xFF000000u);
  Src.FillRect(TRect(0, 0, 2, 1), 0);
  EXPECT_EQ(TFMXScene::PixelOf(*Src.Bitmap, 1, 0), 0u);
}

TEST(CanvasFMX, HostileBitmapSizesStayEmpty) {
  THtBitmapFMX B(100000, 100000, false);
  EXPECT_EQ(B.Width(), 0);
  EXPECT_EQ(B.GetCanvas(), nullptr);
  B.FillRect(TRect(0, 0, 1, 1), 0xFF000000);  // nothing to fill, no failure
  TFMXScene S(10, 10);
  S.Begin();
  S.C->BlurRect(TRectF(0, 0, 1e9f, 1e9f), nullptr, 5);
  S.End();
}

TEST(CanvasFMX, ToolsOfOtherClassesDraw) {
  TFMXScene S(40, 40);
  S.Begin();
  THtBrush B(0xFF00FF00);
  THtCustomPath P;
  P.AddRectangle(0, 0, 10, 10);
  S.C->FillPath(&B, &P);
  THtPen Pen(0xFFFF0000, 2);
  S.C->DrawLine(&Pen, 0, 20, 40, 20);
  THtBrush G(TRectF(20, 0, 40, 0), 0, 0, 0, TRectF(20, 0, 40, 10));
  G.SetGradientColors({0, 1}, {0xFFFF0000, 0xFF0000FF});
  S.C->FillRectangle(&G, 20, 0, 20, 10);
  S.End();
  EXPECT_TRUE(Near(S.Px(5, 5), 0xFF00FF00));
  EXPECT_TRUE(Near(S.Px(20, 20), 0xFFFF0000));
  EXPECT_GT(qv::test::Red(S.Px(21, 5)), 200);
  EXPECT_GT(qv::test::Blue(S.Px(38, 5)), 200);
  EXPECT_TRUE(THtCanvasFMX::ClassRef()->PointInPath(5, 5, &P));
}

TEST(CanvasFMX, RecordedArcsOfEllipsesStartAndEndOnTheirOutline) {
  // The arc of an 80 x 40 ellipse from (60, 60) to (140, 60), as SVG path data builds it into a
  // recorded path: filled as a closed figure it must not reach left of its start or over its top.
  TFMXScene S(200, 120);
  S.Begin();
  THtBrush B(0xFF000000);
  THtCustomPath P;
  P.Parse(u"M60 60 A80 40 0 0 1 140 60 Z");
  S.C->FillPath(&B, &P);
  S.End();
  EXPECT_EQ(S.Px(45, 66), 0u);           // where an arc starting at its polar angle began
  EXPECT_TRUE(Near(S.Px(100, 58), 0xFF000000));  // under the top of the arc (y 54.6)
  EXPECT_EQ(S.Px(100, 52), 0u);
  EXPECT_EQ(S.Px(146, 66), 0u);
}

TEST(CanvasFMX, RecordedQuadraticCurvesFillAsTheirCubicForm) {
  // A quadratic curve of recorded path data starts at the pen's point: filled through the screen
  // path it covers what the same curve written as a cubic covers.
  auto fill = [](const String& Data, std::vector<uint32_t>& Out) {
    TFMXScene S(100, 100);
    S.Begin();
    THtBrush B(0xFF000000);
    THtCustomPath P;
    P.Parse(Data);
    S.C->FillPath(&B, &P);
    S.End();
    for (int32_t y = 0; y < 100; y += 3)
      for (int32_t x = 0; x < 100; x += 3) Out.push_back(S.Px(x, y));
    return std::make_pair(S.Px(50, 40), S.Px(50, 56));
  };
  std::vector<uint32_t> quad, cubic;
  const auto q = fill(u"M10 10 Q50 90 90 10 Z", quad);
  fill(u"M10 10 C36.6667 63.3333 63.3333 63.3333 90 10 Z", cubic);
  EXPECT_TRUE(Near(q.first, 0xFF000000));  // inside: the curve's lowest point is at y 50
  EXPECT_EQ(q.second, 0u);
  ASSERT_EQ(quad.size(), cubic.size());
  for (size_t i = 0; i < quad.size(); ++i) EXPECT_TRUE(Near(quad[i], cubic[i])) << i;
}
