// qvtool render of a page whose picture is over the pixel budget: the picture is drawn from fewer
// pixels, at the size the file gives, and what follows it stands where that size puts it.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "png_compare.h"

namespace {

void Chunk(std::string& Out, const char* Type, const std::string& Body) {
  auto be = [&Out](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) Out += char(v >> s & 255);
  };
  be(uint32_t(Body.size()));
  const std::string Typed = std::string(Type, 4) + Body;
  Out += Typed;
  be(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(Typed.data()), uInt(Typed.size()))));
}

// A one-bit palette PNG of W x H: the top half red, the bottom half green.
std::string HalvesPng(uint32_t W, uint32_t H) {
  std::string Out = "\x89PNG\r\n\x1a\n";
  std::string Ihdr;
  for (uint32_t v : {W, H})
    for (int s = 24; s >= 0; s -= 8) Ihdr += char(v >> s & 255);
  Ihdr += std::string("\x01\x03\x00\x00\x00", 5);
  Chunk(Out, "IHDR", Ihdr);
  Chunk(Out, "PLTE", std::string("\xFF\x00\x00\x00\xFF\x00", 6));
  z_stream Z{};
  deflateInit(&Z, 1);
  std::string Idat, Row(1 + (W + 7) / 8, '\0');
  char Buf[1 << 16];
  for (uint32_t y = 0; y <= H; ++y) {
    if (y < H) std::fill(Row.begin() + 1, Row.end(), y * 2 < H ? '\0' : '\xFF');
    Z.next_in = reinterpret_cast<Bytef*>(Row.data());
    Z.avail_in = y < H ? uInt(Row.size()) : 0;
    int St;
    do {
      Z.next_out = reinterpret_cast<Bytef*>(Buf);
      Z.avail_out = sizeof Buf;
      St = deflate(&Z, y < H ? Z_NO_FLUSH : Z_FINISH);
      Idat.append(Buf, sizeof Buf - Z.avail_out);
    } while (Z.avail_out == 0 || (y == H && St != Z_STREAM_END));
  }
  deflateEnd(&Z);
  Chunk(Out, "IDAT", Idat);
  Chunk(Out, "IEND", "");
  return Out;
}

}  // namespace

TEST(QvtoolPictureBudget, APictureOverTheBudgetIsShownAtItsOwnSize) {
  // 65540 x 4100 is over the 2^28 pixels a picture may hold; halved it would still be wider than
  // an image surface takes, so it is drawn from a third of its pixels each way.
  const std::string Dir = testing::TempDir() + "qvtool_picture_budget" + std::to_string(getpid());
  ASSERT_EQ(std::system(("mkdir -p '" + Dir + "'").c_str()), 0);
  std::ofstream(Dir + "/big.png", std::ios::binary) << HalvesPng(65540, 4100);
  std::ofstream(Dir + "/page.html")
      << "<body style=margin:0><img src=big.png style=display:block><div style=height:20px;background:#000></div>";
  const std::string Out = Dir + "/page.png";
  const std::string Cmd = std::string(QVTOOL_PATH) + " render '" + Dir + "/page.html' --width 200 --png '" + Out + "'";
  ASSERT_EQ(std::system(Cmd.c_str()), 0);
  Grey G;
  std::string Why;
  ASSERT_TRUE(DecodePNG(ReadFile(Out), G, Why)) << Why;
  std::system(("rm -rf '" + Dir + "'").c_str());
  // The page is as tall as the picture's own height and the bar.
  EXPECT_EQ(G.H, 4120);
  const double Red = 0.299 * 255, Green = 0.587 * 255;
  for (int x : {5, 100, 195}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(G.At(x, 10), Red, 6);
    EXPECT_NEAR(G.At(x, 2000), Red, 6);
    EXPECT_NEAR(G.At(x, 2100), Green, 6);
    EXPECT_NEAR(G.At(x, 4090), Green, 6);
    EXPECT_NEAR(G.At(x, 4110), 0, 6);
  }
}
