// qvtool metafile: a PICT file played to SVG at its frame's size or a given width, and painted
// to a PNG of that size; bad arguments and files end with a one-line message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "../office/pict_builder.h"
#include "png_compare.h"

namespace {

// Runs the metafile command through the shell on a small picture built in the test and checks what
// it writes. The helper drops stdout and hands back stderr through a temporary file named by
// process id. Its result is the raw status of std::system, not an exit code, so the test compares
// it only with 0. Callers put the single quotes around paths themselves.
int Metafile(const std::string& Args, std::string* Err = nullptr) {
  const std::string err = testing::TempDir() + "qv_metafile_err_" + std::to_string(getpid());
  const int rc = std::system(("'" QVTOOL_PATH "' metafile " + Args + " >/dev/null 2>'" + err + "'").c_str());
  if (Err) *Err = ReadFile(err);
  std::remove(err.c_str());
  return rc;
}

TEST(QvtoolMetafile, PlaysAPictFileToSvgAndPng) {
  const std::string dir = testing::TempDir() + "qv_metafile_" + std::to_string(getpid());
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
  qvtest::TPictBuilder p(0, 0, 50, 100);
  p.Op(0x1A).RGB(0xFFFF, 0, 0).Op(0x31).Rect(0, 0, 50, 50);
  const std::vector<uint8_t> body = p.End();
  const std::string pict = dir + "/red.pict";
  {
    std::ofstream f(pict, std::ios::binary);
    // A PICT file starts with a 512-byte header ahead of the picture data; here it is all zeros.
    f << std::string(512, '\0') << std::string(body.begin(), body.end());
  }
  ASSERT_EQ(Metafile("'" + pict + "' --svg '" + dir + "/a.svg'"), 0);
  EXPECT_EQ(ReadFile(dir + "/a.svg"),
            "<svg fill=\"none\" stroke=\"none\" viewbox=\"0 0 100 50\" width=\"100\" height=\"50\"><rect x=\"0\" "
            "y=\"0\" width=\"50\" height=\"50\" fill=\"#ff0000\"/></svg>");
  ASSERT_EQ(Metafile("'" + pict + "' --svg '" + dir + "/b.svg' --width 300"), 0);
  // The height follows the frame's proportions: 300 * 50 / 100 = 150.
  EXPECT_NE(ReadFile(dir + "/b.svg").find("width=\"300\" height=\"150\""), std::string::npos);
  ASSERT_EQ(Metafile("'" + pict + "' --png '" + dir + "/c.png' --width 200"), 0);
  Grey g;
  std::string why;
  ASSERT_TRUE(DecodePNG(ReadFile(dir + "/c.png"), g, why)) << why;
  ASSERT_EQ(g.W, 200);
  ASSERT_EQ(g.H, 100);
  // Red on the left half, white on the right: the picture matches one painted so.
  Grey expected = g;
  // The left half takes its grey from the output itself, so the comparison judges where the paint
  // lies; the check for a value below 128 judges how dark it is.
  for (int y = 0; y < g.H; ++y)
    for (int x = 0; x < g.W; ++x) expected.V[size_t(y) * g.W + x] = x < 100 ? g.At(50, 50) : 255;
  EXPECT_LT(g.At(50, 50), 128);
  EXPECT_GT(SSIM(g, expected).Whole, 0.99);
  EXPECT_GT(SSIM(Crop(g, 100, 0, 100, 100), Crop(expected, 100, 0, 100, 100)).Whole, 0.999);
  std::string err;
  EXPECT_NE(Metafile("'" + pict + "'", &err), 0);
  // With position 0, rfind matches only at the start, so this is a prefix test.
  EXPECT_EQ(err.rfind("qvtool metafile: one of --svg OUT or --png OUT", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_NE(Metafile("'" + dir + "/missing.pict' --svg '" + dir + "/x.svg'", &err), 0);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
