// The basic shapes: geometry from attributes, hit tests of filled and stroked shapes, path data
// of polygons, rectangles, clip paths on every shape, and what never draws.
#include <gtest/gtest.h>

#include "svg_test_support.h"

using namespace qv;
using namespace qv::test;

namespace {

TEST(SVGShapes, StrokedRectIsHitOnlyOnItsBand) {
  TSVGDoc d("<svg width='200' height='200'><rect id='s' x='10' y='10' width='50' height='50' fill='none' "
            "stroke='black' stroke-width='4'/><rect id='n' x='100' y='10' width='50' height='50' fill='none'/>"
            "<rect id='f' x='10' y='100' width='50' height='50' fill='red'/></svg>");
  // Content gets its style at the first paint, and the hits depend on fill and stroke, so painting
  // has to come before the questions.
  d.Paint();
  auto* s = d.ById<TSVGRectElement>(u"s");
  auto* n = d.ById<TSVGRectElement>(u"n");
  auto* f = d.ById<TSVGRectElement>(u"f");
  ASSERT_TRUE(s && n && f);
  // The stroke lies half on each side of the edge: with x = 10 and a width of 4 the left band runs
  // from 8 to 12. So 9 and 11.5 hit, while 7 misses.
  EXPECT_TRUE(s->ContainsPoint(9, 30));    // on the band, outside the geometry
  EXPECT_TRUE(s->ContainsPoint(11.5f, 30));
  EXPECT_FALSE(s->ContainsPoint(35, 35));  // the unfilled inside
  EXPECT_FALSE(s->ContainsPoint(7, 30));   // beyond half the width
  EXPECT_FALSE(n->ContainsPoint(120, 30)); // neither fill nor stroke
  EXPECT_TRUE(f->ContainsPoint(35, 125));
  // The filled rect ends at x = 60 and has no stroke, so nothing widens it.
  EXPECT_FALSE(f->ContainsPoint(61, 125));
}

TEST(SVGShapes, CircleAndEllipseHits) {
  TSVGDoc d("<svg width='200' height='200'><circle id='c' cx='50' cy='50' r='10' fill='red'/>"
            "<ellipse id='e' cx='100' cy='100' rx='20' ry='10' fill='none' stroke='red' stroke-width='2'/></svg>");
  d.Paint();
  auto* c = d.ById<TSVGCircleElement>(u"c");
  auto* e = d.ById<TSVGEllipseElement>(u"e");
  ASSERT_TRUE(c && e);
  // The box is the centre plus and minus the radius, 50 - 10 to 50 + 10, and does not depend on a
  // stroke.
  EXPECT_EQ(c->OuterRect, rtl::TRectF(40, 40, 60, 60));
  EXPECT_TRUE(c->ContainsPoint(50, 50));
  // The distance from the centre is the root of 9 * 9 + 9 * 9, about 12.7, which is more than the
  // radius of 10.
  EXPECT_FALSE(c->ContainsPoint(41, 41));  // in the box, outside the circle
  EXPECT_TRUE(e->ContainsPoint(120, 100));  // on the outline
  EXPECT_FALSE(e->ContainsPoint(100, 100)); // the unfilled inside
}

TEST(SVGShapes, LineIsHitWithinFourPixels) {
  TSVGDoc d("<svg width='200' height='200'><line id='d' x1='0' y1='0' x2='100' y2='100' stroke='red'/>"
            "<line id='h' x1='0' y1='150' x2='100' y2='150' stroke='red'/></svg>");
  d.Paint();
  auto* a = d.ById<TSVGLineElement>(u"d");
  auto* h = d.ById<TSVGLineElement>(u"h");
  ASSERT_TRUE(a && h);
  // The distance is measured at right angles to the line: (50, 52) is about 1.4 away and (50, 60)
  // about 7.1. The second point lies within the line's bounding box, so a box test alone would
  // wrongly accept it.
  EXPECT_TRUE(a->ContainsPoint(50, 52));
  EXPECT_FALSE(a->ContainsPoint(50, 60));
  // A horizontal line has a box of no height, so without the widening nothing beside it could be
  // hit.
  EXPECT_TRUE(h->ContainsPoint(50, 151.5f));  // anywhere in the widened box
  EXPECT_FALSE(h->ContainsPoint(50, 155));
}

TEST(SVGShapes, PolygonPathDataAndPathHits) {
  TSVGDoc d("<svg width='200' height='200'><polygon id='p' points='0,0 10,0 10,10' fill='red'/>"
            "<path id='q' d='M20 20 L60 20 L60 60' fill='none' stroke='blue' stroke-width='6'/></svg>");
  auto L = d.Paint();
  auto fills = Matching(L, "FillPath FFFF0000");
  ASSERT_EQ(fills.size(), 1u) << Joined(L);
  // The points list names three corners only; the closing Z is added when the polygon is turned
  // into path data.
  EXPECT_NE(fills[0].find("M0,0 L10,0 L10,10 Z"), std::string::npos) << fills[0];
  // The polygon is looked up as a path element, so both tags share the hit test of that class.
  auto* p = d.ById<TSVGPathElement>(u"p");
  auto* q = d.ById<TSVGPathElement>(u"q");
  ASSERT_TRUE(p && q);
  // The hypotenuse runs along y = x, and the filled side is where y is smaller. (2, 8) is in the
  // bounding box but across that line.
  EXPECT_TRUE(p->ContainsPoint(8, 2));
  EXPECT_FALSE(p->ContainsPoint(2, 8));
  EXPECT_TRUE(q->ContainsPoint(40, 22));   // within half the stroke of the first segment
  // This point lies on the straight line from the last point back to the first, so a stroke that
  // closed the path by itself would hit it.
  EXPECT_FALSE(q->ContainsPoint(40, 40));  // the unfilled inside of the open path
}

TEST(SVGShapes, RectRadiusTakesTheOtherAndStaysInHalfTheSide) {
  TSVGDoc d("<svg width='200' height='200'><rect id='a' width='40' height='20' rx='5'/>"
            "<rect id='b' width='40' height='20' ry='50'/></svg>");
  d.Paint();
  auto* a = d.ById<TSVGRectElement>(u"a");
  auto* b = d.ById<TSVGRectElement>(u"b");
  ASSERT_TRUE(a && b);
  // A missing radius copies the given one, and the limit is applied afterwards. For b both start
  // at 50 and end at 40 / 2 = 20 and 20 / 2 = 10; limiting ry first would have made rx 10 as well.
  EXPECT_FLOAT_EQ(a->RX, 5);
  EXPECT_FLOAT_EQ(a->RY, 5);
  EXPECT_FLOAT_EQ(b->RX, 20);
  EXPECT_FLOAT_EQ(b->RY, 10);
}

TEST(SVGShapes, ClipPathsApplyToEveryShape) {
  TSVGDoc d("<svg width='200' height='200'><clipPath id='c'><rect width='50' height='50'/></clipPath>"
            "<rect width='100' height='100' fill='red' clip-path='url(#c)'/>"
            "<circle cx='50' cy='50' r='40' fill='red' clip-path='url(#c)'/>"
            "<ellipse cx='50' cy='50' rx='40' ry='20' fill='red' clip-path='url(#c)'/>"
            "<path d='M0 0 L90 90' stroke='red' clip-path='url(#c)'/></svg>");
  auto L = d.Paint();
  // One clip is recorded for each of the four shapes, rather than one shared by them all.
  EXPECT_EQ(Matching(L, "ClipPath M0,0 L50,0 L50,50 L0,50").size(), 4u) << Joined(L);
}

TEST(SVGShapes, DefsClipPathsAndSymbolsNeverDraw) {
  TSVGDoc d("<svg width='200' height='200'><defs><rect width='10' height='10' fill='red'/></defs>"
            "<clipPath id='c'><rect width='10' height='10' fill='red'/></clipPath>"
            "<symbol id='s'><rect width='10' height='10' fill='red'/></symbol></svg>");
  // Every shape here is red and none is outside a definition, so a single red fill would mean that
  // one of the three containers was drawn.
  auto L = d.Paint();
  EXPECT_TRUE(Matching(L, "FillPath FFFF0000").empty()) << Joined(L);
}

TEST(SVGShapes, AxisAlignedPathIsFilledAsARectangle) {
  TSVGDoc d("<svg width='200' height='200'><path id='p' d='M10 10 H50 V30 H10 Z' fill='red'/></svg>");
  auto L = d.Paint();
  auto* p = d.ById<TSVGPathElement>(u"p");
  ASSERT_NE(p, nullptr);
  // The flag is read after Paint. H and V change one coordinate each, so the four corners form an
  // upright rectangle.
  EXPECT_TRUE(p->IsRect);
  auto f = Matching(L, "FillPath FFFF0000");
  ASSERT_EQ(f.size(), 1u) << Joined(L);
  // A path recognised as a rectangle is still recorded as a path fill with its corners written
  // out.
  EXPECT_NE(f[0].find("M10,10 L50,10 L50,30 L10,30"), std::string::npos) << f[0];
}

TEST(SVGShapes, StatsCountKindsAndPoints) {
  TSVGDoc d("<svg width='200' height='200'><g><path d='M0 0 L1 1 L2 2'/><polyline points='0,0 1,1'/>"
            "<text>t</text></g></svg>");
  d.Paint();
  TSVGStats S;
  d.Svg->GetStats(S);
  // The group, path, polyline and text make four. The svg that is asked does not count itself, and
  // the characters inside the text element are not counted either.
  EXPECT_EQ(S.Elements, 4);
  EXPECT_EQ(S.Paths, 1);
  EXPECT_EQ(S.Polylines, 1);
  EXPECT_EQ(S.Texts, 1);
  // The path gives 3 points and the polyline 2; this is a lower bound, so extra stored points are
  // allowed.
  EXPECT_GE(S.Points, 5);
}

}  // namespace

namespace {

TEST(SVGShapes, CrispEdgesTurnsSmoothingOffForThePath) {
  TSVGDoc d("<svg width='100' height='100'><path d='M0 0 L10 5 L0 9 Z' fill='red' shape-rendering='crispEdges'/>"
            "<path d='M0 0 L10 5 L0 9 Z' fill='blue'/></svg>");
  auto L = d.Paint();
  std::string all = Joined(L);
  size_t off = all.find("Smoothing off"), red = all.find("FillPath FFFF0000"), on = all.find("Smoothing on"),
         blue = all.find("FillPath FF0000FF");
  ASSERT_NE(off, std::string::npos) << all;
  // The positions in the joined record must rise: smoothing goes off before the red fill and comes
  // back on before the blue one, so the setting does not leak into the next path.
  EXPECT_LT(off, red);
  EXPECT_LT(red, on);
  EXPECT_LT(on, blue);
}

TEST(SVGShapes, SwitchDrawsAllItsChildren) {
  TSVGDoc d("<svg width='100' height='100'><switch><rect width='5' height='5' fill='red'/>"
            "<rect width='5' height='5' fill='blue' requiredFeatures='x'/></switch></svg>");
  auto L = d.Paint();
  // No child is chosen over another: both are painted, and requiredFeatures does not hold the
  // second one back.
  EXPECT_EQ(Matching(L, "FillPath FFFF0000").size(), 1u) << Joined(L);
  EXPECT_EQ(Matching(L, "FillPath FF0000FF").size(), 1u) << Joined(L);
}

TEST(SVGShapes, ShapesInTransformedGroupsAreAmongTheElementsAtAPoint) {
  TSVGDoc d("<svg width='100' height='100'><g transform='translate(50,0)'>"
            "<rect id='r' width='20' height='20' fill='red'/></g></svg>");
  auto L = d.Paint();
  auto f = Matching(L, "FillPath FFFF0000");
  ASSERT_EQ(f.size(), 1u) << Joined(L);
  EXPECT_NE(f[0].find(",50,0]"), std::string::npos) << f[0];
  // In its own coordinates the rect ends at x = 20, so (55, 5) finds it only when the shift of the
  // group is undone, giving (5, 5).
  TRef<IHtNodeList> hits = d.Doc->ElementsFromPoint(55, 5);
  bool rect = false;
  // The list can hold nodes other than the rect, so each one is checked for being an element and
  // not text before its id is read.
  for (int32_t i = 0; i < hits->GetCount(); ++i)
    if (TElement* e = AsElement(hits->GetNode(i)); e && !e->IsText() && e->GetAttribute(u"id") == u"r") rect = true;
  EXPECT_TRUE(rect);
}

TEST(SVGShapes, TextBetweenTheTagsOfGroupsAndShapesMakesNoNodes) {
  TSVGDoc d("<svg width='100' height='100'>\n<g id='g'>\n  <rect id='r' width='5' height='5'> x </rect>\n  stray\n</g>"
            "<defs id='d'>\n <linearGradient id='l'>\n <stop offset='0'/>\n</linearGradient>\n</defs>"
            "<text id='t' y='10'>ab<tspan>cd</tspan><a>ef</a></text></svg>");
  auto L = d.Paint();
  // The ids stand for a group, a shape, a defs and a gradient. Both the blanks and the words x and
  // stray between their tags must leave no text node.
  for (const char16_t* id : {u"g", u"r", u"d", u"l"}) {
    auto* e = d.ById<TElement>(id);
    ASSERT_NE(e, nullptr);
    for (int32_t i = 0; i < e->ChildCount(); ++i) EXPECT_FALSE(e->GetChild(i)->IsText()) << rtl::UTF16ToUTF8(id);
  }
  // Only the rect is left, so child indexes in a group count elements alone.
  EXPECT_EQ(d.ById<TElement>(u"g")->ChildCount(), 1);
  // Text, tspan and link keep theirs; the text and its tspan draw it.
  TElement* a = d.Find<TElement>(u"a");
  ASSERT_TRUE(a && a->ChildCount() == 1);
  EXPECT_TRUE(a->GetChild(0)->IsText());
  std::string drawn;
  // The prefix with its blank is 11 characters long and each run holds two letters. Joining them
  // also checks the order, and shows that ef stays in the tree without being drawn.
  for (const std::string& l : Matching(L, "DrawString ")) drawn += l.substr(11, 2);
  EXPECT_EQ(drawn, "abcd") << Joined(L);
}

}  // namespace
