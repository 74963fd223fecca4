// The common shape properties as CSS: group mapping, outlines, body insets and anchor, fills and
// gradients, and the text box.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing_shapes.h"
#include "rtl/strings.h"

namespace qv {
namespace {

// Each test gets a new document. Shapes hold it by plain pointer, and those a test makes as locals
// are destroyed before the fixture, so the document outlives them.
struct DrawingBoxes : ::testing::Test {
  std::unique_ptr<TOODocument> Doc = TestDocument();
  std::unique_ptr<TTestShape> Make(const String& XML) { return std::make_unique<TTestShape>(Doc.get(), XML); }
};

TEST_F(DrawingBoxes, GroupsScaleAndOffsetTheirMembers) {
  auto group = Make(u"<p:grpSp/>");
  auto child = Make(u"<p:sp/>");
  child->Parent = group.get();
  group->Bounds = TRect(1000, 2000, 2000, 3000);
  // A child extent twice the group's extent halves the members.
  group->ChildBounds = TRect(0, 0, 2000, 2000);
  // The factor is the group's extent over its child extent, 1000 / 2000 on each axis, so 2200
  // becomes 1100 and 1400 becomes 700. The group's own position (1000, 2000) is not added: the
  // result is relative to the group's box.
  EXPECT_EQ(TMSOShape::MapToGroup(child.get(), TRectF(200, 400, 2200, 1400)), TRectF(100, 200, 1100, 700));
  // Without a child extent the members keep their boxes.
  group->ChildBounds = TRect();
  // An empty child extent would mean a division by zero, so the factor falls back to 1.
  EXPECT_EQ(TMSOShape::MapToGroup(child.get(), TRectF(200, 400, 2200, 1400)), TRectF(200, 400, 2200, 1400));
  // A child extent of no height scales the width only.
  group->ChildBounds = TRect(0, 0, 2000, 0);
  // Each axis is judged by itself: x is still halved, 2200 to 1100, while y keeps 400 and 1400.
  EXPECT_EQ(TMSOShape::MapToGroup(child.get(), TRectF(200, 400, 2200, 1400)), TRectF(100, 400, 1100, 1400));
  // At top level nothing changes.
  EXPECT_EQ(TMSOShape::MapToGroup(group.get(), TRectF(1, 2, 3, 4)), TRectF(1, 2, 3, 4));
}

TEST_F(DrawingBoxes, NestedGroupsMapThroughEachLevel) {
  auto outer = Make(u"<p:grpSp/>"), inner = Make(u"<p:grpSp/>"), shape = Make(u"<p:sp/>");
  inner->Parent = outer.get();
  shape->Parent = inner.get();
  outer->Bounds = TRect(1000, 1000, 2000, 2000);
  outer->ChildBounds = TRect(0, 0, 2000, 2000);  // halves
  inner->Bounds = TRect(0, 0, 1000, 1000);
  inner->ChildBounds = TRect(0, 0, 250, 250);  // four times
  // (100, 100) in the inner group is (400, 400) in the outer one, (1200, 1200) on the page; the
  // inner group's box starts at (1000, 1000) there.
  EXPECT_EQ(TMSOShape::MapToGroup(shape.get(), TRectF(100, 100, 200, 200)), TRectF(200, 200, 400, 400));
  // The shape rectangle is the mapped a:off/a:ext in pixels.
  THtXMLNode xfrm(String(u"<a:xfrm><a:off x=\"100\" y=\"100\"/><a:ext cx=\"2281\" cy=\"2281\"/></a:xfrm>"));
  // A pixel is 9525 units. Offset and extent are added before mapping, so the right edge is 100 +
  // 2281 = 2381, doubled by the two groups to 4762, which is about half a pixel.
  const TRectF px = TMSOShape::ShapeRect(shape.get(), &xfrm);
  EXPECT_FLOAT_EQ(px.Left, 200.0f / 9525);
  EXPECT_FLOAT_EQ(px.Right, 2.0f * (100 + 2281) / 9525);
}

// Each of the 500 levels scales by ten. Multiplied out this would be 10 to the power of 500,
// beyond the range of float and double, yet the mapped edge must not become infinite.
TEST_F(DrawingBoxes, DeepGroupsAndHugeValuesStayFinite) {
  std::vector<std::unique_ptr<TTestShape>> chain;
  for (int i = 0; i < 500; ++i) {
    chain.push_back(Make(u"<p:grpSp/>"));
    chain.back()->Bounds = TRect(0, 0, 10, 10);
    chain.back()->ChildBounds = TRect(0, 0, 1, 1);
    if (i) chain.back()->Parent = chain[size_t(i - 1)].get();
  }
  const TRectF r = TMSOShape::MapToGroup(chain.back().get(), TRectF(0, 0, 1, 1));
  EXPECT_TRUE(std::isfinite(r.Right));
  THtXMLNode xfrm(String(u"<a:xfrm><a:off x=\"9223372036854775807\" y=\"-9000000000000000000\"/>"
                         u"<a:ext cx=\"9223372036854775807\" cy=\"x\"/></a:xfrm>"));
  auto s = Make(u"<p:sp/>");
  const TRectF px = TMSOShape::ShapeRect(s.get(), &xfrm);
  // Coordinates are held within plus and minus 2^30 pixels, far below what the 64-bit input would
  // give. The height "x" is no number and counts as 0, so the bottom edge equals the top edge.
  EXPECT_EQ(px.Left, 1073741824.0f);
  EXPECT_EQ(px.Top, -1073741824.0f);
  EXPECT_EQ(px.Bottom, -1073741824.0f);
}

TEST_F(DrawingBoxes, Outlines) {
  // Dash is 0 for a solid line, 1 for the dashed kinds and 2 for the dotted ones. The width 12700
  // is 12700 / 9525 = 1.33 pixels, and a line without a width gets 1px. With a:noFill both colour
  // and width are empty, even though a width is given.
  const struct {
    const char16_t* Properties;
    const char16_t* Color;
    const char16_t* Width;
    uint8_t Dash;
  } cases[] = {
      {u"<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></a:ln>", u"#000000", u"1.33px", 0},
      {u"<a:ln><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill><a:prstDash val=\"dash\"/></a:ln>", u"#00FF00", u"1px", 1},
      {u"<a:ln><a:prstDash val=\"lgDashDot\"/></a:ln>", u"", u"1px", 1},
      {u"<a:ln><a:prstDash val=\"sysDash\"/></a:ln>", u"", u"1px", 1},
      {u"<a:ln><a:prstDash val=\"sysDot\"/></a:ln>", u"", u"1px", 2},
      {u"<a:ln><a:prstDash val=\"dot\"/></a:ln>", u"", u"1px", 2},
      {u"<a:ln><a:prstDash val=\"solid\"/></a:ln>", u"", u"1px", 0},
      {u"<a:ln w=\"12700\"><a:noFill/></a:ln>", u"", u"", 0},
  };
  for (const auto& c : cases) {
    auto s = Make(u"<p:sp><p:spPr>" + String(c.Properties) + u"</p:spPr></p:sp>");
    String color, width;
    float px = -1;
    // The start value 9 is none of the expected dash codes, so a call that leaves the dash unset
    // fails the comparison.
    uint8_t dash = 9;
    TMSOShape::LineStyle(s.get(), color, width, px, dash);
    EXPECT_EQ(color, c.Color) << rtl::UTF16ToUTF8(c.Properties);
    EXPECT_EQ(width, c.Width) << rtl::UTF16ToUTF8(c.Properties);
    EXPECT_EQ(dash, c.Dash) << rtl::UTF16ToUTF8(c.Properties);
  }
  // A line reference takes its width from the theme's line styles (1-based).
  auto s = Make(u"<p:sp><p:style><a:lnRef idx=\"2\"><a:schemeClr val=\"accent1\"/></a:lnRef></p:style></p:sp>");
  String color, width;
  float px;
  uint8_t dash;
  TMSOShape::LineStyle(s.get(), color, width, px, dash);
  // The second line style of the test theme is 25400 wide: 25400 / 9525 is 2.67 when rounded for
  // the CSS text, while px keeps the unrounded value.
  EXPECT_EQ(width, u"2.67px");
  EXPECT_FLOAT_EQ(px, 25400.0f / 9525);
  EXPECT_EQ(color, u"#000000");
  auto none = Make(u"<p:sp><p:style><a:lnRef idx=\"9\"><a:schemeClr val=\"accent1\"/></a:lnRef></p:style></p:sp>");
  // Index 9 yields the default text 1px and a numeric width of 0. The variables still hold the
  // results of the call before, so this also shows that both are written again.
  TMSOShape::LineStyle(none.get(), color, width, px, dash);
  EXPECT_EQ(width, u"1px");
  EXPECT_EQ(px, 0);
}

TEST_F(DrawingBoxes, Gradients) {
  auto s = Make(u"<p:sp/>");
  const String stops = u"<a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs><a:gs pos=\"100000\"><a:srgbClr val=\"0000FF\"/>"
                       u"</a:gs></a:gsLst>";
  // Stop positions are thousandths of a percent, so 100000 is 100%. The circle's centre comes from
  // a:fillToRect: l=50000 and t=25000 give 50% and 25%. With only r given both coordinates are
  // 50%, and without the element the keyword center is written.
  const struct {
    const char16_t* Shape;
    const char16_t* CSS;
  } css[] = {
      {u"<a:lin ang=\"0\"/>", u"linear-gradient(to bottom,#FF0000 0%,#0000FF 100%)"},
      {u"<a:lin ang=\"5400000\"/>", u"linear-gradient(270deg,#FF0000 0%,#0000FF 100%)"},
      {u"", u"linear-gradient(#FF0000 0%,#0000FF 100%)"},
      {u"<a:path path=\"circle\"><a:fillToRect l=\"50000\" t=\"25000\"/></a:path>",
       u"radial-gradient(circle at 50% 25%,#FF0000 0%,#0000FF 100%)"},
      {u"<a:path path=\"circle\"><a:fillToRect r=\"50000\"/></a:path>", u"radial-gradient(circle at 50% 50%,#FF0000 0%,#0000FF 100%)"},
      {u"<a:path path=\"circle\"/>", u"radial-gradient(circle at center,#FF0000 0%,#0000FF 100%)"},
  };
  for (const auto& c : css) {
    THtXMLNode g(u"<a:gradFill>" + stops + c.Shape + u"</a:gradFill>");
    EXPECT_EQ(TMSOShape::CSSGradient(s.get(), &g), c.CSS) << rtl::UTF16ToUTF8(c.Shape);
  }
  // Angles are 60000ths of a degree, so 5400000 is 90 degrees and runs from top to bottom. The
  // four right angles get explicit end points. For 45 degrees (2700000) none are written, and SVG
  // then applies its default direction, left to right.
  const struct {
    const char16_t* Angle;
    const char16_t* Direction;
  } svg[] = {
      {u"16200000", u" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\""},
      {u"0", u" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\""},
      {u"5400000", u" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\""},
      {u"10800000", u" x1=\"1\" y1=\"0\" x2=\"0\" y2=\"0\""},
      {u"2700000", u""},
  };
  for (const auto& c : svg) {
    THtXMLNode g(u"<a:gradFill>" + stops + u"<a:lin ang=\"" + c.Angle + u"\"/></a:gradFill>");
    // The number passed last, here 7, becomes the id of the gradient element.
    EXPECT_EQ(TMSOShape::SVGGradient(s.get(), &g, 7),
              u"<linearGradient id=\"7\"" + String(c.Direction) +
                  u"><stop offset=\"0%\" stop-color=\"#FF0000\"/><stop offset=\"100%\" stop-color=\"#0000FF\"/></linearGradient>")
        << rtl::UTF16ToUTF8(c.Angle);
  }
  THtXMLNode circle(u"<a:gradFill>" + stops + u"<a:path path=\"circle\"/></a:gradFill>");
  EXPECT_TRUE(TMSOShape::SVGGradient(s.get(), &circle, 3).starts_with(u"<radialGradient id=\"3\"><stop offset=\"0%\""));
  EXPECT_TRUE(TMSOShape::SVGGradient(s.get(), &circle, 3).ends_with(u"</radialGradient>"));
}

TEST_F(DrawingBoxes, FillColours) {
  auto s = Make(u"<p:sp/>");
  TShapeContext ctx;
  ctx.Shape = s.get();
  THtXMLNode empty(String(u"<a:solidFill/>")), red(String(u"<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"));
  // A fill without a colour child gives white. The comparison is exact, so the letter case matters
  // too: the fallback is in lower case.
  EXPECT_EQ(TMSOShape::FillColor(ctx, &empty), u"#ffffff");
  EXPECT_EQ(TMSOShape::FillColor(ctx, &red), u"#FF0000");
}

TEST_F(DrawingBoxes, TextBoxInsetsAndAnchorFromThePlaceholder) {
  // The insets are 95250 / 9525 = 10 pixels on the left and 190500 / 9525 = 20 on the right. The
  // shape itself sets neither, so they have to come from here, while its own anchor b must win
  // over ctr.
  auto placeholder = Make(u"<p:sp><p:txBody><a:bodyPr lIns=\"95250\" rIns=\"190500\" anchor=\"ctr\"/></p:txBody></p:sp>");
  auto s = Make(u"<p:sp><p:txBody><a:bodyPr tIns=\"0\" anchor=\"b\"/><a:p><a:r><a:t>a</a:t></a:r></a:p><a:p/></p:txBody></p:sp>");
  s->Placeholder = placeholder.get();
  TShapeContext ctx;
  ctx.Shape = s.get();
  // The width is 100 - 10 - 20 = 70. The height stays 50, as the top and bottom insets appear only
  // as padding. The bottom inset is set by neither shape nor placeholder and takes the default of
  // 5 pixels. The second paragraph is empty but still writes its div.
  EXPECT_EQ(TMSOShape::TextBoxAsHTML(ctx, TRectF(0, 0, 100, 50)),
            u"<div style=\"position:absolute;display:flex;flex-direction:column;left:10px;top:0px;width:70px;height:50px;"
            u"justify-content:flex-end;padding-bottom:5px;padding-left:10px;padding-right:20px;padding-top:0px;\">"
            u"<div style=\"\"><span style=\"\">a</span></div><div style=\"\"></div></div>");
  // Only shapes drawn with their own content write paragraphs; the defaults apply without any
  // body properties.
  auto bare = Make(u"<p:sp><p:txBody><a:p><a:r><a:t>a</a:t></a:r></a:p></p:txBody></p:sp>");
  ctx.Shape = bare.get();
  ctx.OwnContent = false;
  // With the default inset of 5 on each side, left is 10 + 5 = 15 and the width is 100 - 10 = 90,
  // while top stays at 20.
  EXPECT_EQ(TMSOShape::TextBoxAsHTML(ctx, TRectF(10, 20, 110, 70)),
            u"<div style=\"position:absolute;display:flex;flex-direction:column;left:15px;top:20px;width:90px;height:50px;"
            u"justify-content:flex-start;padding-bottom:5px;padding-left:5px;padding-right:5px;padding-top:5px;\"></div>");
  // A placeholder chain that loops ends.
  placeholder->Placeholder = s.get();
  ctx.Shape = s.get();
  EXPECT_FALSE(TMSOShape::TextBoxAsHTML(ctx, TRectF(0, 0, 1, 1)).empty());
}

}  // namespace
}  // namespace qv
