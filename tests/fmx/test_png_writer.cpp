#include "fmx/png_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <stdexcept>
#include <vector>

#include <cairo.h>

#include "fmx/bitmap.h"
#include "fmx/bitmap_codecs.h"
#include "rtl/stream.h"

namespace {

using TSample = std::function<uint8_t(int x, int y, int c)>;

std::vector<uint8_t> Write(int w, int h, int channels, const TSample& Sample) {
  fmx::codec::TPngWriter png(w, h, channels);
  std::vector<uint8_t> row(size_t(w) * channels);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) row[size_t(x) * channels + c] = Sample(x, y, c);
    png.AddRow(row.data());
  }
  return png.Finish();
}

uint32_t Noise(uint32_t n) {
  n ^= n << 13;
  n ^= n >> 17;
  n ^= n << 5;
  return n * 2654435761u;
}

// The samples of the decoded file that differ from Want(x, y, c) over W x H straight RGBA
// pixels; -1 when the file does not decode to that size.
int WrongSamples(const std::vector<uint8_t>& File, int W, int H, const TSample& Want) {
  fmx::codec::TRawImage img;
  char message[fmx::codec::MessageSize] = "";
  if (!fmx::codec::DecodePNG(File.data(), File.size(), int64_t(1) << 40, &img, message)) {
    ADD_FAILURE() << message;
    return -1;
  }
  int wrong = img.Width == uint32_t(W) && img.Height == uint32_t(H) ? 0 : -1;
  for (int y = 0; y < H && wrong >= 0; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < 4; ++c) wrong += img.Pixels[(size_t(y) * W + x) * 4 + c] != Want(x, y, c);
  std::free(img.Pixels);
  return wrong;
}

}  // namespace

// Each picture is read back by libpng sample for sample; the cases reach the coder's limits:
// matches longer than the longest code, rows beyond the reach of a distance, blocks of codes
// that end inside a row, bytes that never repeat, repeats found by their hash before and after
// the row window moves.
TEST(FmxPngWriter, ReadsBackExactly) {
  struct TCase {
    std::string Name;
    int W, H, Channels;
    TSample Sample;
  } cases[] = {
      {"one pixel", 1, 1, 4, [](int, int, int c) { return uint8_t(10 + c); }},
      {"noise over many blocks", 173, 211, 4, [](int x, int y, int c) { return uint8_t(Noise(uint32_t(x * 7919 + y * 104729 + c + 1))); }},
      {"flat rows of one colour", 700, 9, 3, [](int, int, int c) { return uint8_t(c == 1 ? 200 : 30); }},
      {"stripes and repeated rows", 301, 40, 4,
       [](int x, int y, int c) { return uint8_t((x / 5 + y / 7) % 2 ? 255 - c : c * 40); }},
      {"rows wider than a distance reaches", 9000, 3, 4, [](int x, int, int c) { return uint8_t(x % 3 == 0 ? c : 9); }},
      {"tiles repeating across the coder's row window", 200, 150, 4,
       [](int x, int y, int c) { return uint8_t(Noise(uint32_t((x % 7) * 131 + (y % 5) * 17 + c)) | 1); }},
      {"text-like mix", 120, 60, 4,
       [](int x, int y, int c) { return Noise(uint32_t(x / 3 + y * 31)) % 5 == 0 ? uint8_t(Noise(uint32_t(x + y * 120)) + c) : uint8_t(255); }},
  };
  for (const TCase& t : cases) {
    std::vector<uint8_t> file = Write(t.W, t.H, t.Channels, t.Sample);
    ASSERT_GT(file.size(), 8u) << t.Name;
    EXPECT_EQ(file[25], t.Channels == 4 ? 6 : 2) << t.Name;  // the colour type in the header
    EXPECT_EQ(WrongSamples(file, t.W, t.H,
                           [&](int x, int y, int c) { return c < t.Channels ? t.Sample(x, y, c) : uint8_t(255); }),
              0)
        << t.Name;
  }
}

// Flat colour and repeated rows come down to a hundredth of their bytes.
TEST(FmxPngWriter, FlatPicturesStaySmall) {
  std::vector<uint8_t> file = Write(800, 600, 4, [](int x, int y, int) { return uint8_t(y < 300 && x > 100 ? 255 : 0); });
  EXPECT_LT(file.size(), 800u * 600 * 4 / 100);
}

// A bitmap saves its straight colours and alpha, and loads back the same premultiplied pixels.
TEST(FmxPngWriter, BitmapRoundTrip) {
  fmx::TBitmap bm(5, 4);
  fmx::TBitmapData d;
  ASSERT_TRUE(bm.Map(fmx::TMapAccess::Write, d));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      uint32_t v = x == 4 && y == 3 ? 0x80402010u : x == 0 ? 0 : 0xFF000000u | uint32_t(x * 0x330000 + y * 0x40 + 1);
      std::memcpy(d.GetScanline(y) + x * 4, &v, 4);
    }
  bm.Unmap(d);
  rtl::TBytesStream out;
  bm.SaveToStream(out);
  rtl::TBytes b = out.Bytes();
  ASSERT_GT(b.size(), 26u);
  EXPECT_EQ(b[25], 6);  // RGBA
  fmx::TBitmap back;
  rtl::TPointerStream in(b.data(), int64_t(b.size()));
  back.LoadFromStream(in);
  fmx::TBitmapData a, o;
  ASSERT_TRUE(back.Map(fmx::TMapAccess::Read, a));
  ASSERT_TRUE(bm.Map(fmx::TMapAccess::Read, o));
  for (int y = 0; y < 4; ++y) EXPECT_EQ(std::memcmp(a.GetScanline(y), o.GetScanline(y), 20), 0) << y;
  back.Unmap(a);
  bm.Unmap(o);
}

// A picture over the budget comes back reduced by the smallest whole factor that fits, each pixel
// the mean of its block (colours weighted by alpha, edge blocks by the pixels they hold); one
// within the budget comes back as DecodePNG gives it.
TEST(FmxPngWriter, PicturesOverTheBudgetAreReducedByBlockMeans) {
  struct TCase {
    int W, H;
    int64_t Budget;
    int32_t OutW, OutH;
  } Cases[] = {{9, 7, 63, 9, 7}, {9, 7, 62, 5, 4}, {9, 7, 12, 3, 3}, {9, 7, 1, 1, 1}, {1, 300, 100, 1, 100}};
  const TSample Sample = [](int x, int y, int c) {
    return c == 3 ? uint8_t(x == 0 ? 0 : 255) : uint8_t((x * 37 + y * 11 + c * 50) % 256);
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.W) + "x" + std::to_string(C.H) + " within " + std::to_string(C.Budget));
    const std::vector<uint8_t> Png = Write(C.W, C.H, 4, Sample);
    fmx::codec::TRawImage Raw;
    char Msg[fmx::codec::MessageSize] = {};
    ASSERT_TRUE(fmx::codec::DecodePNGScaled(Png.data(), Png.size(), C.Budget, &Raw, Msg)) << Msg;
    EXPECT_EQ(Raw.Width, C.OutW);
    EXPECT_EQ(Raw.Height, C.OutH);
    const int K = (C.W + C.OutW - 1) / C.OutW;
    for (int oy = 0; oy < Raw.Height; ++oy)
      for (int ox = 0; ox < Raw.Width; ++ox) {
        uint64_t S[3] = {0, 0, 0}, A = 0, N = 0;
        for (int y = oy * K; y < std::min(C.H, oy * K + K); ++y)
          for (int x = ox * K; x < std::min(C.W, ox * K + K); ++x) {
            const uint64_t a = Sample(x, y, 3);
            for (int c = 0; c < 3; ++c) S[c] += a * Sample(x, y, c);
            A += a;
            ++N;
          }
        const uint8_t* P = Raw.Pixels + (size_t(oy) * size_t(Raw.Width) + size_t(ox)) * 4;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(P[c], A ? (S[c] + A / 2) / A : 0) << ox << "," << oy << " channel " << c;
        EXPECT_EQ(P[3], (A + N / 2) / N) << ox << "," << oy;
      }
    std::free(Raw.Pixels);
  }
}

// Grey rows of 8 bits and of one bit a pixel (eight pixels a byte, the row's last byte part
// used): the reader gives back each pixel's grey as its three colour samples, opaque, as straight
// rows and on a surface.
TEST(FmxPngWriter, GreyRowsOfEightAndOneBitsReadBackExactly) {
  struct TCase {
    std::string Name;
    int W, H, Bits;
    std::function<uint8_t(int x, int y)> Grey;  // 0..255; with one bit only 0 or 255
  } cases[] = {
      {"grey levels", 97, 23, 8, [](int x, int y) { return uint8_t(Noise(uint32_t(x * 31 + y)) % 7 * 40); }},
      {"one bit, width not a multiple of eight", 13, 30, 1, [](int x, int y) { return uint8_t((x + y) % 3 ? 255 : 0); }},
      {"one bit, whole bytes of white and black beside mixed ones", 203, 9, 1,
       [](int x, int y) { return uint8_t((x + 5 * y) / 20 % 2 ? 255 : 0); }},
      {"one bit, rows past a distance's reach", 270000, 2, 1,
       [](int x, int y) { return uint8_t(Noise(uint32_t(x / 9 + y)) % 2 ? 255 : 0); }},
      // Stored rows shorter than the shortest match (the filter byte and one or two samples),
      // each like the one above.
      {"one bit, one pixel, equal rows", 1, 10, 1, [](int, int) { return uint8_t(0); }},
      {"one bit, nine pixels, equal rows", 9, 12, 1, [](int x, int) { return uint8_t(x % 2 ? 255 : 0); }},
      {"grey levels, one pixel, equal rows", 1, 40, 8, [](int, int y) { return uint8_t(y < 20 ? 7 : 200); }},
  };
  for (const TCase& t : cases) {
    fmx::codec::TPngWriter png(t.W, t.H, 1, t.Bits);
    const size_t len = (size_t(t.W) * size_t(t.Bits) + 7) / 8;
    std::vector<uint8_t> row(len);
    for (int y = 0; y < t.H; ++y) {
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < t.W; ++x) {
        if (t.Bits == 8)
          row[size_t(x)] = t.Grey(x, y);
        else if (t.Grey(x, y))
          row[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
      }
      png.AddRow(row.data());
    }
    std::vector<uint8_t> file = png.Finish();
    ASSERT_GT(file.size(), 26u) << t.Name;
    EXPECT_EQ(file[24], t.Bits) << t.Name;  // the bits per sample in the header
    EXPECT_EQ(file[25], 0) << t.Name;       // colour type grey
    EXPECT_EQ(WrongSamples(file, t.W, t.H, [&](int x, int y, int c) { return c < 3 ? t.Grey(x, y) : uint8_t(255); }), 0)
        << t.Name;
    char message[fmx::codec::MessageSize] = "";
    // Read onto a surface: native ARGB words, opaque.
    if (t.W > 4096) continue;
    cairo_surface_t* surface = nullptr;
    ASSERT_TRUE(fmx::codec::DecodePNGToSurface(file.data(), file.size(), int64_t(1) << 40, &surface, message))
        << t.Name << ": " << message;
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int wrong = 0;
    for (int y = 0; y < t.H; ++y)
      for (int x = 0; x < t.W; ++x) {
        uint32_t p;
        std::memcpy(&p, data + size_t(y) * stride + size_t(x) * 4, 4);
        wrong += p != (0xFF000000u | uint32_t(t.Grey(x, y)) * 0x010101u);
      }
    cairo_surface_destroy(surface);
    EXPECT_EQ(wrong, 0) << t.Name << " on a surface";
    // Cut short, the file is refused (and nothing read so far is kept).
    std::vector<uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(file.size() * 2 / 3));
    fmx::codec::TRawImage none;
    EXPECT_FALSE(fmx::codec::DecodePNG(cut.data(), cut.size(), int64_t(1) << 40, &none, message)) << t.Name;
  }
  EXPECT_THROW(fmx::codec::TPngWriter(4, 4, 1, 4), std::invalid_argument);
  EXPECT_THROW(fmx::codec::TPngWriter(4, 4, 3, 1), std::invalid_argument);
}
