// Pictures of the DOCX reader: metafiles, crop, flips, rotation, outline and sources.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "docx_fixture.h"
#include "formats/word/docx_pictures.h"

namespace {

using qv::String;

std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// The leading space lets the text follow an element name directly.
const std::string kNS =
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A pic:pic of relationship rId1 with the given xfrm attributes and extents in EMU.
std::string Pic(const std::string& XfrmAttrs, int64_t Cx, int64_t Cy, const std::string& Extra = std::string(),
                const std::string& SrcRect = std::string()) {
  // XfrmAttrs is pasted right behind the tag name and must begin with a space. SrcRect lands
  // beside the blip and Extra behind the xfrm; a crop without an outline needs an empty Extra, as
  // that parameter comes first.
  return "<w:p><w:r><w:drawing><wp:inline><a:graphic" + kNS + "><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"rId1\"/>" +
         SrcRect + "</pic:blipFill><pic:spPr><a:xfrm" + XfrmAttrs + "><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + std::to_string(Cx) +
         "\" cy=\"" + std::to_string(Cy) + "\"/></a:xfrm>" + Extra + "</pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

// Target goes into the attribute as given, so the caller escapes it for XML.
std::string Rels(const std::string& Target) {
  return "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"t\" Target=\"" + Target + "\"/></Relationships>";
}

// Runs a body through a complete package: the relationship rId1 names Target, and Bytes are stored
// under word/ with that same name. The engine is started before the document is made, and the
// embedding choice is set before loading.
String Convert(const std::string& Body, const std::string& Target = "media/Image1.PNG", bool AsData = false,
               const std::string& Bytes = "PNGDATA1") {
  qv::StartEngine();
  auto d = std::make_unique<qv::TDOCXDocument>();
  d->FEmbedImages = AsData;
  const std::string zip = docxfix::Package(docxfix::DocumentXML(Body), {{"word/_rels/document.xml.rels", Rels(Target), true},
                                                                        {"word/" + Target, Bytes, false}});
  d->LoadFromBytes(qv::TBytes(zip.begin(), zip.end()));
  return d->AsHTML();
}

// The img element's style text.
String ImgStyle(const String& Html) {
  // A page without an image returns a text no expected style equals, so the failure shows the
  // cause. The 12 skipped characters are the search text itself, up to and including its opening
  // quote.
  const size_t at = Html.find(u"<img style=\"");
  if (at == String::npos) return u"(no img)";
  const size_t from = at + 12;
  return Html.substr(from, Html.find(u'"', from) - from);
}

// An inch has 914400 EMU and 96 CSS pixels, and 914400 / 96 = 9525.
constexpr int64_t kPx = 9525;  // EMU in a CSS pixel

// Angles are in 60000ths of a degree: 1800000 is 30, and -5400000 is -90, which becomes 270. The
// lowest 32-bit value gives -35791 whole degrees; the remainder by 360 is -151, and adding 360
// makes 209.
TEST(DOCXPictures, OrientationTransforms) {
  struct TCase {
    std::string Attrs;
    // Sizes are CSS pixels here and become EMU in the loop below. At 270 degrees a 200 by 100
    // picture fills a box of 100 by 200, so its centre moves from (100, 50) to (50, 100); the two
    // translate steps are these points.
    int64_t W, H;
    const char16_t* Style;
  } cases[] = {
      {"", 100, 50, u"position: relative;left: 0px; top: 0px; width: 100px; height:50px;"},
      {" flipH=\"1\"", 100, 50, u"position: relative;left: 0px; top: 0px; width: 100px; height:50px;transform: scale(-1, 1);"},
      {" flipV=\"true\"", 100, 50, u"position: relative;left: 0px; top: 0px; width: 100px; height:50px;transform: scale(1, -1);"},
      {" flipH=\"1\" flipV=\"1\"", 100, 50, u"position: relative;left: 0px; top: 0px; width: 100px; height:50px;transform: scale(-1, -1);"},
      // A flip wins over the rotation, which still positions the image absolutely.
      {" rot=\"1800000\" flipH=\"on\"", 100, 50, u"position: absolute;left: 0px; top: 0px; width: 100px; height:50px;transform: scale(-1, 1);"},
      {" rot=\"16200000\"", 200, 100,
       u"position: absolute;left: 0px; top: 0px; width: 200px; height:100px;transform-origin: 0 0; transform: translate(50px, 100px) "
       u"rotate(270deg) translate(-100px, -50px);"},
      {" rot=\"-5400000\"", 200, 100,
       u"position: absolute;left: 0px; top: 0px; width: 200px; height:100px;transform-origin: 0 0; transform: translate(50px, 100px) "
       u"rotate(270deg) translate(-100px, -50px);"},
      {" rot=\"1800000\"", 100, 50, u"position: absolute;left: 0px; top: 0px; width: 100px; height:50px;transform: rotate(30deg);transform-origin: 50% 50%;"},
      // Whole turns and hostile angles come into 0..359.
      {" rot=\"21600000\"", 100, 50, u"position: relative;left: 0px; top: 0px; width: 100px; height:50px;"},
      {" rot=\"-2147483648\"", 100, 50,
       u"position: absolute;left: 0px; top: 0px; width: 100px; height:50px;transform: rotate(209deg);transform-origin: 50% 50%;"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ImgStyle(Convert(Pic(c.Attrs, c.W * kPx, c.H * kPx))), String(c.Style)) << c.Attrs;
}

TEST(DOCXPictures, CropKeepsTheVisibleSizeAndShiftsTheWholePicture) {
  // With 10 % cut on both sides the visible 100px are 80 % of the picture, so the image is 125px
  // wide. Its left edge moves out by 10 % of that, 12.5px, written as -12px.
  const String html = Convert(Pic("", 100 * kPx, 40 * kPx, "", "<a:srcRect l=\"10000\" r=\"10000\"/>"));
  EXPECT_NE(html.find(u"<div style=\"position:absolute;max-width:100%;max-height:100%;overflow:hidden;width:100px;height:40px;\">"
                      u"<img style=\"position: relative;left: -12px; top: 0px; width: 125px; height:40px;\""),
            String::npos)
      << U8(html);
  // The clipping div must close right after the image, or the content that follows would be
  // clipped with it.
  EXPECT_NE(html.find(u"\"/></div>"), String::npos);
}

TEST(DOCXPictures, CropInsetsAreBounded) {
  // Negative insets count as none; insets over 100 % are held below the whole picture.
  EXPECT_EQ(ImgStyle(Convert(Pic("", 100 * kPx, 40 * kPx, "", "<a:srcRect l=\"-50000\" t=\"-1\"/>"))),
            u"position: relative;left: 0px; top: 0px; width: 100px; height:40px;");
  // The insets on one axis together leave at least 1 % of the picture, so the division stays
  // finite.
  const String html = Convert(Pic("", 100 * kPx, 40 * kPx, "", "<a:srcRect l=\"80000\" r=\"90000\" t=\"200000\" b=\"200000\"/>"));
  // Left 80 % and right at most 19 %: the whole is 100 / 1 % = 10000 px wide.
  EXPECT_NE(ImgStyle(html).find(u"left: -8000px;"), String::npos) << U8(html);
  EXPECT_NE(ImgStyle(html).find(u"width: 10000px;"), String::npos);
  // The top inset is held at 99 % and leaves nothing for the bottom one: the whole is 40 / 1 % =
  // 4000px high, and 99 % of it is 3960.
  EXPECT_NE(ImgStyle(html).find(u"top: -3960px;"), String::npos);
  // A minus sign directly before the unit would mean that a length lost its digits.
  EXPECT_EQ(ImgStyle(html).find(u"-px"), String::npos);
}

TEST(DOCXPictures, HugeExtentsStayWithinTheLengthLimit) {
  // Both extents come to more than 100 billion pixels and are held at 2^30, which is 1073741824.
  const String style = ImgStyle(Convert(Pic("", int64_t(1) << 50, 1000000000000000LL)));
  EXPECT_EQ(style, u"position: relative;left: 0px; top: 0px; width: 1073741824px; height:1073741824px;") << U8(style);
}

// The line width is in EMU as well: 19050 / 9525 = 2px. The colour keeps the letter case of the
// file.
TEST(DOCXPictures, OutlineFromTheLine) {
  const std::string ln = "<a:ln w=\"19050\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill><a:prstDash val=\"dash\"/></a:ln>";
  EXPECT_NE(ImgStyle(Convert(Pic("", 10 * kPx, 10 * kPx, ln))).find(u"border: dashed #FF0000 2px;"), String::npos)
      << U8(ImgStyle(Convert(Pic("", 10 * kPx, 10 * kPx, ln))));
  // A line element alone draws nothing when its fill is noFill.
  EXPECT_EQ(ImgStyle(Convert(Pic("", 10 * kPx, 10 * kPx, "<a:ln><a:noFill/></a:ln>"))).find(u"border"), String::npos);
}

TEST(DOCXPictures, SourceAsStoredOrAsData) {
  const String lazy = Convert(Pic("", 10 * kPx, 10 * kPx), "media/Image1.PNG", false);
  EXPECT_NE(lazy.find(u"\" loading=\"lazy\" src=\"word/media/Image1.PNG\"/>"), String::npos) << U8(lazy);
  // The relationship's target is read as a name with a plain quote, which has to be escaped again
  // on output or it would end the src attribute.
  const String quoted = Convert(Pic("", 10 * kPx, 10 * kPx), "media/a&quot;b.png", false);
  EXPECT_NE(quoted.find(u"src=\"word/media/a&quot;b.png\"/>"), String::npos) << U8(quoted);
  // The base64 text is the eight default bytes, PNGDATA1. The media type is image/bitmap even
  // though the part's name ends in PNG.
  const String data = Convert(Pic("", 10 * kPx, 10 * kPx), "media/Image1.PNG", true);
  EXPECT_NE(data.find(u"\" loading=\"lazy\" src=\"data:image/bitmap;base64,UE5HREFUQTE=\"/>"), String::npos) << U8(data);
}

// Crop, flip and outline are all set here to show that a metafile takes none of the image's
// markup: no img element and no clipping div.
TEST(DOCXPictures, MetafileWritesOnlyTheSVG) {
  // Binary mode keeps the bytes unchanged. If the file cannot be opened the string stays empty,
  // and the test is skipped instead of failing.
  std::ifstream f(docxfix::CorpusFolder().parent_path() / "emf" / "SimpleEMF_mac.emf", std::ios::binary);
  const std::string emf = f ? std::string(std::istreambuf_iterator<char>(f), {}) : std::string();
  if (emf.empty()) GTEST_SKIP() << "corpus not present";
  const String html = Convert(Pic(" flipH=\"1\"", 100 * kPx, 50 * kPx, "<a:ln><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:ln>",
                                  "<a:srcRect l=\"10000\"/>"),
                              "media/image2.EMF", false, emf);
  EXPECT_NE(html.find(u"<svg"), String::npos) << U8(html.substr(0, 600));
  EXPECT_EQ(html.find(u"<img"), String::npos);
  EXPECT_EQ(html.find(u"overflow:hidden"), String::npos);
}

}  // namespace
