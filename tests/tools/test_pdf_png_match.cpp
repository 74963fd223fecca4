// The PDF page and the screen page of one recording look alike: a recorded page is written by
// `qvtool meta --pdf`, rasterised by pdftoppm at 96 dpi (one CSS pixel per device pixel) and compared
// with `qvtool meta --png` of the same file by the structural similarity of their grey values, and the
// rows where ink starts and ends (text lines, box edges) must agree within one pixel.
#include <gtest/gtest.h>
#include <unistd.h>

#include "png_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Bands of consecutive rows holding black-ish pixels (text lines, black rules): first and last row.
// Coloured shapes are left out: a dashed outline's dash phase would join or split bands.
struct Band {
  int Top, Bottom;
};

std::vector<Band> DarkRowBands(const Grey& g) {
  std::vector<Band> bands;
  int start = -1;
  for (int y = 0; y <= g.H; ++y) {
    int dark = 0;
    for (int x = 0; y < g.H && x < g.W; ++x) dark += g.Ink[size_t(y) * g.W + x];
    if (dark > 0 && start < 0) start = y;
    if (dark == 0 && start >= 0) {
      bands.push_back({start, y - 1});
      start = -1;
    }
  }
  return bands;
}

std::string Tool() { return QVTOOL_PATH; }

int Shell(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

}  // namespace

TEST(QvtoolPdfPngMatch, RecordedPagesLookAlikeOnPaperAndScreen) {
  if (Shell("command -v pdftoppm") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  const std::string dir = testing::TempDir() + "qv_pdf_png_" + std::to_string(getpid());
  ASSERT_EQ(Shell("mkdir -p '" + dir + "'"), 0);
  for (const char* name : {"screen_page.meta", "page.meta"}) {
    SCOPED_TRACE(name);
    const std::string meta = std::string(QV_FIXTURE_DIR) + "/" + name;
    const std::string pdf = dir + "/page.pdf", screen = dir + "/screen.png", paper = dir + "/paper";
    ASSERT_EQ(Shell("'" + Tool() + "' meta '" + meta + "' --pdf '" + pdf + "'"), 0);
    ASSERT_EQ(Shell("'" + Tool() + "' meta '" + meta + "' --png '" + screen + "'"), 0);
    ASSERT_EQ(Shell("pdftoppm -r 96 -png -singlefile '" + pdf + "' '" + paper + "'"), 0);
    Grey a, b;
    std::string why;
    ASSERT_TRUE(DecodePNG(ReadFile(screen), a, why)) << why;
    ASSERT_TRUE(DecodePNG(ReadFile(paper + ".png"), b, why)) << why;
    // An A4 page of 794 x 1123 CSS pixels is 595.5 x 842.25 pt, 794 x 1123 device pixels at 96 dpi.
    ASSERT_EQ(a.W, b.W);
    ASSERT_EQ(a.H, b.H);
    SSIMFigure f = SSIM(a, b);
    std::printf("%s: SSIM whole page %.4f, inked windows %.4f (%d windows)\n", name, f.Whole, f.Inked,
                f.InkedWindows);
    EXPECT_GT(f.InkedWindows, 100);
    EXPECT_GT(f.Whole, 0.97);
    EXPECT_GT(f.Inked, 0.90);
    std::vector<Band> sa = DarkRowBands(a), sb = DarkRowBands(b);
    EXPECT_EQ(sa.size(), sb.size());
    for (size_t i = 0; i < std::min(sa.size(), sb.size()); ++i) {
      std::printf("  band %zu: screen %d-%d, paper %d-%d\n", i, sa[i].Top, sa[i].Bottom, sb[i].Top, sb[i].Bottom);
      EXPECT_LE(std::abs(sa[i].Top - sb[i].Top), 1) << "band " << i;
      EXPECT_LE(std::abs(sa[i].Bottom - sb[i].Bottom), 1) << "band " << i;
    }
  }
  Shell("rm -rf '" + dir + "'");
}

namespace {

// The page margin `qvtool render --pdf` lays a document out in when it names none.
constexpr int PdfMargin = 15;

struct RenderedPair {
  Grey Screen, Paper;  // `render --png` and the first PDF page read back by pdftoppm at 96 dpi
};

// Renders one HTML file to PNG and PDF and reads both back; false with the reason on failure.
// PNGArgs are further options of the PNG rendering (a height to cut a long page at).
bool RenderBoth(const std::string& html, const std::string& dir, RenderedPair& r, std::string& why,
                const std::string& PNGArgs = "") {
  const std::string pdf = dir + "/page.pdf", screen = dir + "/screen.png", paper = dir + "/paper";
  if (Shell("'" + Tool() + "' render '" + html + "' --pdf '" + pdf + "'") != 0) return why = "render --pdf", false;
  if (Shell("'" + Tool() + "' render '" + html + "' --width 764 " + PNGArgs + " --png '" + screen + "'") != 0)
    return why = "render --png", false;
  if (Shell("pdftoppm -r 96 -png -f 1 -l 1 -singlefile '" + pdf + "' '" + paper + "'") != 0)
    return why = "pdftoppm", false;
  return DecodePNG(ReadFile(screen), r.Screen, why) && DecodePNG(ReadFile(paper + ".png"), r.Paper, why);
}

std::string TempDir(const char* tag) {
  const std::string dir = testing::TempDir() + tag + std::to_string(getpid());
  Shell("mkdir -p '" + dir + "'");
  return dir;
}

}  // namespace

// Four alike border sides are filled as one figure holding the outer and the inner contour: the
// page keeps the inside unpainted, so the box's own text of the border colour stays readable.
TEST(QvtoolPdfPngMatch, BorderRingsKeepTheirInsideUnpainted) {
  if (Shell("command -v pdftoppm") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  const std::string dir = TempDir("qv_pdf_ring_");
  RenderedPair r;
  std::string why;
  ASSERT_TRUE(RenderBoth(std::string(QV_FIXTURE_DIR) + "/border_ring.html", dir, r, why)) << why;
  // Box origins in CSS pixels; each box is 220 x 120 with its 10 px border.
  const struct {
    int X, Y;
  } boxes[] = {{20, 20}, {260, 20}, {20, 160}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(std::to_string(b.X) + "," + std::to_string(b.Y));
    const int px = b.X + PdfMargin, py = b.Y + PdfMargin;
    // Inside, below the text line: unpainted on paper as on the screen.
    for (int dy : {60, 90}) {
      for (int dx : {40, 110, 180}) {
        EXPECT_GT(r.Paper.At(px + dx, py + dy), 250) << "inside at " << dx << "," << dy;
        EXPECT_GT(r.Screen.At(b.X + dx, b.Y + dy), 250) << "screen inside at " << dx << "," << dy;
      }
    }
    // The middle of each side is painted.
    EXPECT_LT(r.Paper.At(px + 110, py + 5), 128);
    EXPECT_LT(r.Paper.At(px + 5, py + 60), 128);
    EXPECT_LT(r.Paper.At(px + 215, py + 60), 128);
    EXPECT_LT(r.Paper.At(px + 110, py + 115), 128);
    SSIMFigure f = SSIM(Crop(r.Screen, b.X, b.Y, 220, 120), Crop(r.Paper, px, py, 220, 120));
    std::printf("box %d,%d: SSIM %.4f\n", b.X, b.Y, f.Whole);
    EXPECT_GT(f.Whole, 0.9);
  }
  Shell("rm -rf '" + dir + "'");
}

// SVG pictures (data addresses as text and in Base64, a picture drawn past its view box, a tiled
// background) are drawn on paper as on the screen: painted where the picture paints, white
// where it leaves its box blank.
TEST(QvtoolPdfPngMatch, SvgPicturesArePainted) {
  if (Shell("command -v pdftoppm") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  const std::string dir = TempDir("qv_pdf_svg_");
  RenderedPair r;
  std::string why;
  ASSERT_TRUE(RenderBoth(std::string(QV_FIXTURE_DIR) + "/svg_pictures.html", dir, r, why)) << why;
  // Points in CSS pixels and whether the picture paints there.
  const struct {
    int X, Y;
    bool Painted;
  } points[] = {{70, 70, true},   {30, 110, true},  {190, 70, true},  {230, 30, true},  {270, 70, true},
                {340, 70, false}, {30, 190, true},  {60, 190, false}, {80, 190, true},  {110, 190, false},
                {190, 130, false}};
  for (const auto& p : points) {
    SCOPED_TRACE(std::to_string(p.X) + "," + std::to_string(p.Y));
    EXPECT_EQ(r.Screen.At(p.X, p.Y) < 128, p.Painted) << "screen";
    EXPECT_EQ(r.Paper.At(PdfMargin + p.X, PdfMargin + p.Y) < 128, p.Painted) << "paper";
  }
  Shell("rm -rf '" + dir + "'");
}

namespace {

// The columns from the first to the last one holding black-ish pixels in a region; -1 when none.
std::pair<int, int> InkColumns(const Grey& g, int X, int Y, int W, int H) {
  int first = -1, last = -1;
  for (int x = X; x < X + W && x < g.W; ++x)
    for (int y = Y; y < Y + H && y < g.H; ++y)
      if (g.Ink[size_t(y) * g.W + x]) {
        if (first < 0) first = x - X;
        last = x - X;
        break;
      }
  return {first, last};
}

// One band of a page (Y to Y + H of the screen's layout, W wide) on paper as on the screen: its
// text starts and ends in the same columns within 2 px and looks alike.
void ExpectBandMatches(const RenderedPair& r, int Y, int W, int H, double MinSSIM) {
  const auto screen = InkColumns(r.Screen, 0, Y, W, H);
  const auto paper = InkColumns(r.Paper, PdfMargin, PdfMargin + Y, W, H);
  SSIMFigure f = SSIM(Crop(r.Screen, 0, Y, W, H), Crop(r.Paper, PdfMargin, PdfMargin + Y, W, H));
  std::printf("band at %d: ink %d-%d on screen, %d-%d on paper, SSIM %.4f\n", Y, screen.first, screen.second,
              paper.first, paper.second, f.Whole);
  ASSERT_GE(screen.first, 0);
  EXPECT_LE(std::abs(screen.first - paper.first), 2);
  EXPECT_LE(std::abs(screen.second - paper.second), 2);
  EXPECT_GT(f.Whole, MinSSIM);
}

}  // namespace

// A document's own font (@font-face, here without a format hint) is embedded in the PDF: the
// page shows the face the screen measured and drew, not a fallback of other widths.
TEST(QvtoolPdfPngMatch, WebFontsAreEmbedded) {
  if (Shell("command -v pdftoppm") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  const std::string font = std::string(QV_FIXTURE_DIR) + "/../../canvas/fixtures/fmx/qvtestmono.ttf";
  const std::string dir = TempDir("qv_pdf_webfont_");
  ASSERT_EQ(Shell("cp '" + font + "' '" + dir + "/mono.ttf'"), 0);
  {
    std::ofstream html(dir + "/page.html");
    html << "<!DOCTYPE html><html><head><style>@font-face { font-family: Mine; src: url(mono.ttf) }"
            "body { margin: 0; font: 40px Mine, 'Liberation Sans' }</style></head>"
            "<body><p>iiiiii WWW</p></body></html>";
  }
  RenderedPair r;
  std::string why;
  ASSERT_TRUE(RenderBoth(dir + "/page.html", dir, r, why)) << why;
  ExpectBandMatches(r, 0, 400, 120, 0.85);
  Shell("rm -rf '" + dir + "'");
}

// Right-to-left text stands where the screen puts it, its glyphs in the screen's order: Hebrew
// in a right-to-left and a left-to-right paragraph, and the right-aligned text of right-to-left
// form fields (where Latin letters keep their order).
TEST(QvtoolPdfPngMatch, RightToLeftTextMatchesTheScreen) {
  if (Shell("command -v pdftoppm") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  const std::string dir = TempDir("qv_pdf_rtl_");
  RenderedPair r;
  std::string why;
  ASSERT_TRUE(RenderBoth(std::string(QV_FIXTURE_DIR) + "/rtl.html", dir, r, why)) << why;
  for (int line = 0; line < 4; ++line) {
    SCOPED_TRACE("line " + std::to_string(line));
    ExpectBandMatches(r, line * 40 + 4, 420, 28, 0.85);
  }
  Shell("rm -rf '" + dir + "'");
}

// Layout, screen and PDF take one face per family: serif, monospace and sans-serif pages, the
// office families they stand for and the default face come out of the PDF with the widths the
// screen drew them in (a fallback face would end each line elsewhere).
TEST(QvtoolPdfPngMatch, FontFamiliesMatchTheScreen) {
  if (Shell("command -v pdftoppm") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  const std::string dir = TempDir("qv_pdf_families_");
  RenderedPair r;
  std::string why;
  ASSERT_TRUE(RenderBoth(std::string(QV_FIXTURE_DIR) + "/font_families.html", dir, r, why)) << why;
  for (int line = 0; line < 6; ++line) {
    SCOPED_TRACE("line " + std::to_string(line));
    ExpectBandMatches(r, line * 40, 760, 40, 0.8);
  }
  Shell("rm -rf '" + dir + "'");
}

// Paging lays the runs out again after the document's first layout: a blank that ended a line
// there takes its width again, so each paragraph breaks where the screen breaks it and no word
// runs past its border, in a table cell as in a block of the body.
TEST(QvtoolPdfPngMatch, PagedLinesStayInsideTheirBoxes) {
  if (Shell("command -v pdftoppm") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  const std::string dir = TempDir("qv_pdf_lines_");
  RenderedPair r;
  std::string why;
  ASSERT_TRUE(RenderBoth(std::string(QV_FIXTURE_DIR) + "/bordered_paragraphs.html", dir, r, why)) << why;
  // The bordered paragraphs: the right edge and the top of each, both 148 px tall (two lines).
  const struct {
    int Right, Top;
  } boxes[] = {{297, 72}, {298, 240}};
  for (const auto& b : boxes) {
    SCOPED_TRACE("paragraph at " + std::to_string(b.Top));
    EXPECT_EQ(InkColumns(r.Screen, b.Right, b.Top, 200, 148).first, -1);
    EXPECT_EQ(InkColumns(r.Paper, PdfMargin + b.Right, PdfMargin + b.Top, 200, 148).first, -1)
        << "ink right of the border on paper";
    const std::vector<Band> screen = DarkRowBands(Crop(r.Screen, 0, b.Top, b.Right, 148)),
                            paper = DarkRowBands(Crop(r.Paper, PdfMargin, PdfMargin + b.Top, b.Right, 148));
    EXPECT_EQ(screen.size(), 2u);
    ASSERT_EQ(paper.size(), screen.size());
    for (size_t i = 0; i < screen.size(); ++i) EXPECT_LE(std::abs(screen[i].Top - paper[i].Top), 1) << "line " << i;
    ExpectBandMatches(r, b.Top, b.Right, 148, 0.8);
  }
  Shell("rm -rf '" + dir + "'");
}

// A corpus page of serif paragraphs in a table cell: on the first PDF page the cell's lines
// start and end where the screen's do (the figures of both pages are printed beside).
TEST(QvtoolPdfPngMatch, CorpusCellLinesMatchTheScreen) {
  if (Shell("command -v pdftoppm") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  const char* env = std::getenv("QV_CORPUS");
  if (!env || Shell(std::string("test -d '") + env + "/html'") != 0) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  const std::string dir = TempDir("qv_pdf_corpus_");
  for (const char* name : {"readability-table-style-attributes", "xinhua"}) {
    RenderedPair r;
    std::string why;
    ASSERT_TRUE(RenderBoth(std::string(env) + "/html/" + name + ".html", dir, r, why, "--height 1093")) << why;
    SSIMFigure f = SSIM(Crop(r.Screen, 0, 0, 764, 1093), Crop(r.Paper, PdfMargin, PdfMargin, 764, 1093));
    std::printf("%s: SSIM first page %.4f, inked windows %.4f\n", name, f.Whole, f.Inked);
  }
  RenderedPair r;
  std::string why;
  ASSERT_TRUE(RenderBoth(std::string(env) + "/html/readability-table-style-attributes.html", dir, r, why,
                         "--height 1093"))
      << why;
  // The left cell's text inside its padding: 60 to 470 px across, 180 to 1030 px down (the
  // page breaks below).
  const int X = 60, Y = 180, W = 410, H = 850;
  const std::vector<Band> screen = DarkRowBands(Crop(r.Screen, X, Y, W, H)),
                          paper = DarkRowBands(Crop(r.Paper, PdfMargin + X, PdfMargin + Y, W, H));
  // Each text line of the screen (bands of 8 rows and more) has a line on paper starting in the
  // same row within 2 px, whose ink starts and ends in the same columns.
  int lines = 0, moved = 0;
  for (const Band& sb : screen) {
    if (sb.Bottom - sb.Top < 8) continue;
    ++lines;
    const auto s = InkColumns(r.Screen, X, Y + sb.Top, W, sb.Bottom - sb.Top + 1);
    auto pb = std::find_if(paper.begin(), paper.end(), [&](const Band& b) { return std::abs(b.Top - sb.Top) <= 2; });
    const auto p = pb == paper.end() ? std::make_pair(-1, -1)
                                     : InkColumns(r.Paper, PdfMargin + X, PdfMargin + Y + pb->Top, W,
                                                  pb->Bottom - pb->Top + 1);
    if (std::abs(s.first - p.first) > 2 || std::abs(s.second - p.second) > 3) {
      std::printf("  line at %d: ink %d-%d on screen, %d-%d on paper\n", sb.Top, s.first, s.second, p.first, p.second);
      ++moved;
    }
  }
  EXPECT_GT(lines, 30);
  EXPECT_EQ(moved, 0);
  Shell("rm -rf '" + dir + "'");
}

namespace {

// The lightest and darkest grey of a region.
std::pair<double, double> GreyRange(const Grey& g, int X, int Y, int W, int H) {
  double lo = 255, hi = 0;
  for (int y = Y; y < Y + H && y < g.H; ++y)
    for (int x = X; x < X + W && x < g.W; ++x) {
      lo = std::min(lo, g.At(x, y));
      hi = std::max(hi, g.At(x, y));
    }
  return {lo, hi};
}

size_t Occurrences(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

// Translucent colours (a border, a background, text) and an element's opacity are as light on
// paper as on the screen; the PDF names one graphics state per alpha value, shared by its pages,
// and a page of opaque colours none.
TEST(QvtoolPdfPngMatch, TranslucentColoursMatchTheScreen) {
  if (Shell("command -v pdftoppm") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  const std::string dir = TempDir("qv_pdf_alpha_");
  RenderedPair r;
  std::string why;
  ASSERT_TRUE(RenderBoth(std::string(QV_FIXTURE_DIR) + "/translucent.html", dir, r, why, "--height 400")) << why;
  // Points in CSS pixels and the grey expected there (black at the alpha over white).
  const struct {
    const char* What;
    int X, Y;
    double Grey;
  } points[] = {{"border .5, left side", 30, 80, 127.5},   {"border .5, top side", 110, 30, 127.5},
                {"inside the border", 110, 80, 255},       {"background .25", 340, 60, 191.25},
                {"opacity .5", 340, 220, 127.5},           {"opaque background", 580, 60, 0}};
  for (const auto& p : points) {
    SCOPED_TRACE(p.What);
    EXPECT_NEAR(r.Screen.At(p.X, p.Y), p.Grey, 6) << "screen";
    EXPECT_NEAR(r.Paper.At(PdfMargin + p.X, PdfMargin + p.Y), p.Grey, 6) << "paper";
  }
  // Text at alpha .5 and text in a box of opacity .5: its darkest pixels are mid grey.
  for (int X : {20, 500}) {
    SCOPED_TRACE("text at " + std::to_string(X));
    const auto screen = GreyRange(r.Screen, X, 180, 200, 90);
    const auto paper = GreyRange(r.Paper, PdfMargin + X, PdfMargin + 180, 200, 90);
    std::printf("text at %d: darkest %.1f on screen, %.1f on paper\n", X, screen.first, paper.first);
    EXPECT_NEAR(screen.first, 127.5, 8);
    EXPECT_NEAR(paper.first, 127.5, 8);
  }
  // A picture of opacity .5 is as light on paper as on the screen, and lighter than the picture.
  const auto half = GreyRange(r.Paper, PdfMargin + 20, PdfMargin + 300, 160, 80);
  const auto whole = GreyRange(r.Paper, PdfMargin + 260, PdfMargin + 300, 160, 80);
  const auto halfScreen = GreyRange(r.Screen, 20, 300, 160, 80);
  std::printf("picture: darkest %.1f at opacity .5 (screen %.1f), %.1f opaque\n", half.first, halfScreen.first,
              whole.first);
  EXPECT_NEAR(half.first, halfScreen.first, 10);
  EXPECT_NEAR(half.first, 127.5 + whole.first / 2, 10);

  const std::string pdf = ReadFile(dir + "/page.pdf");
  // Alphas .5 and .25; .25 also on the second page.
  EXPECT_EQ(Occurrences(pdf, "/Type /ExtGState"), 2u);
  EXPECT_EQ(Occurrences(pdf, "/ExtGState <<"), 2u);
  if (Shell("command -v qpdf") == 0) {
    EXPECT_EQ(Shell("qpdf --check '" + dir + "/page.pdf'"), 0);
  }

  ASSERT_EQ(Shell("'" + Tool() + "' render '" + std::string(QV_FIXTURE_DIR) + "/border_ring.html' --pdf '" + dir +
                  "/opaque.pdf'"),
            0);
  EXPECT_EQ(ReadFile(dir + "/opaque.pdf").find("ExtGState"), std::string::npos);
  Shell("rm -rf '" + dir + "'");
}

// Box shadows (sharp, blurred, inset, translucent, rounded and blurred) are painted on paper as
// on the screen: dark where the shadow falls, white beyond its reach, and alike box by box.
TEST(QvtoolPdfPngMatch, BoxShadowsMatchTheScreen) {
  if (Shell("command -v pdftoppm") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  const std::string dir = TempDir("qv_pdf_shadow_");
  RenderedPair r;
  std::string why;
  ASSERT_TRUE(RenderBoth(std::string(QV_FIXTURE_DIR) + "/shadows.html", dir, r, why, "--height 400")) << why;
  // Points in CSS pixels and the grey expected there; a negative grey only asks for dark ink.
  const struct {
    const char* What;
    int X, Y;
    double Grey;
  } points[] = {{"sharp shadow right of its box", 194, 80, 0},   {"sharp shadow below its box", 100, 114, 0},
                {"sharp shadow beyond its offset", 210, 80, 255}, {"box over its own shadow", 100, 60, 255},
                {"blurred shadow at the edge", 277, 80, -1},       {"blurred shadow beyond its reach", 220, 80, 255},
                {"inset shadow inside the corner", 550, 30, 0},     {"inside past the inset", 640, 80, 255},
                {"translucent shadow", 194, 260, 127.5},            {"rounded blurred shadow", 446, 260, -1}};
  for (const auto& p : points) {
    SCOPED_TRACE(p.What);
    const double screen = r.Screen.At(p.X, p.Y), paper = r.Paper.At(PdfMargin + p.X, PdfMargin + p.Y);
    if (p.Grey < 0) {
      EXPECT_LT(screen, 230) << "screen";
      EXPECT_LT(paper, 230) << "paper";
      EXPECT_NEAR(paper, screen, 16);
    } else {
      EXPECT_NEAR(screen, p.Grey, 6) << "screen";
      EXPECT_NEAR(paper, p.Grey, 6) << "paper";
    }
  }
  const struct {
    int X, Y, W, H;
  } boxes[] = {{0, 0, 240, 140}, {230, 0, 260, 160}, {520, 0, 220, 140}, {0, 180, 240, 140}, {260, 180, 230, 140}};
  for (const auto& b : boxes) {
    SSIMFigure f = SSIM(Crop(r.Screen, b.X, b.Y, b.W, b.H), Crop(r.Paper, PdfMargin + b.X, PdfMargin + b.Y, b.W, b.H));
    std::printf("shadow box %d,%d: SSIM %.4f\n", b.X, b.Y, f.Whole);
    EXPECT_GT(f.Whole, 0.9) << b.X << "," << b.Y;
  }
  Shell("rm -rf '" + dir + "'");
}

// Gradients with translucent stops let the page show through on paper as on the screen; an
// opaque gradient is painted as before.
TEST(QvtoolPdfPngMatch, TranslucentGradientStopsMatchTheScreen) {
  if (Shell("command -v pdftoppm") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  const std::string dir = TempDir("qv_pdf_gradient_alpha_");
  RenderedPair r;
  std::string why;
  ASSERT_TRUE(RenderBoth(std::string(QV_FIXTURE_DIR) + "/translucent_gradients.html", dir, r, why, "--height 300"))
      << why;
  const struct {
    const char* What;
    int X, Y;
    double Grey;
  } points[] = {{"transparent end", 22, 70, 252},   {"middle", 120, 70, 127.5},   {"opaque end", 218, 70, 3},
                {"radial at .5", 360, 70, 127.5},   {"rounded at .25", 600, 70, 191.25},
                {"opaque gradient start", 22, 210, 3}, {"opaque gradient end", 218, 210, 252}};
  for (const auto& p : points) {
    SCOPED_TRACE(p.What);
    EXPECT_NEAR(r.Screen.At(p.X, p.Y), p.Grey, 8) << "screen";
    EXPECT_NEAR(r.Paper.At(PdfMargin + p.X, PdfMargin + p.Y), p.Grey, 8) << "paper";
  }
  // The rounded box keeps its corners unpainted.
  EXPECT_GT(r.Paper.At(PdfMargin + 501, PdfMargin + 21), 250);
  SSIMFigure f = SSIM(Crop(r.Screen, 0, 0, 740, 280), Crop(r.Paper, PdfMargin, PdfMargin, 740, 280));
  std::printf("translucent gradients: SSIM %.4f\n", f.Whole);
  EXPECT_GT(f.Whole, 0.95);
  Shell("rm -rf '" + dir + "'");
}
