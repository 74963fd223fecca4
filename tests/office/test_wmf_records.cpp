// The WMF records: state and object records, slots in creation order (palettes, regions and
// pattern brushes included), lines, polygons, rectangles, ellipses, text placed as the shapes
// are, SkipGraphics, hostile counts and sizes, and every corpus WMF.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "office/metafile/metafile_image.h"
#include "rtl/files.h"
#include "wmf_writer.h"

namespace qv {
namespace {

using qvtest::TWMFWriter;
using ::testing::HasSubstr;
using ::testing::Not;

std::string Svg(const TBytes& B, bool Skip = false) {
  return rtl::UTF16ToUTF8(THtEMFImage::MetafiletoSVG(B, TRect(), String(), Skip));
}

std::string BodyOf(const std::string& s) {
  const size_t a = s.find('>') + 1;
  return s.substr(a, s.size() - a - 6);
}

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST(WMFRecords, EndRecordFirstGivesAnEmptyBody) {
  const std::string s = Svg(TWMFWriter().Eof().Rectangle(0, 0, 5, 5).Eof().Bytes());
  EXPECT_THAT(s, ::testing::StartsWith("<svg "));
  EXPECT_EQ(BodyOf(s), "");
}

TEST(WMFRecords, TextColour) {
  TWMFWriter w;
  w.Rec(0x0209, {0x00FF, 0x0000}).TextOut(1, 2, "a").Rec(0x0209, {0xFFFF, 0x1FFF}).TextOut(1, 2, "b").Eof();
  const std::string s = Svg(w.Bytes());
  EXPECT_THAT(s, HasSubstr("fill:#ff0000\">a</text>"));
  EXPECT_THAT(s, HasSubstr("fill:#000000\">b</text>"));
}

TEST(WMFRecords, SlotsInCreationOrder) {
  // Two pens, slot 0 deleted: the brush takes slot 0 again.
  EXPECT_THAT(Svg(TWMFWriter().Pen(0, 1, 0xFF).Pen(0, 1, 0xFF00).Delete(0).Brush(0, 0xFF0000).Select(0)
                      .Rectangle(0, 0, 5, 5).Eof().Bytes()),
              HasSubstr("fill=\"#0000ff\"/>"));
  // Freed slots are taken lowest first, then the table grows.
  const std::string freed = Svg(TWMFWriter()
                                    .Brush(0, 0x000001).Brush(0, 0x000002).Brush(0, 0x000003)
                                    .Delete(2).Delete(0)
                                    .Brush(0, 0x0000D0).Brush(0, 0x0000E0).Brush(0, 0x0000F0)
                                    .Select(0).Rectangle(0, 0, 1, 1).Select(2).Rectangle(0, 0, 1, 1)
                                    .Select(3).Rectangle(0, 0, 1, 1).Select(1).Rectangle(0, 0, 1, 1)
                                    .Eof().Bytes());
  const size_t d = freed.find("#d00000"), e = freed.find("#e00000"), f = freed.find("#f00000"),
               b = freed.find("#020000");
  ASSERT_TRUE(d != std::string::npos && e != std::string::npos && f != std::string::npos && b != std::string::npos)
      << freed;
  EXPECT_TRUE(d < e && e < f && f < b) << freed;
  // A palette, a region and a pattern brush hold slots of their own: the plain brush created
  // after them is slot 3, and selecting the palette or the region changes nothing.
  const std::string s = Svg(TWMFWriter()
                                .Rec(0x00F7, {0x300, 1, 0, 0})
                                .Rec(0x06FF, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
                                .PatternBrush(TWMFWriter::DIB(1, 1, 24, {0x40, 0x20, 0x10, 0}))
                                .Brush(0, 0x00FF00)
                                .Select(3).Rectangle(0, 0, 5, 5)
                                .Select(0).Select(1).Rectangle(0, 0, 5, 5)
                                .Select(2).Rectangle(0, 0, 5, 5)
                                .Eof().Bytes());
  EXPECT_EQ(Count(s, "fill=\"#00ff00\"/>"), 2u);
  EXPECT_THAT(s, HasSubstr("fill=\"#102040\"/>"));  // the pattern's mean colour
}

TEST(WMFRecords, RectanglesEllipsesAndLines) {
  const std::string s = Svg(TWMFWriter()
                                .Brush(0, 0x0000FF).Select(0).Pen(0, 2, 0x000000).Select(1)
                                .Rectangle(10, 20, 30, 60)
                                .Ellipse(30, 60, 10, 20)
                                .MoveTo(0, 0).LineTo(5, 0).LineTo(8, 4)
                                .Eof().Bytes());
  EXPECT_THAT(s, HasSubstr("<rect x=\"10\" y=\"20\" width=\"20\" height=\"40\" stroke=\"#000000\" stroke-width=\"2\" "
                           "fill=\"#ff0000\"/>"));
  // Given right to left and bottom to top: the same box.
  EXPECT_THAT(s, HasSubstr("<ellipse cx=\"20.00\" cy=\"40.00\" rx=\"10.00\" ry=\"20.00\"  stroke=\"#000000\""));
  EXPECT_THAT(s, HasSubstr("style=\"shape-rendering: crispEdges\" fill=\"none\"  stroke=\"#000000\"  stroke-width=\"2\" d=\"M0 0 5 0\"/>"));
  EXPECT_THAT(s, HasSubstr("<path fill=\"none\"  stroke=\"#000000\"  stroke-width=\"2\" d=\"M5 0 8 4\"/>"));
}

TEST(WMFRecords, PolyPolygonOneFilledPath) {
  std::vector<uint8_t> p;
  for (int v : {3, 3, 0, 3, /*first*/ 0, 0, 4, 0, 4, 4, /*third*/ 10, 10, 14, 10, 14, 14})
    TWMFWriter::Put16(p, uint16_t(v));
  const std::string s = Svg(TWMFWriter().Brush(0, 0xFF).Select(0).Raw(0x0538, p).Eof().Bytes());
  EXPECT_EQ(Count(s, "<path"), 1u);
  EXPECT_THAT(s, HasSubstr("d=\"M0 0 4 0 4 4z M10 10 14 10 14 14z \"/>"));
  EXPECT_THAT(s, HasSubstr("fill=\"#ff0000\""));
}

TEST(WMFRecords, FontsAndText) {
  // Orientation -900 turns the text by 90 degrees; bold and italic are not written.
  std::string s = Svg(TWMFWriter().Font(-20, -900, 700, 0, "Arial", 1).Select(0).TextOut(10, 20, "Hi").Eof().Bytes());
  EXPECT_THAT(s, HasSubstr("<text x=\"10\" y=\"20\" transform=\"rotate(90, 10, 20)\" dy=\"16\" "
                           "style=\"font-size: 20px; font-family: 'Arial';fill:#000000\">Hi</text>"));
  EXPECT_THAT(s, Not(HasSubstr("bold")));
  // EXTTEXTOUT reads its text right after the option word, or after the rectangle that clipping
  // and an opaque background bring.
  for (uint16_t opt : {0, 2, 4, 6}) {
    s = Svg(TWMFWriter().ExtTextOut(3, 4, "abc", opt).Eof().Bytes());
    EXPECT_THAT(s, HasSubstr("<text x=\"3\" y=\"4\"  dy=\"13\" style=\"font-size: 16px; font-family: '';fill:#000000\">abc</text>"))
        << opt;
  }
  // Advances give every character an element of its own.
  s = Svg(TWMFWriter().ExtTextOut(3, 4, "ab", 0, {7, 7}).Eof().Bytes());
  EXPECT_THAT(s, HasSubstr("<text x=\"3\" y=\"4\"  dy=\"13\" style=\"font-size: 16px;font-family: '';fill:#000000\">a</text>"));
  EXPECT_THAT(s, HasSubstr("<text x=\"10\" y=\"4\""));
  // Symbol text shows its Unicode characters, in a face that has them.
  s = Svg(TWMFWriter().Font(-12, 0, 400, 2, "Symbol").Select(0).TextOut(0, 0, "ab").Eof().Bytes());
  EXPECT_THAT(s, HasSubstr("font-family: 'Times New Roman';fill:#000000\">\u03B1\u03B2</text>"));
  // Bottom alignment.
  s = Svg(TWMFWriter().Rec(0x012E, {8}).TextOut(0, 0, "x").Eof().Bytes());
  EXPECT_THAT(s, HasSubstr("dy=\"-0\""));
  // A face name from the file stays inside its CSS string.
  s = Svg(TWMFWriter().Font(-12, 0, 400, 0, "a'\"<&\\").Select(0).TextOut(0, 0, "x").Eof().Bytes());
  EXPECT_THAT(s, HasSubstr("font-family: 'a\\27 \\22 \\3c \\26 \\5c ';"));
}

TEST(WMFRecords, AdvancesRunAlongTurnedText) {
  // Text turned by 90 degrees either way: the characters follow one another up or down the
  // page, each turned about its own place.
  struct Case { int16_t Orientation; const char* Second; };
  for (const Case& c : {Case{900, "<text x=\"10\" y=\"43\" transform=\"rotate(-90, 10, 43)\""},
                        Case{-900, "<text x=\"10\" y=\"57\" transform=\"rotate(90, 10, 57)\""}}) {
    const std::string s = Svg(TWMFWriter().Font(-12, c.Orientation, 400, 0, "Arial").Select(0)
                                  .ExtTextOut(10, 50, "ab", 0, {7, 7}).Eof().Bytes());
    EXPECT_THAT(s, HasSubstr("<text x=\"10\" y=\"50\" ")) << c.Orientation;
    EXPECT_THAT(s, HasSubstr(c.Second)) << s;
  }
}

TEST(WMFRecords, CentredAndRightAlignedTextStandsAboutOrBeforeItsPoint) {
  // Two characters of 10 units each at x 100: left, centred, right, and centred on the baseline;
  // text without advances carries its alignment as an anchor.
  struct Case { uint16_t Mode; const char* First; const char* Second; const char* Anchor; };
  for (const Case& c : {Case{0, "<text x=\"100\" y=\"50\"", "<text x=\"110\" y=\"50\"", nullptr},
                        Case{6, "<text x=\"90\" y=\"50\"", "<text x=\"100\" y=\"50\"", "text-anchor=\"middle\""},
                        Case{2, "<text x=\"80\" y=\"50\"", "<text x=\"90\" y=\"50\"", "text-anchor=\"end\""},
                        Case{0x1E, "<text x=\"90\" y=\"50\"", "<text x=\"100\" y=\"50\"", "text-anchor=\"middle\""}}) {
    const std::string s = Svg(TWMFWriter().Rec(0x012E, {c.Mode}).ExtTextOut(100, 50, "ab", 0, {10, 10}).Eof().Bytes());
    EXPECT_THAT(s, HasSubstr(std::string(c.First) + "  dy=")) << c.Mode << " " << s;
    EXPECT_THAT(s, HasSubstr(std::string(c.Second) + "  dy=")) << c.Mode << " " << s;
    EXPECT_THAT(s, Not(HasSubstr("text-anchor"))) << c.Mode << " " << s;
    const std::string t = Svg(TWMFWriter().Rec(0x012E, {c.Mode}).TextOut(100, 50, "ab").Eof().Bytes());
    if (c.Anchor) EXPECT_THAT(t, HasSubstr(c.Anchor)) << c.Mode << " " << t;
    else EXPECT_THAT(t, Not(HasSubstr("text-anchor"))) << t;
  }
  // Right-aligned text at the current position ends there and moves it back to its start.
  const std::string s = Svg(TWMFWriter().MoveTo(200, 50).Rec(0x012E, {3}).ExtTextOut(0, 0, "ab", 0, {10, 10})
                                .ExtTextOut(0, 0, "c", 0, {5}).Eof().Bytes());
  EXPECT_THAT(s, HasSubstr("<text x=\"180\" y=\"50\"  dy=\"13\" style=\"font-size: 16px;font-family: '';fill:#000000\">a</text>")) << s;
  EXPECT_THAT(s, HasSubstr("<text x=\"190\" y=\"50\"  dy=\"13\" style=\"font-size: 16px;font-family: '';fill:#000000\">b</text>")) << s;
  EXPECT_THAT(s, HasSubstr("<text x=\"175\" y=\"50\"  dy=\"13\" style=\"font-size: 16px;font-family: '';fill:#000000\">c</text>")) << s;
}

TEST(WMFRecords, MonochromePatternsTakeTheTextAndBackgroundColours) {
  // An 8 x 1 pattern of one bit a pixel (black and white palette), as a BS_PATTERN brush: clear
  // bits paint in the text colour and set ones in the background colour of the moment the
  // shape is drawn, so the colours set after the brush count.
  auto mono = [](uint8_t Bits) {
    std::vector<uint8_t> p = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, Bits, 0, 0, 0};
    std::vector<uint8_t> r = {3, 0, 0, 0};
    const std::vector<uint8_t> d = TWMFWriter::DIB(8, 1, 1, p);
    r.insert(r.end(), d.begin(), d.end());
    return r;
  };
  struct Case { uint8_t Bits; uint16_t BkMode; const char* Fill; };
  for (const Case& c : {Case{0x00, 1, "#00ff00"}, Case{0xFF, 1, "#0000ff"}, Case{0x18, 1, "#00ff00"},
                        Case{0x18, 2, "#008080"}, Case{0xFE, 2, "#0000ff"}}) {
    const std::string s = Svg(TWMFWriter().Raw(0x0142, mono(c.Bits)).Select(0)
                                  .Rec(0x0209, {0xFF00, 0}).Rec(0x0201, {0, 0xFF}).Rec(0x0102, {c.BkMode})
                                  .Rectangle(0, 0, 5, 5).Eof().Bytes());
    EXPECT_THAT(s, HasSubstr(std::string("fill=\"") + c.Fill + "\"/>")) << int(c.Bits) << " " << s;
  }
  // The same of a device bitmap: 8 x 2, one row clear and one set, half and half.
  const std::string d = Svg(TWMFWriter().Rec(0x01F9, {0, 8, 2, 2, 0x0101, 0, 0, 0x0000, 0x00FF}).Select(0)
                                .Rec(0x0209, {0xFF00, 0}).Rec(0x0201, {0, 0xFF}).Rec(0x0102, {1})
                                .Rectangle(0, 0, 5, 5).Eof().Bytes());
  EXPECT_THAT(d, HasSubstr("fill=\"#00ff00\"/>")) << d;
  // A pattern of more colours keeps its mean colour, whatever the brush style.
  const std::string m = Svg(TWMFWriter().Raw(0x0142, [] {
                                std::vector<uint8_t> r = {3, 0, 0, 0};
                                const std::vector<uint8_t> b = TWMFWriter::DIB(1, 1, 24, {0x40, 0x20, 0x10, 0});
                                r.insert(r.end(), b.begin(), b.end());
                                return r;
                              }()).Select(0).Rectangle(0, 0, 5, 5).Eof().Bytes());
  EXPECT_THAT(m, HasSubstr("fill=\"#102040\"/>"));
}

TEST(WMFRecords, TextIsMappedAsTheShapesAre) {
  // Under a window origin and a viewport scale, text lands where a rectangle at its point does.
  const std::string s = Svg(TWMFWriter()
                                .WindowOrg(100, 50).WindowExt(1000, 1000).ViewportExt(500, 500)
                                .Font(-40, 0, 400, 0, "Arial").Select(0)
                                .Rectangle(300, 250, 400, 350).TextOut(300, 250, "t").ExtTextOut(300, 250, "u")
                                .MoveTo(400, 350).ExtTextOut(300, 250, "w")
                                .Rec(0x012E, {1}).ExtTextOut(0, 0, "v", 0, {10})
                                .ExtTextOut(0, 0, "z")
                                .Eof().Bytes());
  EXPECT_THAT(s, HasSubstr("<rect x=\"100\" y=\"100\""));
  EXPECT_THAT(s, HasSubstr("<text x=\"100\" y=\"100\"  dy=\"16\" style=\"font-size: 20px; font-family: 'Arial';fill:#000000\">t</text>"));
  EXPECT_THAT(s, HasSubstr("<text x=\"100\" y=\"100\"  dy=\"16\" style=\"font-size: 20px; font-family: 'Arial';fill:#000000\">u</text>"));
  // A move does not carry text along, unless the alignment draws text at the current position,
  // which the text's advances then move on.
  EXPECT_THAT(s, HasSubstr("<text x=\"100\" y=\"100\"  dy=\"16\" style=\"font-size: 20px; font-family: 'Arial';fill:#000000\">w</text>"));
  EXPECT_THAT(s, HasSubstr("<text x=\"150\" y=\"150\"  dy=\"16\" style=\"font-size: 20px;font-family: 'Arial';fill:#000000\">v</text>"));
  EXPECT_THAT(s, HasSubstr("<text x=\"155\" y=\"150\"  dy=\"16\" style=\"font-size: 20px; font-family: 'Arial';fill:#000000\">z</text>"));
}

TEST(WMFRecords, SkipGraphicsKeepsRectanglesTextLinesAndBitBlt) {
  const std::vector<uint8_t> dib = TWMFWriter::DIB(1, 1, 24, {1, 2, 3, 0});
  const TBytes b = TWMFWriter()
                       .Poly(0x0324, {0, 0, 4, 0, 4, 4}).Poly(0x0325, {0, 0, 4, 4})
                       .BitBlt(0, 0, 1, 1, dib).StretchDIB(0, 0, 1, 1, dib)
                       .Rectangle(0, 0, 2, 2).Ellipse(0, 0, 2, 2).MoveTo(0, 0).LineTo(3, 3).TextOut(0, 0, "t")
                       .Eof().Bytes();
  const std::string all = Svg(b), some = Svg(b, true);
  EXPECT_EQ(Count(all, "<image"), 2u);
  EXPECT_EQ(Count(some, "<image"), 1u);
  EXPECT_EQ(Count(all, "<path"), 3u);
  EXPECT_EQ(Count(some, "<path"), 1u);  // the line
  for (const char* kept : {"<rect", "<ellipse", ">t</text>"}) EXPECT_EQ(Count(some, kept), 1u) << kept;
}

TEST(WMFRecords, HostileCountsAndSizes) {
  // A polygon claiming more points than its record holds draws nothing; playing goes on.
  EXPECT_EQ(Count(Svg(TWMFWriter().Rec(0x0324, {9000, 0, 0, 4, 4}).Rectangle(0, 0, 1, 1).Eof().Bytes()), "<"), 3u);
  // A poly-polygon whose counts sum past the record.
  EXPECT_THAT(BodyOf(Svg(TWMFWriter().Rec(0x0538, {2, 0xFFFF, 0xFFFF, 1, 2}).Eof().Bytes())), "");
  // Text longer than its record.
  EXPECT_THAT(BodyOf(Svg(TWMFWriter().Rec(0x0521, {500, 0x6161}).Eof().Bytes())), "");
  // A record running past the end ends playing; what came before stays.
  const std::string s = Svg(TWMFWriter().Rectangle(0, 0, 1, 1).Sized(0x7FFFFFFF, 0x041B, {0, 0}).Eof().Bytes());
  EXPECT_EQ(Count(s, "<rect"), 1u);
  // A DIBBITBLT whose image-size field for a PNG runs past the record draws nothing.
  EXPECT_EQ(BodyOf(Svg(TWMFWriter().BitBlt(0, 0, 1, 1, TWMFWriter::DIB(1, 1, 24, {}, 5, 0x7FFFFFF0u)).Eof().Bytes())), "");
  // A bitmap header promising 4000 x 4000 pixels over a few bytes: no picture is made of it,
  // and a pattern brush of it fills grey.
  const std::vector<uint8_t> big = TWMFWriter::DIB(4000, 4000, 24, std::vector<uint8_t>(64, 0xFF));
  const std::string b = Svg(TWMFWriter().BitBlt(0, 0, 10, 10, big).PatternBrush(big).Select(0).Rectangle(0, 0, 2, 2)
                                .Eof().Bytes());
  EXPECT_THAT(b, Not(HasSubstr("<image")));
  EXPECT_THAT(b, HasSubstr("fill=\"#808080\"/>"));
}

// Every corpus WMF plays under the sanitizers, with its text inside the picture.
TEST(WMFRecords, CorpusFiles) {
  const char* env = std::getenv("QV_CORPUS");
  if (!env || !std::filesystem::is_directory(std::string(env) + "/wmf")) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::string(env) + "/wmf")) {
    const TBytes b = rtl::ReadAllBytes(rtl::UTF8ToUTF16(e.path().string()));
    const std::string s = Svg(b);
    ASSERT_THAT(s, ::testing::StartsWith("<svg ")) << e.path();
    ++files;
    const size_t vb = s.find("viewbox=\"");
    ASSERT_NE(vb, std::string::npos) << e.path();
    long x0, y0, w, h;
    std::istringstream(s.substr(vb + 9)) >> x0 >> y0 >> w >> h;
    for (size_t at = s.find("<text x=\""); at != std::string::npos; at = s.find("<text x=\"", at + 1)) {
      const long x = std::stol(s.substr(at + 9)), y = std::stol(s.substr(s.find("y=\"", at) + 3));
      EXPECT_TRUE(x >= x0 && x <= x0 + w && y >= y0 && y <= y0 + h) << e.path() << ": text at " << x << "," << y;
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace qv
