#include "canvas/dib_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "canvas/bitmap_data.h"
#include "fmx/image_limits.h"

using namespace qv;

namespace {

TBytes ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The colours of a loaded bitmap, top row first, as RRGGBB lines.
std::string Colours(THtBitmapData& b, bool palette) {
  std::string s;
  char buf[16];
  if (!palette) b.Convertto32();
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const uint8_t* row = b.GetScanLine(y);
      uint32_t r, g, bl;
      if (palette) {
        r = row[x * 3], g = row[x * 3 + 1], bl = row[x * 3 + 2];
      } else {
        uint32_t v = b.GetPixel(x, y);
        r = (v >> 16) & 255, g = (v >> 8) & 255, bl = v & 255;
      }
      std::snprintf(buf, sizeof buf, "%02X%02X%02X\n", r, g, bl);
      s += buf;
    }
  return s;
}

void PutU32(TBytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A 40-byte header of W x H at the given depth, with room for what follows.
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

std::string LoadError(const TBytes& dib) {
  TPointerStream s(dib.data(), int64_t(dib.size()));
  THtBitmapData b;
  try {
    b.LoadfromDIB(s, nullptr, 24, true);
  } catch (const EHtDIBError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

// Every depth and header size the fixture script writes reads back to the same colours.
TEST(DIBReader, FixturesOfEveryDepthAndHeader) {
  std::filesystem::path dir = std::filesystem::path(QV_TEST_DIR) / "fixtures" / "dib";
  int seen = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".dib") continue;
    TBytes dib = ReadFile(e.path());
    std::filesystem::path expectPath = e.path();
    expectPath.replace_extension(".expect");
    TBytes expect = ReadFile(expectPath);
    TPointerStream s(dib.data(), int64_t(dib.size()));
    TDIBHeader h = ReadDIBHeader(s);
    s.SetPosition(0);
    THtBitmapData b;
    ASSERT_NO_THROW(b.LoadfromDIB(s, nullptr, 24, true)) << e.path();
    EXPECT_EQ(b.Width(), 5) << e.path();
    EXPECT_EQ(b.Height(), 3) << e.path();
    EXPECT_EQ(Colours(b, h.BitCount <= 8), std::string(expect.begin(), expect.end())) << e.path();
    ++seen;
  }
  EXPECT_GE(seen, 29);
}

TEST(DIBReader, FlipOnlyReversesBottomUpRows) {
  std::filesystem::path dir = std::filesystem::path(QV_TEST_DIR) / "fixtures" / "dib";
  for (const char* name : {"info40_24.dib", "topdown_24.dib"}) {
    TBytes dib = ReadFile(dir / name);
    TPointerStream s(dib.data(), int64_t(dib.size()));
    THtBitmapData b;
    b.LoadfromDIB(s, nullptr, 24, false);
    // Without a flip the rows stay in file order.
    bool topDown = std::strcmp(name, "topdown_24.dib") == 0;
    int topRow = topDown ? 0 : 2;
    // Pixel (0, 0) of the picture is palette entry 0 (black), (0, 2) entry 4 (blue).
    EXPECT_EQ(b.GetPixel(0, topRow), 0u) << name;
    EXPECT_EQ(b.GetPixel(0, 2 - topRow), 0xFFu) << name;  // blue, green, red bytes
  }
}

TEST(DIBReader, PixelsFromSeparateData) {
  // A 2 x 1 8-bit picture whose pixels come apart from the header, as in metafile records.
  TBytes hdr = Header40(2, 1, 8);
  PutU32(hdr, 32, 2);
  const uint8_t pal[] = {0, 0, 255, 0, 0, 255, 0, 0};
  hdr.insert(hdr.end(), pal, pal + 8);
  auto bits = std::make_shared<TBytes>(TBytes{1, 7, 0, 0});  // 7 is past the palette
  TPointerStream s(hdr.data(), int64_t(hdr.size()));
  THtBitmapData b;
  b.LoadfromDIB(s, bits, 24, true);
  EXPECT_EQ(b.GetPixel(0, 0), 0x00FF00u);       // entry 1: green (red, green, blue bytes)
  EXPECT_EQ(b.GetPixel(1, 0), 0xFFu);           // entry 0 for an index past the palette: red
  THtBitmapData m;
  s.SetPosition(0);
  m.LoadfromDIB(s, bits, 8, true);
  EXPECT_EQ(m.PixelBits(), 8);
  EXPECT_EQ(m.GetPixel(0, 0), 0u);
  EXPECT_EQ(m.GetPixel(1, 0), 255u);
}

TEST(DIBReader, PixelRowsFillingTheRestOfTheStream) {
  TBytes dib = Header40(1, 2, 24);
  const uint8_t px[] = {1, 2, 3, 0, 4, 5, 6, 0};
  dib.insert(dib.end(), px, px + 8);
  TPointerStream s(dib.data(), int64_t(dib.size()));
  THtBitmapData b;
  b.LoadfromDIB(s, nullptr, 24, true);
  EXPECT_EQ(b.GetPixel(0, 0), 0x060504u);
  EXPECT_EQ(b.GetPixel(0, 1), 0x030201u);
  // Rows cut off by the end of the stream are zero.
  TBytes cut(dib.begin(), dib.end() - 4);
  TPointerStream s2(cut.data(), int64_t(cut.size()));
  THtBitmapData c;
  c.LoadfromDIB(s2, nullptr, 24, false);
  EXPECT_EQ(c.GetPixel(0, 1), 0u);
}

TEST(DIBReader, RefusesWhatItCannotRead) {
  struct Case {
    const char* name;
    TBytes dib;
    const char* error;
  };
  auto withHeight = [](int32_t h) { return Header40(4, h, 24); };
  TBytes badSize = Header40(1, 1, 24);
  PutU32(badSize, 0, 11);
  TBytes shortPalette = Header40(1, 1, 8);
  PutU32(shortPalette, 32, 200);
  TBytes jpeg = Header40(1, 1, 24, 4);
  TBytes rleTopDown = Header40(4, -2, 8, 1);
  TBytes noPixels = Header40(4, 4, 24);
  TBytes cutHeader = Header40(1, 1, 24);
  cutHeader.resize(20);
  fmx::SetImagePixelBudget(1 << 20);
  Case cases[] = {
      {"min height", withHeight(INT32_MIN), "Invalid DIB dimensions"},
      {"zero height", withHeight(0), "Invalid DIB dimensions"},
      {"width", Header40(-4, 4, 24), "Invalid DIB dimensions"},
      {"budget", Header40(4096, 4096, 24), "DIB exceeds the pixel budget"},
      {"header size", badSize, "Unsupported DIB header size"},
      {"cut header", cutHeader, "DIB header cut off"},
      {"bit count", Header40(1, 1, 7), "Unsupported DIB bit count"},
      {"jpeg", jpeg, "Unsupported DIB compression"},
      {"rle top-down", rleTopDown, "Unsupported DIB compression"},
      {"palette", shortPalette, "DIB palette cut off"},
      {"no pixels", noPixels, "Missing DIB pixel data"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadError(c.dib), c.error) << c.name;
  fmx::SetImagePixelBudget(fmx::DefaultImagePixelBudget);
}

TEST(DIBReader, RunLengthRunsStayInsideThePicture) {
  // RLE8 with a delta far outside and a run longer than the row.
  TBytes dib = Header40(2, 2, 8, 1);
  PutU32(dib, 32, 2);
  const uint8_t tail[] = {0, 0, 0, 0, 0, 0, 255, 0, 9, 1, 0, 2, 200, 200, 5, 1, 0, 1};
  dib.insert(dib.end(), tail, tail + sizeof tail);
  TPointerStream s(dib.data(), int64_t(dib.size()));
  THtBitmapData b;
  b.LoadfromDIB(s, nullptr, 8, false);
  EXPECT_EQ(b.GetPixel(0, 0), 255u);  // palette entry 1's red
  EXPECT_EQ(b.GetPixel(1, 0), 255u);
}

// The bitmaps of the corpus's metafiles: every DIB inside a bitmap record loads, or is refused
// with a clear error when it holds a compression the reader does not decode.
TEST(DIBReader, CorpusMetafileBitmaps) {
  const char* corpus = std::getenv("QV_CORPUS");
  if (!corpus || !std::filesystem::exists(std::filesystem::path(corpus) / "emf"))
    GTEST_SKIP() << "QV_CORPUS emf folder not available";
  int loaded = 0, refused = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(corpus) / "emf")) {
    TBytes f = ReadFile(e.path());
    auto u32 = [&f](size_t at) { return at + 4 <= f.size() ? uint32_t(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t(f[at + 3]) << 24) : 0u; };
    for (size_t at = 0; at + 8 <= f.size();) {
      uint32_t type = u32(at), size = u32(at + 4);
      if (size < 8 || at + size > f.size()) break;
      size_t bmiField = 0;
      if (type == 80 || type == 81) bmiField = 48;                    // set/stretch DIB bits
      else if (type == 76 || type == 77 || type == 114) bmiField = 84; // bit block transfers
      if (bmiField && bmiField + 16 <= size) {
        uint32_t offBmi = u32(at + bmiField), cbBmi = u32(at + bmiField + 4);
        uint32_t offBits = u32(at + bmiField + 8), cbBits = u32(at + bmiField + 12);
        if (cbBmi > 0 && offBmi + uint64_t(cbBmi) <= size && offBits + uint64_t(cbBits) <= size) {
          TPointerStream s(f.data() + at + offBmi, cbBmi);
          auto bits = std::make_shared<TBytes>(f.begin() + long(at + offBits), f.begin() + long(at + offBits + cbBits));
          THtBitmapData b;
          try {
            b.LoadfromDIB(s, cbBits ? bits : nullptr, 24, true);
            EXPECT_GT(b.Width(), 0);
            ++loaded;
          } catch (const EHtDIBError& err) {
            ++refused;
            EXPECT_TRUE(std::strstr(err.what(), "compression") || std::strstr(err.what(), "pixel data"))
                << e.path() << ": " << err.what();
          }
        }
      }
      at += size;
    }
  }
  std::printf("metafile bitmaps: %d loaded, %d refused\n", loaded, refused);
  EXPECT_GT(loaded, 0);
}
