// One slide as HTML: master and layout backgrounds and decorations, placeholder inheritance,
// groups in child coordinates, hidden shapes, alternate content and colours.
#include <gtest/gtest.h>

#include <string>

#include "pptx_fixture.h"

using namespace pptxfix;
using qv::String;

namespace {

// Backgrounds, shapes and groups get distinct colours, texts or boxes, so that a plain search in
// the HTML tells which of them was drawn, where and in what order. Most tests render the whole
// deck with HTML(d); those that need one slide or its objects load the document and call AsHTML on
// the slide. Lengths are EMU, 9525 to the pixel, and a shape given an empty transform has no box
// of its own. The last two tests check limits on group depth and slide count.
std::string Fill(const std::string& Hex) { return "<a:solidFill><a:srgbClr val=\"" + Hex + "\"/></a:solidFill>"; }
std::string Bg(const std::string& Hex) { return "<p:bg><p:bgPr>" + Fill(Hex) + "</p:bgPr></p:bg>"; }

// With showMasterSp off, the first slide loses the master's background and decoration and also the
// layout's shape, but keeps the layout's background and its own shape. SlideAttrs has one entry,
// so the second slide stays at the default and serves as the comparison.
TEST(PPTXSlide, ShowMasterShapesOff) {
  TDeck d;
  d.MasterBg = Bg("111111");
  d.Master = "<p:sp><p:nvSpPr><p:cNvPr id=\"5\" name=\"deco\"/><p:cNvSpPr/><p:nvPr userDrawn=\"1\"/></p:nvSpPr><p:spPr>" +
             Xfrm(0, 0, 95250, 95250) + "<a:prstGeom prst=\"rect\"/>" + Fill("222222") + "</p:spPr></p:sp>";
  d.LayoutBg = Bg("333333");
  d.Layout = Shape("", Xfrm(0, 0, 95250, 95250), "", "<a:prstGeom prst=\"rect\"/>" + Fill("444444"));
  d.Slides = {Shape("", Xfrm(0, 0, 95250, 95250), Para("own"), "<a:prstGeom prst=\"rect\"/>" + Fill("555555")),
              Shape("", "", Para("other"))};
  d.SlideAttrs = {" showMasterSp=\"0\""};
  const std::string html = HTML(d);
  // Slide ids count from zero, so slide1 starts the second slide and everything before it belongs
  // to the first.
  const size_t second = html.find("id=\"slide1\"");
  ASSERT_NE(second, std::string::npos);
  const std::string first = html.substr(0, second), rest = html.substr(second);
  for (const char* gone : {"#111111", "#222222", "#444444"}) EXPECT_EQ(first.find(gone), std::string::npos) << gone;
  for (const char* kept : {"#333333", "#555555", "own"}) EXPECT_NE(first.find(kept), std::string::npos) << kept;
  // The second slide shows them all, in order: master background, layout background, master
  // decoration, layout shape.
  const size_t m = rest.find("#111111"), l = rest.find("#333333"), deco = rest.find("#222222"), ls = rest.find("#444444");
  // A failed find gives npos, the largest value. If one of the first three colours were missing,
  // the chain below would be false by itself; only a missing last one could pass, so it is checked
  // here.
  ASSERT_NE(ls, std::string::npos);
  EXPECT_TRUE(m < l && l < deco && deco < ls);
}

TEST(PPTXSlide, PlaceholderInheritance) {
  // By index; by index to the first shape without a type; ctrTitle to the layout's title.
  struct {
    std::string Layout, SlidePh;
    const char* Where;
  } cases[] = {
      {Shape("<p:ph type=\"body\" idx=\"1\"/>", Xfrm(952500, 476250, 952500, 952500), ""), "<p:ph idx=\"1\"/>",
       "left:100px;top:50px;"},
      {Shape("<p:ph type=\"title\"/>", Xfrm(0, 0, 952500, 952500), "") +
           Shape("<p:ph/>", Xfrm(1905000, 952500, 952500, 952500), ""),
       "<p:ph idx=\"7\"/>", "left:200px;top:100px;"},
      {Shape("<p:ph type=\"title\"/>", Xfrm(2857500, 0, 952500, 952500), ""), "<p:ph type=\"ctrTitle\"/>",
       "left:300px;top:0px;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Where);
    TDeck d;
    d.Layout = c.Layout;
    // The empty transform leaves the layout as the only source of a box. In the second case no
    // layout shape has index 7, so the untyped one at 1905000 / 9525 = 200px is taken, not the
    // title at 0.
    d.Slides = {Shape(c.SlidePh, "", Para("inherits"))};
    auto doc = Load(d);
    const std::string html = rtl::UTF16ToUTF8(doc->Slides[0]->AsHTML());
    // The slide's own shape comes last; it takes the layout shape's box.
    const size_t own = html.rfind("<div class=\"shape\"");
    ASSERT_NE(own, std::string::npos);
    EXPECT_NE(html.find(c.Where, own), std::string::npos) << html.substr(own);
    // The link to the matched layout shape is kept on the slide's shape, not just its box copied.
    EXPECT_NE(doc->Slides[0]->Shapes[0]->Placeholder, nullptr);
  }
}

TEST(PPTXSlide, GroupsDrawEachMemberOnceInChildCoordinates) {
  const std::string rect = "<a:prstGeom prst=\"rect\"/>";
  // Two members lie side by side, each 1905000 EMU or 200px square in child coordinates, in a
  // group that is itself 200px square and placed at 100px.
  auto Group = [&](const std::string& ChExt) {
    return "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"9\" name=\"g\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm>"
           "<a:off x=\"952500\" y=\"0\"/><a:ext cx=\"1905000\" cy=\"1905000\"/>" +
           ChExt + "</a:xfrm></p:grpSpPr>" + Shape("", Xfrm(0, 0, 1905000, 1905000), "", rect) +
           Shape("", Xfrm(1905000, 0, 1905000, 1905000), "", rect) + "</p:grpSp>";
  };
  TDeck d;
  // The first group maps a child space of 400px onto 200px, a scale of one half, so its members
  // become 100px. The second gives no child space, so the scale is one and they stay at 200px.
  d.Slides = {Group("<a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"3810000\" cy=\"3810000\"/>"), Group("")};
  auto doc = Load(d);
  const std::string halved = rtl::UTF16ToUTF8(doc->Slides[0]->AsHTML());
  EXPECT_EQ(Count(halved, "class=\"groupshape\""), 1u);
  // The opening quote in the search text keeps groupshape out of this count. Two matches mean that
  // neither member is drawn a second time outside the group.
  EXPECT_EQ(Count(halved, "class=\"shape\""), 2u);
  EXPECT_NE(halved.find("left: 100px; top:0px;width:200px;height:200px;"), std::string::npos) << halved;
  EXPECT_EQ(Count(halved, "width: 100px; height:100px;"), 2u) << halved;
  const std::string plain = rtl::UTF16ToUTF8(doc->Slides[1]->AsHTML());
  // Members are written with a space after "width:" and the group without one, so the group's own
  // 200px box is not counted.
  EXPECT_EQ(Count(plain, "width: 200px; height:200px;"), 2u) << plain;
}

TEST(PPTXSlide, HiddenShapesAreNotDrawn) {
  TDeck d;
  d.Slides = {Shape("", Xfrm(0, 0, 9525, 9525), Para("seen")) +
              Shape("", Xfrm(0, 0, 9525, 9525), Para("unseen"), "", " hidden=\"1\"")};
  const std::string html = HTML(d);
  // The word is also part of "unseen", so this check proves the visible shape only together with
  // the next one.
  EXPECT_NE(html.find("seen"), std::string::npos);
  EXPECT_EQ(html.find("unseen"), std::string::npos);
}

TEST(PPTXSlide, AShapeWhoseGeometryCannotBeDrawnIsLeftOut) {
  // A custom geometry with a formula that is not known: that shape is left out, the slide and
  // the deck's other shapes are drawn.
  const std::string bogus = "<a:custGeom><a:gdLst><a:gd name=\"g\" fmla=\"bogus 1\"/></a:gdLst><a:pathLst><a:path>"
                            "<a:moveTo><a:pt x=\"g\" y=\"0\"/></a:moveTo></a:path></a:pathLst></a:custGeom>";
  TDeck d;
  // The unknown formula is passed as extra shape properties. The text of that shape has to go with
  // its outline, while a neighbour on the same slide and a shape on the next slide remain.
  d.Slides = {Shape("", Xfrm(0, 0, 9525, 9525), Para("broken"), bogus) + Shape("", Xfrm(0, 0, 9525, 9525), Para("kept")),
              Shape("", Xfrm(0, 0, 9525, 9525), Para("next"))};
  const std::string html = HTML(d);
  EXPECT_EQ(html.find("broken"), std::string::npos);
  EXPECT_NE(html.find("kept"), std::string::npos);
  EXPECT_NE(html.find("next"), std::string::npos);
}

TEST(PPTXSlide, AlternateContentTakesTheFirstShapeOfTheChoice) {
  TDeck d;
  // The first block takes the shape from inside the choice's group and ignores the fallback,
  // although both could be drawn. The second has an empty choice, so the fallback is used.
  d.Slides = {"<mc:AlternateContent><mc:Choice Requires=\"x\"><p:grpSp><p:grpSpPr/>" +
              Shape("", Xfrm(0, 0, 9525, 9525), Para("chosen")) + "</p:grpSp></mc:Choice><mc:Fallback>" +
              Shape("", Xfrm(0, 0, 9525, 9525), Para("fallback")) + "</mc:Fallback></mc:AlternateContent>" +
              "<mc:AlternateContent><mc:Choice Requires=\"x\"/><mc:Fallback>" +
              Shape("", Xfrm(0, 0, 9525, 9525), Para("second")) + "</mc:Fallback></mc:AlternateContent>"};
  const std::string html = HTML(d);
  EXPECT_NE(html.find("chosen"), std::string::npos);
  EXPECT_EQ(html.find("fallback"), std::string::npos);
  EXPECT_NE(html.find("second"), std::string::npos);
}

TEST(PPTXSlide, DiagramDrawingGroupsDrawTheirChildren) {
  TDeck d;
  d.Slides = {""};
  auto doc = Load(d);
  // The slide class also reads diagram drawings when given their element prefix. It gets a raw
  // pointer to the document, so doc is declared first and destroyed last.
  qv::TPPTXSlide drawing(doc.get(), u"dsp:");
  drawing.Node = std::make_unique<qv::THtXMLNode>(rtl::UTF8ToUTF16(
      "<dsp:drawing xmlns:dsp=\"d\" xmlns:a=\"a\"><dsp:spTree><dsp:grpSp><dsp:grpSpPr/><dsp:sp><dsp:spPr>" +
      Xfrm(0, 0, 9525, 9525) + "</dsp:spPr><dsp:txBody><a:bodyPr/>" + Para("in diagram") +
      "</dsp:txBody></dsp:sp></dsp:grpSp></dsp:spTree></dsp:drawing>"));
  // Node has to be set before this call, which builds the shapes from it. The group counts as one
  // top-level shape, and its child is reached only through drawing the group.
  drawing.ReadShapes();
  ASSERT_EQ(drawing.Shapes.size(), 1u);
  const std::string html = rtl::UTF16ToUTF8(drawing.ShapeAsHTML(drawing.Shapes[0].get(), true));
  EXPECT_NE(html.find("in diagram"), std::string::npos) << html;
}

TEST(PPTXSlide, BadNumbersCountAsZero) {
  TDeck d;
  // The values cover letters, an empty string, a number too large for 32 bits, a negative height
  // and an exponent form. None of them may stop the slide or lose the member's text.
  d.Slides = {"<p:grpSp><p:grpSpPr><a:xfrm rot=\"x\"><a:off x=\"abc\" y=\"\"/><a:ext cx=\"99999999999\" "
              "cy=\"-4\"/></a:xfrm></p:grpSpPr>" +
              Shape("", "<a:xfrm><a:off x=\"q\" y=\"1e5\"/><a:ext cx=\"9525\" cy=\"9525\"/></a:xfrm>", Para("kept")) +
              "</p:grpSp>"};
  const std::string html = HTML(d);
  EXPECT_NE(html.find("kept"), std::string::npos);
  // The space after "left:" is how a group's box is written, so this shows that the group's
  // offsets "abc" and "" became 0.
  EXPECT_NE(html.find("left: 0px; top:0px;"), std::string::npos) << html;
}

// For the first case, 0x40 is 64, and 75 % of it is 48 or 0x30 in each channel. A preset colour
// passes through by its name.
TEST(PPTXSlide, Colours) {
  struct {
    std::string Fill;
    const char* Expected;
  } cases[] = {
      // tx1 maps to dk1 (#404040) through the master's map; 75 % brightness.
      {"<a:solidFill><a:schemeClr val=\"tx1\"><a:lumMod val=\"75000\"/></a:schemeClr></a:solidFill>", "#303030"},
      {"<a:solidFill><a:prstClr val=\"red\"/></a:solidFill>", "background: red"},
      {"<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs><a:gs pos=\"100000\"><a:srgbClr "
       "val=\"0000FF\"/></a:gs></a:gsLst><a:lin ang=\"0\"/></a:gradFill>",
       "linear-gradient(to bottom,#FF0000 0%,#0000FF 100%)"},
      // Style reference 1001: the first background fill of the theme; 1002 with the reference colour.
      {"<p:bgRef idx=\"1001\"><a:schemeClr val=\"accent1\"/></p:bgRef>", "background: #ABCDEF"},
      {"<p:bgRef idx=\"1002\"><a:schemeClr val=\"accent1\"/></p:bgRef>", "background: #4F81BD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected);
    TDeck d;
    d.Slides = {""};
    // Tests whether the text starts with the tag. A style reference stands directly in the
    // background element, while a fill needs the bgPr wrapper around it.
    const bool ref = c.Fill.rfind("<p:bgRef", 0) == 0;
    d.SlideBackgrounds = {ref ? "<p:bg>" + c.Fill + "</p:bg>" : "<p:bg><p:bgPr>" + c.Fill + "</p:bgPr></p:bg>"};
    const std::string html = HTML(d);
    EXPECT_NE(html.find(c.Expected), std::string::npos) << html;
  }
}

TEST(PPTXSlide, ColourTextFromTheFileIsAColourTokenOrNothing) {
  // Once decoded, the first value holds a quote that would end the style attribute and the second
  // a brace and a tag. The third has the right length but no hex digits.
  for (const char* fill : {"<a:srgbClr val=\"12345&quot;;x:y\"/>", "<a:prstClr val=\"red;}&lt;b\"/>",
                           "<a:sysClr val=\"x\" lastClr=\"zzzzzz\"/>"}) {
    SCOPED_TRACE(fill);
    TDeck d;
    d.Slides = {""};
    d.SlideBackgrounds = {std::string("<p:bg><p:bgPr><a:solidFill>") + fill + "</a:solidFill></p:bgPr></p:bg>"};
    const std::string html = HTML(d);
    // The style attribute has to end right after "background: ", which shows that nothing of the
    // value was written, not even its valid beginning such as "red".
    EXPECT_NE(html.find("background: \"></div>"), std::string::npos) << html;
  }
}

}  // namespace

namespace {

TEST(PPTXSlide, DeepGroupsStopAtTheBound) {
  std::string tree = Shape("", Xfrm(0, 0, 9525, 9525), Para("deepest"));
  // Each turn wraps the tree once more, so the text ends up below 300 groups.
  for (int i = 0; i < 300; ++i) tree = "<p:grpSp><p:grpSpPr/>" + tree + "</p:grpSp>";
  TDeck d;
  d.Slides = {tree + Shape("", Xfrm(0, 0, 9525, 9525), Para("after"))};
  const std::string html = HTML(d);
  EXPECT_LE(Count(html, "class=\"groupshape\""), 64u);
  // The lower bound shows that the outer groups are still drawn and only the part below the limit
  // is cut, not the whole tree. The shape after the tree must appear as well.
  EXPECT_GE(Count(html, "class=\"groupshape\""), 60u);
  EXPECT_EQ(html.find("deepest"), std::string::npos);
  EXPECT_NE(html.find("after"), std::string::npos);
}

TEST(PPTXSlide, ALongSlideListHonoursTheLimit) {
  // 10^5 entries naming the same slide.
  TDeck many;
  many.Slides = {Shape("<p:ph type=\"title\"/>", "", Para("T"))};
  std::string entries;
  for (int i = 0; i < 100000; ++i) entries += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rIdS1\"/>";
  // The fixture's own slide list is switched off so that the long one below is the only list in
  // the presentation. Its entries have different ids but share one relationship.
  many.SlideList = false;
  many.PresentationExtra = "<p:sldIdLst>" + entries + "</p:sldIdLst>";
  auto doc = Load(Package(many), 5);
  EXPECT_EQ(doc->Slides.size(), 5u);
  // The limit counts list entries, not different slides: the same slide is loaded five times,
  // while the layout they share is loaded once.
  EXPECT_EQ(doc->Layouts.size(), 1u);
  // Each loaded slide adds one entry to the table of contents, even though the titles are equal.
  EXPECT_EQ(doc->TOC.size(), 5u);
}

}  // namespace
