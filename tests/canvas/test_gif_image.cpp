#include "canvas/gif_image.h"

#include <gtest/gtest.h>

#include <functional>

#include "gif_test_support.h"

using namespace qv;
using namespace giftest;

namespace {

std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const EHtGIFException& e) {
    return e.what();
  }
  return "";
}

uint32_t ComposedPixel(THtGifImage& img, int x, int y) {
  TGifBitmap* b = img.Bitmap();
  return reinterpret_cast<const uint32_t*>(b->Bits()->data())[y * b->GetWidth() + x];
}

}  // namespace

TEST(GifImage, EmptyImage) {
  THtGifImage img;
  EXPECT_TRUE(img.Empty());
  EXPECT_EQ(img.Version(), gvUnknown);
  EXPECT_EQ(img.Bitmap(), nullptr);
  EXPECT_EQ(img.LoopCount(), 1);
  EXPECT_EQ(Message([&] { Save(img); }), sGIFErrorSaveEmpty);
  // The header packed field without global table.
  img.Header()->Prepare();
  EXPECT_EQ(img.Header()->PackedFields(), 0x77);
}

TEST(GifImage, ColourTables) {
  THtGifImage img;
  TGIFGlobalColorTable* t = img.GlobalColorTable();
  EXPECT_EQ(Message([&] { t->GetColor(0); }), sEmptyColorTable);
  EXPECT_EQ(t->Add(0x112233), 0);
  EXPECT_EQ(t->AddUnique(0x445566), 1);
  EXPECT_EQ(t->AddUnique(0x112233), 0);
  EXPECT_EQ(t->Count(), 2);
  EXPECT_EQ(PaletteLength(t->Data()), 16u);  // capacity of 16 for small tables
  EXPECT_EQ(t->GetColor(7), 0x112233u);      // past Count reads entry 0
  EXPECT_EQ(t->BitsPerPixel(), 1);
  for (int i = 2; i < 32; ++i) t->Add(TGIFColorValue(i));
  EXPECT_EQ(PaletteLength(t->Data()), 48u);  // grown one entry at a time: 17 + 31
  EXPECT_EQ(t->BitsPerPixel(), 5);
  while (t->Count() < 256) t->Add(TGIFColorValue(t->Count()));
  EXPECT_EQ(PaletteLength(t->Data()), 256u);
  EXPECT_EQ(Message([&] { t->Add(1); }), sTooManyColors);
  EXPECT_EQ(Message([&] { t->Delete(256); }), sBadColorIndex);
  t->Delete(0);
  EXPECT_EQ(t->Count(), 255);
  EXPECT_EQ(t->GetColor(0), 0x445566u);
}

TEST(GifImage, GraphicControlDefaultsAndTransparentIndex) {
  THtGifImage img;
  auto* f = AddFrame(img, 0, 0, 2, 1, 4, [](int x, int) { return x; });
  EXPECT_EQ(f->Delay(), 10);
  auto* gce = new TGIFGraphicControlExtension(f);
  EXPECT_EQ(f->GraphicControlExtension(), gce);
  EXPECT_EQ(f->Delay(), 10);  // a delay of 0 reads 10
  f->SetDelay(7);
  EXPECT_EQ(f->Delay(), 7);
  gce->SetTransparentColorIndex(4);  // = Count: a black entry is added
  EXPECT_EQ(f->ColorTable()->Count(), 5);
  EXPECT_EQ(gce->TransparentColorIndex(), 4);
  gce->SetTransparentColorIndex(9);
  EXPECT_EQ(gce->TransparentColorIndex(), 0);
  gce->SetDisposal(fdmPreviousFrame);
  EXPECT_EQ(gce->Disposal(), fdmPreviousFrame);
  EXPECT_EQ(gce->Rec().PackedFields, 0x0C);
  delete gce;
  EXPECT_EQ(f->GraphicControlExtension(), nullptr);
}

TEST(GifImage, FrameBoundsWidenTheScreen) {
  THtGifImage img;
  img.SetWidth(120);
  auto* f = new THtGIFFrame(&img);
  EXPECT_EQ(Message([&] { f->SetBounds(65000, 0, 600, 1); }), sBadSize);
  f->SetBounds(100, 0, 50, 2);
  EXPECT_EQ(img.Width(), 150);
  EXPECT_EQ(img.Height(), 2);
  EXPECT_EQ(f->DataSize(), 100);
  EXPECT_EQ(Message([&] { f->GetPixel(50, 0); }), sBadPixelCoordinates);
  EXPECT_EQ(Message([&] { f->SetPixel(0, 0, 3); }), sInvalidColor);  // no colour table
}

TEST(GifImage, LoopCount) {
  for (auto [loops, count] : {std::pair{0, 0}, std::pair{1, 2}, std::pair{9, 10}}) {
    THtGifImage img;
    auto* f = AddFrame(img, 0, 0, 1, 1, 2, [](int, int) { return 0; });
    (new TGIFAppExtNSLoop(f))->SetLoops(uint16_t(loops));
    EXPECT_EQ(img.LoopCount(), count);
  }
}

TEST(GifImage, DecodedBitmapClampsToThePalette) {
  THtGifImage img;
  auto* f = AddFrame(img, 0, 0, 2, 1, 16, [](int x, int) { return x ? 15 : 1; });
  // Pixel data past the palette, as a damaged file holds it.
  const_cast<uint8_t*>(f->Data())[1] = 200;
  TGifBitmap* b = f->Bitmap();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->PixelFormat(), gpf8bit);
  EXPECT_EQ(PaletteLength(b->Palette()), 16u);
  EXPECT_EQ(b->GetScanLine(0)[1], 15);
  EXPECT_EQ(b->GetScanLine(0)[0], 1);
}

TEST(GifImage, PaletteWithoutAnyTable) {
  THtGifImage img;
  auto* f = new THtGIFFrame(&img);
  f->SetBounds(0, 0, 2, 2);
  EXPECT_EQ(Message([&] { img.Palette(); }), sNoColorTable);
  // The frame shows transparent black.
  TGifBitmap* b = f->Bitmap();
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->Transparent());
  EXPECT_EQ(b->TransparentIndex(), 0);
}

TEST(GifImage, OnlyFrameWithoutPixelsComposesTransparent) {
  THtGifImage img;
  img.SetWidth(3);
  img.SetHeight(2);
  auto* f = new THtGIFFrame(&img);
  new TGIFCommentExtension(f);
  TGifBitmap* b = img.Bitmap();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->PixelFormat(), gpf32bit);
  EXPECT_EQ(b->GetWidth(), 3);
  for (uint8_t v : *b->Bits()) EXPECT_EQ(v, 0);
}

TEST(GifImage, CompositionAndDisposal) {
  THtGifImage img;
  img.GlobalColorTable()->Add(0x0000FF);  // red
  img.GlobalColorTable()->Add(0x00FF00);  // green
  img.GlobalColorTable()->Add(0xFF0000);  // blue
  // Frame 0 covers the screen with red; frame 1 (green, 1 x 1 at (1, 0)); frame 2 blue at (0, 0).
  auto* f0 = new THtGIFFrame(&img);
  f0->SetBounds(0, 0, 2, 1);
  auto* f1 = new THtGIFFrame(&img);
  f1->SetBounds(1, 0, 1, 1);
  f1->SetPixel(0, 0, 1);
  auto* f2 = new THtGIFFrame(&img);
  f2->SetBounds(0, 0, 1, 1);
  f2->SetPixel(0, 0, 2);
  const uint32_t red = 0xFF0000FF, green = 0xFF00FF00, blue = 0xFFFF0000;

  img.SetFrameIndex(1);
  EXPECT_EQ(ComposedPixel(img, 0, 0), red);
  EXPECT_EQ(ComposedPixel(img, 1, 0), green);

  // Frame 1 restores what was under it: red again at (1, 0) once frame 2 is drawn.
  (new TGIFGraphicControlExtension(f1))->SetDisposal(fdmPreviousFrame);
  img.DropCaches();
  img.SetFrameIndex(2);
  EXPECT_EQ(ComposedPixel(img, 0, 0), blue);
  EXPECT_EQ(ComposedPixel(img, 1, 0), red);

  // Background disposal clears to transparent, also with the global table's background.
  f1->GraphicControlExtension()->SetDisposal(fdmBackground);
  img.DropCaches();
  img.SetFrameIndex(2);
  EXPECT_EQ(ComposedPixel(img, 1, 0), 0u);
  // ... and to the chosen colour when one is set and the next frame is opaque.
  img.SetDrawBackgroundColor(0xFF123456);
  img.DropCaches();
  img.SetFrameIndex(2);
  EXPECT_EQ(ComposedPixel(img, 1, 0), 0xFF123456u);

  // Stepping back recomposes from a cleared bitmap.
  img.SetFrameIndex(0);
  EXPECT_EQ(img.FrameIndex(), 0);
  EXPECT_EQ(ComposedPixel(img, 1, 0), red);

  // A transparent pixel leaves what is below.
  auto* g2 = new TGIFGraphicControlExtension(f2);
  g2->SetTransparent(true);
  g2->SetTransparentColorIndex(2);
  img.DropCaches();
  img.SetFrameIndex(2);
  EXPECT_EQ(ComposedPixel(img, 0, 0), red);
  EXPECT_EQ(ComposedPixel(img, 1, 0), 0u);  // the chosen colour is not drawn before a transparent frame
}

TEST(GifImage, ComposingDrawsFramesFromTheirIndicesWithoutTheirBitmaps) {
  THtGifImage img;
  auto colour = [](int i) { return 0xFF000000u | uint32_t(i * 0x102030 + 0x050505); };
  // Frame 0: indices 0, 1, and one past its 16 colours (as damaged data holds it); frame 1
  // covers the middle pixel with colour 2 of its own table.
  auto* f0 = AddFrame(img, 0, 0, 3, 1, 16, [](int x, int) { return x; });
  const_cast<uint8_t*>(f0->Data())[2] = 200;
  auto* f1 = AddFrame(img, 1, 0, 1, 1, 4, [](int, int) { return 2; });
  img.SetFrameIndex(1);
  EXPECT_EQ(ComposedPixel(img, 0, 0), colour(0));
  EXPECT_EQ(ComposedPixel(img, 1, 0), colour(2));
  EXPECT_EQ(ComposedPixel(img, 2, 0), colour(15));  // past the table: its last entry
  EXPECT_FALSE(f0->HasBitmap());
  EXPECT_FALSE(f1->HasBitmap());
  // A frame whose bitmap was made (and changed) is drawn from that bitmap.
  f1->Bitmap()->GetScanLine(0)[0] = 1;
  img.SetFrameIndex(0);
  img.SetFrameIndex(1);
  EXPECT_EQ(ComposedPixel(img, 1, 0), colour(1));
  // Transparent pixels of a frame drawn from its indices leave what is below.
  f1->SetBitmap(nullptr);
  auto* g = new TGIFGraphicControlExtension(f1);
  g->SetTransparent(true);
  g->SetTransparentColorIndex(2);
  img.DropCaches();
  img.SetFrameIndex(1);
  EXPECT_FALSE(f1->HasBitmap());
  EXPECT_EQ(ComposedPixel(img, 1, 0), colour(1));
}

TEST(GifImage, AssignAndAddCopyFrames) {
  THtGifImage a;
  a.GlobalColorTable()->Add(0x010203);
  a.GlobalColorTable()->Add(0x040506);
  auto* f = new THtGIFFrame(&a);
  f->SetBounds(1, 1, 2, 1);
  f->SetPixel(1, 0, 1);
  new TGIFCommentExtension(f);
  THtGifImage b;
  b.Assign(&a);
  ASSERT_EQ(b.FrameCount(), 1);
  THtGIFFrame* g = b.GetFrame(0);
  EXPECT_EQ(g->Left(), 1);
  EXPECT_EQ(Pixels(g), (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(g->ColorTable()->Count(), 16);  // a local copy of the whole global array
  EXPECT_EQ(g->Extensions()->Count(), 1);
  EXPECT_NE(b.Add(&a), nullptr);
  EXPECT_EQ(b.FrameCount(), 2);
  EXPECT_EQ(Message([&] { b.Add(b.GlobalColorTable()); }), sUnsupportedClass);
  TGifBitmap bm;
  EXPECT_EQ(Message([&] { bm.Assign(a.GlobalColorTable()); }), sIncompatibleTypes);
}

// A byte array shorter than the rows fills the rows it holds whole (upside down with Flip);
// every other row, the one cut short too, is zero, whatever the bitmap held before.
TEST(GifImage, SetBitsFillsTheRowsTheArrayHolds) {
  struct Case {
    int32_t Bits;
    std::vector<uint8_t> Data;  // one whole 3-pixel row (32-bit aligned) and part of the next
    std::vector<uint8_t> Row;   // that row unpacked
  } cases[] = {
      {24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {16, {0xFF, 0x7F, 0x1F, 0x00, 0x00, 0x7C, 0, 0, 0xFF}, {255, 255, 255, 255, 0, 0, 0, 0, 255}},
      {4, {0x12, 0x30, 0, 0, 0x45}, {1, 2, 3}},
  };
  for (const Case& c : cases)
    for (bool flip : {false, true}) {
      TGifBitmap b;
      b.SetPixelFormat(c.Bits == 4 ? gpf4bit : gpf24bit);
      b.SetWidth(3);
      b.SetHeight(3);
      std::fill(b.Bits()->begin(), b.Bits()->end(), 0xEE);
      b.SetBits(std::make_shared<TBytes>(c.Data), c.Bits, flip);
      const size_t rowBytes = c.Row.size();
      ASSERT_EQ(b.Bits()->size(), rowBytes * 3) << c.Bits;
      for (int32_t y = 0; y < 3; ++y) {
        std::vector<uint8_t> got(b.GetScanLine(y), b.GetScanLine(y) + rowBytes);
        EXPECT_EQ(got, y == (flip ? 2 : 0) ? c.Row : std::vector<uint8_t>(rowBytes, 0))
            << c.Bits << " flip " << flip << " row " << y;
      }
    }
}

// A one-frame picture whose transparent index is also the screen's background index: the
// composite keeps the frame's transparency, so those pixels are not painted in their colour.
TEST(GifImage, OnlyFrameComposesWithItsTransparentIndex) {
  giftest::TGifBytes g;
  g.Header(2, 1, 0x80).GCE(0x01, 0, 1);
  g.b[11] = 1;  // background colour index
  g.Descriptor(0, 0, 2, 1).Codes(2, {{4, 3}, {0, 3}, {4, 3}, {1, 3}, {5, 3}}).Raw({';'});
  THtGifImage img;
  giftest::Load(img, g.b);
  ASSERT_EQ(img.FrameCount(), 1);
  ASSERT_EQ(img.BackgroundColorIndex(), 1);
  img.SetFrameIndex(0);
  TGifBitmap* b = img.Bitmap();
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->PixelFormat(), gpf8bit);
  EXPECT_EQ(b->GetScanLine(0)[0], 0);
  EXPECT_EQ(b->GetScanLine(0)[1], 1);
  EXPECT_TRUE(b->Transparent());
  EXPECT_EQ(b->TransparentIndex(), 1);
}
