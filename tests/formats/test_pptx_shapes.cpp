// Presentation shapes: inherited run sizes from the master's and layout's text styles at the
// paragraph's level, bullets and numbering, body insets, outlines, inherited boxes and pictures.
#include <gtest/gtest.h>

#include <string>

#include "fonts/pdf_encodings.h"
#include "canvas/cmap.h"
#include "pptx_fixture.h"

using namespace pptxfix;
using qv::String;

namespace {

// Each test describes a deck as XML snippets in a TDeck, loads it through the fixture and searches
// a slide's HTML for exact style text, so a change of spacing or property order in the writer
// fails here even if the page looks the same. Lengths in the snippets are EMU, 9525 to the pixel
// (952500 is 100px), and font sizes are hundredths of a point. Inherited values stand only in the
// master or layout, so finding them on the slide proves the lookup.
const std::string kTextStyles =
    "<p:txStyles><p:titleStyle><a:lvl1pPr><a:defRPr sz=\"4400\"/></a:lvl1pPr></p:titleStyle><p:bodyStyle><a:lvl1pPr>"
    "<a:defRPr sz=\"3200\"/></a:lvl1pPr><a:lvl2pPr><a:defRPr sz=\"2800\"/></a:lvl2pPr></p:bodyStyle></p:txStyles>";

// The loaded document is a temporary that lives to the end of the full expression, long enough for
// the HTML to be made from it. A slide index that was not loaded throws from at().
std::string SlideHTML(const TDeck& D, size_t Slide = 0) {
  return rtl::UTF16ToUTF8(Load(D)->Slides.at(Slide)->AsHTML());
}

// The layout placeholder's own list style goes before the master's body style: idx 2 gets 20pt and
// 16pt, not 32pt and 28pt. The layout shape for idx 1 has no list style, so its sizes come from
// the master. The lvl attribute counts from zero, so lvl 1 selects lvl2pPr.
TEST(PPTXShapes, RunSizesFromTheTextStyles) {
  TDeck d;
  d.MasterExtra += kTextStyles;
  d.Layout = Shape("<p:ph type=\"body\" idx=\"1\"/>", Xfrm(0, 0, 9525, 9525), "") +
             Shape("<p:ph type=\"body\" idx=\"2\"/>", Xfrm(0, 0, 9525, 9525),
                   "<a:lstStyle><a:lvl1pPr><a:defRPr sz=\"2000\"/></a:lvl1pPr><a:lvl2pPr><a:defRPr sz=\"1600\"/></a:lvl2pPr>"
                   "</a:lstStyle><a:p/>");
  d.Slides = {Shape("<p:ph type=\"title\"/>", "", Para("Heading")),
              Shape("<p:ph idx=\"2\"/>", "", Para("Listed") + Para("Deeper", "<a:pPr lvl=\"1\"/>")),
              Shape("<p:ph idx=\"1\"/>", "", Para("Body") + Para("Sub", "<a:pPr lvl=\"1\"/>"))};
  auto doc = Load(d);
  // Finds the run by its whole text and searches back to the nearest span before it, returning
  // that opening tag. Text that is missing gives an empty string, so the check fails instead of
  // matching another run's style.
  auto Run = [&](size_t Slide, const std::string& Text) {
    const std::string html = rtl::UTF16ToUTF8(doc->Slides[Slide]->AsHTML());
    const size_t at = html.find(">" + Text + "<");
    const size_t open = html.rfind("<span", at);
    return at == std::string::npos ? std::string() : html.substr(open, at - open);
  };
  EXPECT_NE(Run(0, "Heading").find("font-size:44pt"), std::string::npos) << Run(0, "Heading");
  EXPECT_NE(Run(1, "Listed").find("font-size:20pt"), std::string::npos) << Run(1, "Listed");
  // A second-level paragraph takes the second-level properties of each source.
  EXPECT_NE(Run(1, "Deeper").find("font-size:16pt"), std::string::npos) << Run(1, "Deeper");
  EXPECT_NE(Run(2, "Body").find("font-size:32pt"), std::string::npos) << Run(2, "Body");
  EXPECT_NE(Run(2, "Sub").find("font-size:28pt"), std::string::npos) << Run(2, "Sub");
}

TEST(PPTXShapes, Bullets) {
  // The count runs on over neighbouring numbered paragraphs, so the third of three has to show 3.
  const std::string num = "<a:pPr><a:buAutoNum type=\"romanUcPeriod\"/></a:pPr>";
  // The expected entity is built from the map's own answer; the check after the loop makes sure
  // that answer differs from the input code.
  const uint32_t wing = qv::WingdingsMap().Decode(0xA7);
  struct {
    std::string Paragraphs;
    std::string Expected;
  } cases[] = {
      {Para("a", num) + Para("b", num) + Para("c", num), ">3.</span><span"},
      {Para("w", "<a:pPr><a:buFont typeface=\"Wingdings\" charset=\"2\"/><a:buChar char=\"&#xA7;\"/></a:pPr>"),
       "font-family:Arial;\">&#" + std::to_string(wing) + ";</span>"},
      // A bullet character is text: it never writes markup.
      {Para("x", "<a:pPr><a:buChar char=\"&lt;b&gt;\"/></a:pPr>"), ">&lt;b&gt;</span>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected);
    TDeck d;
    d.Slides = {Shape("", Xfrm(0, 0, 9525, 9525), c.Paragraphs)};
    const std::string html = SlideHTML(d);
    EXPECT_NE(html.find(c.Expected), std::string::npos) << html;
    // The XML reader turns the escaped attribute back into a real tag, so the writer has to escape
    // it again.
    EXPECT_EQ(html.find("<b>"), std::string::npos);
  }
  // The Wingdings code A7 is a small square, not the section sign.
  EXPECT_NE(wing, 0xA7u);
}

TEST(PPTXShapes, BodyInsetsOutlinesAndInheritedBoxes) {
  TDeck d;
  // The slide's placeholder has no box of its own. This one gives it 476250 / 9525 = 50px left,
  // 100px top, 100px width and 50px height.
  d.Layout = Shape("<p:ph type=\"body\" idx=\"3\"/>", Xfrm(476250, 952500, 952500, 476250), "");
  d.Slides = {"<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" +
                  Xfrm(0, 0, 952500, 952500) +
                  "<a:prstGeom prst=\"rect\"/><a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill>"
                  "</a:ln></p:spPr><p:txBody><a:bodyPr anchor=\"ctr\" lIns=\"0\"/>" +
                  Para("centred") + "</p:txBody></p:sp>" + Shape("<p:ph idx=\"3\"/>", "", Para("placed"))};
  const std::string html = SlideHTML(d);
  // 12700 EMU are one point, and 96 / 72 makes that 1.33px.
  EXPECT_NE(html.find("border: solid #000000 1.33px;"), std::string::npos) << html;
  EXPECT_NE(html.find("justify-content:center;"), std::string::npos) << html;
  // Only lIns is given, as zero; the right side shows the 5px used when an inset is absent.
  EXPECT_NE(html.find("padding-left:0px;padding-right:5px;"), std::string::npos) << html;
  const size_t placed = html.find("placed");
  // Searching back from the text picks the second shape's own tag, so the first shape's box cannot
  // satisfy the check.
  const size_t box = html.rfind("<div class=\"shape\"", placed);
  EXPECT_NE(html.substr(box, placed - box).find("width: 100px; height:50px;left:50px;top:100px;"), std::string::npos)
      << html.substr(box, placed - box);
}

// The blip refers to relationship rIdP, which the caller has to supply in SlideRels.
std::string Picture(const std::string& BlipInner, const std::string& FillExtra) {
  return "<p:pic><p:nvPicPr><p:cNvPr id=\"3\" name=\"p\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip "
         "r:embed=\"rIdP\">" +
         BlipInner + "</a:blip>" + FillExtra + "</p:blipFill><p:spPr>" + Xfrm(0, 0, 952500, 476250) +
         "<a:prstGeom prst=\"rect\"/></p:spPr></p:pic>";
}

TEST(PPTXShapes, Pictures) {
  struct {
    std::string Blip, Fill;
    bool Embed;
    std::string Expected;
  } cases[] = {
      {"<a:alphaModFix amt=\"50000\"/>", "", true, "opacity:0.5;\" src=\"data:image/PNG;base64,UE5H"},
      {"", "<a:srcRect l=\"10000\" r=\"10000\"/>", true,
       "overflow:hidden;width:100px;height:50px;\"><img style=\"position:relative;left:-10px;top:0px;width:120px;"
       "height:50px;"},
      {"", "", false, "loading=\"lazy\" src=\"img:p&quot;1.png\"/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected);
    TDeck d;
    d.Slides = {Picture(c.Blip, c.Fill)};
    d.SlideRels = {"<Relationship Id=\"rIdP\" Type=\"" + kRelBase + "image\" Target=\"../media/p&quot;1.png\"/>"};
    // The relationship target decodes to this name with a plain quote. The part is found only if
    // both agree, and the quote must be escaped again when the name goes into src. UE5H is the
    // base64 form of the content PNG.
    d.Extra = {{"ppt/media/p\"1.png", "PNG", false}};
    // The second argument limits the number of slides, here out of reach. The third selects a data
    // URI or a lazily loaded image name.
    auto doc = Load(Package(d), 2147483647, c.Embed);
    const std::string html = rtl::UTF16ToUTF8(doc->Slides[0]->AsHTML());
    EXPECT_NE(html.find(c.Expected), std::string::npos) << html;
  }
}

TEST(PPTXShapes, PicturesOutsideThePackageDrawNothing) {
  TDeck d;
  d.Slides = {Picture("", "")};
  d.SlideRels = {"<Relationship Id=\"rIdP\" Type=\"" + kRelBase +
                 "image\" Target=\"file:///etc/passwd\" TargetMode=\"External\"/>"};
  // Embedding is off because in that mode a picture's name is written into src, where a target
  // taken from the relationship would show.
  auto doc = Load(Package(d), 2147483647, false);
  const std::string html = rtl::UTF16ToUTF8(doc->Slides[0]->AsHTML());
  EXPECT_EQ(html.find("passwd"), std::string::npos) << html;
}

}  // namespace
