/*
 * Checks the SVG that TOOShape::AsSVG writes for presets and for custom geometry: paths, fills,
 * strokes, arcs, pictures and the text rectangle. Preset fetches a definition's text from the
 * process-wide library, Draw turns such text into SVG and parses the result back, and Paths picks
 * the path elements from that tree. Tests thus compare either the literal markup or single
 * attributes. Picture ids come from a counter that the caller may share between drawings.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/geometry_colour.h"
#include "markup/colour_values.h"
#include "office/drawing/oo_shape.h"
#include "office/drawing/shape_library.h"
#include "office/office_exceptions.h"
#include "rtl/strings.h"

namespace qv {
namespace {

// Keeps the literal markup beside its parsed tree. The node pointers that Paths returns point into
// Tree, so they are valid only as long as the Drawn they came from.
struct Drawn {
  String SVG;
  std::unique_ptr<THtXMLNode> Tree;
};

// Gives an empty string for a name the library does not have. Preset definitions use no namespace
// prefix, so callers pass an empty Prefix to Draw along with this text.
String Preset(const String& Name) {
  StartShapeLibrary();
  const THtXMLNode* def = GetShapeLibrary()->ShapeDefinition(Name);
  return def ? def->Code() : String();
}

// Prefix is the namespace prefix of the geometry's elements: empty for presets and "a:" for
// geometry written as in a document. The crop values are in 1/100000 of the picture's size. An
// exception thrown while drawing reaches the test, which the error case relies on.
Drawn Draw(const String& XML, const String& Prefix, float W, float H, const String& Fill, const String& Stroke = u"#000000",
           uint8_t Dash = 0, const String& Text = String(), int32_t* Counter = nullptr, float CropL = 0, float CropT = 0,
           float CropR = 0, float CropB = 0) {
  TOOShape s(XML, Prefix);
  int32_t own = 0;
  Drawn d;
  // Both branches of the conditional are lvalues, so AsSVG counts up either the caller's counter
  // or the local one. Without a shared counter, ids start afresh for each drawing.
  d.SVG = s.AsSVG(0, 0, W, H, Fill, Stroke, u"1px", Counter ? *Counter : own, CropL, CropT, CropR, CropB, String(), Text, Dash);
  d.Tree = std::make_unique<THtXMLNode>(d.SVG);
  return d;
}

// Looks at the direct children of the svg element only, in document order, which is also the order
// of the geometry's path list.
std::vector<const THtXMLNode*> Paths(const THtXMLNode* svg) {
  std::vector<const THtXMLNode*> r;
  for (int32_t i = 0; i < svg->GetCount(); ++i)
    if (svg->GetNode(i)->Tag() == u"path") r.push_back(svg->GetNode(i));
  return r;
}

TEST(DrawingSVG, RectAt100By50) {
  const Drawn d = Draw(Preset(u"rect"), String(), 100, 50, u"#FF0000");
  // Without text, the foreignObject gets a centred table cell with a non-breaking space. With
  // text, as in the next drawing, the caller's markup takes the place of that cell.
  EXPECT_EQ(d.SVG,
            u"<svg style=\"\" class=\"oo-shape\" shape-type=\"rect\" shape-fill=\"#FF0000\" shape-stroke=\"#000000\" "
            u"width=\"100\" height=\"50\" >"
            u"<path fill=\"#FF0000\" stroke=\"#000000\" stroke-width=\"1px\" d=\"M0 0 100 0 100 50 0 50z \"/>"
            u"<foreignObject x=\"0\" y=\"0\" width=\"100\" height=\"50\"><div style=\"width:100%;height:100%;"
            u"text-align:center;display:table-cell;vertical-align:middle\">&nbsp;</div></foreignObject></svg>");
  const Drawn t = Draw(Preset(u"rect"), String(), 100, 50, u"red", String(), 0, u"<div>x</div>");
  EXPECT_NE(t.SVG.find(u"<foreignObject x=\"0\" y=\"0\" width=\"100\" height=\"50\" ><div>x</div></foreignObject>"), String::npos);
  // An empty stroke colour is written as "none", while the stroke width stays in the markup.
  EXPECT_NE(t.SVG.find(u"stroke=\"none\" stroke-width=\"1px\""), String::npos);
}

TEST(DrawingSVG, PathFillModesAndStrokes) {
  // Three paths for three rules: a fill mode that shades the shape's colour, a path that takes no
  // fill, and one that switches off its outline but keeps its fill.
  const String geom = u"<g><pathLst><path fill=\"darkenLess\"><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"w\" y=\"h\"/></lnTo></path>"
                      u"<path fill=\"none\"><moveTo><pt x=\"0\" y=\"0\"/></moveTo></path>"
                      u"<path stroke=\"false\" fill=\"lighten\"><moveTo><pt x=\"0\" y=\"0\"/></moveTo></path></pathLst></g>";
  const Drawn d = Draw(geom, String(), 10, 10, u"#808080");
  const auto p = Paths(d.Tree.get());
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0]->GetAttribute(u"fill"), TOOShape::PathFillColor(u"#808080", u"darkenLess"));
  EXPECT_EQ(p[0]->GetAttribute(u"fill"), ColorToHTML(DarkenColor(ParseColor(u"#808080"), 10)));
  // Rules out that the helper and the drawing agree merely because both left the colour as it was.
  EXPECT_NE(p[0]->GetAttribute(u"fill"), u"#808080");
  EXPECT_EQ(p[1]->GetAttribute(u"fill"), u"none");
  EXPECT_EQ(p[2]->GetAttribute(u"stroke"), u"none");
  EXPECT_EQ(p[2]->GetAttribute(u"stroke-width"), u"1px");
  EXPECT_EQ(p[0]->GetAttribute(u"stroke"), u"#000000");
  // The mode "norm" keeps the colour text. The "Less" modes shift the colour by 10 and the plain
  // ones by 20, and an unknown mode gives the colour back unshaded.
  EXPECT_EQ(TOOShape::PathFillColor(u"#808080", u"norm"), u"#808080");
  EXPECT_EQ(TOOShape::PathFillColor(u"#000000", u"lightenLess"), ColorToHTML(LightenColor(ParseColor(u"#000000"), 10)));
  EXPECT_EQ(TOOShape::PathFillColor(u"#000000", u"lighten"), ColorToHTML(LightenColor(ParseColor(u"#000000"), 20)));
  EXPECT_EQ(TOOShape::PathFillColor(u"#808080", u"darken"), ColorToHTML(DarkenColor(ParseColor(u"#808080"), 20)));
  EXPECT_EQ(TOOShape::PathFillColor(u"#808080", u"other"), ColorToHTML(ParseColor(u"#808080")));
}

TEST(DrawingSVG, OwnCoordinateSpaceAndCommands) {
  // Each case holds one path element and the d attribute it must give on a 200 x 100 shape. A path
  // without w and h counts in EMU, so 9525 is one pixel. A path with its own size is scaled: 21600
  // of 21600 units across becomes 200 pixels, and the same down becomes 100.
  const struct {
    const char16_t* Path;
    const char16_t* D;
  } cases[] = {
      // 21600 x 21600 space on a 200 x 100 shape: the far corner is the shape's corner.
      {u"<path w=\"21600\" h=\"21600\"><moveTo><pt x=\"0\" y=\"0\"/></moveTo><lnTo><pt x=\"21600\" y=\"21600\"/></lnTo></path>",
       u"M0 0 200 100"},
      // A zero width keeps the scale 1 as a zero height does.
      {u"<path w=\"0\" h=\"0\"><moveTo><pt x=\"9525\" y=\"19050\"/></moveTo></path>", u"M1 2"},
      // Close after a move, and a second close, write nothing.
      {u"<path><moveTo><pt x=\"0\" y=\"0\"/></moveTo><close/><lnTo><pt x=\"9525\" y=\"0\"/></lnTo><close/><close/></path>",
       u"M0 0 1 0z "},
      // Damaged commands are skipped: a move or line without a point, curves short of points.
      {u"<path><moveTo/><lnTo/><quadBezTo><pt x=\"1\" y=\"1\"/></quadBezTo><cubicBezTo/><moveTo><pt x=\"0\" y=\"0\"/></moveTo></path>",
       u"M0 0"},
      {u"<path><quadBezTo><pt x=\"9525\" y=\"0\"/><pt x=\"19050\" y=\"9525\"/></quadBezTo></path>", u"Q 1 0 2 1 "},
      {u"<path><cubicBezTo><pt x=\"9525\" y=\"0\"/><pt x=\"19050\" y=\"0\"/><pt x=\"28575\" y=\"9525\"/></cubicBezTo></path>",
       u"C 1 0 ,2 0 ,3 1 "},
      // A result beyond 2^31 EMU is clamped, never written as inf.
      {u"<path><moveTo><pt x=\"99999999999999\" y=\"0\"/></moveTo></path>", u"M225457.59 0"},
  };
  // For the clamped case, the expected number fits the largest float below 2^31: 2147483520 / 9525
  // = 225457.59.
  for (const auto& c : cases) {
    const Drawn d = Draw(String(u"<g><pathLst>") + c.Path + u"</pathLst></g>", String(), 200, 100, u"red");
    const auto p = Paths(d.Tree.get());
    // Has to stop the test on a wrong count, because p[0] is read next.
    ASSERT_EQ(p.size(), 1u) << rtl::UTF16ToUTF8(c.Path);
    EXPECT_EQ(p[0]->GetAttribute(u"d"), c.D) << rtl::UTF16ToUTF8(c.Path);
  }
}

TEST(DrawingSVG, ArcsAndNonFiniteGuides) {
  // A circle from its leftmost point: radius 50 x 50 px, start 180 degrees, a full turn.
  const String full = u"<g><pathLst><path><moveTo><pt x=\"0\" y=\"476250\"/></moveTo>"
                      u"<arcTo wR=\"476250\" hR=\"476250\" stAng=\"10800000\" swAng=\"21600000\"/></path></pathLst></g>";
  const Drawn d = Draw(full, String(), 100, 100, u"red");
  const String path = Paths(d.Tree.get())[0]->GetAttribute(u"d");
  // SVG leaves out an arc whose end equals its start, so a full turn is written as two half arcs:
  // first to the opposite point 100 50, then back to 0 50. The second set of arc values needs no
  // command letter of its own.
  EXPECT_EQ(path, u"M0 50A50 50 0 1 1 100 50 50 50 0 1 1 0 50 ");
  // The same turn the other way round: two half arcs too, not one arc back to its own start.
  const String back = u"<g><pathLst><path><moveTo><pt x=\"0\" y=\"476250\"/></moveTo>"
                      u"<arcTo wR=\"476250\" hR=\"476250\" stAng=\"10800000\" swAng=\"-21600000\"/></path></pathLst></g>";
  // The negative swing turns the sweep flag to 0, while the two end points stay the same. The
  // temporary Drawn lives until the end of the full expression, so the node pointer is still valid
  // when its attribute is read.
  EXPECT_EQ(Paths(Draw(back, String(), 100, 100, u"red").Tree.get())[0]->GetAttribute(u"d"),
            u"M0 50A50 50 0 1 0 100 50 50 50 0 1 0 0 50 ");
  // In a path with coordinates of its own, an angle is seen there: 225 degrees on an ellipse of
  // 50 x 25 path units lands at (27.64, 27.64) of a 100 x 100 path, drawn twice as wide.
  const String own = u"<g><pathLst><path w=\"100\" h=\"100\"><moveTo><pt x=\"0\" y=\"50\"/></moveTo>"
                     u"<arcTo wR=\"50\" hR=\"25\" stAng=\"10800000\" swAng=\"2700000\"/></path></pathLst></g>";
  // The start at 180 degrees puts the centre at (50, 50). Towards 225 degrees the ellipse is 31.62
  // units away from it, that is 22.36 along each axis, which gives 27.64. Only x is doubled for
  // the 200 pixel width: 55.28 across, and a radius of 100.
  EXPECT_EQ(Paths(Draw(own, String(), 200, 100, u"red").Tree.get())[0]->GetAttribute(u"d"),
            u"M0 50A100 25 0 0 1 55.2786 27.6393 ");
  // A quarter arc: sweep flag 1, small arc.
  const String quarter = u"<g><pathLst><path><moveTo><pt x=\"0\" y=\"476250\"/></moveTo>"
                         u"<arcTo wR=\"476250\" hR=\"476250\" stAng=\"10800000\" swAng=\"5400000\"/></path></pathLst></g>";
  const Drawn q = Draw(quarter, String(), 100, 100, u"red");
  // From 180 degrees a swing of 90 ends at 270, and because y grows downwards that is the point
  // above the centre, 50 0.
  EXPECT_EQ(Paths(q.Tree.get())[0]->GetAttribute(u"d"), u"M0 50A50 50 0 0 1 50 0 ");
  // A guide at tan 90 degrees is not finite: the arc is not drawn, nothing is inf or NaN.
  const String bad = u"<a:custGeom><a:gdLst><a:gd name=\"t\" fmla=\"tan 1000 5400000\"/><a:gd name=\"z\" fmla=\"*/ 1 1 0\"/>"
                     u"<a:gd name=\"n\" fmla=\"sqrt -1\"/></a:gdLst><a:pathLst><a:path><a:moveTo><a:pt x=\"t\" y=\"n\"/></a:moveTo>"
                     u"<a:arcTo wR=\"10000\" hR=\"10000\" stAng=\"0\" swAng=\"at2 0 0\"/><a:lnTo><a:pt x=\"t\" y=\"t\"/></a:lnTo>"
                     u"</a:path></a:pathLst></a:custGeom>";
  const Drawn b = Draw(bad, u"a:", 100, 100, u"red");
  // The search is case-sensitive, so both spellings of NaN are looked for. The whole markup is
  // searched, not just the path data.
  EXPECT_EQ(b.SVG.find(u"inf"), String::npos);
  EXPECT_EQ(b.SVG.find(u"nan"), String::npos);
  EXPECT_EQ(b.SVG.find(u"NaN"), String::npos);
}

TEST(DrawingSVG, PictureFills) {
  int32_t counter = 0;
  // Passing the counter makes the pattern id predictable: it is raised to 1 and the id becomes
  // img1. In the pattern the picture is measured in shape sizes, so a width of 1 covers the shape.
  const Drawn a = Draw(Preset(u"rect"), String(), 40, 20, u"data:image/png;base64,AAAA", String(), 0, String(), &counter);
  EXPECT_EQ(counter, 1);
  EXPECT_NE(a.SVG.find(u"<defs><pattern id=\"img1\" patternUnits=\"userSpaceOnUse\" patternContentUnits=\"objectBoundingBox\" "
                       u"width=\"40\" height=\"20\"><image xlink:href=\"data:image/png;base64,AAAA\" x=\"0\" width=\"1\" "
                       u"height=\"1\" y=\"0\"/></pattern></defs>"),
            String::npos);
  EXPECT_EQ(Paths(a.Tree.get())[0]->GetAttribute(u"fill"), u"url(#img1)");
  // The quote in this address has to come out as an entity, otherwise it would end the href
  // attribute early.
  const Drawn c = Draw(Preset(u"rect"), String(), 40, 20, u"data:x\"y", String(), 0, String(), &counter, 25000, 0, 25000, 0);
  EXPECT_EQ(counter, 2);
  EXPECT_NE(c.SVG.find(u"pattern id=\"img2\""), String::npos);
  // A quarter is cropped on the left and on the right, so half of the picture stays. It is drawn 1
  // / 0.5 = 2 widths wide and starts at -0.25 * 2 = -0.5; top and bottom are not cropped and keep
  // 0 and 1.
  EXPECT_NE(c.SVG.find(u"xlink:href=\"data:x&quot;y\" x=\"-0.5\" width=\"2\" height=\"1\" y=\"0\""), String::npos);
  // A file reference draws no fill and leaves no link.
  const Drawn f = Draw(Preset(u"rect"), String(), 40, 20, u"./media/image1.png", String(), 0, String(), &counter);
  // The counter stays at 2 because no pattern was written.
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(f.SVG.find(u"media"), String::npos);
  EXPECT_EQ(Paths(f.Tree.get())[0]->GetAttribute(u"fill"), u"none");
}

TEST(DrawingSVG, DefinitionFillAndDashes) {
  // A fill may also be a finished gradient definition. It is copied in front of the paths, and its
  // id attribute is what the path's fill refers to.
  const Drawn d = Draw(Preset(u"rect"), String(), 40, 20, u"<linearGradient id=\"g7\"/>", String(), 3);
  EXPECT_NE(d.SVG.find(u"><linearGradient id=\"g7\"/><path "), String::npos);
  const auto p = Paths(d.Tree.get());
  EXPECT_EQ(p[0]->GetAttribute(u"fill"), u"url(#g7)");
  // Indexed by the dash style. A null entry means that no stroke-dasharray is written, as for
  // style 0 and for style 5.
  const char16_t* dashes[] = {nullptr, u"8", u"1", u"8,1,1,1", u"8,1,1,1,1,1", nullptr};
  for (uint8_t s = 0; s < 6; ++s) {
    const Drawn e = Draw(Preset(u"rect"), String(), 40, 20, u"red", u"blue", s);
    const auto q = Paths(e.Tree.get());
    // A missing attribute reads as an empty string, which is why a null entry is compared with
    // String().
    EXPECT_EQ(q[0]->GetAttribute(u"stroke-dasharray"), dashes[s] ? String(dashes[s]) : String()) << int(s);
  }
}

TEST(DrawingSVG, CustomGeometryAndTextRectangle) {
  // The adjust value reaches the drawing in two steps: adj is 952500 EMU, and x is adj + 0 - 0. It
  // then serves as both the path's start and the left edge of the text rectangle.
  const String geom = u"<a:custGeom><a:avLst><a:gd name=\"adj\" fmla=\"val 952500\"/></a:avLst>"
                      u"<a:gdLst><a:gd name=\"x\" fmla=\"+- adj 0 0\"/></a:gdLst><a:rect l=\"x\" t=\"0\" r=\"w\" b=\"h\"/>"
                      u"<a:pathLst><a:path><a:moveTo><a:pt x=\"x\" y=\"0\"/></a:moveTo></a:path></a:pathLst></a:custGeom>";
  const Drawn d = Draw(geom, u"a:", 300, 200, u"red", String(), 0, u"<p>t</p>");
  // The shape type is the tag of the geometry's root, prefix included.
  EXPECT_NE(d.SVG.find(u"shape-type=\"a:custGeom\""), String::npos);
  EXPECT_EQ(Paths(d.Tree.get())[0]->GetAttribute(u"d"), u"M100 0");
  // The left edge is 952500 / 9525 = 100 pixels, which leaves 300 - 100 = 200 for the width.
  EXPECT_NE(d.SVG.find(u"<foreignObject x=\"100\" y=\"0\" width=\"200\" height=\"200\" ><p>t</p>"), String::npos);
  // An unknown operator leaves the drawing call.
  EXPECT_THROW(Draw(u"<a:custGeom><a:pathLst><a:path><a:moveTo><a:pt x=\"q\" y=\"0\"/></a:moveTo></a:path></a:pathLst>"
                    u"<a:gdLst><a:gd name=\"q\" fmla=\"bad 1\"/></a:gdLst></a:custGeom>",
                    u"a:", 10, 10, u"red"),
               EHtOfficeException);
  // Without a path list: neither paths nor text.
  EXPECT_EQ(Draw(u"<g/>", String(), 10, 10, u"red").SVG.find(u"foreignObject"), String::npos);
}

TEST(DrawingSVG, EveryPresetDrawsParsableFiniteSVG) {
  StartShapeLibrary();
  const THtXMLNode* root = GetShapeLibrary()->Root();
  for (int32_t i = 0; i < root->GetCount(); ++i) {
    const THtXMLNode* def = root->GetNode(i);
    if (def->Tag().empty()) continue;
    const Drawn d = Draw(def->Code(), String(), 200, 100, u"#4472C4", u"#000000", 0, u"<div>x</div>");
    const std::string name = rtl::UTF16ToUTF8(def->Tag());
    // The tag can be read only if the markup parsed, so this also checks that the output is well
    // formed.
    EXPECT_EQ(d.Tree->Tag(), u"svg") << name;
    // An empty list would let the loop below pass without looking at anything.
    EXPECT_FALSE(Paths(d.Tree.get()).empty()) << name;
    for (const auto* p : Paths(d.Tree.get())) {
      const String path = p->GetAttribute(u"d");
      EXPECT_EQ(path.find(u"nan"), String::npos) << name;
      EXPECT_EQ(path.find(u"inf"), String::npos) << name;
    }
  }
}

}  // namespace
}  // namespace qv
