// The SVG page and the screen page of one document look alike: `qvtool render --svg` drawn by
// rsvg-convert is compared with `qvtool render --png` of the same file by the structural
// similarity of their grey values, window by window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "png_compare.h"

namespace {

int Shell(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

// The lowest SSIM of the 8 x 8 windows of one 40 x 40 cell over the picture, so that one box
// drawn wrong cannot hide behind a page of white.
double WorstCell(const Grey& a, const Grey& b) {
  double worst = 1;
  for (int y = 0; y + 40 <= a.H; y += 40)
    for (int x = 0; x + 40 <= a.W; x += 40) worst = std::min(worst, SSIM(Crop(a, x, y, 40, 40), Crop(b, x, y, 40, 40)).Whole);
  return worst;
}

}  // namespace

TEST(QvtoolSvgPngMatch, GradientsAndRingsLookAlikeInSvgAndOnScreen) {
  if (Shell("command -v rsvg-convert") != 0) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
  const std::string dir = testing::TempDir() + "qv_svg_png_" + std::to_string(getpid());
  ASSERT_EQ(Shell("mkdir -p '" + dir + "'"), 0);
  const std::string tool = QVTOOL_PATH;
  for (const char* name : {"gradients.html", "border_ring.html"}) {
    SCOPED_TRACE(name);
    const std::string html = std::string(QV_FIXTURE_DIR) + "/" + name;
    const std::string svg = dir + "/page.svg", screen = dir + "/screen.png", drawn = dir + "/drawn.png";
    const std::string size = " --width 560 --height 320 ";
    ASSERT_EQ(Shell("'" + tool + "' render '" + html + "'" + size + "--svg '" + svg + "'"), 0);
    ASSERT_EQ(Shell("'" + tool + "' render '" + html + "'" + size + "--png '" + screen + "'"), 0);
    ASSERT_EQ(Shell("rsvg-convert -b white '" + svg + "' -o '" + drawn + "'"), 0);
    Grey a, b;
    std::string why;
    ASSERT_TRUE(DecodePNG(ReadFile(screen), a, why)) << why;
    ASSERT_TRUE(DecodePNG(ReadFile(drawn), b, why)) << why;
    ASSERT_EQ(a.W, b.W);
    ASSERT_EQ(a.H, b.H);
    SSIMFigure f = SSIM(a, b);
    const double worst = WorstCell(a, b);
    std::printf("%s: SSIM %.4f, inked windows %.4f, worst 40 px cell %.4f\n", name, f.Whole, f.Inked, worst);
    EXPECT_GT(f.InkedWindows, 100);
    EXPECT_GT(f.Inked, 0.85);
    EXPECT_GT(worst, 0.5);
  }
  Shell("rm -rf '" + dir + "'");
}
