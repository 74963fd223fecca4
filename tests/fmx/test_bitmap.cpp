/*
 * Encodes small PNG and JPEG files in memory with libpng and libjpeg, loads them through TBitmap
 * and compares the mapped pixels with values worked out here. MakePng and MakeJpeg produce the
 * bytes, Load passes them on as a stream, and Pixel maps the bitmap to read one premultiplied
 * pixel back. Decoding failures arrive as EBitmapCodecError, whose text LoadError returns. The
 * pixel budget is state outside the bitmaps that outlasts a test, so tests that lower it set
 * DefaultImagePixelBudget again for the loads that follow.
 */
#include "fmx/bitmap.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fmx/bitmap_codecs.h"
#include "fmx/image_limits.h"

using fmx::TBitmap;
using fmx::TBitmapData;
using fmx::TMapAccess;
using rtl::TBytes;

namespace {

struct TPngOut {
  TBytes b;
};

// libpng hands over the file in pieces of its own choosing, so each call appends. The io pointer
// is the TPngOut given to png_set_write_fn, which must live until png_write_end returns.
void PngAppend(png_structp png, png_bytep d, size_t n) {
  auto* o = static_cast<TPngOut*>(png_get_io_ptr(png));
  o->b.insert(o->b.end(), d, d + n);
}

// A PNG of the given layout; rows are the packed sample bytes of each row.
TBytes MakePng(int w, int h, int type, int depth, const std::vector<TBytes>& rows,
               const std::vector<png_color>& palette = {}, const TBytes& trns = {}, bool interlaced = false) {
  TPngOut out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngAppend, nullptr);
  png_set_IHDR(png, info, w, h, depth, type, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Palette and transparency have to be set before png_write_info, which writes both chunks. In a
  // palette picture trns holds the alpha of the first entries, and entries beyond its end are
  // opaque.
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  if (!trns.empty()) png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
  png_write_info(png, info);
  // For Adam7 libpng wants the full set of rows once per pass, seven times in all, and picks the
  // pixels of that pass itself.
  const int passes = interlaced ? png_set_interlace_handling(png) : 1;
  for (int pass = 0; pass < passes; ++pass)
    for (const TBytes& r : rows) png_write_row(png, r.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out.b;
}

// A JPEG of w x h from 3- or 4-component rows, progressive when asked.
TBytes MakeJpeg(int w, int h, bool cmyk, bool progressive, uint8_t (*sample)(int x, int y, int c)) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the buffer and may replace it while it grows, so buf and size are final only
  // after jpeg_finish_compress. The caller owns it, hence the copy and the free at the end.
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = cmyk ? 4 : 3;
  c.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; quality and progression come
  // afterwards because this call would reset them. For CMYK the defaults also turn on the Adobe
  // marker.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t(w) * c.input_components);
  // jpeg_write_scanlines advances next_scanline, which is both the loop's counter and the y passed
  // to sample.
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < c.input_components; ++k) row[size_t(x) * c.input_components + k] = sample(x, int(c.next_scanline), k);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  TBytes b(buf, buf + size);
  std::free(buf);
  return b;
}

std::unique_ptr<TBitmap> Load(const TBytes& b) {
  auto bm = std::make_unique<TBitmap>();
  rtl::TPointerStream s(b.data(), int64_t(b.size()));
  bm->LoadFromStream(s);
  return bm;
}

// The pixel at (x, y) as 0xAARRGGBB (premultiplied, as mapped).
uint32_t Pixel(TBitmap& bm, int x, int y) {
  TBitmapData d;
  EXPECT_TRUE(bm.Map(TMapAccess::Read, d));
  uint32_t v;
  // The mapped bytes run blue, green, red, alpha, so read as a little-endian word they give
  // 0xAARRGGBB.
  std::memcpy(&v, d.GetScanline(y) + x * 4, 4);
  bm.Unmap(d);
  return v;
}

// An empty result means that the picture loaded. An exception of another type is not caught and
// fails the test.
std::string LoadError(const TBytes& b) {
  try {
    Load(b);
  } catch (const fmx::EBitmapCodecError& e) {
    return e.what();
  }
  return "";
}

// A straight red, green, blue, alpha pixel as the premultiplied 0xAARRGGBB the bitmap maps:
// each channel c * a / 255 rounded to nearest.
uint32_t Premultiplied(const uint8_t* s) {
  const uint32_t a = s[3];
  // Adding 127 before the division rounds to nearest: 100 at alpha 128 is (12800 + 127) / 255 =
  // 50.
  auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
  return a << 24 | mul(s[0]) << 16 | mul(s[1]) << 8 | mul(s[2]);
}

}  // namespace

TEST(FmxBitmap, MapGivesPitchAndFormat) {
  TBitmap bm(3, 2);
  TBitmapData d;
  ASSERT_TRUE(bm.Map(TMapAccess::Write, d));
  EXPECT_EQ(d.PixelFormat, fmx::TPixelFormat::BGRA);
  // Three pixels take 12 bytes, but a row may be padded beyond that, so rows are reached through
  // GetScanline and not by counting pixels.
  EXPECT_GE(d.Pitch, 12);
  EXPECT_EQ(d.Width, 3);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      uint32_t v = 0xFF000000u | uint32_t(x * 16 + y);
      std::memcpy(d.GetScanline(y) + x * 4, &v, 4);
    }
  bm.Unmap(d);
  TBitmap copy;
  copy.Assign(&bm);
  // Pixel (2, 1) was written as 2 * 16 + 1 = 33, which is 0x21.
  EXPECT_EQ(Pixel(copy, 2, 1), 0xFF000021u);
  TBitmap empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_FALSE(empty.Map(TMapAccess::Read, d));
  // The side alone is too long here, however few pixels there are: a cairo image surface takes at
  // most 32767 a side.
  EXPECT_THROW(bm.SetSize(40000, 1), fmx::EBitmapCodecError);
}

TEST(FmxBitmap, PngKinds) {
  // Palette with a transparent entry.
  auto pal = MakePng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1}}, {{255, 0, 0}, {0, 0, 255}}, {0});
  // Entry 0 is red with alpha 0, which premultiplies to a zero word. The one-byte trns does not
  // reach entry 1, so blue stays opaque.
  auto p = Load(pal);
  EXPECT_EQ(Pixel(*p, 0, 0), 0u);  // transparent
  EXPECT_EQ(Pixel(*p, 1, 0), 0xFF0000FFu);
  // Grey of 4 bits: 15 is white, 8 is 0x88.
  auto g = Load(MakePng(2, 1, PNG_COLOR_TYPE_GRAY, 4, {{0xF8}}));
  // The byte 0xF8 packs two samples, the left pixel in the high half. Widening to 8 bits
  // multiplies by 17: 15 gives 255 and 8 gives 136, or 0x88.
  EXPECT_EQ(Pixel(*g, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(*g, 1, 0), 0xFF888888u);
  // 16-bit RGB keeps the high bytes.
  auto s = Load(MakePng(1, 1, PNG_COLOR_TYPE_RGB, 16, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}));
  EXPECT_EQ(Pixel(*s, 0, 0), 0xFF12569Au);
  // Alpha: premultiplied when mapped.
  auto a = Load(MakePng(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {{200, 100, 50, 128}}));
  // At alpha 128 the channels 200, 100 and 50 become 100, 50 and 25, in hex 64, 32 and 19.
  EXPECT_EQ(Pixel(*a, 0, 0), 0x80643219u);
  // Grey with alpha.
  auto ga = Load(MakePng(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{255, 255}}));
  EXPECT_EQ(Pixel(*ga, 0, 0), 0xFFFFFFFFu);
}

TEST(FmxBitmap, PngAlphaIsPremultipliedInEveryRowOrder) {
  // Every alpha value across a row, over three colours, plain and interlaced.
  const int w = 256, h = 9;
  // Alpha equals x, so each row runs from 0 to 255. Nine rows go one past the 8 by 8 block of
  // Adam7, so the interlaced file starts a second block.
  std::vector<TBytes> rows(h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rows[y].insert(rows[y].end(), {uint8_t(255 - y), uint8_t(x / 2), uint8_t(y * 20), uint8_t(x)});
  for (bool interlaced : {false, true}) {
    auto bm = Load(MakePng(w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, rows, {}, {}, interlaced));
    ASSERT_EQ(bm->Width(), w);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(Pixel(*bm, x, y), Premultiplied(rows[y].data() + x * 4)) << x << "," << y << " interlaced " << interlaced;
  }
}

TEST(FmxBitmap, PngPremultipliesEveryChannelValueAtEveryAlpha) {
  // Row y holds red y, green 255 - y and blue y * 7 + x at alpha x: every channel value meets
  // every alpha, and each channel is rounded on its own.
  const int n = 256;
  // Blue wraps at 256, yet at a fixed x it still takes all 256 values as y runs, because 7 and 256
  // have no common factor.
  std::vector<TBytes> rows(n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) rows[y].insert(rows[y].end(), {uint8_t(y), uint8_t(255 - y), uint8_t(y * 7 + x), uint8_t(x)});
  auto bm = Load(MakePng(n, n, PNG_COLOR_TYPE_RGB_ALPHA, 8, rows));
  TBitmapData d;
  // One map serves all 65536 pixels, where Pixel would map and unmap for each of them.
  ASSERT_TRUE(bm->Map(TMapAccess::Read, d));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const uint32_t want = Premultiplied(rows[y].data() + x * 4);
      uint32_t got;
      std::memcpy(&got, d.GetScanline(y) + x * 4, 4);
      if (got != want) {
        // FAIL returns from the test, so the map has to be released before it.
        bm->Unmap(d);
        FAIL() << x << "," << y << ": " << std::hex << got << " want " << want;
      }
    }
  bm->Unmap(d);
}

TEST(FmxBitmap, LoadsFromTheStreamPosition) {
  // A picture behind other bytes, in a memory stream and in a stream that is not over memory.
  auto png = MakePng(2, 1, PNG_COLOR_TYPE_RGB, 8, {{10, 20, 30, 40, 50, 60}});
  TBytes at{1, 2, 3};
  at.insert(at.end(), png.begin(), png.end());
  // Forwards to a TBytesStream without being one, so the loader can get at the bytes only through
  // Read and Seek.
  struct TPlainStream : rtl::TStream {
    rtl::TBytesStream In;
    int64_t Read(void* b, int64_t n) override { return In.Read(b, n); }
    int64_t Write(const void* b, int64_t n) override { return In.Write(b, n); }
    int64_t Seek(int64_t o, rtl::TSeekOrigin f) override { return In.Seek(o, f); }
  };
  rtl::TBytesStream mem(at);
  TPlainStream plain;
  plain.In.WriteBuffer(at.data(), int64_t(at.size()));
  for (rtl::TStream* s : {static_cast<rtl::TStream*>(&mem), static_cast<rtl::TStream*>(&plain)}) {
    // Skips the three leading bytes. Writing has also left the plain stream at its end, so it
    // would have nothing to read without this.
    s->SetPosition(3);
    TBitmap bm;
    bm.LoadFromStream(*s);
    EXPECT_EQ(Pixel(bm, 1, 0), 0xFF28323Cu);
    // Loading uses up the picture to its last byte, and the position still counts from the start
    // of the stream, leading bytes included.
    EXPECT_EQ(s->Position(), int64_t(at.size()));
  }
}

TEST(FmxBitmap, PngRoundTrip) {
  TBitmap bm(4, 3);
  TBitmapData d;
  bm.Map(TMapAccess::Write, d);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      // Pixels are either fully opaque or all zero, so premultiplying and undoing it loses nothing
      // and the round trip can be compared exactly.
      uint32_t v = (x + y) % 3 == 0 ? 0 : 0xFF000000u | uint32_t(x * 0x400000 + y * 0x5000 + 7);
      std::memcpy(d.GetScanline(y) + x * 4, &v, 4);
    }
  bm.Unmap(d);
  rtl::TBytesStream out;
  bm.SaveToStream(out);
  auto back = Load(out.Bytes());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(*back, x, y), Pixel(bm, x, y)) << x << "," << y;
}

TEST(FmxBitmap, JpegKindsAndQuality) {
  auto grey = [](int x, int y, int c) -> uint8_t { return uint8_t(x * 8); };
  for (bool progressive : {false, true}) {
    auto j = Load(MakeJpeg(32, 8, false, progressive, grey));
    EXPECT_EQ(j->Width(), 32);
    uint32_t v = Pixel(*j, 16, 4);
    EXPECT_EQ(v >> 24, 255u);
    // Column 16 was written as 16 * 8 = 128; the margin of 6 allows for JPEG's loss.
    EXPECT_NEAR(double((v >> 8) & 255), 128, 6) << progressive;
  }
  // CMYK as Adobe writes it (inverted, with its marker): full cyan gives no red.
  auto cyan = [](int, int, int c) -> uint8_t { return c == 0 ? 0 : 255; };
  auto c = Load(MakeJpeg(8, 8, true, false, cyan));
  uint32_t v = Pixel(*c, 4, 4);
  EXPECT_LT((v >> 16) & 255, 16u);
  EXPECT_GT(v & 255, 240u);
  // Saving with quality: a lower quality gives fewer bytes.
  TBitmap noise(64, 64);
  TBitmapData d;
  noise.Map(TMapAccess::Write, d);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // The product wraps at 32 bits and the shift keeps 24 of them as colour. Such noise
      // compresses badly, which makes the two qualities differ clearly in size.
      uint32_t p = 0xFF000000u | uint32_t((x * 7919 + y * 104729) * 2654435761u >> 8);
      std::memcpy(d.GetScanline(y) + x * 4, &p, 4);
    }
  noise.Unmap(d);
  rtl::TBytesStream hi, lo;
  noise.SaveToStream(hi, u".jpg", 95);
  // The extension decides the format, and both spellings in either case must select JPEG.
  noise.SaveToStream(lo, u".JPEG", 20);
  EXPECT_LT(lo.Size(), hi.Size());
  EXPECT_EQ(Load(lo.Bytes())->Width(), 64);
}

TEST(FmxBitmap, DamagedAndHostilePictures) {
  EXPECT_EQ(LoadError(TBytes{'G', 'I', 'F'}), "Unsupported image format");
  auto png = MakePng(4, 4, PNG_COLOR_TYPE_RGB, 8, std::vector<TBytes>(4, TBytes(12, 9)));
  // The cuts leave the bare signature, end inside the header chunk, halve the file, and take off
  // the 12-byte end chunk with one more byte before it.
  for (size_t n : {size_t(8), size_t(20), png.size() / 2, png.size() - 13}) {
    TBytes cut(png.begin(), png.begin() + long(n));
    EXPECT_FALSE(LoadError(cut).empty()) << n;
  }
  auto jpg = MakeJpeg(16, 16, false, true, [](int x, int y, int c) -> uint8_t { return uint8_t(x ^ y); });
  // Each cut may load or throw EBitmapCodecError; anything else thrown fails the test.
  for (size_t n = 3; n < jpg.size(); n += 37) {
    TBytes cut(jpg.begin(), jpg.begin() + long(n));
    try {
      Load(cut);  // a cut-off scan may still decode
    } catch (const fmx::EBitmapCodecError&) {
    }
  }
  fmx::SetImagePixelBudget(100);
  // 4 x 4 is 16 pixels, well within 100, so a lowered budget does not disturb small pictures.
  EXPECT_EQ(LoadError(png), "");
  // Over the budget and not reducible: interlaced, or still over it at an eighth.
  auto big = MakePng(20, 20, PNG_COLOR_TYPE_GRAY, 8, std::vector<TBytes>(20, TBytes(20, 0)), {}, {}, true);
  EXPECT_EQ(LoadError(big), "Image exceeds the pixel budget");
  // An eighth of 100 rounds up to 13, and 13 x 13 = 169 is still over 100.
  EXPECT_EQ(LoadError(MakeJpeg(100, 100, false, false, [](int, int, int) -> uint8_t { return 0; })),
            "Image exceeds the pixel budget");
  // Zero is a limit like any other and does not mean unlimited: even 16 pixels are refused.
  fmx::SetImagePixelBudget(0);
  EXPECT_EQ(LoadError(png), "Image exceeds the pixel budget");
  fmx::SetImagePixelBudget(fmx::DefaultImagePixelBudget);
}

namespace {

// Four quadrants of their own colour and alpha (straight red, green, blue, alpha).
constexpr uint8_t Quadrant[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 128}, {255, 255, 0, 64}};
// Bit 0 of the result marks the right half and bit 1 the bottom half. With an odd size the middle
// column or row belongs to the left or top: for w = 65, x = 32 is still left and x = 33 is right.
int QuadrantAt(int x, int y, int w, int h) { return (x * 2 >= w ? 1 : 0) + (y * 2 >= h ? 2 : 0); }

TBytes QuadrantPng(int w, int h) {
  std::vector<TBytes> rows(size_t(h), TBytes(size_t(w) * 4));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) std::memcpy(rows[size_t(y)].data() + x * 4, Quadrant[QuadrantAt(x, y, w, h)], 4);
  return MakePng(w, h, PNG_COLOR_TYPE_RGBA, 8, rows);
}

// MakeJpeg takes a plain function pointer, so its lambda cannot capture the size and reads it from
// here. Both must be set before the call.
int GJpegW = 0, GJpegH = 0;
TBytes QuadrantJpeg(int w, int h) {
  GJpegW = w, GJpegH = h;
  return MakeJpeg(w, h, false, false,
                  [](int x, int y, int c) -> uint8_t { return Quadrant[QuadrantAt(x, y, GJpegW, GJpegH)][c]; });
}

}  // namespace

TEST(FmxBitmap, PicturesOverTheBudgetLoadReducedAndKeepTheirOwnSize) {
  // The smallest reduction that fits is expected. 65 x 33 halved is 33 x 17 = 561, over 300, while
  // a third is 22 x 11 = 242. The 60 x 44 JPEG ends at 8 x 6 = 48, so a count equal to the budget
  // is accepted.
  struct TCase {
    bool Jpeg;
    int W, H;
    int64_t Budget;
    int ExpectW, ExpectH;
  } Cases[] = {
      {false, 64, 48, 1000, 32, 24},  // halved
      {false, 65, 33, 300, 22, 11},   // by 3, the last blocks partial
      {false, 16, 16, 1000, 16, 16},  // within the budget
      {true, 64, 48, 1000, 32, 24},   // the decoder at 1/2
      {true, 64, 48, 200, 16, 12},    // 1/4
      {true, 60, 44, 48, 8, 6},       // 1/8, sizes rounded up
      {true, 40, 24, 1000, 40, 24},   // within the budget
      // Within the budget but wider than a surface takes: reduced until the sides fit.
      {false, 40000, 4, 1000000, 20000, 2},
      {true, 40000, 16, 1000000, 20000, 8},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE((C.Jpeg ? "jpeg " : "png ") + std::to_string(C.W) + "x" + std::to_string(C.H) + " within " +
                 std::to_string(C.Budget));
    const TBytes File = C.Jpeg ? QuadrantJpeg(C.W, C.H) : QuadrantPng(C.W, C.H);
    // Lowered for this one load only; the file is already encoded.
    fmx::SetImagePixelBudget(C.Budget);
    std::unique_ptr<TBitmap> Bm;
    ASSERT_NO_THROW(Bm = Load(File));
    fmx::SetImagePixelBudget(fmx::DefaultImagePixelBudget);
    EXPECT_EQ(Bm->Width(), C.ExpectW);
    EXPECT_EQ(Bm->Height(), C.ExpectH);
    EXPECT_EQ(Bm->NaturalWidth(), C.W);
    EXPECT_EQ(Bm->NaturalHeight(), C.H);
    // The middle of each quadrant has its colour (JPEG drops alpha and is near, not exact).
    for (int q = 0; q < 4; ++q) {
      // Samples at a quarter and three quarters of each side, for width 32 at x = 8 and 24, away
      // from the borders where a reduced pixel may mix two colours.
      const int x = (q & 1 ? 3 : 1) * Bm->Width() / 4, y = (q & 2 ? 3 : 1) * Bm->Height() / 4;
      const uint32_t Got = Pixel(*Bm, x, y);
      uint8_t Want[4];
      std::memcpy(Want, Quadrant[q], 4);
      // The JPEG was written from red, green and blue alone, so the two translucent quadrants come
      // back opaque in their full colour.
      if (C.Jpeg) Want[3] = 255;
      const uint32_t Expect = Premultiplied(Want);
      const int Tolerance = C.Jpeg ? 24 : 0;
      for (int Shift = 0; Shift < 32; Shift += 8)
        EXPECT_NEAR(int(Got >> Shift & 255), int(Expect >> Shift & 255), Tolerance) << "quadrant " << q;
    }
    // Within the budget the pixels are those of the plain decoders, byte for byte.
    if (C.ExpectW == C.W) {
      char Msg[fmx::codec::MessageSize] = "";
      cairo_surface_t* Plain = nullptr;
      ASSERT_TRUE(C.Jpeg ? fmx::codec::DecodeJPEGToSurface(File.data(), File.size(), C.Budget, &Plain, Msg)
                         : fmx::codec::DecodePNGToSurface(File.data(), File.size(), C.Budget, &Plain, Msg))
          << Msg;
      TBitmapData D;
      ASSERT_TRUE(Bm->Map(TMapAccess::Read, D));
      // cairo requires a flush before the pixels are read directly.
      cairo_surface_flush(Plain);
      const uint8_t* P = cairo_image_surface_get_data(Plain);
      const int Stride = cairo_image_surface_get_stride(Plain);
      // Compares just the pixel bytes of each row, as the two row lengths may differ and padding
      // has no defined content.
      for (int y = 0; y < C.H; ++y) EXPECT_EQ(std::memcmp(D.GetScanline(y), P + y * Stride, size_t(C.W) * 4), 0) << y;
      Bm->Unmap(D);
      cairo_surface_destroy(Plain);
    }
  }
}

TEST(FmxBitmap, AReducedPictureCopiesItsOwnSizeAndANewSizeDropsIt) {
  fmx::SetImagePixelBudget(100);
  auto Bm = Load(QuadrantPng(40, 20));
  fmx::SetImagePixelBudget(fmx::DefaultImagePixelBudget);
  // 40 x 20 halved is 200 pixels, over 100; a third, rounded up, is 14 x 7 = 98.
  ASSERT_EQ(Bm->Width(), 14);
  TBitmap Copy;
  Copy.Assign(Bm.get());
  EXPECT_EQ(Copy.Width(), 14);
  EXPECT_EQ(Copy.NaturalWidth(), 40);
  EXPECT_EQ(Copy.NaturalHeight(), 20);
  // A new size makes the bitmap a picture of its own, so the 40 x 20 it was reduced from no longer
  // applies.
  Copy.SetSize(5, 6);
  EXPECT_EQ(Copy.NaturalWidth(), 5);
  EXPECT_EQ(Copy.NaturalHeight(), 6);
}
