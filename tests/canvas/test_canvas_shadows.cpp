// Box shadows: the exact path for small boxes, the cached eight-slice path for large ones,
// inset shadows, and the bounds that keep hostile values from sizing huge bitmaps.
#include <gtest/gtest.h>

#include <cstdio>

#include "canvas/recording_canvas.h"

namespace qv {
namespace {

using test::RecLog;
using test::RecLines;
using test::RecScene;
using test::TRecCanvas;

class CanvasShadows : public ::testing::Test {
 protected:
  void SetUp() override {
    C.BeginScene(RecScene(400, 400));
    RecLog().clear();
  }
  TRecCanvas C;
};

TEST_F(CanvasShadows, SmallBoxIsRenderedExactly) {
  // 199 x 200 = 39800 square pixels: below the cache threshold.
  THtShadowProps P = MakeShadowProps(TRectF(10, 10, 209, 210), 0, false, 5, 5, 4, 0xFF000000, 255, false);
  C.DrawShadow(nullptr, P);
  const std::vector<std::string> Expected = {
      "Bitmap.Create 223x224",
      "Bitmap.FillRect 0,0,223,224 00000000",
      "bmp BeginScene 0,0,223,224",
      "bmp Smoothing off",
      "bmp FillPath FE000000 M10,10 L209,10 L209,210 L10,210 Z [1,0,0,1,2,2]",
      "bmp Blur 0,0,223,224 r2",
      "bmp Compositing copy",  // the element's own area is cut out
      "bmp FillPath 00FFFFFF M10,10 L209,10 L209,210 L10,210 Z [1,0,0,1,-3,-3]",
      "bmp EndScene",
      "DrawBitmap 3,3,226,227 src 0,0,223,224 o1",
  };
  EXPECT_EQ(RecLog(), Expected);
  EXPECT_EQ(C.ShadowCache(), nullptr);

  // An opaque background hides the inside: no cut-out. A radius rounds the shape.
  RecLog().clear();
  P.HasBackground = true;
  P.BackgroundColor = 0xFFFFFFFF;
  P.MaxBorderRadius = 6;
  P.Opacity = 51;
  C.DrawShadow(nullptr, P);
  EXPECT_TRUE(RecLines("bmp Compositing").empty());
  EXPECT_NE(RecLines("bmp FillPath")[0].find("A"), std::string::npos);
  EXPECT_EQ(RecLines("DrawBitmap")[0], "DrawBitmap 3,3,226,227 src 0,0,223,224 o0.2");
}

TEST_F(CanvasShadows, LargeBoxUsesTheCachedSlices) {
  THtShadowProps P = MakeShadowProps(TRectF(0, 0, 200, 200), 0, false, 4, 2, 2, 0xFF000000, 255, false);
  C.DrawShadow(nullptr, P);
  const std::vector<std::string> Build = {
      "Bitmap.Create 33x33",
      "Bitmap.FillRect 0,0,33,33 00000000",
      "bmp BeginScene 0,0,33,33",
      "bmp Smoothing off",
      "bmp FillPath FE000000 M6,6 L27,6 L27,27 L6,27 Z [1,0,0,1,0,0]",
      "bmp Blur 0,0,33,33 r1",
      "bmp Compositing copy",
      "bmp FillPath 00FFFFFF M2,4 L23,4 L23,25 L2,25 Z [1,0,0,1,0,0]",
      "bmp EndScene",
  };
  // Corners, then the bands: left and right follow the horizontal offset (8 and 16 wide),
  // top and bottom the vertical one (10 and 14 high).
  const std::vector<std::string> Slices = {
      "DrawBitmap -2,-4,10,8 src 0,0,12,12 o1",     "DrawBitmap 198,-4,210,8 src 21,0,33,12 o1",
      "DrawBitmap -2,196,10,208 src 0,21,12,33 o1", "DrawBitmap 198,196,210,208 src 21,21,33,33 o1",
      "DrawBitmap 10,-4,198,6 src 12,0,13,10 o1",   "DrawBitmap 10,194,198,208 src 12,19,13,33 o1",
      "DrawBitmap -2,8,6,196 src 0,12,8,13 o1",     "DrawBitmap 194,8,210,196 src 17,12,33,13 o1",
  };
  std::vector<std::string> Expected = Build;
  Expected.insert(Expected.end(), Slices.begin(), Slices.end());
  EXPECT_EQ(RecLog(), Expected);

  // Another box with the same shadow reuses the bitmap: only the slices, moved.
  RecLog().clear();
  P.R = TRectF(0, 0, 300, 300);
  C.DrawShadow(nullptr, P);
  EXPECT_EQ(RecLog().size(), 8u);
  EXPECT_TRUE(RecLines("bmp").empty());
  EXPECT_EQ(RecLog()[3], "DrawBitmap 298,296,310,308 src 21,21,33,33 o1");

  // A change of blur re-renders into the same bitmap, resized.
  RecLog().clear();
  P.Blur = 3;
  C.DrawShadow(nullptr, P);
  EXPECT_TRUE(RecLines("Bitmap.Create").empty());
  EXPECT_EQ(RecLines("Bitmap.SetSize"), std::vector<std::string>{"Bitmap.SetSize 45x45"});

  // Slices outside the dirty area are skipped.
  THtCanvasScene S = RecScene(400, 400);
  S.AddUpdateRect(TRect(0, 0, 50, 50));
  C.BeginScene(S);
  RecLog().clear();
  C.DrawShadow(nullptr, P);
  EXPECT_EQ(RecLog().size(), 3u);  // top-left corner, top and left bands
}

TEST_F(CanvasShadows, SlicesWithoutThicknessAreSkipped) {
  // No blur, radius or offset: the cache bitmap is 5 pixels and the corners have no size.
  C.DrawShadow(nullptr, MakeShadowProps(TRectF(0, 0, 300, 300), 0, false, 0, 0, 0, 0xFF000000, 255, false));
  EXPECT_TRUE(RecLines("DrawBitmap").empty());
  // A vertical offset beyond the corner size leaves the top band without height.
  RecLog().clear();
  C.DrawShadow(nullptr, MakeShadowProps(TRectF(0, 0, 300, 300), 0, false, 0, 30, 1, 0xFF000000, 255, false));
  auto Slices = RecLines("DrawBitmap");
  EXPECT_EQ(Slices.size(), 7u);
  for (const auto& l : Slices) EXPECT_EQ(l.find("src -"), std::string::npos) << l;
  // The bottom band's source would start above the bitmap (47 - 18 - 30): it starts at its edge.
  EXPECT_EQ(Slices[4], "DrawBitmap 15,285,285,333 src 18,0,19,47 o1");
}

TEST_F(CanvasShadows, LargeSlicesAreDeviceAlignedUnderScale) {
  C.ScaleTransform(2, 2);
  RecLog().clear();
  THtShadowProps P = MakeShadowProps(TRectF(0, 0, 200, 200), 0, false, 4, 2, 2, 0xFF000000, 255, false);
  C.DrawShadow(nullptr, P);
  auto Slices = RecLines("DrawBitmap");
  // Placed in device pixels: twice the corner size and offsets, from the same sources.
  ASSERT_EQ(Slices.size(), 8u);
  EXPECT_EQ(Slices[0], "DrawBitmap -4,-8,20,16 src 0,0,12,12 o1");
  EXPECT_EQ(Slices[1], "DrawBitmap 396,-8,420,16 src 21,0,33,12 o1");
  EXPECT_EQ(Slices[7], "DrawBitmap 388,16,420,392 src 17,12,33,13 o1");
  EXPECT_EQ(C.CurrentMatrix()->a11(), 2);  // the matrix is back
}

TEST_F(CanvasShadows, InsetShadowFallsInsideTheShape) {
  THtShadowProps P = MakeShadowProps(TRectF(10, 10, 110, 60), 0, false, 3, 4, 1, 0xFF000000, 255, true);
  C.DrawShadow(nullptr, P);
  const std::vector<std::string> Expected = {
      "Bitmap.Create 106x56",
      "Bitmap.FillRect 0,0,106,56 00000000",
      "bmp BeginScene 0,0,106,56",
      "bmp Smoothing off",
      "bmp FillPath FE000000 M7,7 L113,7 L113,63 L7,63 Z [1,0,0,1,-7,-7]",
      "bmp Compositing copy",
      "bmp FillPath 00FFFFFF M10,10 L110,10 L110,60 L10,60 Z [1,0,0,1,-4,-3]",
      "bmp Compositing over",
      "bmp Blur 0,0,106,56 r0.5",
      "bmp EndScene",
      "ClipPath M10,10 L110,10 L110,60 L10,60 Z [1,0,0,1,0,0]",
      "DrawBitmap 7,7,113,63 src 0,0,106,56 o1",
  };
  EXPECT_EQ(RecLog(), Expected);

  // The given border path is the shape, cut and clip.
  RecLog().clear();
  THtCustomPath Border;
  Border.AddEllipse(10, 10, 100, 50);
  C.DrawShadow(&Border, P);
  auto Cut = RecLines("bmp FillPath 00FFFFFF");
  ASSERT_EQ(Cut.size(), 1u);
  EXPECT_EQ(Cut[0], "bmp FillPath 00FFFFFF E10,10;100,50 [1,0,0,1,-4,-3]");
  EXPECT_EQ(RecLines("ClipPath")[0], "ClipPath E10,10;100,50 [1,0,0,1,0,0]");
}

// The size of every bitmap created, as width x height.
std::vector<int64_t> BitmapAreas() {
  std::vector<int64_t> r;
  for (const auto& l : RecLines("Bitmap.Create")) {
    int w = 0, h = 0;
    std::sscanf(l.c_str(), "Bitmap.Create %dx%d", &w, &h);
    r.push_back(int64_t(w) * h);
  }
  return r;
}

TEST_F(CanvasShadows, HostileValuesStayWithinThePixelBudget) {
  const float Hostile[] = {100000, 1e30f};
  for (float v : Hostile) {
    for (const TRectF& R : {TRectF(10, 10, 60, 60), TRectF(10, 10, 510, 510)})
      for (bool Inset : {false, true}) {
        RecLog().clear();
        C.DrawShadow(nullptr, MakeShadowProps(R, 0, false, 0, 0, v, 0xFF000000, 255, Inset));
        C.DrawShadow(nullptr, MakeShadowProps(R, v, false, 3, 3, 2, 0xFF000000, 255, Inset));
        for (int64_t a : BitmapAreas()) EXPECT_LE(a, THtCanvas::MaxShadowPixels) << v;
        // Still drawn, with the values cut down.
        EXPECT_FALSE(RecLines("DrawBitmap").empty()) << v << " " << R.Right << " " << Inset;
      }
  }
  // A shadow moved wholly out of view is not drawn at all.
  RecLog().clear();
  C.DrawShadow(nullptr, MakeShadowProps(TRectF(10, 10, 60, 60), 0, false, 100000, 0, 2, 0xFF000000, 255, false));
  C.DrawShadow(nullptr, MakeShadowProps(TRectF(10, 10, 610, 610), 0, false, 100000, 0, 2, 0xFF000000, 255, false));
  EXPECT_TRUE(RecLines("DrawBitmap").empty());
}

}  // namespace
}  // namespace qv
