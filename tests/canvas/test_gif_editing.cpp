/*
 * Checks how GIF frames are filled from bitmaps or other frames, and how later edits rewrite their
 * pixel indices, colour tables and extensions. The helpers build small bitmaps that go through
 * THtGifImage::Add, or frames are written pixel by pixel; Pixels then reads back raw indices and
 * Shown the colours they stand for. Tests of single edits call the frame or table directly, while
 * others run Optimize or Pack over a whole image. A frame attaches itself to the image given to
 * its constructor, so frames made with new are not deleted here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "canvas/colour_quantizer.h"
#include "canvas/gif_image.h"
#include "gif_test_support.h"

using namespace qv;
using giftest::AddFrame;
using giftest::Pixels;

namespace {

// Format, width and height are set before the bytes are copied, because they determine how large
// the buffer behind Bits() is. Bytes are given in the packed form of the format, so a 1-bit row of
// four pixels needs a single byte.
std::unique_ptr<TGifBitmap> Bitmap(THtGIFPixelFormat f, int w, int h, std::vector<uint8_t> bytes, TGIFPalette pal = nullptr) {
  auto b = std::make_unique<TGifBitmap>();
  b->SetPixelFormat(f);
  b->SetWidth(w);
  b->SetHeight(h);
  // The copy stops at the shorter of the list and the buffer: a long list cannot overrun it, and a
  // short or empty one leaves the remaining bytes as they were.
  std::copy(bytes.begin(), bytes.begin() + long(std::min(bytes.size(), b->Bits()->size())), b->Bits()->begin());
  b->SetPalette(pal);
  return b;
}

TGIFPalette Pal(std::initializer_list<TGIFColor> c) { return std::make_shared<TGIFPaletteArray>(c); }

// A 24-bit bitmap, pixels 0x00RRGGBB by f(x, y).
template <class F>
std::unique_ptr<TGifBitmap> TrueColour(int w, int h, F f) {
  // The byte list is empty because the loop below writes each pixel itself.
  auto b = Bitmap(gpf24bit, w, h, {});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t c = f(x, y);
      uint8_t* p = b->GetScanLine(y) + x * 3;
      // Bytes are stored blue, green, red, so 0xFF8000 becomes 00 80 FF.
      p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
    }
  return b;
}

// The colour 0x00RRGGBB a frame shows at (x, y).
uint32_t Shown(THtGIFFrame* f, int x, int y) {
  // Looks the pixel's index up in the active table and packs red highest, the same layout
  // TrueColour takes, so expected values can be compared directly with the colours put in.
  TGIFColor c = (*f->ActiveColorTable()->Data())[f->GetPixel(x, y)];
  return uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
}

}  // namespace

TEST(GifEditing, AssignIndexedBitmaps) {
  TGIFPalette pal = Pal({{10, 20, 30}, {40, 50, 60}, {70, 80, 90}});
  struct Case {
    const char* name;
    THtGIFPixelFormat format;
    std::vector<uint8_t> row;  // the bitmap's first (only) row
    std::vector<uint8_t> expect;
  };
  // With the three-entry palette, 0x12 0x0F unpacks to 1, 2, 0, 15, and 15 lies past the table and
  // becomes 0. 0xA0 is binary 10100000, whose top four bits give 1, 0, 1, 0.
  const Case cases[] = {
      {"8-bit, index past the table becomes 0", gpf8bit, {2, 1, 7, 0}, {2, 1, 0, 0}},
      {"4-bit, high nibble first", gpf4bit, {0x12, 0x0F}, {1, 2, 0, 0}},
      {"1-bit, top bit first", gpf1bit, {0xA0}, {1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    THtGifImage img;
    auto b = Bitmap(c.format, 4, 1, c.row, pal);
    THtGIFFrame* f = img.Add(b.get());
    EXPECT_EQ(Pixels(f), c.expect) << c.name;
    EXPECT_EQ(f->ColorTable()->Count(), 3) << c.name;
    EXPECT_EQ(img.Width(), 4);
  }
}

TEST(GifEditing, AssignTransparentIndexedBitmap) {
  THtGifImage img;
  auto b = Bitmap(gpf8bit, 2, 1, {0, 1}, Pal({{1, 1, 1}, {2, 2, 2}}));
  b->SetTransparent(true);
  // Flag and index are set before Add, which carries both over into the frame's graphic control
  // extension.
  b->SetTransparentIndex(1);
  THtGIFFrame* f = img.Add(b.get());
  ASSERT_TRUE(f->Transparent());
  EXPECT_EQ(f->GraphicControlExtension()->TransparentColorIndex(), 1);
}

TEST(GifEditing, AssignTrueColourWithoutReduction) {
  THtGifImage img;
  // Without reduction each distinct colour needs its own table entry, so the two-colour
  // checkerboard gives a table of exactly two and the 300-colour row below cannot fit in 256.
  img.SetColorReduction(rmNone);
  auto b = TrueColour(3, 2, [](int x, int y) { return (x + y) % 2 ? 0xFF8000u : 0x0000FFu; });
  THtGIFFrame* f = img.Add(b.get());
  EXPECT_EQ(f->ColorTable()->Count(), 2);
  EXPECT_EQ(Shown(f, 0, 0), 0x0000FFu);
  EXPECT_EQ(Shown(f, 1, 0), 0xFF8000u);
  EXPECT_EQ(Shown(f, 1, 1), 0x0000FFu);
  // A 257th colour.
  auto many = TrueColour(300, 1, [](int x, int) { return uint32_t(x); });
  THtGifImage img2;
  img2.SetColorReduction(rmNone);
  // FAIL leaves the test at once, so a missing exception is reported separately from one with the
  // wrong message.
  try {
    img2.Add(many.get());
    FAIL() << "no error";
  } catch (const EHtGIFException& e) {
    EXPECT_STREQ(e.what(), "Too many colors");
  }
}

TEST(GifEditing, AssignTrueColourReduces) {
  // Few colours through the octree come back exactly, whatever the dithering.
  auto b = TrueColour(16, 8, [](int x, int) { return x < 8 ? 0xC02040u : 0x10E0A0u; });
  for (TDitherMode dm : {dmNearest, dmFloydSteinberg}) {
    THtGifImage img;
    img.SetDitherMode(dm);
    THtGIFFrame* f = img.Add(b.get());
    // The octree table has 256 entries even though the picture uses two colours, so the check on
    // colours goes through Shown and not through fixed indices.
    EXPECT_EQ(f->ColorTable()->Count(), 256);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(Shown(f, x, y), x < 8 ? 0xC02040u : 0x10E0A0u) << x << "," << y;
  }
  // rmPalette maps to the given palette; without one it falls back to the octree palette.
  THtGifImage img;
  img.SetColorReduction(rmPalette);
  // The bits set the size of the fallback palette, 2^3 = 8 entries. They do not affect the first
  // Add below, which takes the bitmap's own two-entry palette.
  img.SetReductionBits(3);
  auto p = TrueColour(2, 1, [](int x, int) { return x ? 0xFFFFFFu : 0x101010u; });
  p->SetPalette(Pal({{0, 0, 0}, {250, 250, 250}}));
  THtGIFFrame* f = img.Add(p.get());
  EXPECT_EQ(f->ColorTable()->Count(), 2);
  // 0x101010 is 16 away from black in each channel and 234 from 250, so it maps to 0; 0xFFFFFF is
  // 5 away from 250 and maps to 1.
  EXPECT_EQ(Pixels(f), (std::vector<uint8_t>{0, 1}));
  p->SetPalette(nullptr);
  THtGIFFrame* g = img.Add(p.get());
  EXPECT_EQ(g->ColorTable()->Count(), 8);
  EXPECT_EQ(Shown(g, 0, 0), 0x101010u);
  EXPECT_EQ(Shown(g, 1, 0), 0xFFFFFFu);
}

TEST(GifEditing, AssignFrameAndNil) {
  THtGifImage img;
  // The largest index is 2 + 1 = 3, the last of the four colours, and it is the one made
  // transparent next.
  THtGIFFrame* a = AddFrame(img, 1, 2, 3, 2, 4, [](int x, int y) { return x + y; });
  a->MakeTransparent(3);
  THtGIFFrame* b = img.Add(a);
  EXPECT_EQ(Pixels(b), Pixels(a));
  EXPECT_EQ(b->Left(), 1);
  EXPECT_TRUE(b->Transparent());
  // Assigning null empties an already filled frame, and its extensions go along with the pixels.
  b->Assign(nullptr);
  EXPECT_TRUE(b->Empty());
  EXPECT_EQ(b->Extensions()->Count(), 0);
}

TEST(GifEditing, MakeTransparentCreatesTheControlExtension) {
  THtGifImage img;
  THtGIFFrame* f = AddFrame(img, 0, 0, 2, 2, 4, [](int x, int) { return x; });
  EXPECT_FALSE(f->Transparent());
  f->MakeTransparent(2);
  ASSERT_NE(f->GraphicControlExtension(), nullptr);
  EXPECT_TRUE(f->Transparent());
  EXPECT_EQ(f->GraphicControlExtension()->TransparentColorIndex(), 2);
}

TEST(GifEditing, CropKeepsTheOpaqueRectangle) {
  THtGifImage img;
  THtGIFFrame* f = AddFrame(img, 2, 1, 10, 10, 4, [](int x, int y) { return x == 3 && y == 4 ? 1 : 0; });
  f->MakeTransparent(0);
  f->Crop();
  // The opaque pixel is at (3, 4) inside the frame, which itself sits at (2, 1), so the cropped
  // frame moves to (5, 5) on the screen.
  EXPECT_EQ(f->Left(), 5);
  EXPECT_EQ(f->Top(), 5);
  EXPECT_EQ(f->Width(), 1);
  EXPECT_EQ(f->Height(), 1);
  EXPECT_EQ(Pixels(f), (std::vector<uint8_t>{1}));
  EXPECT_EQ(img.Width(), 12);  // the screen stays
  // Two opaque pixels: the rectangle between them.
  THtGIFFrame* g = AddFrame(img, 0, 0, 5, 4, 4, [](int x, int y) { return (x == 1 && y == 1) || (x == 3 && y == 2) ? 2 : 3; });
  g->MakeTransparent(3);
  g->Crop();
  // The right and bottom edges are exclusive: opaque pixels at (1, 1) and (3, 2) give a 3 x 2
  // rectangle. Transparent pixels inside it keep index 3.
  EXPECT_EQ(g->BoundsRect(), TRect(1, 1, 4, 3));
  EXPECT_EQ(Pixels(g), (std::vector<uint8_t>{2, 3, 3, 3, 3, 2}));
}

TEST(GifEditing, CropOfAFullyTransparentFrame) {
  THtGifImage one;
  THtGIFFrame* f = AddFrame(one, 4, 4, 3, 3, 2, [](int, int) { return 1; });
  f->MakeTransparent(1);
  f->Crop();
  // The only frame of an image is not emptied but shrinks to one transparent pixel at the origin.
  EXPECT_EQ(f->BoundsRect(), TRect(0, 0, 1, 1));
  EXPECT_EQ(Pixels(f), (std::vector<uint8_t>{1}));
  // In an animation with a stored delay of 0 the frame empties and Optimize deletes it.
  THtGifImage two;
  AddFrame(two, 0, 0, 2, 2, 2, [](int, int) { return 0; });
  THtGIFFrame* g = AddFrame(two, 0, 0, 2, 2, 2, [](int, int) { return 1; });
  g->MakeTransparent(1);
  g->Crop();
  EXPECT_TRUE(g->Empty());
  two.Optimize(TGIFOptimizeOptions{ooCleanup}, rmNone, dmNearest, 8);
  EXPECT_EQ(two.FrameCount(), 1);
}

TEST(GifEditing, MergeRepeatedPixels) {
  THtGifImage img;
  for (int i = 0; i < 4; ++i) img.GlobalColorTable()->Add(TGIFColorValue(i * 0x404040));
  // These frames have no colour table of their own, so SetPixel checks indices against the global
  // table, which must be filled first.
  auto plain = [&](int l, int t, int w, int h, auto pix) {
    auto* f = new THtGIFFrame(&img);
    f->SetBounds(l, t, w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) f->SetPixel(x, y, uint8_t(pix(x, y)));
    return f;
  };
  THtGIFFrame* a = plain(0, 0, 3, 2, [](int x, int) { return x; });
  THtGIFFrame* b = plain(0, 0, 3, 2, [](int x, int) { return x; });
  b->Merge(a);
  // Every pixel repeats: all become one new (black, added) transparent index.
  ASSERT_TRUE(b->Transparent());
  uint8_t t = b->GraphicControlExtension()->TransparentColorIndex();
  // The table held entries 0 to 3, so the added transparent entry gets index 4.
  EXPECT_EQ(t, 4);
  EXPECT_EQ(img.GlobalColorTable()->Count(), 5);
  EXPECT_EQ(Pixels(b), std::vector<uint8_t>(6, t));
  // A frame offset by one column keeps what differs and what lies outside the overlap.
  THtGIFFrame* c = plain(1, 0, 3, 1, [](int x, int) { return x == 0 ? 1 : 3; });
  c->Merge(a);
  ASSERT_TRUE(c->Transparent());
  EXPECT_EQ(c->GraphicControlExtension()->TransparentColorIndex(), t);  // reused from frame b
  EXPECT_EQ(Pixels(c), (std::vector<uint8_t>{t, 3, 3}));
  // A previous frame that clears its rectangle leaves nothing to repeat.
  THtGIFFrame* d = plain(0, 0, 3, 2, [](int x, int) { return x; });
  THtGIFFrame* e = plain(0, 0, 3, 2, [](int x, int) { return x; });
  // Setting the delay creates the control extension that the next line dereferences, so it has to
  // come first.
  d->SetDelay(5);
  d->GraphicControlExtension()->SetDisposal(fdmBackground);
  e->Merge(d);
  EXPECT_FALSE(e->Transparent());
}

TEST(GifEditing, TableOptimizeOrdersByUse) {
  THtGifImage img;
  // 4 entries: index 2 used most, 3 never.
  THtGIFFrame* f = AddFrame(img, 0, 0, 6, 1, 4, [](int x, int) { return x < 3 ? 2 : x < 5 ? 1 : 0; });
  // The colours are saved before Optimize, which reorders the table.
  TGIFColorValue c2 = f->ColorTable()->GetColor(2), c1 = f->ColorTable()->GetColor(1), c0 = f->ColorTable()->GetColor(0);
  f->MakeTransparent(1);
  EXPECT_TRUE(f->ColorTable()->Optimize());
  EXPECT_EQ(f->ColorTable()->Count(), 3);
  EXPECT_TRUE(f->ColorTable()->Optimized());
  EXPECT_EQ(f->ColorTable()->GetColor(0), c2);
  EXPECT_EQ(f->ColorTable()->GetColor(1), c1);
  EXPECT_EQ(f->ColorTable()->GetColor(2), c0);
  // Uses are three of index 2, two of index 1 and one of index 0, so old 2, 1, 0 become 0, 1, 2
  // and the unused entry 3 goes. Pixels and transparent index are renumbered with the table; the
  // transparent one stays 1 because its colour keeps the middle place.
  EXPECT_EQ(Pixels(f), (std::vector<uint8_t>{0, 0, 0, 1, 1, 2}));
  EXPECT_EQ(f->GraphicControlExtension()->TransparentColorIndex(), 1);
  // A table of one entry, and a global table of an image without frames, are left alone.
  THtGifImage none;
  none.GlobalColorTable()->Add(1);
  none.GlobalColorTable()->Add(2);
  EXPECT_FALSE(none.GlobalColorTable()->Optimize());
  THtGIFFrame* g = AddFrame(img, 0, 0, 1, 1, 1, [](int, int) { return 0; });
  EXPECT_FALSE(g->ColorTable()->Optimize());
}

TEST(GifEditing, OptimizeCleanup) {
  THtGifImage img;
  THtGIFFrame* f = AddFrame(img, 0, 0, 2, 2, 2, [](int x, int) { return x; });
  // Extensions attach themselves to the frame in their constructors, which is why the results of
  // new are not kept.
  new TGIFCommentExtension(f);
  new TGIFAppExtNSLoop(f);
  f->SetDelay(0);  // a control extension with delay 0, not transparent
  ASSERT_EQ(f->Extensions()->Count(), 3);
  img.Optimize(TGIFOptimizeOptions{ooCleanup}, rmNone, dmNearest, 8);
  ASSERT_EQ(img.FrameCount(), 1);
  // With a single frame there is nothing to loop or time, so the loop and the control extension go
  // as well as the comment.
  EXPECT_EQ(img.GetFrame(0)->Extensions()->Count(), 0);
  // In an animation the first frame keeps its loop and a transparent frame its control block;
  // a transparent flag without such pixels is dropped.
  THtGifImage anim;
  THtGIFFrame* a = AddFrame(anim, 0, 0, 2, 1, 2, [](int, int) { return 0; });
  new TGIFAppExtNSLoop(a);
  THtGIFFrame* b = AddFrame(anim, 0, 0, 2, 1, 2, [](int x, int) { return x; });
  b->MakeTransparent(1);
  THtGIFFrame* c = AddFrame(anim, 0, 0, 2, 1, 3, [](int, int) { return 0; });
  // No pixel of c uses index 2. Once the flag is dropped the control extension carries nothing
  // more and is deleted.
  c->MakeTransparent(2);
  anim.Optimize(TGIFOptimizeOptions{ooCleanup}, rmNone, dmNearest, 8);
  ASSERT_EQ(anim.FrameCount(), 3);
  EXPECT_EQ(anim.GetFrame(0)->Extensions()->Count(), 1);
  EXPECT_TRUE(anim.GetFrame(1)->Transparent());
  EXPECT_EQ(anim.GetFrame(2)->GraphicControlExtension(), nullptr);
}

TEST(GifEditing, OptimizeDisposalCleanupAndMerge) {
  THtGifImage img;
  for (int i = 0; i < 4; ++i) img.GlobalColorTable()->Add(TGIFColorValue(i * 0x303030));
  auto plain = [&](int pix) {
    auto* f = new THtGIFFrame(&img);
    f->SetBounds(0, 0, 2, 2);
    // Only the top left pixel differs between the two frames; the other three are index 1 in both
    // and can be merged.
    for (int k = 0; k < 4; ++k) f->SetPixel(k % 2, k / 2, uint8_t(k == 0 ? pix : 1));
    f->SetDelay(7);
    return f;
  };
  THtGIFFrame* a = plain(0);
  a->GraphicControlExtension()->SetDisposal(fdmBackground);
  THtGIFFrame* b = plain(2);
  // a's disposal is pointless (b covers it opaquely) and becomes unspecified; then b merges a.
  img.Optimize(TGIFOptimizeOptions{ooCleanup, ooMerge}, rmNone, dmNearest, 8);
  EXPECT_EQ(a->GraphicControlExtension()->Disposal(), fdmUnspecified);
  ASSERT_TRUE(b->Transparent());
  uint8_t t = b->GraphicControlExtension()->TransparentColorIndex();
  EXPECT_EQ(Pixels(b), (std::vector<uint8_t>{2, t, t, t}));
}

TEST(GifEditing, OptimizeCropAndColorTable) {
  THtGifImage img;
  THtGIFFrame* a = AddFrame(img, 0, 0, 4, 4, 3, [](int x, int y) { return x == 1 && y == 2 ? 1 : 0; });
  a->MakeTransparent(0);
  a->SetDelay(5);
  THtGIFFrame* b = AddFrame(img, 0, 0, 4, 4, 3, [](int, int) { return 0; });
  b->MakeTransparent(0);
  // b crops to nothing (delay 0 in an animation) and is deleted; a keeps its delay.
  img.Optimize(TGIFOptimizeOptions{ooCrop}, rmNone, dmNearest, 8);
  ASSERT_EQ(img.FrameCount(), 1);
  EXPECT_EQ(img.GetFrame(0)->BoundsRect(), TRect(1, 2, 2, 3));
  EXPECT_EQ(img.GetFrame(0)->GraphicControlExtension()->Delay(), 5);
  THtGifImage c;
  THtGIFFrame* f = AddFrame(c, 0, 0, 3, 1, 3, [](int x, int) { return x == 0 ? 0 : 2; });
  TGIFColorValue c2 = f->ColorTable()->GetColor(2);
  c.Optimize(TGIFOptimizeOptions{ooColorTable}, rmNone, dmNearest, 8);
  EXPECT_EQ(f->ColorTable()->GetColor(0), c2);
  EXPECT_EQ(f->ColorTable()->Count(), 2);
  // Index 2 is used twice and index 0 once, so old 2 becomes 0 and old 0 becomes 1, while the
  // unused entry 1 is dropped.
  EXPECT_EQ(Pixels(f), (std::vector<uint8_t>{1, 0, 0}));
}

TEST(GifEditing, PackMovesASingleFramesTable) {
  THtGifImage img;
  THtGIFFrame* f = AddFrame(img, 0, 0, 2, 1, 3, [](int x, int) { return x; });
  TGIFColorValue c1 = f->ColorTable()->GetColor(1);
  // Builds the cached bitmap, so that the HasBitmap check below shows Pack releasing it.
  f->Bitmap();
  img.Pack();
  EXPECT_FALSE(f->HasBitmap());
  EXPECT_EQ(f->ColorTable()->Count(), 0);
  EXPECT_EQ(img.GlobalColorTable()->Count(), 3);
  EXPECT_EQ(img.GlobalColorTable()->GetColor(1), c1);
  THtGifImage back;
  // Saving and loading again shows that the frame is still readable when its colours are found
  // only in the global table.
  giftest::Load(back, giftest::Save(img));
  EXPECT_EQ(Pixels(back.GetFrame(0)), (std::vector<uint8_t>{0, 1}));
  // Two frames: the tables stay where they are.
  THtGifImage two;
  AddFrame(two, 0, 0, 1, 1, 2, [](int, int) { return 0; });
  AddFrame(two, 0, 0, 1, 1, 2, [](int, int) { return 0; });
  two.Pack();
  EXPECT_EQ(two.GlobalColorTable()->Count(), 0);
}

TEST(GifEditing, BitmapsWithoutRowsGiveEmptyFrames) {
  // A negative or zero size leaves the bitmap without data: nothing is read from it.
  for (int w : {-5, 0}) {
    for (THtGIFPixelFormat f : {gpf8bit, gpf24bit}) {
      THtGifImage img;
      TGifBitmap b;
      b.SetPixelFormat(f);
      b.SetWidth(w);
      b.SetHeight(3);
      THtGIFFrame* fr = img.Add(&b);
      EXPECT_TRUE(fr->Empty()) << w;
      // The reduction is also called directly, since an 8-bit bitmap is indexed already. A width
      // of -5 comes back as 0.
      auto r = ReduceToPalette(&b, rmQuantize, dmFloydSteinberg, 8, nullptr);
      EXPECT_EQ(r->Width(), 0);
    }
  }
}
