#include <gtest/gtest.h>

#include "canvas/fmx_images.h"
#include "canvas/fmx_test_support.h"
#include "canvas/gif_test_support.h"
#include "fmx/image_limits.h"
#include "fmx/png_writer.h"

// fontconfig keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

using namespace qv;
using giftest::AddFrame;
using qv::test::Near;
using qv::test::TFMXScene;

namespace {

// Two 4 x 4 frames, the first in colour index 1 (red 35, green 25, blue 15 in hex), the second
// in index 2 (65, 45, 25), with these delays.
TBytes TwoFrames(uint16_t Delay0, uint16_t Delay1, int Loops = -1) {
  THtGifImage img;
  img.SetWidth(4);
  img.SetHeight(4);
  auto* f0 = AddFrame(img, 0, 0, 4, 4, 4, [](int, int) { return 1; });
  new TGIFGraphicControlExtension(f0);
  f0->SetDelay(Delay0);
  if (Loops >= 0) (new TGIFAppExtNSLoop(f0))->SetLoops(uint16_t(Loops));
  auto* f1 = AddFrame(img, 0, 0, 4, 4, 4, [](int, int) { return 2; });
  new TGIFGraphicControlExtension(f1);
  f1->SetDelay(Delay1);
  return giftest::Save(img);
}

uint32_t Shown(THtImageFMX& I) {
  TFMXScene S(4, 4);
  S.Begin();
  S.C->DrawImage(&I, TRectF(0, 0, 4, 4), 1);
  S.End();
  return S.Px(1, 1);
}

}  // namespace

TEST(ImageFMX, GifFramesAdvanceByTheirDelaysAndStop) {
  THtImageFMX I;
  I.LoadFromBytes(TwoFrames(10, 20), false);
  ASSERT_TRUE(I.Loaded);
  EXPECT_TRUE(I.Animated);
  EXPECT_EQ(I.Width, 4);
  uint32_t First = Shown(I);
  EXPECT_TRUE(Near(First, 0xFF352515));
  int Changes = 0, Ticks = 0;
  while (!I.Animate(10)) ++Ticks;
  EXPECT_EQ(Ticks, 9);  // the tenth 10 ms tick reaches 100 ms
  EXPECT_EQ(I.CurrentFrame(), 1);
  EXPECT_EQ(I.ShownFrame(), 0);  // composed only when drawn
  uint32_t Second = Shown(I);
  EXPECT_EQ(I.ShownFrame(), 1);
  EXPECT_TRUE(Near(Second, 0xFF654525));
  for (int i = 0; i < 100; ++i) Changes += I.Animate(10);
  // No loop extension: one pass, then the last frame stays.
  EXPECT_EQ(Changes, 0);
  EXPECT_EQ(I.LoopsPlayed(), 1);
  EXPECT_EQ(I.CurrentFrame(), 1);
  EXPECT_EQ(Shown(I), Second);
}

TEST(ImageFMX, LoopingGifsStartAgain) {
  THtImageFMX I;
  I.LoadFromBytes(TwoFrames(1, 1, 0), false);  // loops for ever
  int Changes = 0;
  for (int i = 0; i < 10; ++i) Changes += I.Animate(10);
  EXPECT_EQ(Changes, 10);
  EXPECT_EQ(I.CurrentFrame(), 0);
  EXPECT_EQ(I.LoopsPlayed(), 5);
}

TEST(ImageFMX, DelayedDecodingAndBadData) {
  THtImageFMX I;
  I.LoadFromBytes(TwoFrames(10, 10), true);
  EXPECT_FALSE(I.Loaded);
  EXPECT_TRUE(I.Prepare());
  EXPECT_EQ(I.Height, 4);
  // A PNG header followed by junk stays not loaded; drawing it paints nothing.
  THtImageFMX Bad;
  Bad.LoadFromBytes(TBytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 1, 2, 3, 4, 5}, false);
  EXPECT_FALSE(Bad.Loaded);
  EXPECT_EQ(Shown(Bad), 0u);
  THtImageFMX Gif;
  TBytes B = TwoFrames(10, 10);
  B.resize(20);
  Gif.LoadFromBytes(B, true);
  Gif.Prepare();
  EXPECT_EQ(Gif.ImageBitmap() == nullptr, !Gif.Loaded);
}

TEST(ImageFMX, DrawImageUnderAClipPath) {
  THtImageFMX I;
  I.LoadFromBytes(TwoFrames(10, 10), false);
  TFMXScene S(60, 60);
  S.Begin();
  S.C->SaveState();
  THtPathFMX Circle(true);
  Circle.AddEllipse(0, 0, 40, 40);
  S.C->IntersectClip(&Circle);
  S.C->DrawImage(&I, TRectF(10, 10, 30, 30), 1);  // inside the bounds: stretched into R
  THtBrushFMX Red(0xFFFF0000);
  S.C->FillRectangle(&Red, 0, 0, 4, 40);  // the translation did not stay
  S.C->RestoreState();
  S.End();
  EXPECT_TRUE(Near(S.Px(20, 20), 0xFF352515));
  EXPECT_EQ(S.Px(5, 20), 0u);
  EXPECT_TRUE(Near(S.Px(1, 20), 0xFFFF0000, 40));
  EXPECT_EQ(S.Px(12, 1), 0u);
  // Reaching beyond the bounds: the circle filled with the tiled picture.
  S.Begin();
  S.C->SaveState();
  S.C->IntersectClip(&Circle);
  S.C->DrawImage(&I, TRectF(0, 0, 60, 60), 1);
  S.C->RestoreState();
  S.End();
  EXPECT_TRUE(Near(S.Px(20, 20), 0xFF352515));
  EXPECT_EQ(S.Px(2, 2), 0u);
  EXPECT_EQ(S.Px(50, 50), 0u);
}

TEST(ImageFMX, TiledImagesRepeatTheBitmap) {
  THtImageFMX I;
  I.LoadFromBytes(TwoFrames(10, 10), false);
  TFMXScene S(20, 20);
  S.Begin();
  S.C->DrawTiledImage(&I, TRectF(2, 2, 18, 18), TPointF(2, 2), true, true, 4, 4, 1, 0);
  S.End();
  EXPECT_TRUE(Near(S.Px(3, 3), 0xFF352515));
  EXPECT_TRUE(Near(S.Px(16, 16), 0xFF352515));
  EXPECT_EQ(S.Px(1, 1), 0u);
  EXPECT_EQ(S.Px(19, 19), 0u);
}

// A picture whose only frame is smaller than the picture and away from its corner keeps the
// picture's size, the frame at its place and the rest transparent, as browsers show it.
TEST(ImageFMX, AFrameStandsAtItsPlaceInThePicture) {
  THtGifImage img;
  img.SetWidth(4);
  img.SetHeight(3);
  AddFrame(img, 1, 1, 2, 1, 4, [](int, int) { return 1; });
  THtImageFMX I;
  I.LoadFromBytes(giftest::Save(img), false);
  ASSERT_TRUE(I.Loaded);
  EXPECT_EQ(I.Width, 4);
  EXPECT_EQ(I.Height, 3);
  TFMXScene S(4, 3);
  S.Begin();
  S.C->DrawImage(&I, TRectF(0, 0, 4, 3), 1);
  S.End();
  EXPECT_TRUE(Near(S.Px(1, 1), 0xFF352515)) << std::hex << S.Px(1, 1);
  EXPECT_TRUE(Near(S.Px(2, 1), 0xFF352515)) << std::hex << S.Px(2, 1);
  for (auto [x, y] : {std::pair{0, 0}, {3, 1}, {1, 2}, {0, 1}}) EXPECT_EQ(S.Px(x, y) >> 24, 0u) << x << "," << y;
}

TEST(ImageFMX, APictureOverThePixelBudgetKeepsItsSizeAndIsDrawnReduced) {
  // 48 x 24: the left half red, the right half blue, with a green bottom-right quarter.
  fmx::codec::TPngWriter W(48, 24, 4);
  for (int y = 0; y < 24; ++y) {
    uint8_t* Row = W.NextRow();
    for (int x = 0; x < 48; ++x, Row += 4) {
      const bool Right = x >= 24, Bottom = y >= 12;
      Row[0] = Right ? 0 : 255, Row[1] = Right && Bottom ? 255 : 0, Row[2] = Right && !Bottom ? 255 : 0, Row[3] = 255;
    }
    W.CommitRow();
  }
  const std::vector<uint8_t> Png = W.Finish();
  const int64_t Budget = fmx::ImagePixelBudget();
  fmx::SetImagePixelBudget(100);
  THtImageFMX I;
  I.LoadFromBytes(TBytes(Png.begin(), Png.end()), false);
  fmx::SetImagePixelBudget(Budget);
  ASSERT_TRUE(I.Prepare());
  ASSERT_NE(I.ImageBitmap(), nullptr);
  EXPECT_LT(int64_t(I.ImageBitmap()->Width()) * I.ImageBitmap()->Height(), 101);
  EXPECT_EQ(I.Width, 48);
  EXPECT_EQ(I.Height, 24);
  TFMXScene S(48, 24);
  S.Begin();
  S.C->DrawImage(&I, TRectF(0, 0, 48, 24), 1);
  S.End();
  EXPECT_TRUE(Near(S.Px(6, 6), 0xFFFF0000, 8));
  EXPECT_TRUE(Near(S.Px(6, 18), 0xFFFF0000, 8));
  EXPECT_TRUE(Near(S.Px(42, 6), 0xFF0000FF, 8));
  EXPECT_TRUE(Near(S.Px(42, 18), 0xFF00FF00, 8));
}
