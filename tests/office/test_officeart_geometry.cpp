// Shape geometry: preset shape types through the preset library, adjust values, the preset's
// transform, and custom vertices and segments as an SVG path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "office/drawing/oo_shape.h"
#include "office/drawing/shape_library.h"
#include "officeart_writer.h"
#include "rtl/strings.h"

namespace qv {
namespace {

using namespace qvtest;
using ::testing::HasSubstr;
using ::testing::Not;

// Checks shape geometry on two routes: preset shapes drawn from the shape library, and custom
// vertices with optional segments turned into an SVG path. SetUp starts the library because preset
// lookups go through it. Shapes made by the fixture share its Owner, which supplies the pictures
// for fills. Path returns just the path data and leaves the whole SVG in Last, which the next call
// overwrites, so a check on Last belongs right after the Path call it concerns.
class OfficeArtGeometry : public ::testing::Test {
 protected:
  void SetUp() override { StartShapeLibrary(); }
  std::unique_ptr<TOfficeArtShape> Shape(int32_t Type, TRect Anchor) {
    auto s = std::make_unique<TOfficeArtShape>(&Owner, false);
    s->FShapeType = Type;
    s->FAnchor = Anchor;
    return s;
  }
  // The path data of a custom geometry over a 200 x 50 box and a 100 x 100 geometry.
  std::string Path(const Bytes& Vertices, const Bytes& Segments = {}, const String& Fill = String(),
                   const String& Line = String()) {
    // Mapping the 100 x 100 geometry onto this box doubles x and halves y, so point (40, 10) is
    // written as 80 5.
    auto s = Shape(0, TRect(0, 0, 200, 50));
    if (!Segments.empty()) s->FProperties.push_back({0x0146, 0, Segments});
    int32_t counter = 0;
    bool content = false;
    Last = rtl::UTF16ToUTF8(CustomGeometrySVG(s.get(), Vertices, TRect(0, 0, 200, 50), TRect(0, 0, 100, 100), Fill,
                                              Line, 0, 0, counter, content));
    EXPECT_TRUE(content);
    // The leading space keeps the search from matching the end of an id attribute. A missing d and
    // an empty d both return an empty string; Last tells them apart.
    const size_t at = Last.find(" d=\"");
    return at == std::string::npos ? std::string() : Last.substr(at + 4, Last.find('"', at + 4) - at - 4);
  }
  // Packs x, y pairs as 8-byte elements of two 32-bit values. The element count is half the number
  // of values, so the list must have even length.
  static Bytes Points32(std::initializer_list<int32_t> XY) {
    Bytes b;
    for (int32_t v : XY) Put32(b, uint32_t(v));
    return ArrayData(uint16_t(XY.size() / 2), 8, b);
  }
  static Bytes SegmentWords(std::initializer_list<uint16_t> W) {
    Bytes b;
    for (uint16_t w : W) Put16(b, w);
    return ArrayData(uint16_t(W.size()), 2, b);
  }
  TTestOwner Owner;
  std::string Last;
};

TEST_F(OfficeArtGeometry, PresetNames) {
  EXPECT_EQ(PresetShapeName(57), u"noSmoking");
  EXPECT_EQ(PresetShapeName(120), u"ellipse");
  EXPECT_EQ(PresetShapeName(200), u"actionButtonMovie");
  // Types without a preset give an empty name, and so do numbers outside the table, here -1 and
  // 201.
  for (int32_t t : {0, 1, 14, 24, 31, 100, 136, 175, 201, -1}) EXPECT_EQ(PresetShapeName(t), u"") << t;
  // Every name of the table is a preset of the library.
  for (int32_t t = 0; t <= 200; ++t) {
    if (!PresetShapeName(t).empty()) {
      EXPECT_NE(GetShapeLibrary()->ShapeDefinition(PresetShapeName(t)), nullptr) << t;
    }
  }
}

TEST_F(OfficeArtGeometry, PresetTypesDrawTheirPreset) {
  auto s = Shape(57, TRect(10, 20, 110, 70));
  // The colour value keeps red in its low byte, so 0xFF becomes #ff0000.
  s->FProperties.push_back({0x0181, 0xFF, {}});
  int32_t counter = 0;
  const std::string html = rtl::UTF16ToUTF8(s->AsHTML(&Owner, counter, u"", nullptr));
  EXPECT_THAT(html, HasSubstr("shape-type=\"noSmoking\""));
  EXPECT_THAT(html, HasSubstr("fill=\"#ff0000\""));
  EXPECT_THAT(html, Not(HasSubstr("background")));

  // Type 14 has no preset name, so the shape falls back to a plain box: the fill becomes a CSS
  // background and no SVG is written.
  auto plain = Shape(14, TRect(10, 20, 110, 70));
  plain->FProperties.push_back({0x0181, 0xFF, {}});
  const std::string box = rtl::UTF16ToUTF8(plain->AsHTML(&Owner, counter, u"", nullptr));
  EXPECT_THAT(box, Not(HasSubstr("<svg")));
  EXPECT_THAT(box, HasSubstr(" background: #ff0000; left: 10px; top: 20px; width: 100px; height: 50px;"));
}

TEST_F(OfficeArtGeometry, AdjustValuesReplaceTheDefinitionsDefaults) {
  auto s = Shape(13, TRect(0, 0, 100, 100));
  s->FProperties.push_back({0x0147, 5400, {}});
  TRect box;
  int32_t counter = 0;
  const String adjusted = PresetShapeSVG(s.get(), u"rightArrow", u"#ff0000", String(), box, 0, counter);
  // The same preset drawn by the DrawingML renderer with adj1 set to 5400.
  TOOShape direct(GetShapeLibrary()->ShapeDefinition(u"rightArrow")->Code(), String());
  direct.SetValue(u"adj1", String(), 5400);
  // Both renderings count from 0, so numbers taken from the counter cannot make the two strings
  // differ.
  int32_t c2 = 0;
  const String expected = direct.AsSVG(0, 0, 100, 100, u"#ff0000", String(), u"1px", c2, 0, 0, 0, 0,
                                       u"position: absolute; left: 0px; top: 0px;", String(), 0);
  EXPECT_EQ(adjusted, expected);
  auto unadjusted = Shape(13, TRect(0, 0, 100, 100));
  EXPECT_NE(PresetShapeSVG(unadjusted.get(), u"rightArrow", u"#ff0000", String(), box, 0, counter), adjusted);
  EXPECT_EQ(PresetShapeSVG(unadjusted.get(), u"noSuchPreset", u"", u"", box, 0, counter), u"");
}

TEST_F(OfficeArtGeometry, PresetTransform) {
  auto s = Shape(5, TRect(10, 20, 110, 120));
  // Flag 0x40 is the horizontal flip, expected as scale(-1, 1). The rotation below is 16.16 fixed
  // point, so 30 << 16 means 30 degrees.
  s->FFSP.flags = 0x40;
  s->FProperties.push_back({0x0004, 30 << 16, {}});
  // The box goes in as the anchor and comes back as the text rectangle. For this 100 x 100
  // triangle that is the middle half across, 25 to 75, and the lower half down, 50 to 100, without
  // the anchor's offset of (10, 20).
  TRect box = s->FAnchor;
  int32_t counter = 0;
  const std::string svg = rtl::UTF16ToUTF8(PresetShapeSVG(s.get(), u"triangle", u"#ff0000", u"black", box, 0, counter));
  EXPECT_THAT(svg, HasSubstr("style=\"position: absolute; left: 10px; top: 20px;transform:   scale(-1, 1)rotate(30deg);\""));
  EXPECT_EQ(box, TRect(25, 50, 75, 100)) << "the preset's text rectangle, relative to the shape";
}

TEST_F(OfficeArtGeometry, CustomPointsWithoutSegments) {
  EXPECT_EQ(Path(Points32({0, 0, 100, 0, 100, 100, 0, 100})), "M0 0 200 0 200 50 0 50");
  EXPECT_THAT(Last, HasSubstr("<svg width=\"200\" height=\"50\" style=\"position: absolute\">"));
  EXPECT_THAT(Last, HasSubstr("stroke=\"none\"  fill=\"none\""));
}

TEST_F(OfficeArtGeometry, SegmentsUseTheirPoints) {
  // Move, two curves, end: seven points.
  const std::string curves = Path(Points32({0, 0, 10, 0, 20, 0, 30, 0, 40, 0, 50, 0, 60, 0}),
                                  SegmentWords({0x4000, 0x2002, 0x8000}));
  EXPECT_EQ(std::count(curves.begin(), curves.end(), 'M'), 1);
  EXPECT_EQ(std::count(curves.begin(), curves.end(), 'C'), 2);
  EXPECT_THAT(curves, HasSubstr("120 0 "));
  // A line after a curve names its command again.
  const std::string mixed = Path(Points32({0, 0, 10, 0, 20, 0, 30, 0, 40, 10}), SegmentWords({0x4000, 0x2001, 0x0001}));
  // Without the L, the numbers after a C would be read as further curve points.
  EXPECT_THAT(mixed, HasSubstr("L80 5"));
  // 300 lines in one segment.
  std::vector<int32_t> xy;
  for (int i = 0; i < 301; ++i) {
    xy.push_back(i);
    xy.push_back(0);
  }
  Bytes many;
  for (int32_t v : xy) Put32(many, uint32_t(v));
  // 300 does not fit in eight bits, so a count cut to its low byte would draw only 44 lines.
  const std::string lines = Path(ArrayData(301, 8, many), SegmentWords({0x4000, 300}));
  // 301 points are 602 numbers, with 601 single spaces between them.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), ' '), 1 + 2 * 300);
  // Segments that ask for more points than are stored stop at the last point.
  const std::string past = Path(Points32({0, 0, 50, 50}), SegmentWords({0x4000, 10, 0x2005, 0x4000}));
  EXPECT_EQ(past, "M0 0 100 25");
}

TEST_F(OfficeArtGeometry, SmallPointsAndCountsBeyondTheData) {
  Bytes small;
  for (int16_t v : {0, 0, 50, 100}) Put16(small, uint16_t(v));
  // Element size 0xFFF0 marks points of two 16-bit values, 4 bytes each. The count claims 1000
  // points, but the 8 bytes hold two, and only those are drawn.
  EXPECT_EQ(Path(ArrayData(1000, 0xFFF0, small)), "M0 0 100 50");
  // Three bytes are less than one 8-byte point, so the path is empty, yet the SVG element is still
  // written.
  EXPECT_EQ(Path(ArrayData(5, 8, Bytes(3, 0))), "");
  EXPECT_THAT(Last, HasSubstr("d=\"\"/></svg>"));
}

TEST_F(OfficeArtGeometry, PictureFillPatternsNeverShareAnId) {
  TOfficeArtPicture& pic = Owner.AddPicture(u"PNG", TBytes{1, 2});
  pic.Width = 16;
  pic.Height = 8;
  Owner.SetDrawGraphics(true);
  std::vector<std::string> out;
  // One counter serves both shapes. Restarting it for each would give two patterns the id img1 on
  // the same page, and both fills would refer to the same one.
  int32_t counter = 0;
  for (int i = 0; i < 2; ++i) {
    auto s = Shape(0, TRect(0, 0, 100, 100));
    s->FProperties.push_back({0x0186, 1, {}});
    s->FProperties.push_back({0x0180, 1, {}});
    s->FProperties.push_back({0x0145, 0, Points32({0, 0, 100, 100})});
    out.push_back(rtl::UTF16ToUTF8(s->AsHTML(&Owner, counter, u"", nullptr)));
  }
  EXPECT_THAT(out[0], HasSubstr("<pattern id=\"img1\" patternUnits=\"userSpaceOnUse\" width=\"16\" height=\"8\">"));
  EXPECT_THAT(out[0], HasSubstr("fill=\"url(#img1)\""));
  EXPECT_THAT(out[1], HasSubstr("<pattern id=\"img2\""));
  EXPECT_EQ(counter, 2);
}

TEST_F(OfficeArtGeometry, PresetPictureFillsAreNotCropped) {
  Owner.AddPicture(u"PNG", TBytes{1, 2});
  Owner.SetDrawGraphics(true);
  auto s = Shape(5, TRect(40, 30, 140, 130));
  s->FProperties.push_back({0x0186, 1, {}});
  s->FProperties.push_back({0x0180, 1, {}});
  int32_t counter = 0;
  const std::string html = rtl::UTF16ToUTF8(s->AsHTML(&Owner, counter, u"", nullptr));
  // The image fills a unit square from 0, although the shape stands at (40, 30). AQI= is the
  // base64 of the bytes 1 and 2.
  EXPECT_THAT(html, HasSubstr("<image xlink:href=\"data:image/PNG;base64,AQI=\" x=\"0\" width=\"1\" height=\"1\" y=\"0\"/>"));
  EXPECT_EQ(counter, 1);
}

TEST_F(OfficeArtGeometry, GeometryRectangle) {
  auto s = Shape(0, TRect());
  s->FProperties.push_back({0x0140, 5, {}});
  s->FProperties.push_back({0x0143, 900, {}});
  // Only left and bottom are set, so top and right keep the default's 2 and 3. The sides are not
  // reordered, even though left 5 now exceeds right 3.
  EXPECT_EQ(ReadGeometryRect(s.get(), TRect(1, 2, 3, 4)), TRect(5, 2, 3, 900));
}

}  // namespace
}  // namespace qv
