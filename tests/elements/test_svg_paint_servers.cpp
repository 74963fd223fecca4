// Paint servers, use and image elements: gradient angles and stops, href stops, gradient
// transforms, use of an ancestor, the use element's paint for one drawing only, image sizes and
// an address that fails once.
#include <gtest/gtest.h>

#include "canvas/canvas_fmx.h"
#include "canvas/screen_canvas.h"
#include "elements/svg_paint_servers.h"
#include "svg_test_support.h"

using namespace qv;
using namespace qv::test;

// fontconfig keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The brush of the rect with id "r" (a 100 x 50 box at 0, 0).
struct TBrushOf {
  // Members are destroyed in reverse order, so the brush goes before the document it was made
  // from.
  TSVGDoc D;
  std::unique_ptr<THtBrush> B;
  // Defs has to define the server under the id g, since both the rect's fill and the brush request
  // below name it.
  explicit TBrushOf(const std::string& Defs)
      : D("<svg width='200' height='200'><defs>" + Defs + "</defs><rect id='r' width='100' height='50' "
          "fill='url(#g)'/></svg>") {
    // The document is painted before OuterRect is read, because that rect is the box the gradient
    // is measured against.
    D.Paint();
    auto* r = D.ById<TSVGRectElement>(u"r");
    TRecCanvas C;
    // B takes ownership of the returned brush. It stays null when the rect is not found or the
    // server gives no brush, so tests check it before use.
    if (r) B.reset(CreatePaintServerBrush(*r, r->OuterRect, u"#g", C));
  }
};

TEST(SVGPaintServers, LinearGradientAngles) {
  // Angles are in degrees, clockwise from straight up: left to right is 90, downward 180, right to
  // left 270. Line holds the start point in its left and top and the end point in its right and
  // bottom, so it may run backwards, as in {100, 0, 0, 0}. Fractions and percentages are shares of
  // the 100 x 50 box, so y2='1' gives 50, while userSpaceOnUse values stand as they are.
  const struct {
    const char* Attrs;
    float Angle;
    rtl::TRectF Line;
  } cases[] = {
      {"", 90, {0, 0, 100, 50}},  // no line given: the box's diagonal
      {"x1='0' x2='0' y1='0' y2='1'", 180, {0, 0, 0, 50}},
      {"x1='0%' x2='100%'", 90, {0, 0, 100, 0}},
      {"x1='1' x2='0'", 270, {100, 0, 0, 0}},
      {"gradientUnits='userSpaceOnUse' x1='10' y1='10' x2='20' y2='20'", 135, {10, 10, 20, 20}},
  };
  for (const auto& c : cases) {
    TBrushOf b(std::string("<linearGradient id='g' ") + c.Attrs +
               "><stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/></linearGradient>");
    // ASSERT leaves the whole test, so the cases after a missing brush are not run; the message
    // names the attributes at fault.
    ASSERT_NE(b.B, nullptr) << c.Attrs;
    EXPECT_EQ(b.B->Kind, hbGradient);
    EXPECT_NEAR(b.B->Angle, c.Angle, 1e-3) << c.Attrs;
    EXPECT_EQ(b.B->GradientRect, c.Line) << c.Attrs;
  }
}

TEST(SVGPaintServers, StopPositions) {
  // In the second case 0.3 follows 0.8 and is raised to 0.8, and 7 is cut to 1. The colours keep
  // their order, so two stops may share one position.
  const struct {
    const char* Stops;
    std::vector<float> Positions;
    std::vector<uint32_t> Colors;
  } cases[] = {
      {"<stop offset='0%' stop-color='#ff0000'/><stop offset='50%' stop-color='#00ff00'/>"
       "<stop offset='1' stop-color='#0000ff'/>",
       {0, 0.5f, 1}, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}},
      // A stop without an offset stands at 0 with its own colour; offsets are clamped and never
      // go back.
      {"<stop stop-color='#ff0000'/><stop offset='0.8' stop-color='#00ff00'/><stop offset='0.3' stop-color='#0000ff'/>"
       "<stop offset='7' stop-color='#000000'/>",
       {0, 0.8f, 0.8f, 1}, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000}},
      // An absolute offset is its share of the gradient's extent (100 px), at its own index.
      {"<stop offset='0' stop-color='#ff0000'/><stop offset='25px' stop-color='#00ff00'/>"
       "<stop offset='1' stop-color='#0000ff' stop-opacity='0.5'/>",
       {0, 0.25f, 1}, {0xFFFF0000, 0xFF00FF00, 0x7F0000FF}},
  };
  for (const auto& c : cases) {
    // The line spans the full width of the 100 px box, which is what turns an offset of 25px into
    // 0.25.
    TBrushOf b(std::string("<linearGradient id='g' x1='0%' x2='100%'>") + c.Stops + "</linearGradient>");
    ASSERT_NE(b.B, nullptr) << c.Stops;
    // This has to stop the test on a mismatch, because the loop indexes the brush's arrays by the
    // expected count.
    ASSERT_EQ(b.B->GradientPositions.size(), c.Positions.size()) << c.Stops;
    for (size_t i = 0; i < c.Positions.size(); ++i) {
      EXPECT_NEAR(b.B->GradientPositions[i], c.Positions[i], 1e-5) << c.Stops << " " << i;
      // Alpha is compared apart from the colour with a tolerance of one, since 0.5 * 255 = 127.5
      // may end up as 0x7F or 0x80. The other three channels must match exactly.
      EXPECT_NEAR(double(b.B->GradientColors[i] >> 24), double(c.Colors[i] >> 24), 1) << c.Stops << " " << i;
      EXPECT_EQ(b.B->GradientColors[i] & 0xFFFFFF, c.Colors[i] & 0xFFFFFF) << c.Stops << " " << i;
    }
  }
}

TEST(SVGPaintServers, StopColourForms) {
  // Want is alpha, red, green, blue from the top byte down. For hsl(120, 100%, 25%) only green is
  // present, at half strength: 0.5 * 255 rounds to 128, or 0x80.
  const struct {
    const char* Value;
    uint32_t Want;
  } cases[] = {{"hsl(120, 100%, 25%)", 0xFF008000u}, {"hsla(240, 100%, 50%, 0.5)", 0x800000FFu},
               {"rgb(0, 128, 255)", 0xFF0080FFu},    {"rgba(255, 0, 0, 0.5)", 0x80FF0000u},
               {"rgb(100%, 0%, 0%)", 0xFFFF0000u},   {"teal", 0xFF008080u}};
  for (const auto& c : cases) {
    const std::string v = c.Value;
    // Each value is tried both as a presentation attribute and inside a style attribute, as the
    // two may be parsed by different routes.
    for (const std::string& stop : {"stop-color='" + v + "'", "style='stop-color:" + v + "'"}) {
      TBrushOf b("<linearGradient id='g'><stop offset='0' " + stop +
                 "/><stop offset='1' stop-color='#000000'/></linearGradient>");
      ASSERT_NE(b.B, nullptr) << stop;
      ASSERT_EQ(b.B->GradientColors.size(), 2u) << stop;
      EXPECT_NEAR(double(b.B->GradientColors[0] >> 24), double(c.Want >> 24), 1) << stop;
      EXPECT_EQ(b.B->GradientColors[0] & 0xFFFFFF, c.Want & 0xFFFFFF) << stop;
    }
  }
}

TEST(SVGPaintServers, HrefTakesStopsKeepsOwnGeometry) {
  // The base gives stops but no line, and g gives a line but no stops. An angle of 180 shows that
  // g's own line was used, as a gradient without one has 90; the two colours can only come from
  // the base.
  TBrushOf b("<linearGradient id='base'><stop offset='0' stop-color='#ff0000'/><stop offset='1' "
             "stop-color='#0000ff'/></linearGradient><linearGradient id='g' xlink:href='#base' x1='0' y1='0' "
             "x2='0' y2='1'/>");
  ASSERT_NE(b.B, nullptr);
  EXPECT_NEAR(b.B->Angle, 180, 1e-3);
  ASSERT_EQ(b.B->GradientColors.size(), 2u);
  EXPECT_EQ(b.B->GradientColors[0], 0xFFFF0000u);
}

TEST(SVGPaintServers, NoStopsOrNoTargetPaintNothing) {
  // Here the server is found but has no stops. In the next line the rect asks for g while only x
  // is defined.
  EXPECT_EQ(TBrushOf("<linearGradient id='g'/>").B, nullptr);
  EXPECT_EQ(TBrushOf("<linearGradient id='x'><stop offset='0'/></linearGradient>").B, nullptr);
}

TEST(SVGPaintServers, GradientTransformLists) {
  // Angles are in degrees, and a positive one turns the x axis onto the y axis, which points down
  // on the screen: (1, 0) goes to (0, 1).
  THtMatrixData M = ParseSVGTransform(u"rotate(90)");
  TPointF p = M.TransformPoint(TPointF(1, 0));
  EXPECT_NEAR(p.X, 0, 1e-5);
  EXPECT_NEAR(p.Y, 1, 1e-5);
  M = ParseSVGTransform(u"scale(2, 1)");
  p = M.TransformPoint(TPointF(1, 1));
  EXPECT_FLOAT_EQ(p.X, 2);
  EXPECT_FLOAT_EQ(p.Y, 1);
  // A matrix() sets the values outright; the functions before it still apply.
  M = ParseSVGTransform(u"translate(5, 0) matrix(1 0 0 1 10 0)");
  p = M.TransformPoint(TPointF(0, 0));
  EXPECT_FLOAT_EQ(p.X, 15);
  M = ParseSVGTransform(u"matrix(1 0 0 1 10 0) translate(5, 0)");
  p = M.TransformPoint(TPointF(0, 0));
  EXPECT_FLOAT_EQ(p.X, 10);
  // A transformed line: rotate(90) about the box's origin turns left-to-right into top-to-bottom.
  TBrushOf b("<linearGradient id='g' x1='0' y1='0' x2='1' y2='0' gradientTransform='rotate(90)'>"
             "<stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/></linearGradient>");
  ASSERT_NE(b.B, nullptr);
  EXPECT_NEAR(b.B->Angle, 180, 1e-3);
}

TEST(SVGPaintServers, UseOfAnAncestorDrawsNothing) {
  TSVGDoc d("<svg width='100' height='100'><g id='a'><rect width='5' height='5' fill='red'/>"
            "<use xlink:href='#a'/></g></svg>");
  auto L = d.Paint();
  // The one fill is the rect drawn directly. Following the use would draw the group again, which
  // holds the same use, and so on without end.
  EXPECT_EQ(Matching(L, "FillPath FFFF0000").size(), 1u) << Joined(L);
}

TEST(SVGPaintServers, UseFillPaintsOnlyThatDrawing) {
  TSVGDoc d("<svg width='100' height='100'><rect id='r' width='5' height='5' fill='red'/>"
            "<use xlink:href='#r' x='10' fill='blue'/><use xlink:href='#r' x='20'/></svg>");
  // Fills are logged in document order: the rect itself, then the two uses. Each entry starts with
  // the colour and ends with the matrix, whose last two values are the translation.
  auto L = Matching(d.Paint(), "FillPath");
  // The lines below index three entries, so a different count has to end the test here.
  ASSERT_EQ(L.size(), 3u);
  EXPECT_EQ(L[0].rfind("FillPath FFFF0000", 0), 0u) << L[0];
  EXPECT_EQ(L[1].rfind("FillPath FF0000FF", 0), 0u) << L[1];
  EXPECT_NE(L[1].find(",10,0]"), std::string::npos) << L[1];  // moved by x
  EXPECT_EQ(L[2].rfind("FillPath FFFF0000", 0), 0u) << L[2];   // red again
  // The blue must not stay behind in the shared element: its own style is still red after the
  // drawing, just as the second use was.
  EXPECT_EQ(d.ById<TSVGRectElement>(u"r")->SVG()->Fill, 0xFFFF0000u);
}

TEST(SVGPaintServers, SymbolDrawsOnlyThroughUse) {
  TSVGDoc d("<svg width='100' height='100'><symbol id='s'><rect width='5' height='5' fill='red'/></symbol>"
            "<use xlink:href='#s' y='30'/></svg>");
  auto L = Matching(d.Paint(), "FillPath FFFF0000");
  // A symbol drawn in its own place would add a second fill with no translation; the single one
  // carries the y of the use.
  ASSERT_EQ(L.size(), 1u);
  EXPECT_NE(L[0].find(",0,30]"), std::string::npos) << L[0];
}

// The picture is held inline, so the tests need no file or network. They rely on its size of 200 x
// 50.
const char* kPng200x50 =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAMgAAAAyCAIAAACWMwO2AAAAcUlEQVR42u3SMQ0AAAjAsPk3DRY4OJtUwbKm4J0EGAt"
    "jYSwwFsbCWGAsjIWxwFgYC2OBsTAWxgJjYSyMBcbCWBgLjIWxMBYYC2NhLDAWxsJYYCyMhbHAWBgLY4GxMBbGAmNhLIwFxsJYGAuMhbEw"
    "FpwspYjrKyzGAcEAAAAASUVORK5CYII=";

TEST(SVGPaintServers, ImageSizeKeepsThePictureRatio) {
  // Pictures are decoded by the screen canvas's image class, the document's measuring class.
  ASSERT_NE(THtCanvasFMX::ClassRef(), nullptr);
  TSVGDoc d(std::string("<svg width='300' height='300'><image id='i' x='5' y='6' width='100' xlink:href='") +
            kPng200x50 + "'/><image id='n' xlink:href='" + kPng200x50 + "'/></svg>");
  auto L = d.Paint();
  auto* i = d.ById<TSVGImageElement>(u"i");
  auto* n = d.ById<TSVGImageElement>(u"n");
  ASSERT_TRUE(i && n);
  ASSERT_NE(i->HI, nullptr);
  // Only the width is given, so the height follows from the picture: 100 * 50 / 200 = 25, and 6 +
  // 25 = 31. The other image gives neither and takes the picture's own size.
  EXPECT_EQ(i->OuterRect, rtl::TRectF(5, 6, 105, 31));
  EXPECT_EQ(n->OuterRect, rtl::TRectF(0, 0, 200, 50));
  EXPECT_EQ(Matching(L, "DrawImage 5,6,105,31").size(), 1u) << Joined(L);
}

TEST(SVGPaintServers, FailedImageIsNotAskedAgain) {
  // Two kinds of failure: an address that leads nowhere, and an inline address whose data gives no
  // picture.
  TSVGDoc d("<svg width='300' height='300'><image id='i' width='10' height='10' xlink:href='nowhere.png'/>"
            "<image id='b' width='10' height='10' xlink:href='data:image/png;base64,AAAA'/></svg>");
  d.Paint();
  auto* i = d.ById<TSVGImageElement>(u"i");
  auto* b = d.ById<TSVGImageElement>(u"b");
  ASSERT_TRUE(i && b);
  // A failed load empties Url, so a later paint has no address left to ask for.
  EXPECT_TRUE(i->Url.empty());
  EXPECT_TRUE(b->Url.empty());
  EXPECT_TRUE(i->Tried);
  // Setting the address again asks again.
  i->SetAttribute(u"xlink:href", u"other.png");
  // Nothing has been painted since the change, so the new address is still there and counts as
  // untried.
  EXPECT_EQ(i->Url, u"other.png");
  EXPECT_FALSE(i->Tried);
}

}  // namespace

namespace {

TEST(SVGPaintServers, PatternWithAPictureIsAPictureFill) {
  ASSERT_NE(THtCanvasFMX::ClassRef(), nullptr);
  TBrushOf b(std::string("<pattern id='g'><image width='10' height='10' xlink:href='") + kPng200x50 +
             "'/></pattern>");
  ASSERT_NE(b.B, nullptr);
  EXPECT_EQ(b.B->Kind, hbImage);
  ASSERT_NE(b.B->Image, nullptr);
  // This is the width of the picture itself, not the 10 given on the image element.
  EXPECT_EQ(b.B->Image->Width, 200);
}

}  // namespace

namespace {

TEST(SVGPaintServers, ForeignHTMLIsPaintedAtItsXAndY) {
  // The box runs from 10,20 to 10 + 50, 20 + 40, which gives the clip 10,20,60,60 expected below.
  // The div is smaller, so its fill and the clip can be told apart.
  TSVGDoc d("<svg width='200' height='200'><foreignObject x='10' y='20' width='50' height='40'>"
            "<div style='width:30px;height:10px;background:#ff0000'></div></foreignObject></svg>");
  auto L = d.Paint();
  auto f = Matching(L, "FillPath FFFF0000");
  ASSERT_EQ(f.size(), 1u) << Joined(L);
  // The path stays in the foreign document's own coordinates, starting at 0,0; x and y show up
  // only in the matrix checked next.
  EXPECT_NE(f[0].find("M0,0 L30,0 L30,10 L0,10"), std::string::npos) << f[0];
  EXPECT_NE(f[0].find(",10,20]"), std::string::npos) << f[0];
  // Clipped to its box in user space.
  EXPECT_FALSE(Matching(L, "Clip 10,20,60,60").empty()) << Joined(L);
}

TEST(SVGPaintServers, ForeignContentNestingIsBounded) {
  std::string s = "<div style='width:5px;height:5px;background:#ff0000'></div>";
  for (int i = 0; i < 12; ++i)
    s = "<svg width='100' height='100'><foreignObject width='100' height='100'>" + s + "</foreignObject></svg>";
  TSVGDoc d(s);
  d.Paint();
  // The documents of foreign content, one inside the other: at most four levels are made.
  int levels = 0;
  // Each turn looks for the first foreign object in one document and then steps into the document
  // it holds. That inner document is reached through Content, not through the child list, so the
  // search stays within one level.
  THtDocument* doc = d.Doc.get();
  // The cap of 20 lies above the 12 levels written, so it ends the walk only if something else
  // goes wrong.
  while (doc && levels < 20) {
    TSVGForeignObject* fo = nullptr;
    std::vector<TElement*> stack{doc};
    while (!stack.empty() && !fo) {
      TElement* e = stack.back();
      stack.pop_back();
      fo = AsForeignObject(e);
      // Children are pushed last to first, so the first child is popped next and the search runs
      // in document order.
      for (int32_t i = e->ChildCount(); i-- > 0;) stack.push_back(e->GetChild(i));
    }
    // At the limit the foreign object still exists but holds no document, which ends the walk. The
    // outermost document is not counted as a level.
    doc = fo ? fo->Content.get() : nullptr;
    if (doc) ++levels;
  }
  EXPECT_EQ(levels, MaxForeignNesting);
}

}  // namespace
