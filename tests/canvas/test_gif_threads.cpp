// The GIF work spread over threads (the octree read in bands, rows encoded while they are
// dithered) gives exactly what one thread gives. These tests also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/colour_quantizer.h"
#include "canvas/gif_image.h"
#include "foundation/parallel.h"

using namespace qv;

namespace {

// Restores the automatic thread count when a test ends.
struct TThreads {
  explicit TThreads(size_t n) { SetWorkThreads(n); }
  ~TThreads() { SetWorkThreads(0); }
  void Set(size_t n) { SetWorkThreads(n); }
};

// A picture of many colours: smooth ramps with noise, flat blocks (runs of one colour) and
// stripes, so that the octree reduces at every level and the LZW table is cleared.
uint32_t Pixel(int x, int y, uint32_t seed) {
  uint32_t n = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ seed;
  n ^= n >> 13, n *= 0x5bd1e995u, n ^= n >> 15;
  if ((x / 40 + y / 30) % 5 == 0) return ((x / 40) * 37u) << 16 | ((y / 30) * 53u & 255) << 8 | 0x60;  // flat
  if ((y / 7) % 9 == 0) return (x & 1) ? 0xFFFFFFu & (seed | 0x102030) : 0x000000;                   // stripes
  const uint32_t r = uint32_t(x * 255 / 700) ^ (n & 7), g = uint32_t(y * 255 / 600) ^ (n >> 8 & 15),
                 b = uint32_t((x + y) & 255) ^ (n >> 16 & 3);
  return (r & 255) << 16 | (g & 255) << 8 | (b & 255);
}

std::unique_ptr<TGifBitmap> Bitmap24(int w, int h, uint32_t seed) {
  auto b = std::make_unique<TGifBitmap>();
  b->SetPixelFormat(gpf24bit);
  b->SetWidth(w);
  b->SetHeight(h);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b->GetScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const uint32_t c = Pixel(x, y, seed);
      p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
    }
  }
  return b;
}

// The same picture as a bottom-up 24-bit DIB with padded rows.
TBytes DIB24(int w, int h, uint32_t seed) {
  const int stride = (w * 3 + 3) & ~3;
  TBytes d(40 + size_t(stride) * h, 0);
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (8 * i));
  };
  put(0, 40), put(4, uint32_t(w)), put(8, uint32_t(h));
  d[12] = 1, d[14] = 24;
  for (int y = 0; y < h; ++y) {
    uint8_t* p = d.data() + 40 + size_t(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x, p += 3) {
      const uint32_t c = Pixel(x, y, seed);
      p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
    }
  }
  return d;
}

struct TProbe : TDIBQuantizer {
  using TDIBQuantizer::TDIBQuantizer;
  using TDIBQuantizer::ProcessInBands;
  using TDIBQuantizer::ProcessInOrder;
  const TOctreeNode* Root() const { return FTree.get(); }
  // The root ProcessImage makes before it reads a picture.
  void Plant() {
    if (!FTree) FTree = CreateNode(0);
  }
};

// The tree as a list: per node in depth-first order its child mask, leaf flag, count and sums.
void Flatten(const TOctreeNode* n, std::vector<uint64_t>& out) {
  uint64_t mask = 0;
  for (int c = 0; c < 8; ++c)
    if (n->Child[c]) mask |= 1u << c;
  out.insert(out.end(), {mask, uint64_t(n->IsLeaf), uint64_t(n->PixelCount), n->RedSum, n->GreenSum, n->BlueSum});
  for (const auto& c : n->Child)
    if (c) Flatten(c.get(), out);
}

TBytes Convert(const TBytes& dib, bool transparent) {
  TPointerStream s(dib.data(), int64_t(dib.size()));
  TBytes gif;
  THtGifImage::ConvertDIB(s, gif, true, transparent);
  return gif;
}

}  // namespace

TEST(GifThreads, OctreeInBandsIsTheTreeOfOneThread) {
  // Each case reads two pictures into one tree: pixel by pixel in order, and in bands, one
  // band or several, on one thread or four, and as ProcessImage chooses.
  struct TCase {
    int32_t Colors, Bits;
  } cases[] = {{256, 6}, {16, 6}, {256, 3}, {1, 6}};
  struct TWay {
    size_t Bands, Threads;  // 0 bands: ProcessImage
  } ways[] = {{1, 1}, {5, 1}, {5, 4}, {0, 4}};
  auto first = Bitmap24(1100, 700, 1), second = Bitmap24(900, 640, 2);
  TThreads threads(1);
  for (const TCase& c : cases) {
    std::vector<uint64_t> inOrder;
    TProbe reference(c.Colors, c.Bits);
    reference.Plant();
    reference.ProcessInOrder(first.get());
    reference.ProcessInOrder(second.get());
    Flatten(reference.Root(), inOrder);
    EXPECT_LE(reference.ColorCount(), c.Colors) << c.Colors << " " << c.Bits;
    for (const TWay& way : ways) {
      threads.Set(way.Threads);
      TProbe q(c.Colors, c.Bits);
      for (TGifBitmap* b : {first.get(), second.get()}) {
        if (way.Bands == 0) {
          q.ProcessImage(TDIBReader(b, gpf24bit));
        } else {
          q.Plant();
          q.ProcessInBands(b, way.Bands);
        }
      }
      std::vector<uint64_t> tree;
      Flatten(q.Root(), tree);
      EXPECT_EQ(q.ColorCount(), reference.ColorCount()) << c.Colors << " " << c.Bits << " " << way.Bands;
      EXPECT_EQ(tree, inOrder) << c.Colors << " " << c.Bits << ": " << way.Bands << " bands, " << way.Threads << " threads";
    }
  }
}

TEST(GifThreads, ConvertDIBGivesTheBytesOfOneThread) {
  // Large enough to encode alongside the dithering and to read the octree in bands; a narrow
  // tall one hands rows on in many batches, and with white bands of 100 rows one run of a
  // colour goes on from one batch into the next.
  struct TCase {
    int W, H;
    uint32_t Seed;
    bool Transparent;
    bool WhiteBands = false;
  } cases[] = {{1100, 700, 3, false}, {1100, 700, 3, true}, {97, 3000, 4, false}, {97, 3000, 5, false, true}};
  for (const TCase& c : cases) {
    TBytes dib = DIB24(c.W, c.H, c.Seed);
    const size_t stride = size_t(c.W * 3 + 3) & ~size_t(3);
    for (int y = 0; c.WhiteBands && y < c.H; ++y)
      if ((y / 100) % 2 == 0) std::fill_n(dib.begin() + long(40 + size_t(y) * stride), c.W * 3, uint8_t(255));
    TThreads threads(1);
    const TBytes one = Convert(dib, c.Transparent);
    threads.Set(4);
    const TBytes many = Convert(dib, c.Transparent);
    EXPECT_GT(one.size(), 1000u);
    EXPECT_TRUE(one == many) << c.W << " x " << c.H << ": " << one.size() << " and " << many.size() << " bytes";
  }
}

TEST(GifThreads, ReduceAndEncodeGivesTheRowsOfOneThread) {
  // Only a full table of 256 colours gets an encoded raster; with 16 colours the encoder stops
  // at once while the rows go on being made.
  auto b = Bitmap24(600, 400, 5);
  for (int32_t bits : {8, 4}) {
    TThreads threads(1);
    const auto one = ReduceToPalette(b.get(), rmQuantize, dmFloydSteinberg, bits, nullptr);
    threads.Set(4);
    std::unique_ptr<TGIFEncodedRaster> raster;
    const auto many = ReduceAndEncode(b.get(), rmQuantize, dmFloydSteinberg, bits, nullptr, raster);
    ASSERT_EQ(one->PixelFormat(), gpf8bit) << bits;
    EXPECT_TRUE(*one->Bits() == *many->Bits()) << bits;
    EXPECT_TRUE(*one->Palette() == *many->Palette()) << bits;
    ASSERT_EQ(raster != nullptr, bits == 8) << bits;
    if (raster) {
      EXPECT_EQ(raster->Pixels, size_t(600) * 400);
    }
  }
}
