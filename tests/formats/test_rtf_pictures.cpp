/*
 * Loads RTF with pictures, shapes and metafiles and checks the body HTML, the CSS and the list of
 * picture bytes that Load gathers into a TLoaded. With embedding off, the src of an image is its
 * index in that list; with embedding on, the bytes go into the markup as base64 and the list stays
 * empty. The metafile test changes the image converter registered for the whole process and has to
 * put it back for the tests that follow.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "canvas/document_converter.h"
#include "formats/engine.h"
#include "formats/word/rtf_document.h"
#include "office/image_converter.h"
#include "rtl/base64.h"

namespace qv {
namespace {

// Holds copies, because the document they come from is destroyed when Load returns.
struct TLoaded {
  String Body, CSS;
  std::vector<TBytes> Pictures;
};

// Both switches are set before reading starts. Embed chooses between inline data and the picture
// list; Pictures set to false drops picture groups altogether.
TLoaded Load(const std::string& S, bool Embed = true, bool Pictures = true) {
  TRTFDocument d;
  d.FEmbedImages = Embed;
  d.FDrawGraphics = Pictures;
  d.LoadFromRTF(reinterpret_cast<const uint8_t*>(S.data()), S.size());
  return {d.THtOfficeDocument::AsHTML(), d.CSS, d.Pictures};
}

std::string Utf8(const String& S) { return rtl::UTF16ToUTF8(S); }

// Hex text of the same eight bytes as kPngBytes; the two must change together. There is nothing
// but these bytes, so image sizes in the expected markup come from the RTF words.
const char* const kPng = "89504e470d0a1a0a";
const TBytes kPngBytes = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a};

// The space ends the last control word. Without it the leading digits of the hex data would be
// read as part of that word's parameter.
std::string Pict(const std::string& Words) { return std::string("{\\pict\\pngblip") + Words + " " + kPng + "}"; }

// Goal sizes are in twips at 15 to the pixel: 1500 gives 100 and 750 gives 50.
TEST(RTFPictures, ListedOrAsData) {
  const TLoaded listed = Load("{\\rtf1 a" + Pict("\\picwgoal1500\\pichgoal750") + "b}", false);
  ASSERT_EQ(listed.Pictures.size(), 1u);
  EXPECT_EQ(listed.Pictures[0], kPngBytes);
  EXPECT_EQ(listed.Body, u"<p class=\"MsoNormal\" style=\"\"><span >a</span><img src=\"0\" width=\"100\" height=\"50\"/>"
                         u"<span >b</span></p>");
  const TLoaded data = Load("{\\rtf1 " + Pict("\\picwgoal1500\\pichgoal750") + "}");
  EXPECT_TRUE(data.Pictures.empty());
  const String expected = u"<img src=\"data:image/bitmap;base64," + rtl::EncodeBase64(kPngBytes) + u"\"  width=\"100\" height=\"50\"/>";
  EXPECT_NE(data.Body.find(expected), String::npos) << Utf8(data.Body);
}

// Without goal sizes no width or height is written. The scale is a percentage of the goal, so 1500
// twips at 50 give 50 pixels. The huge width ends at the limit of 1073741824 while the height
// keeps its normal 50.
TEST(RTFPictures, Sizes) {
  struct {
    std::string Words;
    String Part;
  } cases[] = {
      {"", u"<img src=\"0\"/>"},
      {"\\picwgoal1500\\pichgoal750\\picscalex50", u"<img src=\"0\" width=\"50\" height=\"50\"/>"},
      // Huge goals and scales are multiplied in 64 bits and stay within the length limit.
      {"\\picwgoal2147483647\\pichgoal750\\picscalex1000000", u" width=\"1073741824\" height=\"50\""},
  };
  for (const auto& c : cases) {
    const TLoaded l = Load("{\\rtf1 " + Pict(c.Words) + "}", false);
    EXPECT_NE(l.Body.find(c.Part), String::npos) << c.Words << "\n" << Utf8(l.Body);
  }
}

TEST(RTFPictures, BinaryData) {
  // Five bytes that would open and close groups if read as RTF. \bin5 has to take exactly these,
  // after the one space that ends the word, for "after" to reach the text.
  const std::string bytes = "}{\\x{";
  const TLoaded l = Load("{\\rtf1 {\\pict\\pngblip\\bin5 " + bytes + "}after}", false);
  ASSERT_EQ(l.Pictures.size(), 1u);
  EXPECT_EQ(std::string(l.Pictures[0].begin(), l.Pictures[0].end()), bytes);
  EXPECT_NE(l.Body.find(u"<span >after</span>"), String::npos) << Utf8(l.Body);
  // The copy for readers without \shppict is not shown a second time.
  const TLoaded once = Load("{\\rtf1 {\\*\\shppict" + Pict("") + "}{\\nonshppict{\\pict\\wmetafile8 0102}}x}", false);
  EXPECT_EQ(once.Pictures.size(), 1u) << Utf8(once.Body);
  // A count past the end, or a negative one, takes the bytes that remain and no more.
  for (const char* count : {"99999", "-3"}) {
    // The input stops inside the picture group, so the picture must be stored even though no brace
    // closes it.
    const TLoaded end = Load(std::string("{\\rtf1 {\\pict\\pngblip\\bin") + count + " xyz", false);
    ASSERT_EQ(end.Pictures.size(), 1u) << count;
    EXPECT_EQ(std::string(end.Pictures[0].begin(), end.Pictures[0].end()), "xyz");
  }
  // Pictures off: the group goes, binary braces and all, and the text keeps its formatting.
  const TLoaded off = Load("{\\rtf1 \\b x{\\pict\\bin2 }{}y}", false, false);
  EXPECT_EQ(off.Body, u"<p class=\"MsoNormal\" style=\"\"><span  style=\"font-weight:bold;\">xy</span></p>");
  // Text-only reading never writes picture markup into the text.
  TRTFDocument text;
  text.FTextOnly = true;
  const std::string s = "{\\rtf1 x" + Pict("\\picwgoal15\\pichgoal15") + "y}";
  text.LoadFromRTF(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  EXPECT_EQ(text.THtOfficeDocument::AsHTML(), u"xy\n");
}

TEST(RTFPictures, ShapesAndBackground) {
  // A picture whose shape sets fBehindDocument to 1 is left out of the body.
  const TLoaded behind = Load(
      "{\\rtf1 {\\*\\shppict{\\*\\shpinst{\\sp{\\sn fBehindDocument}{\\sv 1}}}{\\pict\\pngblip " + std::string(kPng) + "}}x}",
      false);
  EXPECT_EQ(behind.Body, u"<p class=\"MsoNormal\" style=\"\"><span >x</span></p>");
  // 16711680 is 0xFF0000 and comes out as #0000FF: the shape property keeps blue in the high byte,
  // the reverse of the CSS order.
  const TLoaded bg =
      Load("{\\rtf1{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 16711680}}}}}x}");
  EXPECT_NE(bg.CSS.find(u".docbody {;background: #0000FF}"), String::npos) << Utf8(bg.CSS);
  // Edges are twips from one origin: left 1500 / 15 = 100, top 300 / 15 = 20, width (4500 - 1500)
  // / 15 = 200, height (1800 - 300) / 15 = 100. The first three braces after \bin3 are data; the
  // next three close \pict, \sv and \sp.
  const TLoaded box = Load(
      "{\\rtf1 before{\\shp{\\*\\shpinst\\shpleft1500\\shptop300\\shpright4500\\shpbottom1800"
      "{\\sp{\\sn fLine}{\\sv 1}}{\\sp{\\sn pib}{\\sv {\\pict\\bin3 {}}}}}{\\shptxt in box\\par}}}after}");
  EXPECT_NE(box.Body.find(u"<div class=\"textbox\" style=\"position:absolute; border:solid black 1px;height:100px;left:100px;"
                          u"top:20px;width:200px;\"><p class=\"MsoNormal\" style=\"\"><span >in box</span>"
                          u"</p></div>"),
            String::npos)
      << Utf8(box.Body);
  // The anchoring paragraph goes on around the box.
  EXPECT_EQ(box.Body.find(u"<p class=\"MsoNormal\" style=\"\"><span >before</span><span >after</span></p>"), 0u) << Utf8(box.Body);
}

// A row begun inside a text box ends with the box: cell words after it start no cell in the freed
// paragraphs of the box (found by fuzzing; the sanitizers catch the use after free).
TEST(RTFPictures, RowBegunInABoxEndsWithIt) {
  // The cell words after the box have no \trowd of their own, so they meet whatever row state the
  // box left. Their text must still appear.
  const TLoaded l = Load("{\\rtf1{\\shp{\\*\\shpinst{\\shptxt\\trowd\\intbl x}}}\\clftsWidth2\\clwWidth9\\cellx100 y\\cell\\row}");
  EXPECT_NE(l.Body.find(u"<div class=\"textbox\""), String::npos) << Utf8(l.Body);
  EXPECT_NE(l.Body.find(u">y</span>"), String::npos) << Utf8(l.Body);
}

// Needs a sample file from the folder in QV_CORPUS or a default path, and is skipped when it
// cannot be opened.
TEST(RTFPictures, MetafilesWithAndWithoutConverter) {
  const char* corpus = std::getenv("QV_CORPUS");
  std::ifstream f(std::string(corpus ? corpus : QV_SOURCE_DIR "/../shared/corpus") + "/wmf/60677.wmf", std::ios::binary);
  if (!f) GTEST_SKIP() << "corpus not present";
  const std::string wmf((std::istreambuf_iterator<char>(f)), {});
  std::string hex;
  static const char digits[] = "0123456789abcdef";
  // The unsigned type matters: a negative char shifted right would index outside the digits.
  for (unsigned char c : wmf) hex += {digits[c >> 4], digits[c & 15]};
  const std::string rtf = "{\\rtf1 {\\pict\\wmetafile8\\picw2000\\pich1000\\picwgoal2000\\pichgoal1000 " + hex + "}}";
  // Comes before the first load so that a converter is registered; the metafile then turns into
  // inline SVG and no picture is listed.
  StartEngine();
  const TLoaded svg = Load(rtf, false);
  EXPECT_NE(svg.Body.find(u"<svg"), String::npos) << Utf8(svg.Body.substr(0, 200));
  EXPECT_TRUE(svg.Pictures.empty());
  THtDocumentConverter::UnRegisterImageConverter();
  const TLoaded img = Load(rtf, false);
  // Registered again before any check, since a failing ASSERT leaves the test at once and later
  // tests would run without the converter.
  RegisterImageConverter();
  // Sizes are cut, not rounded: 2000 / 15 = 133.3 gives 133 and 1000 / 15 = 66.7 gives 66.
  EXPECT_NE(img.Body.find(u"<img src=\"0\" width=\"133\" height=\"66\"/>"), String::npos) << Utf8(img.Body);
  ASSERT_EQ(img.Pictures.size(), 1u);
  EXPECT_EQ(img.Pictures[0].size(), wmf.size());
}

}  // namespace
}  // namespace qv
