#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "canvas/dib_reader.h"
#include "canvas/gif_image.h"
#include "fmx/image_limits.h"
#include "gif_test_support.h"

using namespace qv;

namespace {

TBytes ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void PutU32(TBytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

TBytes Header40(int32_t w, int32_t h, uint16_t bits, uint32_t compression = 0) {
  TBytes b(40, 0);
  PutU32(b, 0, 40);
  PutU32(b, 4, uint32_t(w));
  PutU32(b, 8, uint32_t(h));
  b[12] = 1;
  b[14] = uint8_t(bits);
  PutU32(b, 16, compression);
  return b;
}

void Append(TBytes& b, std::initializer_list<uint8_t> v) { b.insert(b.end(), v); }

// A grey palette of n entries (entry i = i * 16).
void AppendGreys(TBytes& b, int n) {
  for (int i = 0; i < n; ++i) Append(b, {uint8_t(i * 16), uint8_t(i * 16), uint8_t(i * 16), 0});
}

TBytes Convert(const TBytes& dib, bool flip, bool transparent = false) {
  TPointerStream s(dib.data(), int64_t(dib.size()));
  TBytes gif;
  THtGifImage::ConvertDIB(s, gif, flip, transparent);
  return gif;
}

// The GIF read back: its only frame's colours, top row first, 0x00RRGGBB.
struct TReadBack {
  THtGifImage img;
  THtGIFFrame* frame = nullptr;
  explicit TReadBack(const TBytes& gif) {
    giftest::Load(img, gif);
    if (img.FrameCount() > 0) frame = img.GetFrame(0);
  }
  uint32_t Colour(int x, int y) {
    TGIFColor c = (*frame->ActiveColorTable()->Data())[frame->GetPixel(x, y)];
    return uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
  }
  int Index(int x, int y) { return frame->GetPixel(x, y); }
};

std::string ConvertError(const TBytes& dib) {
  try {
    Convert(dib, true);
  } catch (const rtl::Exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace

// Every DIB fixture (each depth, header size, masks, RLE, top-down) converts to a GIF whose
// pixels are the fixture's colours exactly: at most 256 colours pass without loss.
TEST(ConvertDIB, FixturesReadBackExactly) {
  std::filesystem::path dir = std::filesystem::path(QV_TEST_DIR) / "fixtures" / "dib";
  int seen = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".dib") continue;
    std::filesystem::path expectPath = e.path();
    expectPath.replace_extension(".expect");
    TBytes expect = ReadFile(expectPath);
    std::string text(expect.begin(), expect.end());
    TBytes gif;
    ASSERT_NO_THROW(gif = Convert(ReadFile(e.path()), true)) << e.path();
    TReadBack r(gif);
    ASSERT_NE(r.frame, nullptr) << e.path();
    ASSERT_EQ(r.frame->Width(), 5) << e.path();
    ASSERT_EQ(r.frame->Height(), 3) << e.path();
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        uint32_t want = uint32_t(std::stoul(text.substr(size_t(y * 5 + x) * 7, 6), nullptr, 16));
        uint32_t got = r.Colour(x, y);
        ASSERT_EQ(got, want) << e.path() << " at " << x << "," << y;
      }
    ++seen;
  }
  EXPECT_GE(seen, 29);
}

// A stream over the same bytes that is not one over memory, so the pixels are read from it.
class TReadOnlyStream : public TStream {
 public:
  explicit TReadOnlyStream(const TBytes& b) : FInner(b.data(), int64_t(b.size())) {}
  int64_t Read(void* Buffer, int64_t Count) override { return FInner.Read(Buffer, Count); }
  int64_t Write(const void*, int64_t) override { throw rtl::EWriteError("read only"); }
  int64_t Seek(int64_t Offset, rtl::TSeekOrigin Origin) override { return FInner.Seek(Offset, Origin); }
  int64_t Size() override { return FInner.Size(); }

 private:
  TPointerStream FInner;
};

// The rows of a DIB in a stream over memory are read where they lie; the GIF and the position
// the stream is left at are those of a stream read byte by byte, for every fixture with and
// without Flip, with bytes after the pixels and with the last pixel row cut short.
TEST(ConvertDIB, RowsInMemoryGiveTheBytesOfAnyStream) {
  std::filesystem::path dir = std::filesystem::path(QV_TEST_DIR) / "fixtures" / "dib";
  int seen = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".dib") continue;
    const TBytes whole = ReadFile(e.path());
    TBytes trailing = whole;
    Append(trailing, {0xA5, 0x5A, 0xA5});
    TBytes cut(whole.begin(), whole.end() - 2);
    for (const TBytes* dib : {&trailing, &cut})
      for (bool flip : {false, true}) {
        TReadOnlyStream plain(*dib);
        TBytes expect;
        THtGifImage::ConvertDIB(plain, expect, flip, false);
        TPointerStream pointer(dib->data(), int64_t(dib->size()));
        TBytesStream memory(*dib);
        for (TStream* s : std::initializer_list<TStream*>{&pointer, &memory}) {
          TBytes gif;
          THtGifImage::ConvertDIB(*s, gif, flip, false);
          EXPECT_EQ(gif, expect) << e.path() << (dib == &cut ? " cut" : "") << " flip " << flip;
          EXPECT_EQ(s->Position(), plain.Position()) << e.path() << (dib == &cut ? " cut" : "");
        }
      }
    ++seen;
  }
  EXPECT_GE(seen, 29);
}

TEST(ConvertDIB, IndexedRowsWithPaddingAndFlip) {
  // 8 bits, width 3: rows padded to 4 bytes; without Flip the first stored row is the top one.
  TBytes d8 = Header40(3, 2, 8);
  PutU32(d8, 32, 16);
  AppendGreys(d8, 16);
  Append(d8, {1, 2, 3, 0xEE, 4, 5, 6, 0xEE});
  TReadBack a(Convert(d8, false));
  EXPECT_EQ(giftest::Pixels(a.frame), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  TReadBack b(Convert(d8, true));
  EXPECT_EQ(giftest::Pixels(b.frame), (std::vector<uint8_t>{4, 5, 6, 1, 2, 3}));
  // 1 bit: 0x80 starts the row with index 1 and seven 0.
  TBytes d1 = Header40(9, 1, 1);
  Append(d1, {0, 0, 0, 0, 255, 255, 255, 0});
  Append(d1, {0x80, 0x80, 0, 0});
  TReadBack c(Convert(d1, false));
  EXPECT_EQ(giftest::Pixels(c.frame), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(c.Colour(0, 0), 0xFFFFFFu);
  // 4 bits: 0x12 gives 1 then 2.
  TBytes d4 = Header40(3, 1, 4);
  AppendGreys(d4, 16);
  Append(d4, {0x12, 0x30, 0, 0});
  TReadBack d(Convert(d4, false));
  EXPECT_EQ(giftest::Pixels(d.frame), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(ConvertDIB, SixteenBitPixels) {
  // 0x7FFF white, 0x001F blue, 0x7C00 red, 0x03E0 green; a 15-bit DIB reads the same way.
  for (uint16_t bits : {16, 15}) {
    TBytes d = Header40(4, 1, bits);
    Append(d, {0xFF, 0x7F, 0x1F, 0x00, 0x00, 0x7C, 0xE0, 0x03});
    TReadBack r(Convert(d, true));
    EXPECT_EQ(r.Colour(0, 0), 0xFFFFFFu) << bits;
    EXPECT_EQ(r.Colour(1, 0), 0x0000FFu) << bits;
    EXPECT_EQ(r.Colour(2, 0), 0xFF0000u) << bits;
    EXPECT_EQ(r.Colour(3, 0), 0x00FF00u) << bits;
  }
}

TEST(ConvertDIB, ThirtyTwoBitsAndSizeImageZero) {
  // biSizeImage 0 (legal for uncompressed rows): the pixels are still read.
  TBytes d = Header40(2, 2, 32);
  Append(d, {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 10, 11, 12, 99});
  TReadBack r(Convert(d, true));
  EXPECT_EQ(r.Colour(0, 1), 0x030201u);
  EXPECT_EQ(r.Colour(1, 1), 0x060504u);
  EXPECT_EQ(r.Colour(0, 0), 0x090807u);
  EXPECT_EQ(r.Colour(1, 0), 0x0C0B0Au);
}

TEST(ConvertDIB, TransparentTakesTheTopLeftIndex) {
  TBytes d = Header40(2, 2, 8);
  PutU32(d, 32, 4);
  AppendGreys(d, 4);
  Append(d, {1, 2, 0, 0, 3, 1, 0, 0});  // bottom row 1 2, top row 3 1
  TBytes gif = Convert(d, true, true);
  EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
  int gces = 0;
  for (size_t i = 0; i + 1 < gif.size(); ++i)
    if (gif[i] == 0x21 && gif[i + 1] == 0xF9) ++gces;
  EXPECT_EQ(gces, 1);
  TReadBack r(gif);
  ASSERT_TRUE(r.frame->Transparent());
  EXPECT_EQ(r.frame->GraphicControlExtension()->TransparentColorIndex(), 3);
  EXPECT_EQ(r.Index(0, 0), 3);
}

TEST(ConvertDIB, TrueColourIsQuantizedWithinTolerance) {
  // A 64 x 48 gradient of 3072 colours: 256 octree colours (black beyond them), dithered.
  const int w = 64, h = 48;
  TBytes d = Header40(w, h, 24);
  auto colour = [](int x, int y) { return std::array<int, 3>{x * 4, y * 5, 255 - x * 2}; };  // r, g, b
  for (int y = h - 1; y >= 0; --y) {  // bottom-up
    for (int x = 0; x < w; ++x) {
      auto c = colour(x, y);
      Append(d, {uint8_t(c[2]), uint8_t(c[1]), uint8_t(c[0])});
    }
  }
  TReadBack r(Convert(d, true));
  EXPECT_EQ(r.frame->ColorTable()->Count(), 256);
  double err = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t got = r.Colour(x, y);
      auto c = colour(x, y);
      err += std::abs(int(got >> 16) - c[0]) + std::abs(int((got >> 8) & 255) - c[1]) + std::abs(int(got & 255) - c[2]);
    }
  err /= 3.0 * w * h;
  EXPECT_LT(err, 6.0);
}

TEST(ConvertDIB, RefusesBrokenDIBs) {
  fmx::SetImagePixelBudget(1 << 20);
  TBytes shortPalette = Header40(1, 1, 8);
  AppendGreys(shortPalette, 100);
  TBytes manyColours = Header40(1, 1, 8);
  PutU32(manyColours, 32, 300);
  AppendGreys(manyColours, 300);
  Append(manyColours, {0, 0, 0, 0});
  auto masks = [](uint32_t r, uint32_t g, uint32_t b) {
    TBytes d = Header40(1, 1, 16, 3);
    TBytes m(12);
    PutU32(m, 0, r);
    PutU32(m, 4, g);
    PutU32(m, 8, b);
    d.insert(d.end(), m.begin(), m.end());
    Append(d, {0, 0, 0, 0});
    return d;
  };
  TBytes cut = Header40(1, 1, 24);
  cut.resize(30);
  struct Case {
    const char* name;
    TBytes dib;
    const char* error;
  } cases[] = {
      {"short header", cut, "DIB header cut off"},
      {"short palette", shortPalette, "DIB palette cut off"},
      {"palette above 256", manyColours, "DIB palette too large"},
      {"zero mask", masks(0x7C00, 0, 0x1F), "Invalid DIB colour masks"},
      {"overlapping masks", masks(0x7C00, 0x0FE0, 0x1F), "Invalid DIB colour masks"},
      {"negative width", Header40(-2, 1, 24), "Invalid DIB dimensions"},
      {"budget", Header40(2048, 2048, 24), "DIB exceeds the pixel budget"},
      {"wider than a GIF", Header40(70000, 1, 24), "Invalid image size"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertError(c.dib), c.error) << c.name;
  fmx::SetImagePixelBudget(fmx::DefaultImagePixelBudget);
  // Pixel rows cut short stay zero.
  TBytes shortRows = Header40(1, 3, 8);
  PutU32(shortRows, 32, 2);
  AppendGreys(shortRows, 2);
  Append(shortRows, {1, 0, 0, 0});
  TReadBack r(Convert(shortRows, true));
  EXPECT_EQ(giftest::Pixels(r.frame), (std::vector<uint8_t>{0, 0, 1}));
}

// Every bitmap of the corpus's EMF and WMF records converts to a GIF that decodes at the
// DIB's size.
TEST(ConvertDIB, CorpusMetafileBitmaps) {
  const char* corpus = std::getenv("QV_CORPUS");
  if (!corpus || !std::filesystem::exists(std::filesystem::path(corpus) / "emf"))
    GTEST_SKIP() << "QV_CORPUS metafile folders not available";
  int converted = 0;
  auto check = [&](const TBytes& dib, const std::filesystem::path& from) {
    TPointerStream hs(dib.data(), int64_t(dib.size()));
    TDIBHeader h = ReadDIBHeader(hs);
    TBytes gif = Convert(dib, true);
    TReadBack r(gif);
    ASSERT_NE(r.frame, nullptr) << from;
    EXPECT_EQ(r.frame->Width(), h.Width) << from;
    EXPECT_EQ(r.frame->Height(), h.Height) << from;
    ++converted;
  };
  std::filesystem::path root(corpus);
  for (const auto& e : std::filesystem::directory_iterator(root / "emf")) {
    TBytes f = ReadFile(e.path());
    auto u32 = [&f](size_t at) { return at + 4 <= f.size() ? uint32_t(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t(f[at + 3]) << 24) : 0u; };
    for (size_t at = 0; at + 8 <= f.size();) {
      uint32_t type = u32(at), size = u32(at + 4);
      if (size < 8 || at + size > f.size()) break;
      size_t bmiField = 0;
      if (type == 80 || type == 81) bmiField = 48;                      // set/stretch DIB bits
      else if (type == 76 || type == 77 || type == 114) bmiField = 84;  // bit block transfers
      if (bmiField && bmiField + 16 <= size) {
        uint32_t offBmi = u32(at + bmiField), cbBmi = u32(at + bmiField + 4);
        uint32_t offBits = u32(at + bmiField + 8), cbBits = u32(at + bmiField + 12);
        if (cbBmi > 0 && cbBits > 0 && offBmi + uint64_t(cbBmi) <= size && offBits + uint64_t(cbBits) <= size) {
          // The packed form: header and colours, then the bits.
          TBytes dib(f.begin() + long(at + offBmi), f.begin() + long(at + offBmi + cbBmi));
          dib.insert(dib.end(), f.begin() + long(at + offBits), f.begin() + long(at + offBits + cbBits));
          check(dib, e.path());
        }
      }
      at += size;
    }
  }
  for (const auto& e : std::filesystem::directory_iterator(root / "wmf")) {
    TBytes f = ReadFile(e.path());
    auto u16 = [&f](size_t at) { return at + 2 <= f.size() ? uint32_t(f[at] | f[at + 1] << 8) : 0u; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    size_t at = u32(0) == 0x9AC6CDD7u ? 22 : 0;  // placeable header
    at += u16(at + 2) * 2;                       // the metafile header
    while (at + 6 <= f.size()) {
      uint64_t size = uint64_t(u32(at)) * 2;
      uint32_t fn = u16(at + 4);
      if (size < 6 || at + size > f.size() || fn == 0) break;
      size_t dibAt = 0;
      if (fn == 0x0B41 && size > 26 + 12) dibAt = 26;  // stretch blit of a DIB
      else if (fn == 0x0940 && size > 22 + 12) dibAt = 22;  // blit of a DIB
      else if (fn == 0x0F43) dibAt = 28;                // stretch DIB
      else if (fn == 0x0D33) dibAt = 24;                // DIB to device
      else if (fn == 0x0142 && u16(at + 6) != 3) dibAt = 10;  // DIB pattern brush (not a BS_PATTERN bitmap)
      if (dibAt && dibAt + 40 <= size) check(TBytes(f.begin() + long(at + dibAt), f.begin() + long(at + size)), e.path());
      at += size_t(size);
    }
  }
  std::printf("metafile bitmaps converted: %d\n", converted);
  EXPECT_GT(converted, 0);
}
