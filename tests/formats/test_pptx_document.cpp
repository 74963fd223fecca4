// The package walk of a presentation: slide size, masters, layouts shared by slides, the slide
// list with its limit, the table of contents, pictures by name and the style block.
#include <gtest/gtest.h>

#include <string>

#include "pptx_fixture.h"

using namespace pptxfix;
using qv::String;

namespace {

// The complete output for a deck without slides. Tests compare it for equality, so a changed space
// in the style block fails them.
const std::string kCSS =
    "<style>.slide {background:white;page-break-inside:avoid;page-break-before:always;} .slide svg "
    "{fill:none;stroke:none;} .slide span {white-space:pre-wrap;}@media screen {.slide {margin: 10px 10px; } "
    "}@page {size: landscape}</style>";

// Sizes are stored in EMU, 9525 to the pixel: 9144000 by 6858000 gives 960 by 720. A missing,
// negative or non-numeric size leaves 1024 by 768, and the slide box in the page must use the same
// numbers as the document's fields.
TEST(PPTXDocument, SlideSizes) {
  struct {
    std::string Size;
    int32_t Width, Height;
  } cases[] = {{"", 1024, 768},
               {"<p:sldSz cx=\"9144000\" cy=\"6858000\"/>", 960, 720},
               {"<p:sldSz cx=\"12192000\" cy=\"6858000\"/>", 1280, 720},
               // Damaged sizes keep the default.
               {"<p:sldSz cx=\"-5\" cy=\"x\"/>", 1024, 768}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Size);
    TDeck d;
    d.Size = c.Size;
    d.Slides = {""};
    auto doc = Load(d);
    EXPECT_EQ(doc->SlideWidth, c.Width);
    EXPECT_EQ(doc->SlideHeight, c.Height);
    const std::string html = rtl::UTF16ToUTF8(doc->GetHTML());
    EXPECT_NE(html.find("width: " + std::to_string(c.Width) + "px; height: " + std::to_string(c.Height) + "px;"),
              std::string::npos);
  }
}

TEST(PPTXDocument, SlidesShareOneLayoutObject) {
  TDeck d;
  d.Layout = Shape("<p:ph type=\"title\"/>", Xfrm(0, 0, 952500, 952500), "");
  d.Slides = {"", ""};
  auto doc = Load(d);
  ASSERT_EQ(doc->Slides.size(), 2u);
  ASSERT_EQ(doc->Layouts.size(), 1u);
  ASSERT_EQ(doc->Masters.size(), 1u);
  // The document's lists own the slides, layouts and masters, and Parent is a plain pointer into
  // them. Comparing addresses proves that both slides use one layout object and not two equal
  // copies.
  EXPECT_EQ(doc->Slides[0]->Parent, doc->Layouts[0].get());
  EXPECT_EQ(doc->Slides[1]->Parent, doc->Layouts[0].get());
  EXPECT_EQ(doc->Layouts[0]->Parent, doc->Masters[0].get());
  // One shape means the layout's tree was read once, though two slides refer to it.
  EXPECT_EQ(doc->Layouts[0]->Shapes.size(), 1u);
  EXPECT_EQ(doc->Slides[1]->Master(), doc->Masters[0].get());
  EXPECT_EQ(doc->PartCount(), 2);
  EXPECT_EQ(doc->Parts(1), doc->Slides[1].get());
}

// Covers two ways to have nothing to show. In the first the package holds a slide part that no
// list names, so slides must be found through the list and not by looking for parts.
TEST(PPTXDocument, NoSlideListGivesTheStyleBlockAlone) {
  TDeck d;
  d.Slides = {Shape("", Xfrm(0, 0, 9525, 9525), Para("x"))};
  d.SlideList = false;
  EXPECT_EQ(HTML(d), kCSS);
  d.SlideList = true;
  d.Slides.clear();
  EXPECT_EQ(HTML(d), kCSS);
}

TEST(PPTXDocument, ItemLimitReadsTheFirstSlidesOnly) {
  TDeck d;
  d.Slides = {Shape("<p:ph type=\"title\"/>", "", Para("One")), Shape("<p:ph type=\"title\"/>", "", Para("Two"))};
  auto doc = Load(Package(d), 1);
  // The limit of 1 applies to reading: the second slide is missing from the slides, the contents
  // and the page alike.
  ASSERT_EQ(doc->Slides.size(), 1u);
  ASSERT_EQ(doc->TOC.size(), 1u);
  EXPECT_EQ(doc->TOC[0].Caption, u"1. One");
  EXPECT_EQ(doc->TOC[0].Id, u"slide0");
  EXPECT_EQ(Count(rtl::UTF16ToUTF8(doc->GetHTML()), "class=\"slide part\""), 1u);
}

// The caption is the slide's number, a point, a space and the title. Outer spaces are trimmed and
// paragraphs joined by a space, so " a &lt; b " and "c" leave two spaces before the c. The text
// stays escaped, and a slide without a title placeholder keeps the bare number.
TEST(PPTXDocument, TitleCaptions) {
  struct {
    std::string Tree;
    const char16_t* Caption;
  } cases[] = {
      // The centred title names the slide even when the subtitle comes first.
      {Shape("<p:ph type=\"subTitle\" idx=\"1\"/>", "", Para("Sub")) + Shape("<p:ph type=\"ctrTitle\"/>", "", Para("Main")),
       u"1. Main"},
      {Shape("<p:ph type=\"subTitle\"/>", "", Para("Only sub")), u"1. Only sub"},
      {Shape("<p:ph type=\"title\"/>", "", Para(" a &lt; b ") + Para("c")), u"1. a &lt; b  c"},
      {Shape("", "", Para("Body text")), u"1. "},
  };
  for (const auto& c : cases) {
    TDeck d;
    d.Slides = {c.Tree};
    auto doc = Load(d);
    ASSERT_EQ(doc->TOC.size(), 1u);
    EXPECT_EQ(doc->TOC[0].Caption, c.Caption);
  }
}

TEST(PPTXDocument, UnresolvedSlidesAreLeftOut) {
  TDeck d;
  d.Slides = {Shape("<p:ph type=\"title\"/>", "", Para("A")), Shape("<p:ph type=\"title\"/>", "", Para("B"))};
  // The first entry names a relation the presentation lacks: the other slide converts.
  d.SlideIds = {"rIdX1"};
  // The skipped entry uses up no number: slide B becomes index 0 and gets caption number 1.
  auto rest = Load(d);
  ASSERT_EQ(rest->Slides.size(), 1u);
  EXPECT_EQ(rest->TOC[0].Caption, u"1. B");
  EXPECT_EQ(rest->Slides[0]->Index, 0);
}

TEST(PPTXDocument, ThemeComesThroughTheMastersRelations) {
  TDeck d;
  // The theme part has an unusual name, so the colour behind accent1 can be found only by
  // following the master's relation to it.
  d.ThemeName = "theme7.xml";
  d.MasterBg = "<p:bg><p:bgPr><a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill></p:bgPr></p:bg>";
  d.Slides = {""};
  EXPECT_NE(HTML(d).find("background: #4F81BD"), std::string::npos);
}

TEST(PPTXDocument, ImagesOnlyFromTheMediaFolder) {
  TDeck d;
  d.Slides = {""};
  d.Extra = {{"ppt/media/image1.png", "PNGDATA", false}, {"ppt/slides/secret.xml", "SECRET", false}};
  auto doc = Load(d);
  // Pictures are asked for by bare name within the media folder. A name that climbs out of the
  // folder gives empty bytes even though the part it points at exists, the same result as for a
  // missing picture.
  const qv::TBytes png = doc->GetImage(u"image1.png");
  EXPECT_EQ(std::string(png.begin(), png.end()), "PNGDATA");
  EXPECT_TRUE(doc->GetImage(u"../slides/secret.xml").empty());
  EXPECT_TRUE(doc->GetImage(u"missing.png").empty());
}

}  // namespace

namespace {

TEST(PPTXDocument, AMissingSlidePartGivesAnEmptySlide) {
  TDeck d;
  d.Slides = {Shape("<p:ph type=\"title\"/>", "", Para("A")), Shape("<p:ph type=\"title\"/>", "", Para("B"))};
  std::string p = Package(d);
  // The second slide's part renamed away.
  const size_t at = p.find("ppt/slides/slide2.xml");
  ASSERT_NE(at, std::string::npos);
  // The name is changed in the raw package, in the local header and in the central directory, so
  // both must be found. Index 15 is the e of slide2, which makes the name slidX2.xml. The length
  // stays the same, so the offsets in the archive still hold.
  for (size_t i = p.find("ppt/slides/slide2.xml"); i != std::string::npos; i = p.find("ppt/slides/slide2.xml", i))
    p[i + 15] = 'X';
  auto doc = Load(p);
  // Unlike an entry whose relation is unknown, a known relation to a missing part still gives a
  // slide. It keeps its place and number, with no shapes and an empty title.
  ASSERT_EQ(doc->Slides.size(), 2u);
  EXPECT_TRUE(doc->Slides[1]->Shapes.empty());
  EXPECT_EQ(doc->TOC[1].Caption, u"2. ");
  EXPECT_EQ(doc->TOC[0].Caption, u"1. A");
}

}  // namespace
