/*
 * Plays pictures assembled opcode by opcode with TPictBuilder through TPictImage and compares the
 * SVG text that comes out. Points and rectangles are written vertical coordinate first, as the
 * format stores them, while the SVG has x first, so numbers appear swapped between input and
 * expectation. Many tests end with a small painted rectangle: it is found only if the reader
 * consumed exactly the operands before it. Pixel maps are checked by decoding the PNG data
 * embedded in the image elements.
 */
#include "office/metafile/pict_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "canvas/path.h"
#include "fmx/image_limits.h"
#include "foundation/checksums.h"
#include "office/image_converter.h"
#include "pict_builder.h"
#include "picture_support.h"
#include "rtl/files.h"

namespace qv {
namespace {

using qvtest::ReadPNG;
using qvtest::TPictBuilder;
using qvtest::TPicture;

// With the default empty rectangle the svg element carries only its viewbox; a filled one adds
// width and height. SkipGraphics leaves out the pixel maps but not the drawing around them.
std::string Play(const std::vector<uint8_t>& Bytes, bool SkipGraphics = false, rtl::TRectF R = rtl::TRectF()) {
  return rtl::UTF16ToUTF8(TPictImage::PICTtoHTML(Bytes, R, String(), SkipGraphics));
}

// Matching is case-sensitive, so counting "<path" does not pick up the clipPath elements.
size_t Count(const std::string& S, const std::string& What) {
  size_t n = 0;
  for (size_t at = S.find(What); at != std::string::npos; at = S.find(What, at + 1)) ++n;
  return n;
}

// The pictures of the image elements, in order.
std::vector<TPicture> Images(const std::string& Svg) {
  std::vector<TPicture> r;
  const std::string key = "xlink:href=\"data:image/png;base64,";
  for (size_t at = Svg.find(key); at != std::string::npos; at = Svg.find(key, at + 1)) {
    // Base64 text contains no quotation mark, so the next one ends the attribute.
    const size_t start = at + key.size(), end = Svg.find('"', start);
    r.push_back(ReadPNG(DecodeBase64(rtl::UTF8ToUTF16(Svg.substr(start, end - start)))));
  }
  return r;
}

class PictImage : public ::testing::Test {
 protected:
  // The registration is process-wide, so it is made and undone around each test.
  void SetUp() override { THtDocumentConverter::RegisterImageConverter(MakeRef<THtImageConverter>()); }
  void TearDown() override { THtDocumentConverter::UnRegisterImageConverter(); }
};

// The builder takes top, left, bottom, right: 10, 20, 110, 220 gives the origin 20 10 and the size
// 200 by 100. An output rectangle sets the displayed size and leaves the viewbox alone.
TEST_F(PictImage, HeaderAloneGivesAnEmptySvgOfTheSourceRectangle) {
  EXPECT_EQ(Play(TPictBuilder(10, 20, 110, 220).End()),
            "<svg fill=\"none\" stroke=\"none\" viewbox=\"20 10 200 100\"></svg>");
  EXPECT_EQ(Play(TPictBuilder(0, 0, 50, 80).End(), false, rtl::TRectF(0, 0, 160, 100)),
            "<svg fill=\"none\" stroke=\"none\" viewbox=\"0 0 80 50\" width=\"160\" height=\"100\"></svg>");
  // The plain version 2 header: fixed-point left, top, right, bottom.
  TPictBuilder plain(0, 0, 1, 1, false);
  // The header's own bounds replace the 1 by 1 rectangle given to the builder. Values are 16.16
  // fixed point, so 5 << 16 is 5, and the width is 105 - 5 = 100.
  plain.Op(0x0011).W(0x02FF).Op(0x0C00).W(0xFFFF).W(0xFFFF).L(5 << 16).L(6 << 16).L(105 << 16).L(56 << 16).L(0);
  EXPECT_EQ(Play(plain.End()), "<svg fill=\"none\" stroke=\"none\" viewbox=\"5 6 100 50\"></svg>");
}

// Lines of one pen collect in a single path, each starting with its own M. The path has to be
// written out before a new colour takes effect, or the earlier lines would change colour too.
TEST_F(PictImage, LinesShareOnePathUntilTheColourChanges) {
  TPictBuilder one;
  one.Op(0x07).Pt(2, 2);
  one.Op(0x20).Pt(1, 2).Pt(3, 4);
  one.Op(0x20).Pt(5, 6).Pt(7, 8);
  const std::string a = Play(one.End());
  EXPECT_EQ(Count(a, "<path"), 1u);
  // The point (1, 2) is v = 1, h = 2, hence "M2 1".
  EXPECT_NE(a.find("stroke=\"#000000\" stroke-width=\"2\" d=\"M2 1 4 3M6 5 8 7\"/>"), std::string::npos) << a;

  TPictBuilder two;
  two.Op(0x20).Pt(1, 2).Pt(3, 4);
  two.Op(0x1A).RGB(0xFFFF, 0, 0);
  two.Op(0x20).Pt(5, 6).Pt(7, 8);
  const std::string b = Play(two.End());
  EXPECT_EQ(Count(b, "<path"), 2u);
  EXPECT_NE(b.find("stroke=\"#000000\""), std::string::npos);
  EXPECT_NE(b.find("stroke=\"#ff0000\""), std::string::npos);
}

// The colour change ends the path but leaves the pen at 5 5, where the next line starts. That
// second path must also be written before the rectangle, or the drawing order of the picture would
// be reversed.
TEST_F(PictImage, ALineFromThePenClosesBeforeASameRect) {
  TPictBuilder p;
  p.Op(0x30).Rect(0, 0, 10, 20);  // frameRect: LastRect
  p.Op(0x20).Pt(1, 1).Pt(5, 5);
  p.Op(0x1A).RGB(0, 0xFFFF, 0);  // closes the path
  p.Op(0x21).Pt(9, 9);            // LineFrom: a new path from the pen
  p.Op(0x38);                     // frameSameRect
  const std::string s = Play(p.End());
  const size_t line = s.find("stroke=\"#00ff00\" stroke-width=\"1\" d=\"M5 5 9 9\"/>");
  ASSERT_NE(line, std::string::npos) << s;
  const size_t rect = s.find("<rect", line);
  EXPECT_NE(rect, std::string::npos) << s;
}

TEST_F(PictImage, NegativeArcsStartEarlier) {
  TPictBuilder p;
  // The start is 90 and the sweep -45, so the arc covers 45 to 90 degrees. A picture counts from
  // 12 o'clock and the path from 3 o'clock, so 90 is subtracted and the arc starts at -45.
  p.Op(0x61).Rect(0, 0, 40, 60).W(90).W(uint16_t(-45));
  const std::string s = Play(p.End());
  // 45 degrees clockwise from 12 o'clock: -45 degrees from 3 o'clock.
  THtCustomPath expected;
  // Height 40 and width 60 come from the rectangle 0, 0, 40, 60, passed here as width, then
  // height.
  expected.AddArc(0, 0, 60, 40, -45, 45);
  EXPECT_NE(s.find(rtl::UTF16ToUTF8(expected.AsString())), std::string::npos) << s;
  // An arc from 12 o'clock starts at the top of its rectangle's middle.
  TPictBuilder top;
  // The rectangle is 60 wide, so the middle of its top edge is at 30 0.
  top.Op(0x60).Rect(0, 0, 40, 60).W(0).W(90);
  const std::string t = Play(top.End());
  EXPECT_NE(t.find("d=\"M30 0"), std::string::npos) << t;
}

TEST_F(PictImage, FontsByNumberAndByName) {
  struct {
    uint16_t Id;
    const char* Name;
  } cases[] = {{22, "Segoe UI"}, {3, "Tahoma"}, {15, "Times New Roman"}, {40, "Arial"}};
  for (const auto& c : cases) {
    TPictBuilder p;
    p.Op(0x03).W(c.Id).Op(0x0D).W(12).Op(0x28).Pt(20, 10).Text("Hi");
    const std::string s = Play(p.End());
    EXPECT_NE(s.find(std::string("font-family: '") + c.Name + "';font-size:12px;fill:#000000;"), std::string::npos) << s;
    EXPECT_NE(s.find(">Hi</text>"), std::string::npos);
  }
  TPictBuilder named;
  // The length 9 is the font number (2), the length byte (1) and the six letters. The name arrives
  // after font 22 was selected and still replaces the built-in name for that number.
  named.Op(0x03).W(22).Op(0x2C).W(9).W(22).Text("Geneva").Op(0x28).Pt(20, 10).Text("x");
  EXPECT_NE(Play(named.End()).find("font-family: 'Geneva';"), std::string::npos);
}

TEST_F(PictImage, AFontNameFromTheFileStaysInsideItsStringAndAttribute) {
  TPictBuilder p;
  const std::string evil = "A';x:y\"<b>";
  // No font is selected here, so the name given for number 0 applies to the text.
  p.Op(0x2C).W(uint16_t(3 + evil.size())).W(0).Text(evil).Op(0x28).Pt(20, 10).Text("a<b");
  const std::string s = Play(p.End());
  // Two layers of escaping are needed: a backslash keeps the apostrophe inside the CSS string, and
  // the entities keep the quotation mark and angle brackets inside the attribute.
  EXPECT_NE(s.find("font-family: 'A\\';x:y&quot;&lt;b&gt;';"), std::string::npos) << s;
  EXPECT_NE(s.find(">a&lt;b</text>"), std::string::npos) << s;
}

TEST_F(PictImage, TextIsMacRoman) {
  TPictBuilder p;
  p.Op(0x28).Pt(20, 10).B(2).B(0x8A).B(0xA5);  // a with diaeresis, bullet
  EXPECT_NE(Play(p.End()).find(">\xC3\xA4\xE2\x80\xA2</text>"), std::string::npos);
}

// The deltas count from the previous text position, not from the end of the drawn text: x goes
// from 10 to 15, then y from 20 to 27 while x stays at 15.
TEST_F(PictImage, TextPositionMovesByTheDeltaOpcodes) {
  TPictBuilder p;
  p.Op(0x28).Pt(20, 10).Text("a").Op(0x29).B(5).Text("b").Op(0x2A).B(7).Text("c");
  const std::string s = Play(p.End());
  EXPECT_NE(s.find("<text x=\"10 \" y=\"20 \""), std::string::npos) << s;
  EXPECT_NE(s.find("<text x=\"15 \" y=\"20 \""), std::string::npos) << s;
  EXPECT_NE(s.find("<text x=\"15 \" y=\"27 \""), std::string::npos) << s;
}

// A region of 10 bytes is its size word and one rectangle. The second clip must close the first
// group before opening its own; nested groups would intersect the two clips. A group is written
// even when nothing is drawn in it, and the definitions follow at the end.
TEST_F(PictImage, ClipsAreSiblingGroups) {
  TPictBuilder p;
  p.Op(0x01).W(10).Rect(0, 0, 10, 20);
  p.Op(0x31).Rect(1, 1, 2, 2);
  p.Op(0x01).W(10).Rect(5, 5, 15, 25);
  const std::string s = Play(p.End());
  EXPECT_NE(s.find("<g clip-path=\"url(#cl1)\"><rect"), std::string::npos) << s;
  EXPECT_NE(s.find("</g><g clip-path=\"url(#cl2)\"></g><defs><clipPath id=\"cl1\"><path d=\"M0 0L20 0L20 10L0 10z\"/>"
                   "</clipPath><clipPath id=\"cl2\"><path d=\"M5 5L25 5L25 15L5 15z\"/></clipPath></defs></svg>"),
            std::string::npos)
      << s;
}

TEST_F(PictImage, OpcodesAlignToThePictureStart) {
  // A text of odd length leaves the next opcode one byte further; an embedded picture may
  // itself start at an odd offset of its stream.
  TPictBuilder p;
  // The operands take 7 bytes: 4 for the point, 1 for the count and 2 letters. A padding byte
  // therefore precedes the next opcode.
  p.Op(0x28).Pt(20, 10).Text("ab");
  p.Op(0x31).Rect(0, 0, 4, 4);
  const std::vector<uint8_t> pict = p.End();
  // With the picture starting at offset 1, aligning to even stream offsets would land one byte off
  // and lose the rectangle.
  std::vector<uint8_t> shifted(1, 0xEE);
  shifted.insert(shifted.end(), pict.begin(), pict.end());
  rtl::TBytesStream s(shifted);
  s.Seek(1, rtl::soBeginning);
  TPictImage d;
  d.LoadFromStream(s);
  const std::string html = rtl::UTF16ToUTF8(d.GetHTML());
  EXPECT_NE(html.find("<rect x=\"0\" y=\"0\" width=\"4\" height=\"4\" fill=\"#000000\"/>"), std::string::npos) << html;
}

TEST_F(PictImage, PolygonsRunFromTheirFirstVertex) {
  TPictBuilder p;
  // The size word counts itself: 2, plus 8 for the bounds, plus 4 for each of the three vertices.
  // A framed polygon stays open, while a painted one is closed with z.
  p.Op(0x70).W(2 + 8 + 12).Rect(0, 0, 10, 10).Pt(0, 0).Pt(0, 10).Pt(10, 10);  // framePoly
  // Blue is needed because a polygon painted in plain black sets a clip instead of being drawn.
  p.Op(0x1A).RGB(0, 0, 0xFFFF);
  p.Op(0x71).W(2 + 8 + 12).Rect(0, 0, 10, 10).Pt(1, 1).Pt(1, 9).Pt(9, 9);  // paintPoly in blue
  p.Op(0x70).W(2 + 8 + 4).Rect(0, 0, 10, 10).Pt(3, 3);  // one vertex: nothing
  const std::string s = Play(p.End());
  EXPECT_NE(s.find("stroke-width=\"1\" d=\"M0 0 10 0 10 10\"/>"), std::string::npos) << s;
  EXPECT_NE(s.find("fill=\"#0000ff\" stroke=\"none\" d=\"M1 1 9 1 9 9z\"/>"), std::string::npos) << s;
  EXPECT_EQ(Count(s, "<path"), 2u);
}

// The polygon itself gives no visible path; it becomes the clip of the group that holds the
// following rectangle.
TEST_F(PictImage, OpaqueBlackPaintedPolygonsClip) {
  TPictBuilder p;
  p.Op(0x71).W(2 + 8 + 12).Rect(0, 0, 10, 10).Pt(0, 0).Pt(0, 10).Pt(10, 10);
  p.Op(0x31).Rect(1, 1, 2, 2);
  const std::string s = Play(p.End());
  EXPECT_NE(s.find("<g clip-path=\"url(#cl1)\"><rect"), std::string::npos) << s;
  EXPECT_NE(s.find("<clipPath id=\"cl1\"><path d=\"M0 0L10 0L10 10z\"/>"), std::string::npos) << s;
}

// The last value matches none of the constants and falls back to black.
TEST_F(PictImage, OldColourConstants) {
  struct {
    uint32_t Value;
    const char* Colour;
  } cases[] = {{33, "#000000"},  {30, "#ffffff"},  {205, "#ff0000"}, {341, "#00ff00"}, {409, "#0000ff"},
               {273, "#00ffff"}, {137, "#ff00ff"}, {69, "#ffff00"},  {12345, "#000000"}};
  for (const auto& c : cases) {
    TPictBuilder p;
    p.Op(0x0E).L(c.Value).Op(0x31).Rect(0, 0, 4, 4);
    EXPECT_NE(Play(p.End()).find(std::string("fill=\"") + c.Colour + "\""), std::string::npos) << c.Value;
  }
  TPictBuilder bk;
  bk.Op(0x0F).L(205).Op(0x34).Rect(0, 0, 4, 4);  // fillRect: the background colour
  EXPECT_NE(Play(bk.End()).find("fill=\"#ff0000\""), std::string::npos);
}

// A wrong length for any one of these would make the reader take filler bytes for opcodes, so the
// closing rectangle checks them all together. Blocks with an odd number of data bytes also need
// the realignment before the next opcode.
TEST_F(PictImage, ReservedOpcodesAreSkippedBySize) {
  TPictBuilder p;
  p.Op(0x0100).W(0xAAAA);                           // 2 bytes
  p.Op(0x0300).L(0xAAAAAAAA);                       // 4 bytes
  p.Op(0x0BFF).Raw(std::vector<uint8_t>(22, 0xAA)); // 22 bytes
  p.Op(0x1234).Raw(std::vector<uint8_t>(24, 0xAA)); // 24 bytes
  p.Op(0x7F12).Raw(std::vector<uint8_t>(254, 0xAA));
  p.Op(0x8012);                                     // none
  p.Op(0x8200).L(3).Raw({1, 2, 3});                 // QuickTime data: a long length
  p.Op(0x00D5).L(2).Raw({1, 2});
  p.Op(0x00A5).W(1).Raw({9});
  p.Op(0x00B5);
  p.Op(0x00A1).W(100).W(3).Raw({1, 2, 3});          // LongComment
  p.Op(0x31).Rect(0, 0, 4, 4);
  const std::string s = Play(p.End());
  EXPECT_NE(s.find("<rect x=\"0\" y=\"0\" width=\"4\" height=\"4\""), std::string::npos) << s;
}

// Each case uses the raw bytes, without the closing opcode that End adds. The reader must stop at
// the bad operand and not try to find its place again: the 9 by 9 rectangles behind two of them
// must not appear, and the SVG must still be closed.
TEST_F(PictImage, OperandsThatDoNotFitEndThePictureKeepingTheDrawing) {
  auto base = [] {
    TPictBuilder p;
    p.Op(0x31).Rect(0, 0, 4, 4);
    return p;
  };
  std::vector<std::vector<uint8_t>> cases;
  cases.push_back(base().Op(0x00A1).W(1).W(60000).Raw({1, 2}).Bytes);  // LongComment past the end
  // A region needs at least 10 bytes, its size word and bounds; this one claims 4.
  cases.push_back(base().Op(0x01).W(4).Rect(0, 0, 1, 1).Op(0x31).Rect(0, 0, 9, 9).Bytes);  // region below its header
  // The size includes its own two bytes, so 1 is impossible.
  cases.push_back(base().Op(0x70).W(1).Op(0x31).Rect(0, 0, 9, 9).Bytes);  // polygon below its size word
  cases.push_back(base().Op(0x8201).L(0x7FFFFFFF).Bytes);
  cases.push_back(base().Op(0x0028).Pt(1, 1).B(200).Raw({'a'}).Bytes);  // text past the end
  for (const auto& c : cases) {
    const std::string s = Play(c);
    EXPECT_EQ(Count(s, "<rect"), 1u) << s;
    EXPECT_EQ(s.substr(s.size() - 6), "</svg>");
  }
}

// ---- Pixel maps ----

// The 36 bytes of a pixel map after its bounds.
void PixMapFields(TPictBuilder& P, uint16_t PackType, uint16_t PixelSize, uint16_t CmpCount) {
  // Above 8 bits a pixel holds its colour directly, in components of 8 bits; up to 8 bits it is an
  // index, and the component size equals the pixel size.
  P.W(0).W(PackType).L(0).L(0x00480000).L(0x00480000).W(PixelSize > 8 ? 16 : 0).W(PixelSize).W(CmpCount)
      .W(PixelSize > 8 ? 8 : PixelSize).L(0).L(0).L(0);
}

void ColourTable(TPictBuilder& P, std::initializer_list<uint32_t> Colours) {
  // The table stores its last index, not its length, so the list must hold at least one colour.
  P.L(0).W(0).W(uint16_t(Colours.size() - 1));
  uint16_t i = 0;
  // Components are 16 bits wide; multiplying by 257 repeats the byte, so 0xFF becomes 0xFFFF.
  for (uint32_t c : Colours) P.W(i++).W(uint16_t((c >> 16 & 0xFF) * 257)).W(uint16_t((c >> 8 & 0xFF) * 257)).W(uint16_t((c & 0xFF) * 257));
}

// An indexed PackBitsRect of Width x Rows.size() at 8 bits with the given rows (count included).
std::vector<uint8_t> Indexed(int16_t Width, uint16_t RowBytes, const std::vector<std::vector<uint8_t>>& Rows,
                             bool Trailer = true) {
  TPictBuilder p;
  // The high bit of the row bytes marks a pixel map with a colour table, as opposed to a plain
  // bitmap.
  p.Op(0x98).W(0x8000 | RowBytes).Rect(0, 0, int16_t(Rows.size()), Width);
  PixMapFields(p, 0, 8, 1);
  // Index 0 is white, 1 red, 2 green and 3 blue; the tests below expect these colours.
  ColourTable(p, {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF});
  p.Rect(0, 0, int16_t(Rows.size()), Width).Rect(0, 0, int16_t(Rows.size()), Width).W(0);
  for (const auto& r : Rows) p.Raw(r);
  if (Trailer) p.Op(0x31).Rect(0, 0, 4, 4);
  return p.End();
}

TEST_F(PictImage, DirectPlanesGiveOpaquePixels) {
  TPictBuilder p;
  p.Op(0x9A).L(0xFF).W(0x8000 | 8).Rect(0, 0, 1, 2);
  PixMapFields(p, 4, 32, 3);
  p.Rect(0, 0, 1, 2).Rect(3, 4, 4, 6).W(0);
  // The row is 7 bytes long, and 5 announces 6 literal bytes. They are stored plane by plane: reds
  // 10 20, greens 30 40, blues 50 60, so the first pixel is 10 30 50.
  p.Raw({7, 5, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60});
  p.Op(0x31).Rect(0, 0, 4, 4);
  const std::string s = Play(p.End());
  // The image is placed by the second rectangle, 3, 4, 4, 6: top 3, left 4, one high and two wide.
  EXPECT_NE(s.find("<image x=\"4\" y=\"3\" width=\"2\" height=\"1\""), std::string::npos) << s;
  const auto img = Images(s);
  ASSERT_EQ(img.size(), 1u);
  ASSERT_EQ(img[0].Width, 2);
  EXPECT_EQ(img[0].Pixel(0, 0), 0xFF103050u);
  EXPECT_EQ(img[0].Pixel(1, 0), 0xFF204060u);
  EXPECT_EQ(Count(s, "<rect"), 1u);
}

TEST_F(PictImage, AnIndexedRunRepeatsItsColour) {
  // A byte above 0x80 repeats the next one 257 minus its value times: 0xFE is 254, which gives 3
  // blue pixels.
  const std::string s = Play(Indexed(3, 8, {{2, 0xFE, 3}}));
  const auto img = Images(s);
  ASSERT_EQ(img.size(), 1u);
  ASSERT_EQ(img[0].Width, 3);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(img[0].Pixel(x, 0), 0xFF0000FFu);
  EXPECT_EQ(Count(s, "<rect"), 1u);
}

TEST_F(PictImage, RunsNeverWritePastTheirRow) {
  // The row unpacks to 128 pixels of a 3-pixel image; the second row stays its own.
  const std::string s = Play(Indexed(3, 8, {{2, 0x81, 1}, {2, 0xFE, 2}}));
  const auto img = Images(s);
  ASSERT_EQ(img.size(), 1u);
  ASSERT_EQ(img[0].Height, 2);
  EXPECT_EQ(img[0].Pixel(2, 0), 0xFFFF0000u);
  EXPECT_EQ(img[0].Pixel(0, 1), 0xFF00FF00u);
  EXPECT_EQ(Count(s, "<rect"), 1u);
}

TEST_F(PictImage, RowCountsAreWordsAbove250Bytes) {
  struct {
    int16_t Width;
    // Both rows fill their width exactly: 128 + 122 = 250 and 128 + 123 = 251. Only the second has
    // a two-byte count in front; read with the wrong size, the last pixel would not be red.
    std::vector<uint8_t> Row;
  } cases[] = {{250, {4, 0x81, 1, 0x87, 1}}, {251, {0, 4, 0x81, 1, 0x86, 1}}};
  for (const auto& c : cases) {
    const std::string s = Play(Indexed(c.Width, uint16_t(c.Width), {c.Row}));
    const auto img = Images(s);
    ASSERT_EQ(img.size(), 1u) << c.Width;
    ASSERT_EQ(img[0].Width, c.Width);
    EXPECT_EQ(img[0].Pixel(c.Width - 1, 0), 0xFFFF0000u) << c.Width;
    EXPECT_EQ(Count(s, "<rect"), 1u) << c.Width;
  }
}

// The pixel data still has to be read past, or the rectangle behind it would be lost.
TEST_F(PictImage, WithoutGraphicsPixelMapsAreSkipped) {
  const std::string s = Play(Indexed(3, 8, {{2, 0xFE, 3}}), true);
  EXPECT_EQ(Count(s, "<image"), 0u);
  EXPECT_EQ(Count(s, "<rect"), 1u);
}

TEST_F(PictImage, PlainBitmapsAreBlackOnWhite) {
  TPictBuilder p;
  // Without the high bit in the row bytes there are no pixel map fields and no colour table. Rows
  // this short are not packed and have no count.
  p.Op(0x90).W(2).Rect(0, 0, 2, 16).Rect(0, 0, 2, 16).Rect(0, 0, 2, 16).W(0);
  // Set bits are black, the highest bit leftmost: F0 0F blackens pixels 0 to 3 and 12 to 15 of the
  // first row.
  p.Raw({0xF0, 0x0F, 0x00, 0xFF});
  p.Op(0x31).Rect(0, 0, 4, 4);
  const std::string s = Play(p.End());
  const auto img = Images(s);
  ASSERT_EQ(img.size(), 1u);
  EXPECT_EQ(img[0].Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(img[0].Pixel(4, 0), 0xFFFFFFFFu);
  EXPECT_EQ(img[0].Pixel(15, 0), 0xFF000000u);
  EXPECT_EQ(img[0].Pixel(7, 1), 0xFFFFFFFFu);
  EXPECT_EQ(img[0].Pixel(8, 1), 0xFF000000u);
  EXPECT_EQ(Count(s, "<rect"), 1u);
}

TEST_F(PictImage, FourBitMapsUseTheirTable) {
  TPictBuilder p;
  p.Op(0x90).W(0x8000 | 2).Rect(0, 0, 1, 4);
  PixMapFields(p, 0, 4, 1);
  ColourTable(p, {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF});
  // The high half of each byte comes first, so 12 30 reads as the indexes 1, 2, 3, 0.
  p.Rect(0, 0, 1, 4).Rect(0, 0, 1, 4).W(0).Raw({0x12, 0x30});
  p.Op(0x31).Rect(0, 0, 4, 4);
  const std::string s = Play(p.End());
  const auto img = Images(s);
  ASSERT_EQ(img.size(), 1u);
  const uint32_t expect[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(img[0].Pixel(x, 0), expect[x]) << x;
  EXPECT_EQ(Count(s, "<rect"), 1u);
}

TEST_F(PictImage, PixelPatternsAreReadAndDrawNothing) {
  TPictBuilder p;
  p.Op(0x13).W(1).Raw(std::vector<uint8_t>(8, 0x55));
  p.L(0).W(0x8000 | 1).Rect(0, 0, 8, 8);
  PixMapFields(p, 0, 1, 1);
  ColourTable(p, {0xFFFFFF, 0x000000});
  // One byte a row and eight rows, unpacked.
  p.Raw(std::vector<uint8_t>(8, 0xAA));
  // A pattern of packed rows (8 bytes a row and more) keeps the stream in step too.
  p.Op(0x12).W(1).Raw(std::vector<uint8_t>(8, 0x55));
  p.L(0).W(0x8000 | 8).Rect(0, 0, 2, 8);
  PixMapFields(p, 0, 8, 1);
  ColourTable(p, {0xFFFFFF, 0x000000});
  // Each row has a count of 2 and one run: 0xF9 is 249, giving 257 - 249 = 8 copies, a full row.
  p.Raw({2, 0xF9, 1, 2, 0xF9, 0});
  p.Op(0x31).Rect(0, 0, 4, 4);
  const std::string s = Play(p.End());
  EXPECT_EQ(Count(s, "<image"), 0u);
  EXPECT_EQ(Count(s, "<rect"), 1u) << s;
}

TEST_F(PictImage, PixelMapsBeyondTheBudgetEndThePicture) {
  TPictBuilder p;
  p.Op(0x31).Rect(0, 0, 4, 4);
  // 32000 by 32000 is over a thousand million pixels, far past the budget of 1000 set below.
  p.Op(0x98).W(0x8000 | 0x3FFF).Rect(0, 0, 32000, 32000);
  PixMapFields(p, 0, 8, 1);
  ColourTable(p, {0xFFFFFF});
  p.Rect(0, 0, 1, 1).Rect(0, 0, 1, 1).W(0);
  const int64_t budget = fmx::ImagePixelBudget();
  fmx::SetImagePixelBudget(1000);
  const std::string s = Play(p.End());
  // The budget is process-wide and goes back before the checks, so later tests have the usual one.
  fmx::SetImagePixelBudget(budget);
  EXPECT_EQ(Count(s, "<image"), 0u);
  EXPECT_EQ(Count(s, "<rect"), 1u);
}

TEST_F(PictImage, PixelMapsFarLargerThanTheirDataEndThePicture) {
  TPictBuilder p;
  p.Op(0x31).Rect(0, 0, 4, 4);
  p.Op(0x98).W(0x8000 | 8000).Rect(0, 0, 8000, 8000);
  PixMapFields(p, 0, 8, 1);
  ColourTable(p, {0xFFFFFF});
  // One run of 128 pixels is all the data there is for a map of 64 million, so the map is refused
  // and the earlier rectangle kept.
  p.Rect(0, 0, 1, 1).Rect(0, 0, 1, 1).W(0).Raw({0, 2, 0x81, 0});
  const std::string s = Play(p.End());
  EXPECT_EQ(Count(s, "<image"), 0u);
  EXPECT_EQ(Count(s, "<rect"), 1u);
  // A map its data can fill is made: a row of 8000 pixels from 63 two-byte runs of 128.
  std::vector<uint8_t> row = {0, 126};
  // 63 runs of 128 make 8064 pixels, enough for the 8000 of the row; the last 64 are dropped.
  for (int i = 0; i < 63; ++i) row.insert(row.end(), {0x81, 1});
  const std::string one = Play(Indexed(8000, 8000, {row}));
  const auto img = Images(one);
  ASSERT_EQ(img.size(), 1u);
  EXPECT_EQ(img[0].Pixel(7999, 0), 0xFFFF0000u);
  EXPECT_EQ(Count(one, "<rect"), 1u);
}

TEST_F(PictImage, CorpusPicturesPlay) {
  const char* env = std::getenv("QV_CORPUS");
  const std::filesystem::path dir = std::filesystem::path(env ? env : QV_SOURCE_DIR "/../shared/corpus") / "pict";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not present";
  // The pictures made of pixel maps show at least one image.
  const std::set<std::string> pixmaps = {"food.pct",    "TRU256.PCT",    "FLAG_B24.PCT", "mire16.pict",
                                         "mire32.pict", "16bit.pict",    "Picture14.pict", "testPICT.pct"};
  // Every file must give a complete svg element, and only those named above must also show an
  // image with a width. A file that cannot be loaded fails the test through its exception.
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    TPictImage d;
    d.LoadFromFile(rtl::UTF8ToUTF16(e.path().string()));
    const std::string s = rtl::UTF16ToUTF8(d.GetHTML());
    EXPECT_EQ(s.rfind("<svg fill=\"none\" stroke=\"none\" viewbox=\"", 0), 0u) << e.path();
    EXPECT_EQ(s.substr(s.size() - 6), "</svg>") << e.path();
    if (pixmaps.count(e.path().filename().string())) {
      const auto img = Images(s);
      EXPECT_FALSE(img.empty()) << e.path();
      for (const auto& i : img) EXPECT_GT(i.Width, 0) << e.path();
    }
  }
}

}  // namespace
}  // namespace qv
