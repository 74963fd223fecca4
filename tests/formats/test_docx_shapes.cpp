// Word-processing shapes of the DOCX reader: box, transform, outline, fills, geometry and text.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "docx_fixture.h"
#include "formats/word/docx_pictures.h"

namespace {

using qv::String;

// Test failures stream narrow text, so UTF-16 results are turned into UTF-8 before they are
// printed.
std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// Starts with a space so that it can directly follow an element name, as it does after <wps:wsp,
// <wpg:wgp and <a:theme.
const std::string kNS =
    " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
    " xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// An inch has 914400 EMU and 96 CSS pixels, and 914400 / 96 = 9525.
constexpr int64_t kPx = 9525;  // EMU in a CSS pixel

// A wps:wsp of W x H pixels at (X, Y) with the given xfrm attributes and further spPr, style and
// bodyPr content, holding the text Text when it is not empty.
std::string Shape(const std::string& SpPr, const std::string& Extra = std::string(), const std::string& Text = std::string(),
                  int64_t W = 100, int64_t H = 50, const std::string& XfrmAttrs = std::string()) {
  // The offset is fixed at 10 by 20 pixels, which is where the expected left:10px;top:20px comes
  // from. XfrmAttrs is joined to the element name, so it must begin with a space. The default
  // width of 100 becomes cx 952500.
  std::string s = "<wps:wsp" + kNS + "><wps:spPr><a:xfrm" + XfrmAttrs + "><a:off x=\"" + std::to_string(10 * kPx) + "\" y=\"" +
                  std::to_string(20 * kPx) + "\"/><a:ext cx=\"" + std::to_string(W * kPx) + "\" cy=\"" + std::to_string(H * kPx) +
                  "\"/></a:xfrm>" + SpPr + "</wps:spPr>" + Extra;
  // Text goes into the XML unchanged, so a caller has to escape it first.
  if (!Text.empty()) s += "<wps:txbx><w:txbxContent><w:p><w:r><w:t>" + Text + "</w:t></w:r></w:p></w:txbxContent></wps:txbx>";
  return s + "</wps:wsp>";
}

std::string InParagraph(const std::string& Inner) { return "<w:p><w:r>" + Inner + "</w:r></w:p>"; }

const std::string kTheme =
    "<?xml version=\"1.0\"?><a:theme" + kNS + "><a:themeElements><a:fmtScheme>"
    "<a:fillStyleLst><a:solidFill><a:srgbClr val=\"112233\"/></a:solidFill>"
    "<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:schemeClr val=\"phClr\"/></a:gs><a:gs pos=\"100000\"><a:srgbClr val=\"FFFFFF\"/></a:gs></a:gsLst>"
    "<a:lin ang=\"5400000\"/></a:gradFill></a:fillStyleLst>"
    "<a:lnStyleLst><a:ln w=\"9525\"><a:solidFill><a:srgbClr val=\"AAAAAA\"/></a:solidFill></a:ln>"
    "<a:ln w=\"38100\"><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill><a:prstDash val=\"dash\"/></a:ln></a:lnStyleLst>"
    "</a:fmtScheme></a:themeElements></a:theme>";

// Extra is taken by value because the theme is appended to it. Every document converted here has
// the theme, whether or not its shape refers to it.
String Convert(const std::string& Body, std::vector<qvtest::TZipEntryDesc> Extra = {}) {
  Extra.push_back({"word/theme/theme1.xml", kTheme, true});
  return docxfix::Load(docxfix::Package(docxfix::DocumentXML(Body), Extra))->AsHTML();
}

// The style text of the first shape div.
String ShapeStyle(const String& Html) {
  const String open = u"<div class=\"shape\" style=\"";
  const size_t at = Html.find(open);
  // A readable text makes a failed search print that the shape itself is absent.
  if (at == String::npos) return u"(no shape)";
  const size_t from = at + open.size();
  return Html.substr(from, Html.find(u'"', from) - from);
}

// The search goes on one character after the start of each match, so overlapping matches count
// too: "aa" occurs twice in "aaa". The shape tests use it to show that a text is written exactly
// once.
size_t Occurrences(const String& Html, const String& Text) {
  size_t n = 0;
  for (size_t at = Html.find(Text); at != String::npos; at = Html.find(Text, at + 1)) ++n;
  return n;
}

const std::string kRect = "<a:prstGeom prst=\"rect\"/>";

// Padding is 5px on a side that has no inset. rot is in 60000ths of a degree: 5400000 is 90
// degrees, and cosine 0 with sine 1 gives matrix(0,1,-1,0,0,0). In the inset case the left is
// 95250 / 9525 = 10px, the top is 0, the unreadable "x" counts as 0 and the absent bottom keeps
// 5px, so the CSS order top, right, bottom, left reads 0 0 5 10.
TEST(DOCXShapes, BoxPaddingAndTransforms) {
  struct TCase {
    std::string XfrmAttrs, Body;
    const char16_t* Has;
    const char16_t* Lacks;
  } cases[] = {
      {"", "", u"left:10px;top:20px;width: 100px; height:50px;padding:5px 5px 5px 5px;", u"transform"},
      {" flipH=\"1\"", "", u"transform: scale(-1,1);", nullptr},
      {" flipV=\"true\"", "", u"transform: scale(1,-1);", nullptr},
      {" rot=\"5400000\"", "", u"transform:matrix(0,1,-1,0,0,0);", nullptr},
      {"", "<wps:bodyPr lIns=\"95250\" tIns=\"0\" rIns=\"x\"/>", u"padding:0px 0px 5px 10px;", nullptr},
      {"", "<wps:bodyPr vert=\"eaVert\"/>", u"writing-mode:vertical-rl;", nullptr},
      {"", "<wps:bodyPr vert=\"vert270\"/>", u"writing-mode:vertical-lr;", nullptr},
  };
  for (const TCase& c : cases) {
    const String style = ShapeStyle(Convert(InParagraph(Shape(kRect, c.Body, "", 100, 50, c.XfrmAttrs))));
    EXPECT_NE(style.find(c.Has), String::npos) << c.XfrmAttrs << c.Body << " -> " << U8(style);
    if (c.Lacks) {
      EXPECT_EQ(style.find(c.Lacks), String::npos) << U8(style);
    }
  }
}

TEST(DOCXShapes, PositionedAbsolutelyOnlyInsideAGroup) {
  const String alone = ShapeStyle(Convert(InParagraph(Shape(kRect))));
  // rfind with position 0 can match only at index 0, so this tests that the style starts with the
  // position declaration.
  EXPECT_EQ(alone.rfind(u"position:relative;", 0), 0u) << U8(alone);
  const String grouped = ShapeStyle(Convert(InParagraph("<wpg:wgp" + kNS + ">" + Shape(kRect) + "</wpg:wgp>")));
  EXPECT_EQ(grouped.rfind(u"position:absolute;", 0), 0u) << U8(grouped);
}

TEST(DOCXShapes, EllipseInCSSWithFillOutlineAndRadius) {
  const std::string spPr =
      "<a:prstGeom prst=\"ellipse\"/><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
      "<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill></a:ln>";
  const String html = Convert(InParagraph(Shape(spPr, "", "Inside")));
  const String style = ShapeStyle(html);
  const size_t bg = style.find(u"background:#");
  ASSERT_NE(bg, String::npos) << U8(style);
  EXPECT_NE(style.find(u";border:solid #"), String::npos) << U8(style);
  // 12700 EMU is one point, or 12700 / 9525 = 1.33 pixels, which is written with one decimal.
  EXPECT_NE(style.find(u" 1.3px;border-radius:50%;overflow:hidden;"), String::npos) << U8(style);
  // "background:" has 11 characters, so the seven taken here are the # and its six digits.
  // Lowering them accepts either case.
  EXPECT_EQ(rtl::AsciiLowerCase(style.substr(bg + 11, 7)), u"#ff0000") << U8(style);
  EXPECT_EQ(Occurrences(html, u"Inside"), 1u);
  EXPECT_EQ(html.find(u"<svg"), String::npos) << "rectangles and ellipses are CSS boxes";
}

TEST(DOCXShapes, LineIsAnSVGPathOfTheBox) {
  const std::string spPr = "<a:prstGeom prst=\"line\"/><a:ln w=\"19050\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill><a:prstDash val=\"dash\"/></a:ln>";
  const String html = Convert(InParagraph(Shape(spPr, "", "", 100, 0)));
  EXPECT_NE(html.find(u"d=\"M0 0 l 100 0\""), String::npos) << U8(html);
  // The outline is 19050 / 9525 = 2 pixels wide, and the dash of 8 expected below is four times
  // that width.
  EXPECT_NE(html.find(u"stroke-width=\"2\""), String::npos) << U8(html);
  EXPECT_NE(html.find(u"stroke-dasharray=\"8\""), String::npos) << U8(html);
  // A zero-height box gets no size.
  EXPECT_EQ(ShapeStyle(html).find(u"width:"), String::npos);
}

TEST(DOCXShapes, CustomGeometryIsMovedByHalfTheLineAndHoldsTheTextOnce) {
  const std::string spPr =
      "<a:custGeom><a:pathLst><a:path w=\"100\" h=\"100\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>"
      "<a:lnTo><a:pt x=\"100\" y=\"100\"/></a:lnTo></a:path></a:pathLst></a:custGeom>"
      "<a:ln w=\"19050\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></a:ln>";
  const String html = Convert(InParagraph(Shape(spPr, "", "Caption")));
  // The line is 19050 / 9525 = 2 pixels wide, so the box moves left and up by half of it: from 10
  // to 9 and from 20 to 19.
  EXPECT_NE(ShapeStyle(html).find(u"left:9px;top:19px;"), String::npos) << U8(ShapeStyle(html));
  EXPECT_EQ(Occurrences(html, u"Caption"), 1u) << U8(html);
  // These positions in ascending order show that the caption lies within the foreignObject of the
  // drawing, not beside it.
  const size_t svg = html.find(u"<svg"), foreign = html.find(u"<foreignObject"), text = html.find(u"Caption");
  ASSERT_NE(svg, String::npos);
  ASSERT_NE(foreign, String::npos);
  EXPECT_LT(svg, foreign);
  EXPECT_LT(foreign, text);
  EXPECT_LT(text, html.find(u"</svg>"));
}

// A preset found in the library is drawn and leaves its name in shape-type. An unknown name gives
// no drawing, but the text of the shape must still appear.
TEST(DOCXShapes, PresetFromTheLibraryAndUnknownPreset) {
  const String star = Convert(InParagraph(Shape("<a:prstGeom prst=\"star5\"><a:avLst/></a:prstGeom>", "", "Star")));
  EXPECT_NE(star.find(u"shape-type=\"star5\""), String::npos) << U8(star);
  EXPECT_EQ(Occurrences(star, u"Star"), 1u);
  const String unknown = Convert(InParagraph(Shape("<a:prstGeom prst=\"noSuchShape\"/>", "", "Kept")));
  EXPECT_EQ(unknown.find(u"<svg"), String::npos);
  EXPECT_EQ(Occurrences(unknown, u"Kept"), 1u) << U8(unknown);
}

TEST(DOCXShapes, GradientOfAnSVGShapeIsAnSVGDefinition) {
  const std::string grad =
      "<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs><a:gs pos=\"100000\"><a:srgbClr val=\"0000FF\"/></a:gs>"
      "</a:gsLst><a:lin ang=\"5400000\"/></a:gradFill>";
  // The whole page is lowered, the gradient's id included, so the definition and the reference to
  // it still match. The patterns below must be lower case.
  const String html = rtl::AsciiLowerCase(Convert(InParagraph(Shape("<a:prstGeom prst=\"star5\"/>" + grad))));
  const size_t def = html.find(u"<lineargradient id=\"docxgrad");
  ASSERT_NE(def, String::npos) << U8(html);
  // The text <lineargradient id=" has 20 characters, so the id starts here.
  const size_t idFrom = def + 20;
  const String id = html.substr(idFrom, html.find(u'"', idFrom) - idFrom);
  EXPECT_NE(html.find(u"x1=\".5\" y1=\"0\" x2=\".5\" y2=\"1\""), String::npos) << "a quarter turn runs top to bottom: " << U8(html);
  EXPECT_NE(html.find(u"<stop offset=\"0%\" stop-color=\"#ff0000\"/><stop offset=\"100%\" stop-color=\"#0000ff\"/>"), String::npos);
  EXPECT_NE(html.find(u"fill=\"url(#" + id + u")\""), String::npos) << U8(id) << " " << U8(html);
}

TEST(DOCXShapes, LineReferenceColourFromTheReferenceOrTheTheme) {
  // Index 0 picks no theme line. The empty a:ln then takes the reference's own colour and is drawn
  // solid and 1px wide.
  const std::string own = "<wps:style><a:lnRef idx=\"0\"><a:srgbClr val=\"123456\"/></a:lnRef></wps:style>";
  const String a = ShapeStyle(Convert(InParagraph(Shape(kRect + "<a:ln/>", own))));
  EXPECT_NE(rtl::AsciiLowerCase(a).find(u"border:solid #123456 1px;"), String::npos) << U8(a);
  // The theme's second line has a fixed green and no phClr, so 123456 is not used. Its dash and
  // its width of 38100 / 9525 = 4 pixels come along.
  const std::string second = "<wps:style><a:lnRef idx=\"2\"><a:srgbClr val=\"123456\"/></a:lnRef></wps:style>";
  const String b = ShapeStyle(Convert(InParagraph(Shape(kRect + "<a:ln/>", second))));
  EXPECT_NE(rtl::AsciiLowerCase(b).find(u"border:dashed #00ff00 4px;"), String::npos) << U8(b);
  // An index past the theme's list gives no line.
  const std::string past = "<wps:style><a:lnRef idx=\"9\"><a:srgbClr val=\"123456\"/></a:lnRef></wps:style>";
  EXPECT_EQ(ShapeStyle(Convert(InParagraph(Shape(kRect + "<a:ln/>", past)))).find(u"border"), String::npos);
}

// Stop positions are in 1000ths of a percent, so 50000 is 50%. The expected CSS angle is the
// file's angle plus 180 degrees: 2700000 / 60000 = 45 becomes 225deg, the theme's 90 becomes
// 270deg, and 0 becomes 180deg, written as "to bottom". A circle is centred on the left and top of
// fillToRect, here 20% 80%, or on center without one. In the last case ABCDEF replaces the theme's
// phClr.
TEST(DOCXShapes, FillsFromTheShapeOrTheTheme) {
  struct TCase {
    std::string SpPr, Style;
    const char16_t* Has;
  } cases[] = {
      {"<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs><a:gs pos=\"100000\"><a:srgbClr val=\"0000FF\"/></a:gs></a:gsLst>"
       "<a:path path=\"circle\"/></a:gradFill>",
       "", u"background:radial-gradient(circle at center,#ff0000 0%,#0000ff 100%);"},
      {"<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs><a:gs pos=\"50000\"><a:srgbClr val=\"0000FF\"/></a:gs></a:gsLst>"
       "<a:path path=\"circle\"><a:fillToRect l=\"20000\" t=\"80000\"/></a:path></a:gradFill>",
       "", u"radial-gradient(circle at 20% 80%,#ff0000 0%,#0000ff 50%)"},
      {"<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs><a:gs pos=\"100000\"><a:srgbClr val=\"0000FF\"/></a:gs></a:gsLst>"
       "<a:lin ang=\"0\"/></a:gradFill>",
       "", u"background:linear-gradient(to bottom,#ff0000 0%,#0000ff 100%);"},
      {"<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs></a:gsLst><a:lin ang=\"2700000\"/></a:gradFill>", "",
       u"linear-gradient(225deg,#ff0000 0%)"},
      {"", "<wps:style><a:fillRef idx=\"1\"/></wps:style>", u"background:#112233;"},
      {"", "<wps:style><a:fillRef idx=\"2\"><a:srgbClr val=\"ABCDEF\"/></a:fillRef></wps:style>",
       u"background:linear-gradient(270deg,#abcdef 0%,#ffffff 100%);"},
  };
  for (const TCase& c : cases) {
    const String style = rtl::AsciiLowerCase(ShapeStyle(Convert(InParagraph(Shape(kRect + c.SpPr, c.Style)))));
    EXPECT_NE(style.find(c.Has), String::npos) << c.SpPr << c.Style << " -> " << U8(style);
  }
  // An explicit noFill wins over a fillRef that would otherwise paint 112233.
  EXPECT_EQ(ShapeStyle(Convert(InParagraph(Shape(kRect + "<a:noFill/>", "<wps:style><a:fillRef idx=\"1\"/></wps:style>")))).find(u"background"),
            String::npos);
}

// The Id has to match the r:embed value of the blip fills. Target is copied unchanged, so a quote
// in it is passed as &quot; by the caller. Type is no real relationship type, and the picture is
// still expected to be found.
std::string Rels(const std::string& Target) {
  return "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"t\" Target=\"" + Target + "\"/></Relationships>";
}

// Builds the document itself instead of calling Convert, because FEmbedImages is set before
// loading. True makes the picture a data URL, false a lazily loaded link to the part.
String PictureFilled(const std::string& Target, bool AsData, const std::string& BlipFill, const std::string& Bytes = "PICTURE") {
  qv::StartEngine();
  auto d = std::make_unique<qv::TDOCXDocument>();
  d->FEmbedImages = AsData;
  const std::string zip = docxfix::Package(docxfix::DocumentXML(InParagraph(Shape(kRect + BlipFill))),
                                           {{"word/_rels/document.xml.rels", Rels(Target), true}, {"word/" + Target, Bytes, false}});
  d->LoadFromBytes(qv::TBytes(zip.begin(), zip.end()));
  return d->AsHTML();
}

TEST(DOCXShapes, PictureFillSourcesAreSafe) {
  const std::string blip = "<a:blipFill><a:blip r:embed=\"rId1\"/></a:blipFill>";
  const String lazy = PictureFilled("media/a&quot;b.png", false, blip);
  // The quote in the part's name has to be written as &quot;, since a bare one would end the src
  // attribute.
  EXPECT_NE(lazy.find(u"loading=\"lazy\" src=\"word/media/a&quot;b.png\"/>"), String::npos) << U8(lazy);
  EXPECT_NE(lazy.find(u"<img style=\"position:absolute;max-width:100%;max-height:100%;width:100px;height:50px;"), String::npos);
  const String data = PictureFilled("media/p.png", true, blip);
  // UElDVFVSRQ== is base64 for the seven default bytes PICTURE. The media type takes the file
  // extension in capitals.
  EXPECT_NE(data.find(u"src=\"data:image/PNG;base64,UElDVFVSRQ==\"/>"), String::npos) << U8(data);
  // An extension that is not plain letters and digits never becomes part of the media type.
  const String odd = PictureFilled("media/p.p;x\"", true, blip);
  EXPECT_NE(odd.find(u"src=\"data:image/bitmap;base64,"), String::npos) << U8(odd);
  // A relationship that is missing writes no picture.
  const String missing = PictureFilled("media/p.png", true, "<a:blipFill><a:blip r:embed=\"rId7\"/></a:blipFill>");
  EXPECT_EQ(missing.find(u"<img"), String::npos);
}

TEST(DOCXShapes, MetafilePictureFillIsAnSVGInTheBox) {
  std::ifstream f(docxfix::CorpusFolder().parent_path() / "emf" / "SimpleEMF_mac.emf", std::ios::binary);
  // A file that cannot be opened gives an empty string, and the test is then skipped, not failed.
  const std::string emf = f ? std::string(std::istreambuf_iterator<char>(f), {}) : std::string();
  if (emf.empty()) GTEST_SKIP() << "corpus not present";
  const String html = PictureFilled("media/p.emf", false, "<a:blipFill><a:blip r:embed=\"rId1\"/></a:blipFill>", emf);
  const size_t svg = html.find(u"<svg");
  ASSERT_NE(svg, String::npos) << U8(html.substr(0, 600));
  EXPECT_NE(html.find(u"position: absolute;", svg), String::npos);
  EXPECT_EQ(html.find(u"<img"), String::npos);
}

TEST(DOCXShapes, CroppedPictureFillAndOpacity) {
  const String html = PictureFilled("media/p.png", false,
                                    "<a:blipFill><a:blip r:embed=\"rId1\"><a:alphaModFix amt=\"50000\"/></a:blip>"
                                    "<a:srcRect l=\"10000\" t=\"20000\"/></a:blipFill>");
  // The crop removes 10% of 100 = 10px at the left and 20% of 50 = 10px at the top. The image
  // grows by that to 110 by 60 and is shifted by -10px each way, so the outer div's
  // overflow:hidden cuts the strip off. An amount of 50000 is 50%, hence opacity .5.
  EXPECT_NE(html.find(u"<div style=\"position:absolute;max-width:100%;max-height:100%;overflow:hidden;width:100px;height:50px;\">"
                      u"<img style=\"position:relative;left:-10px;top:-10px;width:110px;height:60px;opacity:.5;"),
            String::npos)
      << U8(html);
}

TEST(DOCXShapes, HostileSizesAndLongGeometryStayBounded) {
  // Extents far beyond any page stay within the engine's length limit.
  const String huge = ShapeStyle(Convert(InParagraph(Shape(kRect, "", "", int64_t(1) << 40, int64_t(1) << 40))));
  EXPECT_EQ(huge.find(u"e+"), String::npos) << U8(huge);
  // A custom geometry of many commands is drawn in one pass.
  std::string path = "<a:custGeom><a:pathLst><a:path w=\"1000\" h=\"1000\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>";
  for (int i = 0; i < 100000; ++i) path += "<a:lnTo><a:pt x=\"" + std::to_string(i % 1000) + "\" y=\"5\"/></a:lnTo>";
  path += "</a:path></a:pathLst></a:custGeom>";
  const String html = Convert(InParagraph(Shape(path)));
  EXPECT_NE(html.find(u"</svg></div>"), String::npos);
  // Ten thousand gradient stops make one gradient with every stop.
  std::string stops;
  // The positions run from 0 to 99990, or 0% to 99.99%, so no two stops share one.
  for (int i = 0; i < 10000; ++i) stops += "<a:gs pos=\"" + std::to_string(i * 10) + "\"><a:srgbClr val=\"FF0000\"/></a:gs>";
  const String g = ShapeStyle(Convert(InParagraph(Shape(kRect + "<a:gradFill><a:gsLst>" + stops + "</a:gsLst></a:gradFill>"))));
  // A comma follows the percent sign of each stop except the last, so 10000 stops give 9999
  // matches.
  EXPECT_EQ(Occurrences(g, u"%,") + 1, 10000u);
}

}  // namespace
