// SVG presentation attributes and properties: paint inherited from groups, dash lists, fill
// opacity, url() fills under later colours, stroke opacity 0, and attribute values that try to
// add declarations of their own.
#include <gtest/gtest.h>

#include "css/css_property_registry.h"
#include "elements/svg_style.h"
#include "svg_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

TEST(SVGStyle, PresentationPropertiesJoinTheRegistry) {
  // Registration comes before the lookups, because Find gives null for a name the registry does
  // not hold.
  RegisterSVGProperties();
  // One expected registry record. Fill and stroke-width are listed as not inherited, although a
  // group's fill does reach its children in the next test, so this flag alone does not tell
  // whether a child sees the paint of its group.
  struct TCase {
    const char16_t* Name;
    TCSSProperty Id;
    TCSSPropertyType Type;
    bool Inherited;
    float Default;
  } cases[] = {{u"fill", cspFill, cptComplex, false, 0},
               {u"fill-opacity", cspFillOpacity, cptNumber, true, 1},
               {u"stroke-width", cspStrokeWidth, cptLength, false, 0},
               {u"stop-opacity", cspStopOpacity, cptNumber, false, 1},
               {u"text-anchor", cspTextAnchor, cptEnum, false, 0}};
  for (const TCase& c : cases) {
    const TCSSPropRec* rec = CSSPropertyRegistry().Find(c.Name);
    ASSERT_NE(rec, nullptr) << rtl::UTF16ToUTF8(c.Name);
    EXPECT_EQ(rec->Id, c.Id) << rtl::UTF16ToUTF8(c.Name);
    EXPECT_EQ(rec->PropType, c.Type) << rtl::UTF16ToUTF8(c.Name);
    EXPECT_EQ(rec->Inherited, c.Inherited) << rtl::UTF16ToUTF8(c.Name);
    EXPECT_EQ(rec->DefaultNumber, c.Default) << rtl::UTF16ToUTF8(c.Name);
  }
}

TEST(SVGStyle, GroupFillReachesChildrenWithoutTheirOwn) {
  TSVGDoc d("<svg width='100' height='100'><g fill='red'><rect width='10' height='10'/>"
            "<rect x='20' width='10' height='10' fill='blue'/></g></svg>");
  auto L = d.Paint();
  // Exactly one fill of each colour: the first rect has no fill and takes the group's red, the
  // second keeps its own blue, and the group itself paints nothing.
  EXPECT_EQ(Matching(L, "FillPath FFFF0000").size(), 1u) << Joined(L);
  EXPECT_EQ(Matching(L, "FillPath FF0000FF").size(), 1u) << Joined(L);
}

TEST(SVGStyle, HslPaintsAreRead) {
  // Attribute and style forms, comma and space syntax, hue wrap and angle unit, alpha.
  struct TCase {
    // A whole attribute with its quotes, pasted into the tag, so one table covers both the
    // attribute and the style form.
    const char* Paint;
    // Alpha comes first, then red, green and blue. An alpha of 0.5 gives 127.5, rounded up to 80
    // hex, and 25% gives 64, which is 40 hex. A hue of -120 wraps to 240, which is blue.
    uint32_t Want;
  } cases[] = {{"fill='hsl(120, 100%, 25%)'", 0xFF008000u},       {"fill='hsl(0 100% 50%)'", 0xFFFF0000u},
               {"fill='hsl(-120deg, 100%, 50%)'", 0xFF0000FFu},    {"fill='hsl(60, 100%, 50%)'", 0xFFFFFF00u},
               {"fill='hsla(240, 100%, 50%, 0.5)'", 0x800000FFu},  {"fill='hsl(240 100% 50% / 25%)'", 0x400000FFu},
               {"style='fill: HSL(30, 50%, 60%)'", 0xFFCC9966u},   {"fill='hsl(0, 0%, 100%)'", 0xFFFFFFFFu}};
  for (const TCase& c : cases) {
    TSVGDoc d(std::string("<svg width='100' height='100'><rect width='10' height='10' ") + c.Paint + "/></svg>");
    auto L = d.Paint();
    char want[32];
    // The padding to eight digits keeps leading zeros, without which the text would not match the
    // record.
    std::snprintf(want, sizeof want, "FillPath %08X", unsigned(c.Want));
    EXPECT_EQ(Matching(L, want).size(), 1u) << c.Paint << "\n" << Joined(L);
  }
  // A stroke in hsl() is drawn; a value of too few numbers is no colour, so the fill stays black.
  TSVGDoc s("<svg width='100' height='100'><path d='M0 0 L10 10' fill='none' stroke='hsl(120,100%,50%)'/>"
            "<rect width='10' height='10' fill='hsl(120, 50%)'/></svg>");
  auto L = s.Paint();
  EXPECT_EQ(Matching(L, "DrawPath FF00FF00").size(), 1u) << Joined(L);
  EXPECT_EQ(Matching(L, "FillPath FF000000").size(), 1u) << Joined(L);
}

// The colour forms a paint may take, each read the same way in fill and stroke, as an attribute
// and as a style declaration.
TEST(SVGStyle, ColourFormsReadAlikeInEveryPaint) {
  struct TCase {
    const char* Value;
    // The same order as above, alpha first. The last entry is the colour property set on the svg,
    // which the rect inherits and currentColor reads.
    uint32_t Want;
  } cases[] = {{"hsl(120, 100%, 25%)", 0xFF008000u},        {"hsla(240, 100%, 50%, 0.5)", 0x800000FFu},
               {"hsl(0 100% 50% / 25%)", 0x40FF0000u},      {"rgb(0, 128, 255)", 0xFF0080FFu},
               {"rgba(255, 0, 0, 0.5)", 0x80FF0000u},       {"rgb(100%, 0%, 0%)", 0xFFFF0000u},
               {"#0f0", 0xFF00FF00u},                       {"teal", 0xFF008080u},
               {"currentColor", 0xFF123456u}};
  for (const TCase& c : cases) {
    const std::string v = c.Value;
    // The order matters: the first two forms set the fill and the last two the stroke, and the
    // index picks the expected record below. The stroke forms also turn the fill off.
    const std::string forms[] = {"fill='" + v + "'", "style='fill:" + v + "'",
                                 "fill='none' stroke='" + v + "'", "style='fill:none; stroke:" + v + "'"};
    for (size_t i = 0; i < 4; ++i) {
      TSVGDoc d("<svg width='100' height='100' style='color:#123456'><rect width='10' height='10' " + forms[i] +
                "/></svg>");
      auto L = d.Paint();
      char want[32];
      std::snprintf(want, sizeof want, "%s %08X", i < 2 ? "FillPath" : "DrawPath", unsigned(c.Want));
      // A count of exactly one also catches a value that is painted twice.
      EXPECT_EQ(Matching(L, want).size(), 1u) << forms[i] << "\n" << Joined(L);
    }
  }
}

TEST(SVGStyle, NoneAndTransparentPaintNothing) {
  TSVGDoc d("<svg width='100' height='100'><rect width='10' height='10' fill='none' stroke='none'/>"
            "<rect width='10' height='10' fill='transparent'/></svg>");
  auto L = d.Paint();
  // The search names no colour, so even a fill with an alpha of 0 would be found: a transparent
  // paint must make no call at all.
  EXPECT_TRUE(Matching(L, "FillPath").empty()) << Joined(L);
  EXPECT_TRUE(Matching(L, "DrawPath").empty()) << Joined(L);
}

TEST(SVGStyle, KeywordsAndDashList) {
  TSVGDoc d("<svg width='100' height='100'><path id='p' d='M0 0 L10 10' stroke='red' stroke-linejoin='arcs' "
            "stroke-linecap='butt' stroke-dasharray='5, 3 2'/><path id='q' d='M0 0 L1 1' stroke-linejoin='round' "
            "stroke-linecap='square'/></svg>");
  d.Paint();
  auto* p = d.ById<TSVGPathElement>(u"p");
  auto* q = d.ById<TSVGPathElement>(u"q");
  ASSERT_TRUE(p && q);
  // The join value arcs ends up as a miter join, and the cap value butt is called flat here.
  EXPECT_EQ(p->SVG()->StrokeLineJoin, ljMiter);
  EXPECT_EQ(p->SVG()->StrokeLineCap, lcFlat);
  // Commas and blanks may be mixed as separators. An odd list is kept as written and is not
  // doubled at this stage.
  EXPECT_EQ(p->SVG()->StrokeDashArray, (std::vector<float>{5, 3, 2}));
  EXPECT_EQ(q->SVG()->StrokeLineJoin, ljRound);
  EXPECT_EQ(q->SVG()->StrokeLineCap, lcSquare);
}

TEST(SVGStyle, FillOpacityAboveOneActsAsOne) {
  TSVGDoc d("<svg width='100' height='100'><rect width='10' height='10' fill='#ff0000' fill-opacity='2'/>"
            "<rect width='10' height='10' fill='#0000ff' fill-opacity='0.5'/></svg>");
  auto L = d.Paint();
  // An opacity of 2 is limited to 1, so the alpha stays FF instead of overflowing its byte.
  EXPECT_EQ(Matching(L, "FillPath FFFF0000").size(), 1u) << Joined(L);
  // Half of 255 is 127.5, so both roundings, 7F and 80, are accepted; adding the counts still
  // demands exactly one fill.
  EXPECT_EQ(Matching(L, "FillPath 7F0000FF").size() + Matching(L, "FillPath 800000FF").size(), 1u) << Joined(L);
}

TEST(SVGStyle, UrlFillStaysUnderALaterColour) {
  TSVGDoc d("<style>rect{fill:green}</style><svg width='100' height='100'><defs><linearGradient id='g'>"
            "<stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/></linearGradient></defs>"
            "<rect id='r' width='10' height='10' fill='url(#g)'/></svg>");
  auto L = d.Paint();
  auto f = Matching(L, "FillPath");
  ASSERT_EQ(f.size(), 1u) << Joined(L);
  // The style sheet rule outranks the attribute and sets green, yet the gradient named by the
  // attribute is what gets painted.
  EXPECT_NE(f[0].find("gradient"), std::string::npos) << f[0];
}

TEST(SVGStyle, StrokeOpacityZeroDrawsNoStroke) {
  TSVGDoc d("<svg width='100' height='100'><rect width='10' height='10' fill='none' stroke='red' "
            "stroke-opacity='0'/><rect width='10' height='10' fill='none' stroke='blue'/></svg>");
  auto L = d.Paint();
  auto s = Matching(L, "DrawPath");
  // The blue stroke proves that strokes are recorded, so the missing red one comes from its
  // opacity of 0.
  ASSERT_EQ(s.size(), 1u) << Joined(L);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(s[0].rfind("DrawPath FF0000FF", 0), 0u) << s[0];
}

TEST(SVGStyle, UnusableDashArraysStrokeSolid) {
  // A negative length, or a list that adds up to 0, makes no pattern that could advance along the
  // line.
  for (const char* dashes : {"5 -1", "0 0", "0"}) {
    TSVGDoc d(std::string("<svg width='100' height='100'><path id='p' d='M0 0 L10 0' stroke='red' "
                          "stroke-dasharray='") + dashes + "'/></svg>");
    d.Paint();
    auto* p = d.ById<TSVGPathElement>(u"p");
    ASSERT_NE(p, nullptr);
    TRecCanvas C;
    THtPen* pen = SVGStrokePen(C, *p->SVG(), p->SVG()->Stroke, 1);
    // The pen must still exist: a bad dash list costs the dashes, not the stroke.
    ASSERT_NE(pen, nullptr) << dashes;
    EXPECT_TRUE(pen->Dashes.empty()) << dashes;
  }
}

// The dash offset as attribute (a bare number is pixels) and as property reaches the pen in
// pixels: 15 into a 20,10 pattern starts the line with the last 5 px of a dash.
TEST(SVGStyle, DashOffsetReachesThePen) {
  for (const char* offset : {"stroke-dashoffset='15'", "style='stroke-dashoffset:15px'"}) {
    TSVGDoc d(std::string("<svg width='100' height='100'><path id='p' d='M0 0 L100 0' stroke='red' "
                          "stroke-width='4' stroke-dasharray='20,10' ") + offset + "/></svg>");
    d.Paint();
    auto* p = d.ById<TSVGPathElement>(u"p");
    ASSERT_NE(p, nullptr) << offset;
    TRecCanvas C;
    THtPen* pen = SVGStrokePen(C, *p->SVG(), p->SVG()->Stroke, 1);
    ASSERT_NE(pen, nullptr) << offset;
    // The offset is in pixels while the dashes are in pen widths, 20 / 4 = 5 and 10 / 4 = 2.5.
    // Code that combines the two has to convert one of them.
    EXPECT_FLOAT_EQ(pen->DashOffset(), 15) << offset;
    EXPECT_EQ(pen->Dashes, (TSingleArray{5, 2.5f})) << offset;  // in units of the 4 px width
  }
}

TEST(SVGStyle, AttributeValuesAddNoDeclarationsOfTheirOwn) {
  TSVGDoc d("<svg width='100' height='100'><rect id='r' width='10' height='10' fill='red;stroke:blue' "
            "font-family=\"A'; fill: green\"/></svg>");
  d.Paint();
  auto* r = d.ById<TSVGRectElement>(u"r");
  ASSERT_NE(r, nullptr);
  // The fill value is not one declaration: it is dropped, and no stroke appears.
  EXPECT_EQ(r->SVG()->Stroke, 0u);
  // The style text built from the attributes is searched as a whole, so the injected declaration
  // may not show up there even in part.
  EXPECT_EQ(r->FVirtualSelfStyle.find(u"stroke"), String::npos);
  // The family stays one CSS string.
  EXPECT_NE(r->FVirtualSelfStyle.find(u"font-family"), String::npos);
  // The quote within the value is escaped with a single backslash in the CSS text, so the string
  // ends only at the last quote and the fill after the semicolon stays part of the family name.
  EXPECT_NE(r->FVirtualSelfStyle.find(u"'A\\'; fill: green'"), String::npos) << rtl::UTF16ToUTF8(r->FVirtualSelfStyle);
  EXPECT_NE(r->SVG()->Fill, 0xFF008000u);
}

TEST(SVGStyle, SvgElementIgnoresContentOnlyAttributes) {
  TSVGDoc d("<svg width='100' height='100' fill-rule='evenodd' stop-color='red' stroke-dasharray='4' dx='5'></svg>");
  ASSERT_NE(d.Svg, nullptr);
  // Only attributes that mean something on the svg element itself go into its generated style; the
  // ones for shapes and gradient stops are left out.
  EXPECT_EQ(d.Svg->FVirtualSelfStyle.find(u"fill-rule"), String::npos);
  EXPECT_EQ(d.Svg->FVirtualSelfStyle.find(u"stop-color"), String::npos);
  EXPECT_EQ(d.Svg->FVirtualSelfStyle.find(u"stroke-dasharray"), String::npos);
}

TEST(SVGStyle, TransformLists) {
  THtMatrixData M;
  ASSERT_TRUE(ParseTransformList(u"translate(10,20) scale(2)", M));
  // The rightmost transform acts first: (1, 1) is scaled to (2, 2) and then moved to (12, 22). The
  // other order would give (22, 42).
  TPointF p = M.TransformPoint(TPointF(1, 1));
  EXPECT_FLOAT_EQ(p.X, 12);
  EXPECT_FLOAT_EQ(p.Y, 22);
  // M still holds the previous result, and each parse replaces it instead of multiplying onto it.
  ASSERT_TRUE(ParseTransformList(u"rotate(90 10 10)", M));
  p = M.TransformPoint(TPointF(20, 10));
  // Seen from the centre (10, 10) the point is at (10, 0), which a quarter turn takes to (0, 10),
  // hence (10, 20). The tolerance is there because the sine and cosine are rounded.
  EXPECT_NEAR(p.X, 10, 1e-4);
  EXPECT_NEAR(p.Y, 20, 1e-4);
  EXPECT_FALSE(ParseTransformList(u"translate(10", M));
  ASSERT_TRUE(ParseTransformList(u"scale(0)", M));
  // Parsing succeeds for a scale of 0, but the matrix flattens everything to a point and has no
  // inverse, so soundness is a separate question from syntax.
  EXPECT_FALSE(SoundMatrix(M));
  // Rotations by 135 and 315 degrees are sound.
  ASSERT_TRUE(ParseTransformList(u"rotate(135)", M));
  // The determinant is 1 for both angles although sine and cosine cancel when added, -0.707 +
  // 0.707, so a test that sums the entries would reject them.
  EXPECT_TRUE(SoundMatrix(M));
  ASSERT_TRUE(ParseTransformList(u"rotate(315)", M));
  EXPECT_TRUE(SoundMatrix(M));
}

}  // namespace
