// One DrawingML shape as an absolutely placed HTML box: CSS boxes for rectangles and ellipses,
// an svg line for connectors, SVG geometry for presets and custom shapes, transforms, fills,
// outlines, shadows, text boxes and picture fills.
#include <gtest/gtest.h>

#include "drawing_shapes.h"
#include "office/drawing/shape_library.h"
#include "office/drawing/shape_renderer.h"
#include "office/office_exceptions.h"
#include "rtl/strings.h"

namespace qv {
namespace {

// Properties become the children of xdr:spPr, and Rest follows as its siblings, which is where a
// style or a text body belongs. Tag names the outer element, so the same helper also builds
// connectors.
String Sp(const String& Properties, const String& Rest = String(), const char16_t* Tag = u"xdr:sp") {
  return u"<" + String(Tag) + u"><xdr:spPr>" + Properties + u"</xdr:spPr>" + Rest + u"</" + Tag + u">";
}

// Attributes is pasted straight after the element name, so a non-empty value has to begin with a
// space, as in the rot and flipH cases below. Positions and sizes are in EMU.
String Xfrm(const String& Attributes, int64_t X, int64_t Y, int64_t CX, int64_t CY) {
  return u"<a:xfrm" + Attributes + u"><a:off x=\"" + rtl::IntToStr(X) + u"\" y=\"" + rtl::IntToStr(Y) +
         u"\"/><a:ext cx=\"" + rtl::IntToStr(CX) + u"\" cy=\"" + rtl::IntToStr(CY) + u"\"/></a:xfrm>";
}

// At 9525 EMU to the pixel this is 952500 / 9525 = 100 by 476250 / 9525 = 50 pixels at the origin.
const String Box100x50 = Xfrm(String(), 0, 0, 952500, 476250);
// The text box that a 100 x 50 shape gets even when it has no text. Its left of 5px and width of
// 90px leave 5px free on either side of the 100px box. Tests append it to the expected outer div,
// so it has to match character for character.
const String EmptyTextBox =
    u"<div style=\"position:absolute;display:flex;flex-direction:column;left:5px;top:0px;width:90px;height:50px;"
    u"justify-content:flex-start;padding-bottom:5px;padding-left:5px;padding-right:5px;padding-top:5px;\"></div>";

// Googletest builds a new fixture for each test, so Counter starts at 0 there and then runs on
// through all Draw calls of that test. Tests with gradient or picture fills rely on this when they
// expect particular ids.
struct DrawingRenderer : ::testing::Test {
  void SetUp() override { StartShapeLibrary(); }
  std::unique_ptr<TOODocument> Doc = TestDocument();
  int32_t Counter = 0;
  String Draw(const String& XML, bool AnchorRelative = true, float X = 0, float Y = 0) {
    // The shape only points at this local tree, which therefore has to live until ShapeToHTML has
    // returned its string.
    THtXMLNode node(XML);
    TXLSXShape s(Doc.get());
    s.Node = &node;
    return ShapeToHTML(&s, true, nullptr, Counter, AnchorRelative, X, Y);
  }
};

TEST_F(DrawingRenderer, RedRectangleWithBlackOutline) {
  const String html = Draw(Sp(Box100x50 + u"<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val=\"FF0000\"/>"
                                          u"</a:solidFill><a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></a:ln>"));
  // The outline of 12700 EMU is 12700 / 9525 = 1.33 pixels wide. The box moves left and up by half
  // of that, 0.67, so that the border is centred on the shape's edge.
  EXPECT_EQ(html, u"<div class=\"shape\" style=\"position: absolute; width: 100px; height:50px;left:-0.67px;top:-0.67px;"
                  u"background: #FF0000;border: solid #000000 1.33px;\">" +
                      EmptyTextBox + u"</div>\n");
}

TEST_F(DrawingRenderer, EllipsesDashesShadowsAndTextColour) {
  const String html = Draw(Sp(Box100x50 + u"<a:prstGeom prst=\"ellipse\"/><a:noFill/><a:ln><a:solidFill><a:srgbClr val=\"00FF00\"/>"
                                          u"</a:solidFill><a:prstDash val=\"sysDot\"/></a:ln><a:effectLst><a:outerShdw dist=\"38100\">"
                                          u"<a:srgbClr val=\"808080\"/></a:outerShdw></a:effectLst>",
                              u"<xdr:style><a:fontRef idx=\"minor\"><a:srgbClr val=\"0000FF\"/></a:fontRef></xdr:style>"));
  // An outline without a width is drawn 1px wide and leaves the position at 0. The shadow distance
  // is 38100 / 9525 = 4 pixels; with no direction given, each offset takes half of it, hence 2px
  // 2px.
  EXPECT_EQ(html, u"<div class=\"shape\" style=\"position: absolute; width: 100px; height:50px;left:0px;top:0px;"
                  u"box-shadow: 2px 2px 0px #808080;color:#0000FF;border: dotted #00FF00 1px;border-radius: 50%; overflow: hidden;\">" +
                      EmptyTextBox + u"</div>\n");
}

TEST_F(DrawingRenderer, RotationInWholeDegreesAboutTheCentre) {
  // Rotation is given in 60000ths of a degree, so 5400000 is 90 degrees and the 5430000 below is
  // 90.5. Both must give the same markup because the fraction of a degree is dropped.
  const String a = Draw(Sp(Xfrm(u" rot=\"5400000\"", 0, 0, 952500, 476250) + u"<a:prstGeom prst=\"rect\"/>"));
  const String b = Draw(Sp(Xfrm(u" rot=\"5430000\"", 0, 0, 952500, 476250) + u"<a:prstGeom prst=\"rect\"/>"));
  EXPECT_EQ(a, b);
  EXPECT_NE(a.find(u"left:0px;top:0px;transform:matrix("), String::npos) << rtl::UTF16ToUTF8(a);
  EXPECT_NE(a.find(u"transform-origin:0 0;"), String::npos);
  // The centre stays where it was: (50, 25) of the unrotated box.
  const size_t m = a.find(u"matrix(");
  // Skips the seven characters of "matrix(" and takes the text up to the closing bracket.
  const String args = a.substr(m + 7, a.find(u')', m) - m - 7);
  std::vector<double> v;
  // When no comma is left, the end of the text stands in for it, so the last number is read too
  // and start then passes the size and ends the loop.
  for (size_t start = 0, comma; start <= args.size(); start = comma + 1) {
    comma = args.find(u',', start);
    if (comma == String::npos) comma = args.size();
    v.push_back(rtl::StrToFloat(StringView(args).substr(start, comma - start)));
  }
  // The checks below index up to v[5], so a wrong count has to end the test here.
  ASSERT_EQ(v.size(), 6u);
  // A CSS matrix(a,b,c,d,e,f) maps x to a*x + c*y + e and y to b*x + d*y + f. For 90 degrees that
  // is e = 75 and f = -25: the centre gives -25 + 75 = 50 and 50 - 25 = 25.
  EXPECT_NEAR(50 * v[0] + 25 * v[2] + v[4], 50, 1e-3);
  EXPECT_NEAR(50 * v[1] + 25 * v[3] + v[5], 25, 1e-3);
  EXPECT_NEAR(v[1], 1, 1e-6);  // clockwise: x turns into y
  // The text box inside is not transformed again.
  EXPECT_EQ(a.find(u"transform:", a.find(u"<div", 1)), String::npos);
  // A flip alone mirrors the box in place.
  const String f = Draw(Sp(Xfrm(u" flipH=\"1\"", 0, 0, 952500, 476250) + u"<a:prstGeom prst=\"rect\"/>"));
  // With no transform-origin written, CSS transforms about the middle of the box, which keeps a
  // mirrored shape in its place.
  EXPECT_NE(f.find(u"transform:"), String::npos);
  EXPECT_EQ(f.find(u"transform-origin"), String::npos);
}

TEST_F(DrawingRenderer, ConnectorLine) {
  const String html = Draw(Sp(Box100x50 + u"<a:prstGeom prst=\"line\"/><a:ln w=\"9525\"><a:solidFill><a:srgbClr val=\"0000FF\"/>"
                                          u"</a:solidFill><a:prstDash val=\"dash\"/></a:ln>",
                              String(), u"xdr:cxnSp"));
  // The path is a relative line across the whole box, from the top left corner by 100 and 50
  // pixels. The outline of 9525 EMU gives the stroke width 1.
  EXPECT_NE(html.find(u"<svg style=\"position:absolute;height:50px;width:100px\"><path stroke=\"#0000FF\" stroke-width=\"1\" "
                      u"stroke-dasharray=\"8\"  d=\"M0 0 l 100 50\"/></svg>"),
            String::npos)
      << rtl::UTF16ToUTF8(html);
}

TEST_F(DrawingRenderer, PresetsAsSVGWithGradientsAndNoFill) {
  const String grad = u"<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs><a:gs pos=\"100000\">"
                      u"<a:srgbClr val=\"0000FF\"/></a:gs></a:gsLst><a:lin ang=\"0\"/></a:gradFill>";
  const String star = Draw(Sp(Box100x50 + u"<a:prstGeom prst=\"star5\"><a:avLst><a:gd name=\"adj\" fmla=\"val 30000\"/></a:avLst></a:prstGeom>" + grad));
  EXPECT_NE(star.find(u"class=\"oo-shape\" shape-type=\"star5\""), String::npos) << rtl::UTF16ToUTF8(star);
  // The angle 0 runs the gradient from left to right, so only x changes. The id comes from the
  // raised Counter, and the fill has to refer to the same number.
  EXPECT_NE(star.find(u"<linearGradient id=\"1\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\">"), String::npos);
  EXPECT_NE(star.find(u"fill=\"url(#1)\""), String::npos);
  EXPECT_EQ(Counter, 1);
  // The document's adjust value changes the geometry.
  const String plain = Draw(Sp(Box100x50 + u"<a:prstGeom prst=\"star5\"/>" + grad));
  EXPECT_NE(plain.substr(plain.find(u"<path")), star.substr(star.find(u"<path")));
  EXPECT_EQ(Counter, 2);
  const String none = Draw(Sp(Box100x50 + u"<a:prstGeom prst=\"star5\"/><a:noFill/>"));
  EXPECT_NE(none.find(u"<path fill=\"none\""), String::npos);
  // A preset the library lacks draws the box and its text.
  const String unknown = Draw(Sp(Box100x50 + u"<a:prstGeom prst=\"noSuchPreset\"/>"));
  EXPECT_EQ(unknown.find(u"<svg"), String::npos);
  EXPECT_NE(unknown.find(EmptyTextBox), String::npos);
}

TEST_F(DrawingRenderer, CustomGeometryAndItsErrors) {
  // The guide g is w * 1 / 2 = 952500 / 2 = 476250 EMU, or 50 pixels, and h is 50 pixels as well.
  // The line therefore ends at 50 50.
  const String geometry = u"<a:custGeom><a:avLst/><a:gdLst><a:gd name=\"g\" fmla=\"*/ w 1 2\"/></a:gdLst><a:pathLst><a:path>"
                          u"<a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:lnTo><a:pt x=\"g\" y=\"h\"/></a:lnTo><a:close/></a:path>"
                          u"</a:pathLst></a:custGeom>";
  const String html = Draw(Sp(Box100x50 + geometry + u"<a:ln w=\"19050\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></a:ln>"));
  // The border does not move a custom geometry.
  EXPECT_NE(html.find(u"left:0px;top:0px;\">"), String::npos) << rtl::UTF16ToUTF8(html);
  EXPECT_NE(html.find(u"d=\"M0 0 50 50z \""), String::npos) << rtl::UTF16ToUTF8(html);
  // 19050 / 9525 = 2 pixels.
  EXPECT_NE(html.find(u"stroke-width=\"2px\""), String::npos);
  const String bad = u"<a:custGeom><a:gdLst><a:gd name=\"g\" fmla=\"nope 1\"/></a:gdLst><a:pathLst><a:path>"
                     u"<a:moveTo><a:pt x=\"g\" y=\"0\"/></a:moveTo></a:path></a:pathLst></a:custGeom>";
  // The unknown operator is reported by an exception that passes through ShapeToHTML to its
  // caller, so no partial markup comes back.
  EXPECT_THROW(Draw(Sp(Box100x50 + bad)), EHtOfficeException);
}

TEST_F(DrawingRenderer, PlacementAndShapesWithoutGeometry) {
  const String at = Xfrm(String(), 95250, 190500, 952500, 476250);
  // Relative to its anchor, the shape stands at the passed offsets and its own a:off is ignored.
  // Otherwise both are added: 95250 EMU are 10 pixels and 190500 are 20, which gives 3 + 10 = 13
  // and 4 + 20 = 24 below.
  EXPECT_NE(Draw(Sp(at), true, 3, 4).find(u"left:3px;top:4px;"), String::npos);
  EXPECT_NE(Draw(Sp(at), false, 3, 4).find(u"left:13px;top:24px;"), String::npos);
  // No geometry: the box and its text box.
  const String html = Draw(Sp(Box100x50, u"<xdr:txBody><a:bodyPr/><a:p><a:r><a:t>hi</a:t></a:r></a:p></xdr:txBody>"));
  EXPECT_NE(html.find(u"top:0px;\">\n<div style=\"position:absolute;"), String::npos) << rtl::UTF16ToUTF8(html);
  EXPECT_NE(html.find(u"<span style=\"\">hi</span>"), String::npos);
  // Without a:xfrm the shape has no size and stands at the offsets.
  EXPECT_NE(Draw(Sp(String()), true, 7, 8).find(u"width: 0px; height:0px;left:7px;top:8px;"), String::npos);
}

TEST_F(DrawingRenderer, OnlyShapesDrawnWithTheirOwnContentWriteParagraphs) {
  const String body = u"<xdr:txBody><a:bodyPr/><a:p><a:r><a:t>placeholder text</a:t></a:r></a:p></xdr:txBody>";
  for (const bool userDrawn : {false, true}) {
    THtXMLNode node(u"<xdr:sp><xdr:nvSpPr><xdr:nvPr" + String(userDrawn ? u" userDrawn=\"1\"" : u"") + u"/></xdr:nvSpPr>"
                    u"<xdr:spPr>" + Box100x50 + u"<a:prstGeom prst=\"rect\"/></xdr:spPr>" + body + u"</xdr:sp>");
    TXLSXShape s(Doc.get());
    s.Node = &node;
    // The second argument is false here, while Draw passes true. With false, the paragraphs appear
    // only if xdr:nvPr carries userDrawn="1"; the flex text box is written in both cases.
    const String html = ShapeToHTML(&s, false, nullptr, Counter, true, 0, 0);
    EXPECT_NE(html.find(u"display:flex"), String::npos);
    // Comparing the search result with the flag covers both directions: the text has to be there
    // when userDrawn is set and absent when it is not.
    EXPECT_EQ(html.find(u"placeholder text") != String::npos, userDrawn) << rtl::UTF16ToUTF8(html);
  }
}

TEST_F(DrawingRenderer, PictureFillsOfPresets) {
  TTestShape s(Doc.get(), u"<p:sp><p:spPr>" + Box100x50 + u"<a:prstGeom prst=\"roundRect\"/><a:srcRect l=\"25000\" r=\"25000\"/>"
                          u"</p:spPr><p:blipFill><a:blip r:embed=\"rId1\"/></p:blipFill></p:sp>");
  const String html = ShapeToHTML(&s, true, nullptr, Counter, true, 0, 0);
  EXPECT_NE(html.find(u"<pattern id=\"img1\""), String::npos) << rtl::UTF16ToUTF8(html);
  // Cropping 25 percent from the left and from the right leaves half of the picture. To fill the
  // shape it is drawn 1 / 0.5 = 2 shape widths wide and moved left by 0.25 * 2 = 0.5.
  EXPECT_NE(html.find(u"xlink:href=\"data:image/png;base64,AA==\" x=\"-0.5\" width=\"2\""), String::npos);
  EXPECT_EQ(Counter, 1);
}

}  // namespace
}  // namespace qv
