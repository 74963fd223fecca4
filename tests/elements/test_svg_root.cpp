// The svg element as a replaced box: natural size from width, height and view box, the ratios
// of meet, slice and none, the content transform and the mapping of document points into user
// space.
#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

#include <unistd.h>

#include "svg_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

// One case: the markup, the expected inner width and height in pixels, and the ratios of pixels to
// view box units along x and y. Without a view box both ratios are 1.
struct TSize {
  const char* Markup;
  float W, H, VX, VY;
};

TEST(SVGRoot, NaturalSizeAndRatios) {
  // With a width of 400 over 200 view box units the ratio is 2, so the missing height becomes 100
  // * 2 = 200. For the square view box in 400 x 100 the candidates are 4 and 1: meet takes the
  // smaller for both axes, slice the larger, and none keeps one for each axis.
  const TSize cases[] = {
      {"<svg></svg>", 300, 150, 1, 1},
      {"<svg viewBox='0 0 200 100' width='400'></svg>", 400, 200, 2, 2},
      {"<svg viewBox='0,0,200,100' height='50'></svg>", 100, 50, 0.5f, 0.5f},
      // Inline and without a size: the container's width, the height by the ratio.
      {"<svg viewBox='0 0 200 100'></svg>", 600, 300, 3, 3},
      {"<svg viewBox='0 0 200 100' style='display:block'></svg>", 200, 100, 1, 1},
      {"<svg viewBox='0 0 100 100' width='400' height='100'></svg>", 400, 100, 1, 1},
      {"<svg viewBox='0 0 100 100' width='400' height='100' preserveAspectRatio='xMidYMid slice'></svg>", 400, 100, 4, 4},
      {"<svg viewBox='0 0 100 100' width='400' height='100' preserveAspectRatio='none'></svg>", 400, 100, 4, 1},
      {"<svg viewBox='0 0 100 100' width='400' height='100' preserveAspectRatio='xMinYMin'></svg>", 400, 100, 1, 1},
  };
  for (const TSize& c : cases) {
    // No Paint call is needed here, since the sizes and ratios come from layout alone. The inline
    // case without a size relies on a 600 px wide container: 600 / 200 = 3 and 100 * 3 = 300.
    TSVGDoc d(c.Markup);
    ASSERT_NE(d.Svg, nullptr) << c.Markup;
    EXPECT_FLOAT_EQ(d.Svg->InnerWidth, c.W) << c.Markup;
    EXPECT_FLOAT_EQ(d.Svg->InnerHeight, c.H) << c.Markup;
    EXPECT_FLOAT_EQ(d.Svg->VXRatio, c.VX) << c.Markup;
    EXPECT_FLOAT_EQ(d.Svg->VYRatio, c.VY) << c.Markup;
  }
}

TEST(SVGRoot, MeetCentresTheContent) {
  TSVGDoc d("<svg viewBox='0 0 100 100' width='400' height='100'><rect width='100' height='100' fill='red'/></svg>");
  auto fills = Matching(d.Paint(), "FillPath FFFF0000");
  ASSERT_EQ(fills.size(), 1u);
  // The 100 x 100 square at ratio 1, moved right by (400 - 100) / 2.
  EXPECT_NE(fills[0].find("M0,0 L100,0 L100,100 L0,100"), std::string::npos) << fills[0];
  // The last two numbers of the matrix are the shift. It is 0 along y because the height of 100 is
  // filled exactly.
  EXPECT_NE(fills[0].find("[1,0,0,1,150,0]"), std::string::npos) << fills[0];
}

TEST(SVGRoot, PointMappingTakesTheViewBoxOrigin) {
  TSVGDoc d("<div style='height:20px'></div><svg viewBox='50 50 100 100' width='200' height='200' "
            "style='display:block'><rect x='60' y='70' width='10' height='10' fill='red'/></svg>");
  ASSERT_NE(d.Svg, nullptr);
  d.Paint();
  // The 20 px div pushes the svg down, so the mapping below has to subtract the element's own
  // position as well as undo the view box.
  ASSERT_FLOAT_EQ(d.Svg->GetRealTop() + d.Svg->OuterRect.Top, 20);
  rtl::TPointF P(30, 20 + 50);  // document point over user (65, 75)
  // P is changed in place. The ratio is 200 / 100 = 2, so x becomes 30 / 2 + 50 = 65 and y becomes
  // (70 - 20) / 2 + 50 = 75.
  ASSERT_TRUE(d.Svg->InverseTransform(P));
  EXPECT_FLOAT_EQ(P.X, 65);
  EXPECT_FLOAT_EQ(P.Y, 75);
  // HitTest takes document points and answers for the content, not for the box. The rect covers 20
  // to 40 across; x = 10 maps to user 55, left of the rect though still within the svg.
  EXPECT_TRUE(d.Svg->HitTest(30, 70));
  EXPECT_FALSE(d.Svg->HitTest(10, 70));
}

TEST(SVGRoot, NestedSvgIsPlacedAtItsXAndY) {
  TSVGDoc d("<svg width='200' height='200'><svg x='10' y='20' width='50' height='50'>"
            "<rect width='5' height='5' fill='red'/></svg></svg>");
  auto fills = Matching(d.Paint(), "FillPath FFFF0000");
  ASSERT_EQ(fills.size(), 1u) << Joined(d.Paint());
  // The inner svg has no view box, so its ratio is 1 and only the shift by x and y remains.
  EXPECT_NE(fills[0].find("[1,0,0,1,10,20]"), std::string::npos) << fills[0];
}

TEST(SVGRoot, ContentIsStyledOnlyWhenFirstPainted) {
  TSVGDoc d("<svg width='100' height='100'><rect id='r' width='10' height='10' fill='red'/></svg>");
  auto* r = d.ById<TSVGRectElement>(u"r");
  ASSERT_NE(r, nullptr);
  // Layout has already run, so reading an SVG style before the first paint yields unset values.
  // Tests that look at fill, stroke or hits therefore call Paint first.
  EXPECT_FALSE(d.Svg->ChildrenPrepared);
  EXPECT_EQ(r->SVG()->Fill, 0u);  // not styled yet
  d.Paint();
  EXPECT_TRUE(d.Svg->ChildrenPrepared);
  EXPECT_EQ(r->SVG()->Fill, 0xFFFF0000u);
}

}  // namespace

namespace {

TEST(SVGRoot, StandaloneFileIsABlockAtTheTopLeft) {
  // The process id keeps test processes running side by side from writing the same file.
  const std::string path = ::testing::TempDir() + "qv_svg_standalone" + std::to_string(getpid()) + ".svg";
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("<?xml version='1.0'?>\n<svg xmlns='http://www.w3.org/2000/svg' width='16px' height='16px' "
               "viewBox='0 0 16 16'><rect width='16' height='16' fill='red'/></svg>\n",
               f);
    // Closing flushes the buffered text, so the loader below reads the complete file.
    std::fclose(f);
  }
  // This document is built without the TSVGDoc helper, so the element kinds are registered here
  // before anything is parsed.
  RegisterElementKinds();
  THtDocument doc;
  LoadSVGDocument(doc, rtl::UTF8ToUTF16(path));
  doc.CalcSize(800, 600);
  TSVGElement* svg = FirstSVGElement(doc);
  ASSERT_NE(svg, nullptr);
  // No line box above it and no margin around it.
  EXPECT_FLOAT_EQ(svg->GetRealTop() + svg->OuterRect.Top, 0);
  EXPECT_FLOAT_EQ(svg->GetRealLeft() + svg->OuterRect.Left, 0);
  EXPECT_FLOAT_EQ(svg->OuterRect.Height(), 16);
  // The blanks after the declaration and at the end are no text of the body: nothing of the
  // picture needs a font.
  ASSERT_NE(doc.BodyElement, nullptr);
  for (int32_t i = 0; i < doc.BodyElement->ChildCount(); ++i)
    EXPECT_FALSE(doc.BodyElement->GetChild(i)->IsText()) << i;
  // The svg hangs directly under the body, with no wrapper element between them.
  EXPECT_EQ(svg->GetParent(), doc.BodyElement);
  std::remove(path.c_str());
}

TEST(SVGRoot, ShapeSizeFromAttributeElseFromStyle) {
  TSVGDoc d("<style>#b{width:30px;height:20px}</style><svg width='100' height='100'>"
            "<rect id='a' width='10' height='5' style='width:50px'/><rect id='b'/></svg>");
  d.Paint();
  auto* a = d.ById<TSVGRectElement>(u"a");
  auto* b = d.ById<TSVGRectElement>(u"b");
  ASSERT_TRUE(a && b);
  // The attribute wins even over an inline style: a is 10 wide, not 50. Only b, which has no size
  // attributes, takes the 30 x 20 of the style sheet.
  EXPECT_EQ(a->OuterRect, rtl::TRectF(0, 0, 10, 5));
  EXPECT_EQ(b->OuterRect, rtl::TRectF(0, 0, 30, 20));
}

TEST(SVGRoot, TakenSourceIsLetGoAndParsesAsAKeptOne) {
  RegisterElementKinds();
  const String src = u"<svg width='20' height='10'><rect width='5' height='5' fill='red'/></svg>";
  THtDocument kept, taken;
  ParseSVGDocument(kept, src);
  // The source is const and needed for both parses, so a copy of it is given away.
  String text = src;
  ParseSVGDocument(taken, std::move(text));
  EXPECT_TRUE(text.empty());  // the source is not held beside the parsed page
  TSVGElement* a = FirstSVGElement(kept);
  TSVGElement* b = FirstSVGElement(taken);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->ChildCount(), 1);
  ASSERT_EQ(b->ChildCount(), 1);
  EXPECT_EQ(b->GetChild(0)->FTag, u"rect");
  // Attribute values must outlive the source text they were parsed from.
  EXPECT_EQ(b->GetAttribute(u"width"), a->GetAttribute(u"width"));
}

}  // namespace
