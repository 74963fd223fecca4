#include "canvas/colour_quantizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "foundation/parallel.h"
#include "gif_test_support.h"

using namespace qv;

namespace {

TGIFPalette Pal(std::initializer_list<TGIFColor> c) { return std::make_shared<TGIFPaletteArray>(c); }

// A 24-bit bitmap of w x h with pixels 0x00RRGGBB by f(x, y).
template <class F>
std::unique_ptr<TGifBitmap> Bitmap24(int w, int h, F f) {
  auto b = std::make_unique<TGifBitmap>();
  b->SetPixelFormat(gpf24bit);
  b->SetWidth(w);
  b->SetHeight(h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t c = f(x, y);
      uint8_t* p = b->GetScanLine(y) + x * 3;
      p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
    }
  return b;
}

// Runs an engine over a w x h picture in its own order; answers the indices by position.
std::vector<uint8_t> DitherAll(TDitherEngine& e, int w, int h, const std::function<uint32_t(int, int)>& px) {
  std::vector<uint8_t> out(size_t(w * h), 0xEE);
  TRGBTriple res;
  e.Reset();
  for (int y = 0; y < h; ++y) {
    for (int x = e.Column(); x >= 0 && x < w; x = e.Column()) out[size_t(y * w + x)] = e.Dither(px(x, y), res);
    e.NextLine();
  }
  return out;
}

}  // namespace

TEST(ColourQuantizer, LookupKeysAndTies) {
  // Entries 0 and 1 share the 5-6-5 key: the second one's exact colour answers index 0.
  TFastColorLookup l(Pal({{0x10, 0x20, 0x30}, {0x13, 0x21, 0x33}, {0, 0, 0}, {200, 200, 200}}));
  TRGBTriple res;
  EXPECT_EQ(l.Colors(), 4);
  EXPECT_EQ(l.Lookup(0x132133, res), 0);
  EXPECT_EQ(res.Red, 0x10);
  EXPECT_EQ(res.Blue, 0x30);
  // Equally near to entries 2 and 3 once the key is searched: the lower index wins.
  TFastColorLookup t(Pal({{0, 0, 0}, {0, 0, 0}, {100, 0, 0}, {0, 100, 0}}));
  EXPECT_EQ(t.Lookup(0x646400 /* r=100,g=100 */, res), 2);
  // The key fixes the answer: a colour with the same key gets it without a new search.
  EXPECT_EQ(t.Lookup(0x676700, res), 2);
  EXPECT_EQ(t.Lookup(0x000000, res), 0);
}

TEST(ColourQuantizer, FloydSteinbergRowsInThePaletteHaveNoError) {
  TFastColorLookup l(Pal({{0, 0, 0}, {255, 255, 255}, {40, 80, 120}}));
  TFloydSteinbergDitherer fs(5, &l);
  auto out = DitherAll(fs, 5, 4, [](int, int) { return 0x285078u; });
  for (uint8_t v : out) EXPECT_EQ(v, 2);
}

TEST(ColourQuantizer, OnePixelWideRowsAreDitheredInBothDirections) {
  TFastColorLookup l(Pal({{0, 0, 0}, {255, 255, 255}}));
  TFloydSteinbergDitherer fs(1, &l);
  TDitherEngine plain(1, &l);
  for (TDitherEngine* e : {static_cast<TDitherEngine*>(&fs), &plain}) {
    auto out = DitherAll(*e, 1, 6, [](int, int y) { return y % 2 ? 0xFFFFFFu : 0u; });
    for (int y = 0; y < 6; ++y) EXPECT_EQ(out[size_t(y)], y % 2) << y;
  }
}

TEST(ColourQuantizer, PlainEngineWalksSerpentine) {
  TFastColorLookup l(Pal({{0, 0, 0}}));
  TDitherEngine e(3, &l);
  TRGBTriple res;
  e.Reset();
  std::vector<int> cols;
  for (int y = 0; y < 2; ++y) {
    for (int x = e.Column(); x >= 0 && x < 3; x = e.Column()) {
      cols.push_back(x);
      e.Dither(0, res);
    }
    e.NextLine();
  }
  EXPECT_EQ(cols, (std::vector<int>{0, 1, 2, 2, 1, 0}));
}

TEST(ColourQuantizer, FloydSteinbergMeanMatchesTheSource) {
  // A grey of 100 between the greys 64 and 128: about 56% of the pixels 64, spread over every
  // row (large errors are damped, so the greys are near each other).
  TFastColorLookup l(Pal({{64, 64, 64}, {128, 128, 128}}));
  const int w = 64, h = 64;
  TFloydSteinbergDitherer fs(w, &l);
  auto out = DitherAll(fs, w, h, [](int, int) { return 0x646464u; });
  int light = 0;
  for (uint8_t v : out) light += v;
  double mean = 64.0 + 64.0 * light / (w * h);
  EXPECT_NEAR(mean, 100.0, 2.0);
  // Every row has both colours.
  for (int y = 0; y < h; ++y) {
    int rowWhite = 0;
    for (int x = 0; x < w; ++x) rowWhite += out[size_t(y * w + x)];
    EXPECT_GT(rowWhite, 20) << y;
    EXPECT_LT(rowWhite, 44) << y;
  }
}

TEST(ColourQuantizer, OctreeOfFewColoursGivesThemInTreeOrder) {
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
  auto b = Bitmap24(8, 8, [&](int x, int y) { return colours[(x + y) % 4]; });
  TDIBReader r(b.get(), gpf24bit);
  TDIBQuantizer q(16, 6);
  EXPECT_TRUE(q.ProcessImage(r));
  ASSERT_EQ(q.ColorCount(), 4);
  TRGBQuadArray t{};
  q.GetColorTable(t);
  // Child index red*4 + green*2 + blue at the top bit: blue (1), green (2), grey (7), red (4)
  // gives the depth-first order blue, green, red, grey.
  EXPECT_EQ((std::vector<int>{t[0].Red, t[0].Green, t[0].Blue}), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ((std::vector<int>{t[1].Red, t[1].Green, t[1].Blue}), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ((std::vector<int>{t[2].Red, t[2].Green, t[2].Blue}), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ((std::vector<int>{t[3].Red, t[3].Green, t[3].Blue}), (std::vector<int>{128, 128, 128}));
}

TEST(ColourQuantizer, OctreeStaysWithinMaxColorsAndAverages) {
  // 4096 distinct colours into 16 leaves; each leaf is the mean of its pixels.
  auto b = Bitmap24(64, 64, [](int x, int y) { return uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 0x40; });
  TDIBReader r(b.get(), gpf24bit);
  TDIBQuantizer q(16, 6);
  q.ProcessImage(r);
  EXPECT_LE(q.ColorCount(), 16);
  EXPECT_GE(q.ColorCount(), 10);  // one merge takes away at most 7 leaves
  TRGBQuadArray t{};
  q.GetColorTable(t);
  for (int i = 0; i < q.ColorCount(); ++i) EXPECT_EQ(t[size_t(i)].Blue, 0x40) << i;
}

TEST(ColourQuantizer, OctreeSumsDoNotOverflow) {
  // One bright colour over 9 million pixels: 255 x 9e6 passes 2^31 in a 32-bit sum. Over 17.2
  // million on one thread, 255 x 17.2e6 passes 2^32, more than one band's sums may hold.
  struct TSize {
    int W, H;
  } sizes[] = {{3000, 3000}, {4200, 4100}};
  struct TOneThread {
    TOneThread() { SetWorkThreads(1); }
    ~TOneThread() { SetWorkThreads(0); }
  } one;
  for (const TSize& s : sizes) {
    auto b = Bitmap24(1, 1, [](int, int) { return 0u; });
    b->SetWidth(s.W);
    b->SetHeight(s.H);
    std::fill(b->Bits()->begin(), b->Bits()->end(), 0xFF);
    TDIBReader r(b.get(), gpf24bit);
    TGIFPalette p = BuildOctreePalette(r, 2, 6);
    ASSERT_EQ(PaletteLength(p), 2u);
    EXPECT_EQ((*p)[0], (TGIFColor{255, 255, 255})) << s.W << " x " << s.H;
  }
}

TEST(ColourQuantizer, BuildOctreePalettePadsWithBlack) {
  auto b = Bitmap24(4, 4, [](int x, int) { return x < 2 ? 0xFFFF00u : 0x0000FFu; });
  TDIBReader r(b.get(), gpf24bit);
  TGIFPalette p = BuildOctreePalette(r, 16, 6);
  ASSERT_EQ(PaletteLength(p), 16u);
  EXPECT_EQ((*p)[0], (TGIFColor{0, 0, 255}));
  EXPECT_EQ((*p)[1], (TGIFColor{255, 255, 0}));
  for (size_t i = 2; i < 16; ++i) EXPECT_EQ((*p)[i], (TGIFColor{})) << i;
}

TEST(ColourQuantizer, DIBWriterChecks) {
  TGifBitmap b;
  EXPECT_THROW(TDIBWriter(&b, gpf32bit, 2, 2, nullptr), EHtGIFException);
  EXPECT_THROW(TDIBWriter(&b, gpf8bit, 0, 2, nullptr), EHtGIFException);
  TGIFPalette p = Pal({{1, 2, 3}});
  TDIBWriter w(&b, gpf8bit, 3, 2, p);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 2);
  EXPECT_EQ(b.PixelFormat(), gpf8bit);
  EXPECT_EQ(b.Bits()->size(), 6u);
  EXPECT_EQ(b.Palette(), p);
}

// --- the colour-table optimizer ---

TEST(ColourTableOptimizer, MergesEqualColoursAcrossLocalTables) {
  THtGifImage img;
  auto* a = new THtGIFFrame(&img);
  a->ColorTable()->Add(0x0000FF);  // red
  a->ColorTable()->Add(0x00FF00);  // green, shared
  a->SetBounds(0, 0, 4, 1);
  for (int x = 0; x < 4; ++x) a->SetPixel(x, 0, x == 0 ? 0 : 1);
  auto* b = new THtGIFFrame(&img);
  b->ColorTable()->Add(0x00FF00);  // the shared green
  b->ColorTable()->Add(0xFF0000);  // blue
  b->ColorTable()->Add(0x123456);  // unused
  b->SetBounds(0, 0, 2, 1);
  b->SetPixel(0, 0, 0);
  b->SetPixel(1, 0, 1);
  img.OptimizeColorTable();
  EXPECT_EQ(a->ColorTable()->Count(), 0);
  EXPECT_EQ(b->ColorTable()->Count(), 0);
  TGIFGlobalColorTable* g = img.GlobalColorTable();
  EXPECT_EQ(g->Count(), 256);
  EXPECT_TRUE(g->Optimized());
  // Green is used 4 times, then red and blue once each (red's table came first).
  EXPECT_EQ(g->GetColor(0), 0x00FF00u);
  EXPECT_EQ(g->GetColor(1), 0x0000FFu);
  EXPECT_EQ(g->GetColor(2), 0xFF0000u);
  EXPECT_EQ(giftest::Pixels(a), (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(giftest::Pixels(b), (std::vector<uint8_t>{0, 2}));
  // The picture reads back the same.
  THtGifImage back;
  giftest::Load(back, giftest::Save(img));
  EXPECT_EQ(giftest::Pixels(back.GetFrame(1)), (std::vector<uint8_t>{0, 2}));
}

TEST(ColourTableOptimizer, TransparencySlotAndFramesThatLoseIt) {
  THtGifImage img;
  img.GlobalColorTable()->Add(0x000001);
  img.GlobalColorTable()->Add(0x000002);
  img.GlobalColorTable()->Add(0x000003);
  // Frame 0 is transparent at index 2 and has such pixels; frame 1 claims index 0 but has none.
  auto* f0 = new THtGIFFrame(&img);
  f0->SetBounds(0, 0, 3, 1);
  f0->MakeTransparent(2);
  f0->SetPixel(0, 0, 0);
  f0->SetPixel(1, 0, 2);
  f0->SetPixel(2, 0, 1);
  auto* f1 = new THtGIFFrame(&img);
  f1->SetBounds(0, 0, 2, 1);
  f1->MakeTransparent(0);
  f1->SetPixel(0, 0, 1);
  f1->SetPixel(1, 0, 1);
  img.OptimizeColorTable();
  // Used colours: index 1 (3 times), index 0 (once); the transparency slot follows them.
  EXPECT_EQ(img.GlobalColorTable()->GetColor(0), 0x000002u);
  EXPECT_EQ(img.GlobalColorTable()->GetColor(1), 0x000001u);
  EXPECT_TRUE(f0->Transparent());
  EXPECT_EQ(f0->GraphicControlExtension()->TransparentColorIndex(), 2);
  EXPECT_EQ(giftest::Pixels(f0), (std::vector<uint8_t>{1, 2, 0}));
  EXPECT_FALSE(f1->Transparent());
  EXPECT_EQ(f1->GraphicControlExtension()->TransparentColorIndex(), 0);
  EXPECT_EQ(giftest::Pixels(f1), (std::vector<uint8_t>{0, 0}));
}

TEST(ColourTableOptimizer, TiesAreOrderedByTableAndIndex) {
  // 300 distinct colours used once each: the first 256 in frame and index order are kept, the
  // rest map to their nearest kept colour; the same input always gives the same table.
  auto build = [](THtGifImage& img) {
    for (int k = 0; k < 2; ++k) {
      auto* f = new THtGIFFrame(&img);
      for (int i = 0; i < 150; ++i) f->ColorTable()->Add(TGIFColorValue(k * 150 + i));
      f->SetBounds(0, 0, 150, 1);
      for (int i = 0; i < 150; ++i) f->SetPixel(i, 0, uint8_t(i));
    }
  };
  THtGifImage a, b;
  build(a);
  build(b);
  a.OptimizeColorTable();
  b.OptimizeColorTable();
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(a.GlobalColorTable()->GetColor(i), b.GlobalColorTable()->GetColor(i));
  }
  // Equal counts keep the order of the tables and their indices.
  EXPECT_EQ(a.GlobalColorTable()->GetColor(0), 0u);
  EXPECT_EQ(a.GlobalColorTable()->GetColor(150), 150u);
  EXPECT_EQ(a.GlobalColorTable()->GetColor(255), 255u);
  EXPECT_EQ(giftest::Pixels(a.GetFrame(0))[44], 44);
  EXPECT_EQ(giftest::Pixels(a.GetFrame(1))[105], 255);
  // Colour 256 (green 1) did not fit and takes its nearest kept colour, black.
  EXPECT_EQ(giftest::Pixels(a.GetFrame(1))[106], 0);
}

TEST(ColourQuantizer, RowDitheringEqualsPixelDithering) {
  const int w = 37, h = 9;
  std::vector<uint8_t> src(size_t(w * h * 3));
  uint32_t seed = 7;
  for (uint8_t& b : src) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  TFastColorLookup l1(Pal({{0, 0, 0}, {255, 255, 255}, {200, 30, 90}, {20, 160, 60}, {90, 90, 240}}));
  TFastColorLookup l2(Pal({{0, 0, 0}, {255, 255, 255}, {200, 30, 90}, {20, 160, 60}, {90, 90, 240}}));
  for (bool fs : {false, true}) {
    std::unique_ptr<TDitherEngine> a, b;
    if (fs) a = std::make_unique<TFloydSteinbergDitherer>(w, &l1), b = std::make_unique<TFloydSteinbergDitherer>(w, &l2);
    else a = std::make_unique<TDitherEngine>(w, &l1), b = std::make_unique<TDitherEngine>(w, &l2);
    auto pixel = [&](int x, int y) {
      const uint8_t* p = &src[size_t((y * w + x) * 3)];
      return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    std::vector<uint8_t> byPixel = DitherAll(*a, w, h, pixel), byRow(size_t(w * h));
    b->Reset();
    for (int y = 0; y < h; ++y) {
      b->DitherRow(&src[size_t(y * w * 3)], &byRow[size_t(y * w)]);
      b->NextLine();
    }
    EXPECT_EQ(byRow, byPixel) << fs;
  }
}

namespace {

// Serpentine Floyd-Steinberg written out plainly, as the engine's rules say: each channel's
// received sixteenths are rounded half up, limited (small errors whole, middle ones at half
// their excess, large ones at 32), added and clamped; the colour is the lookup's; the error
// goes 7 to the next pixel and 3, 5, 1 to the three below. Src holds w x h pixels of blue,
// green, red bytes.
std::vector<uint8_t> PlainFloydSteinberg(const std::vector<uint8_t>& Src, int w, int h, const TGIFPalette& Palette) {
  TFastColorLookup lookup(Palette);
  auto limit = [](int i) {
    const int a = std::abs(i), v = a < 16 ? a : a < 48 ? 16 + (a - 16) / 2 : 32;
    return i < 0 ? -v : v;
  };
  std::vector<uint8_t> out(size_t(w * h));
  // Sums by column + 1 and channel (red, green, blue), of this row and of the next.
  std::vector<std::array<int, 3>> row(size_t(w + 2)), below(size_t(w + 2));
  for (int y = 0; y < h; ++y) {
    const int dir = y % 2 ? -1 : 1;
    for (auto& e : below) e = {0, 0, 0};
    for (int i = 0; i < w; ++i) {
      const int x = dir > 0 ? i : w - 1 - i;
      const uint8_t* p = &Src[size_t((y * w + x) * 3)];
      int v[3];
      for (int c = 0; c < 3; ++c)
        v[c] = std::clamp(p[2 - c] + limit(std::clamp((row[size_t(x + 1)][size_t(c)] + 8) / 16, -255, 255)), 0, 255);
      TRGBTriple chosen;
      out[size_t(y * w + x)] = lookup.Lookup(uint32_t(v[0] << 16 | v[1] << 8 | v[2]), chosen);
      const int err[3] = {v[0] - chosen.Red, v[1] - chosen.Green, v[2] - chosen.Blue};
      for (int c = 0; c < 3; ++c) {
        row[size_t(x + 1 + dir)][size_t(c)] += 7 * err[c];
        below[size_t(x + 1 - dir)][size_t(c)] += 3 * err[c];
        below[size_t(x + 1)][size_t(c)] += 5 * err[c];
        below[size_t(x + 1 + dir)][size_t(c)] += err[c];
      }
    }
    row.swap(below);
  }
  return out;
}

}  // namespace

TEST(ColourQuantizer, FloydSteinbergRowsFollowThePlainRules) {
  // Each case drives other paths of the row: colours that need no clamp, that clamp at 0 or
  // 255 (alone and between others), runs of exact palette colours, a new lookup key at almost
  // every pixel, rows of one to three pixels, and an empty palette. Every picture is dithered
  // by rows, by pixels, and by rows that start after some pixels were dithered one by one.
  TGIFPalette five = Pal({{0, 0, 0}, {255, 255, 255}, {200, 30, 90}, {20, 160, 60}, {90, 90, 240}});
  std::vector<TGIFColor> greys, mixed;
  for (int i = 0; i < 256; ++i) greys.push_back({uint8_t(i), uint8_t(i), uint8_t(i)});
  uint32_t seed = 11;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 24; };
  for (int i = 0; i < 256; ++i) mixed.push_back({uint8_t(next()), uint8_t(next()), uint8_t(next())});
  TGIFPalette greyPalette = std::make_shared<TGIFPaletteArray>(greys);
  TGIFPalette mixedPalette = std::make_shared<TGIFPaletteArray>(mixed);
  struct TCase {
    const char* Name;
    int W, H;
    TGIFPalette Palette;
    std::function<uint8_t(int x, int y, int c)> Channel;
  };
  const TCase cases[] = {
      {"noise", 37, 9, five, [&](int, int, int) { return uint8_t(next()); }},
      {"no clamp possible", 29, 6, five, [&](int, int, int) { return uint8_t(32 + next() % 192); }},
      {"near black and white", 23, 6, five,
       [&](int, int, int) { return uint8_t(next() % 2 ? next() % 8 : 255 - next() % 8); }},
      {"clamped between others", 19, 7, mixedPalette,
       [&](int x, int, int) { return uint8_t(x % 2 ? 40 + next() % 176 : next() % 2 ? 0 : 255); }},
      {"palette colour with specks", 31, 7, five,
       [&](int x, int y, int c) { return uint8_t((x + y) % 9 == 0 ? next() : c == 0 ? 200 : c == 1 ? 30 : 90); }},
      // Blue 95 and 96 have other lookup keys: a sum off by a little picks the neighbour.
      {"palette colour beside its neighbour", 33, 7, Pal({{200, 30, 95}, {200, 30, 96}, {0, 0, 0}, {255, 255, 255}}),
       [&](int x, int y, int c) { return uint8_t((x * 7 + y) % 23 == 0 ? next() : c == 0 ? 200 : c == 1 ? 30 : 95); }},
      {"grey ramp", 40, 5, greyPalette, [&](int x, int, int) { return uint8_t(std::min(255, x * 6 + int(next() % 5))); }},
      {"many colours", 41, 6, mixedPalette, [&](int, int, int) { return uint8_t(next()); }},
      {"width 1", 1, 8, mixedPalette, [&](int, int, int) { return uint8_t(next()); }},
      {"width 2", 2, 8, five, [&](int, int, int) { return uint8_t(next()); }},
      {"width 3", 3, 8, mixedPalette, [&](int, int, int) { return uint8_t(next()); }},
      {"no colours", 3, 3, Pal({}), [&](int, int, int) { return uint8_t(next()); }},
  };
  for (const TCase& k : cases) {
    std::vector<uint8_t> src(size_t(k.W * k.H * 3));
    for (int y = 0; y < k.H; ++y)
      for (int x = 0; x < k.W; ++x)
        for (int c = 0; c < 3; ++c) src[size_t((y * k.W + x) * 3 + 2 - c)] = k.Channel(x, y, c);
    const std::vector<uint8_t> expected = PlainFloydSteinberg(src, k.W, k.H, k.Palette);
    auto pixel = [&](int x, int y) {
      const uint8_t* p = &src[size_t((y * k.W + x) * 3)];
      return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    TFastColorLookup l1(k.Palette), l2(k.Palette), l3(k.Palette);
    TFloydSteinbergDitherer byPixel(k.W, &l1), byRow(k.W, &l2), mixedStart(k.W, &l3);
    EXPECT_EQ(DitherAll(byPixel, k.W, k.H, pixel), expected) << k.Name;
    std::vector<uint8_t> rows(expected.size(), 0xEE), mixedRows(expected.size(), 0xEE);
    TRGBTriple res;
    byRow.Reset();
    mixedStart.Reset();
    for (int y = 0; y < k.H; ++y) {
      byRow.DitherRow(&src[size_t(y * k.W * 3)], &rows[size_t(y * k.W)]);
      byRow.NextLine();
      // The first y % W pixels of the row one by one, the rest as a row.
      for (int i = 0; i < y % k.W; ++i) {
        const int x = mixedStart.Column();
        mixedRows[size_t(y * k.W + x)] = mixedStart.Dither(pixel(x, y), res);
      }
      mixedStart.DitherRow(&src[size_t(y * k.W * 3)], &mixedRows[size_t(y * k.W)]);
      mixedStart.NextLine();
    }
    EXPECT_EQ(rows, expected) << k.Name;
    EXPECT_EQ(mixedRows, expected) << k.Name;
  }
}

TEST(ColourQuantizer, LookupSearchFindsThePlainNearestEntry) {
  // Random palettes of 1 to 256 entries (and one longer, of which 256 count), with repeated
  // entries: from the whole cube, from a coarse lattice (equal distances are common), near
  // multiples of 16 on each channel, around a few colours within their keys, and (without
  // repeats) inside the middle of the cube. The sample holds random colours, colours half-way
  // between two entries, entries moved by one, colours at multiples of 16 and one below (the
  // edges of regions a search may cut) and the corners of the cube (beyond every entry). The
  // reference is the rule itself: a key keeps the index of the first colour looked up with it
  // (or of its first entry), found by a plain loop that keeps the first entry of the smallest
  // squared distance.
  uint32_t seed = 5;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  std::vector<int> sizes = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 64, 100, 200, 255, 256, 300};
  for (int i = 0; i < 12; ++i) sizes.push_back(1 + int(next() % 256));
  int ties = 0, lookups = 0;
  auto edge = [&] { return uint8_t(std::clamp(int(next() % 17) * 16 - int(next() % 2), 0, 255)); };
  std::array<TGIFColor, 4> centres;
  for (size_t p = 0; p < 5 * sizes.size(); ++p) {
    const int size = sizes[p / 5];
    const size_t kind = p % 5;
    for (TGIFColor& c : centres) c = {uint8_t(next() & 0xF8), uint8_t(next() & 0xFC), uint8_t(next() & 0xF8)};
    std::vector<TGIFColor> entries;
    for (int i = 0; i < size; ++i) {
      if (i > 0 && kind != 4 && next() % 5 == 0) {
        entries.push_back(entries[next() % entries.size()]);
      } else if (kind == 4) {
        entries.push_back({uint8_t(64 + next() % 128), uint8_t(64 + next() % 128), uint8_t(64 + next() % 128)});
      } else if (kind == 1) {
        entries.push_back({uint8_t(next() % 5 * 60), uint8_t(next() % 5 * 60), uint8_t(next() % 5 * 60)});
      } else if (kind == 2) {
        entries.push_back({uint8_t(edge() + next() % 3), uint8_t(edge() + next() % 3), uint8_t(edge() + next() % 3)});
      } else if (kind == 3) {
        const TGIFColor& c = centres[next() % 4];
        entries.push_back({uint8_t(c.Red + next() % 8), uint8_t(c.Green + next() % 4), uint8_t(c.Blue + next() % 8)});
      } else {
        entries.push_back({uint8_t(next()), uint8_t(next()), uint8_t(next())});
      }
    }
    const int used = std::min(size, 256);
    auto rgbOf = [](const TGIFColor& c) { return uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue; };
    std::vector<uint32_t> sample;
    for (int i = 0; i < 600; ++i) sample.push_back(next() & 0xFFFFFF);
    for (int i = 0; i < 300; ++i) {
      const TGIFColor &a = entries[next() % size_t(used)], &b = entries[next() % size_t(used)];
      sample.push_back(uint32_t((a.Red + b.Red) / 2) << 16 | uint32_t((a.Green + b.Green) / 2) << 8 |
                       uint32_t((a.Blue + b.Blue) / 2));
      const uint32_t moved = rgbOf(a) + (next() % 2 ? 1u : 0x100u);
      sample.push_back(moved & 0xFFFFFF);
    }
    for (int i = 0; i < 600; ++i) sample.push_back(uint32_t(edge()) << 16 | uint32_t(edge()) << 8 | edge());
    for (uint32_t corner = 0; corner < 8; ++corner)
      sample.push_back((corner & 1 ? 0xFF0000u : 0) | (corner & 2 ? 0xFF00u : 0) | (corner & 4 ? 0xFFu : 0));
    TFastColorLookup l(std::make_shared<TGIFPaletteArray>(entries));
    ASSERT_EQ(l.Colors(), used);
    std::vector<int> chosen(65536, -1);
    for (int i = 0; i < used; ++i)
      if (chosen[TFastColorLookup::Key(rgbOf(entries[size_t(i)]))] < 0)
        chosen[TFastColorLookup::Key(rgbOf(entries[size_t(i)]))] = i;
    for (uint32_t rgb : sample) {
      int& expected = chosen[TFastColorLookup::Key(rgb)];
      if (expected < 0) {
        const int r = int(rgb >> 16), g = int(rgb >> 8 & 255), b = int(rgb & 255);
        int best = 196608, equal = 0;
        for (int i = 0; i < used; ++i) {
          const TGIFColor& c = entries[size_t(i)];
          const int d = (r - c.Red) * (r - c.Red) + (g - c.Green) * (g - c.Green) + (b - c.Blue) * (b - c.Blue);
          if (d < best) best = d, expected = i, equal = 0;
          else if (d == best && rgbOf(c) != rgbOf(entries[size_t(expected)])) ++equal;
        }
        ties += equal > 0;
        ++lookups;
      }
      TRGBTriple res;
      ASSERT_EQ(l.Lookup(rgb, res), expected) << "palette " << p << " of " << size << ", colour " << std::hex << rgb;
      const TGIFColor& c = entries[size_t(expected)];
      EXPECT_TRUE(res.Red == c.Red && res.Green == c.Green && res.Blue == c.Blue);
    }
  }
  // The sample met many equal distances between different colours, and searched most keys.
  EXPECT_GT(ties, 1000);
  EXPECT_GT(lookups, 50000);
}
