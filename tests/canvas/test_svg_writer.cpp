/*
 * Pins the exact text that THtSVGWriter builds for path data, numbers, whole elements and stroke
 * attributes. Calls are chained on a fresh writer and the full buffer is compared with a literal,
 * so every space and omitted attribute counts. The writer carries state between calls: it
 * remembers the last path letter and leaves it out when the next command can share it. Stroke data
 * comes either as colour, width and dashes or from a THtPen.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "canvas/svg_writer.h"

using namespace qv;

namespace {

// Narrows each UTF-16 unit to one char, which is faithful only while the output is ASCII, as it is
// in these tests.
std::string U8(const THtSVGWriter& w) {
  const String s = w.AsString();
  return std::string(s.begin(), s.end());
}

}  // namespace

TEST(SVGWriter, PathCommandsShareLetters) {
  THtSVGWriter a;
  // SVG reads pairs after an M as absolute lines, so neither LineTo needs an L.
  a.Move(0, 0).LineTo(10, 0).LineTo(10, 10).Z();
  EXPECT_EQ(U8(a), "M0 0 10 0 10 10z ");
  THtSVGWriter b;
  // Relative lines along an axis shrink to h or v: (0, 10) becomes v10.
  b.Move(0, 0).LineRel(10, 0).LineRel(0, 10).LineRel(-10, 0).Z();
  EXPECT_EQ(U8(b), "M0 0h10 v10 h-10 z ");
  THtSVGWriter c;
  // A bare pair after m would mean a line, so the second m has to be written.
  c.MoveRel(5, 5).MoveRel(5, 5);
  EXPECT_EQ(U8(c), "m5 5 m5 5 ");
  THtSVGWriter d;
  d.Com(u'c').F(1).Com(u'c').F(2);
  EXPECT_EQ(U8(d), "c1 2");
  THtSVGWriter e;
  e.LineRel(0, 0).h(3).HRel(1).V(2).VRel(-1).Arc(5, 6, 0, 1, 0, 7, 8);
  EXPECT_EQ(U8(e), "h0 H3 h1 V2 v-1 A5 6 0 1 0 7 8 ");
  EXPECT_TRUE(THtSVGWriter().Empty());
  EXPECT_FALSE(e.Empty());
}

TEST(SVGWriter, Numbers) {
  struct Case {
    float x, y;
    const char* text;
  } moves[] = {{1.005f, 2, "M1 2"}, {0.5f, -0.5f, "M.5 -.5"}, {-0.001f, 0, "M0 0"}, {NAN, INFINITY, "M0 0"}};
  for (const Case& c : moves) {
    THtSVGWriter w;
    // Coordinates keep two decimals: 1.005f is stored just below 1.005 and gives 1, -0.001 loses
    // its sign, and NaN or infinity becomes 0.
    w.Move(c.x, c.y);
    EXPECT_EQ(U8(w), c.text);
  }
  THtSVGWriter w;
  w.F(1.23456f).s(u" ").FS(-0.25f).s(u"|").FS(2.00004f);
  EXPECT_EQ(U8(w), "1.235 -.25 |2 ");
}

TEST(SVGWriter, StringsForgetTheCommand) {
  THtSVGWriter w;
  // s() adds raw text, after which the next command writes its letter even where it could have
  // been shared.
  w.Move(1, 1).s(u"|").LineTo(2, 2);
  EXPECT_EQ(U8(w), "M1 1|L2 2");
  // Elements appended through the builder keep the remembered letter.
  THtSVGWriter p;
  p.Move(1, 1).EndPath().LineTo(2, 2);
  EXPECT_EQ(U8(p), "M1 1\"/>2 2");
}

TEST(SVGWriter, Elements) {
  THtSVGWriter r;
  r.Rect(1, 2, 3, 4, 0, 0, 0, u"", 2, 3, u"");
  EXPECT_EQ(U8(r), "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" rx=\"2\" ry=\"3\"/>");
  THtSVGWriter r2;
  // Colours are 0xAARRGGBB: full alpha is dropped, while 0x80000000 puts its alpha last as
  // #00000080. The extra attributes are pasted as they stand, hence the leading space.
  r2.Rect(0, 0, 1, 1, 0xFFFF0000, 0x80000000, 1.5f, u"opacity:.5", 0, 0, u" id=\"a\"");
  EXPECT_EQ(U8(r2),
            "<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\" fill=\"#ff0000\" stroke=\"#00000080\" "
            "stroke-width=\"1.5\" style=\"opacity:.5\" id=\"a\"/>");
  THtSVGWriter b;
  b.BeginPath(0, 0xFF00FF00, 0, u"", true, u"fill=\"url(#g)\"").Move(0, 0).EndPath();
  EXPECT_EQ(U8(b), "<path  stroke=\"#00ff00\" shape-rendering=\"crispEdges\" fill=\"url(#g)\" d=\"M0 0\"/>");
  THtSVGWriter b2;
  // A zero fill is written as "none" for this path, whereas Rect and Ellipse leave the attribute
  // out.
  b2.BeginPath(0, 0, 0.333f, u"a:b", false, u"");
  EXPECT_EQ(U8(b2), "<path  fill=\"none\" stroke-width=\".33\" style=\"a:b\"  d=\"");
  THtSVGWriter p;
  p.Path(u"M0 0\"", 0xFF0000FF, 0, 0);
  EXPECT_EQ(U8(p), "<path  fill=\"#0000ff\"  d=\"M0 0&quot;\"/>");
  THtSVGWriter l;
  l.Line(0, 1, 2, 3, 0xFF000000, 2).Circle(5, 6, 7, 0xFFFFFFFF, 0, 0).Ellipse(1, 2, 3, 4, 0, 0, 0);
  EXPECT_EQ(U8(l),
            "<line x1=\"0\" y1=\"1\" x2=\"2\" y2=\"3\" stroke=\"#000000\" stroke-width=\"2\"/>"
            "<circle r=\"7\" cx=\"5\" cy=\"6\" fill=\"#ffffff\"/>"
            "<ellipse rx=\"3\" ry=\"4\" cx=\"1\" cy=\"2\"/>");
  THtSVGWriter t;
  t.Text(1.5f, 2, u"middle", u"a<b & c", u"font-size:3px", u"rotate(5)", u"class=\"k\"");
  EXPECT_EQ(U8(t),
            "<text x=\"1.5 \" y=\"2 \" text-anchor=\"middle\" style=\"font-size:3px\" transform=\"rotate(5)\" "
            "class=\"k\">a&lt;b &amp; c</text>");
  THtSVGWriter s;
  s.Stroke(0xFF123456, 0.5f);
  EXPECT_EQ(U8(s), " stroke=\"#123456\" stroke-width=\".5\"");
}

TEST(SVGWriter, StrokeAttributes) {
  // Dashes round to whole numbers with halves to even, so 1.5 and 2.5 both give 2.
  EXPECT_EQ(THtSVGWriter::StrokeStyle(0xFF102030, 1.255f, hpsDash, {3.4f, 1.5f, 2.5f}),
            u"stroke=\"#102030\" stroke-width=\"1.25\" stroke-dasharray=\"3,2,2\"");
  // An empty dash list falls back to the pattern of the pen style.
  EXPECT_EQ(THtSVGWriter::StrokeStyle(0x80102030, 2, hpsDashDot, {}),
            u"stroke=\"#10203080\" stroke-width=\"2\" stroke-dasharray=\"8,1,1,1\"");
  EXPECT_EQ(THtSVGWriter::StrokeStyleCSS(0xFF000000, 0.5f, hpsDot, {}),
            u"stroke:#000000; stroke-width:.5; stroke-dasharray:1;");
  EXPECT_EQ(THtSVGWriter::StrokeStyleCSS(0xFF000000, 1, hpsClear, {}), u"stroke:#000000; stroke-width:1;");
  THtPen pen(0xFFFF0000, 1.5f);
  pen.SetStyle(hpsDashDotDot);
  THtSVGWriter w;
  w.Stroke(pen);
  EXPECT_EQ(U8(w), " stroke=\"#ff0000\" stroke-width=\"1.5\" stroke-dasharray=\"8,1,1,1,1,1\"");
  THtCustomPath p;
  p.MoveTo(0, 0);
  p.LineTo(5, 0);
  THtSVGWriter sp;
  sp.StrokePath(p, pen);
  EXPECT_EQ(U8(sp),
            "<path fill=\"none\" stroke=\"#ff0000\" stroke-width=\"1.5\" stroke-dasharray=\"8,1,1,1,1,1\" "
            "d=\"M0 0h5 \"/>");
  // A pen's own pattern (kept in units of its width) and its offset in pixels.
  THtPen own(0xFF000000, 4);
  own.SetDashes({20, 10});
  own.SetDashOffset(15);
  THtSVGWriter o;
  o.Stroke(own);
  EXPECT_EQ(U8(o), " stroke=\"#000000\" stroke-width=\"4\" stroke-dasharray=\"20,10\" stroke-dashoffset=\"15\"");
  THtSVGWriter op;
  op.StrokePath(p, own);
  EXPECT_NE(U8(op).find(" stroke-dasharray=\"20,10\" stroke-dashoffset=\"15\" d=\"M0 0h5 \"/>"), std::string::npos)
      << U8(op);
}
