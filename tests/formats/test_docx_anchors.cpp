// Drawing anchors of the DOCX reader: inline blocks, floats, absolute and full-width boxes.
#include <gtest/gtest.h>

#include <string>

#include "docx_fixture.h"
#include "formats/word/docx_pictures.h"

namespace {

using qv::String;

// Wraps one drawing at a time in a minimal document and looks for the exact opening div that the
// reader writes for it. The fragments nest: Off goes into PosH or PosV, these go into Anchor
// together with a wrap element, and Body adds the paragraph and the section. Offsets and extents
// are in EMU at 9525 to the pixel, so the default anchor of 952500 x 476250 is a box of 100 x 50
// px. The style strings are matched literally, which makes the order of the CSS properties part of
// what is tested.
std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// Starts with a space because Body puts it directly after the tag name. Declaring the prefixes on
// the drawing element covers every fragment placed inside it.
const std::string kNS =
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";

// Xfrm goes into the shape properties, where the rotation is read from. The picture names no
// image, since the tests look only at the box around it.
std::string Graphic(const std::string& Xfrm = std::string()) {
  return "<a:graphic><a:graphicData><pic:pic><pic:spPr>" + Xfrm + "</pic:spPr></pic:pic></a:graphicData></a:graphic>";
}

// A paragraph holding one drawing, in a letter-size section with one-inch margins (816 px page,
// 624 px text area).
String Body(const std::string& Drawing) {
  // Twips come at 15 to the pixel: 12240 gives the 816 px page, 1440 a 96 px margin, and 816 - 2 *
  // 96 the 624 px of text.
  return docxfix::BodyHTML("<w:p><w:r><w:drawing" + kNS + ">" + Drawing + "</w:drawing></w:r></w:p>"
                           "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"/></w:sectPr>");
}

// Attrs is glued to the tag name, so it has to be empty or begin with a space. Inner carries the
// positions and the wrap element.
std::string Anchor(const std::string& Attrs, const std::string& Inner, int64_t Cx = 952500, int64_t Cy = 476250) {
  return "<wp:anchor" + Attrs + ">" + Inner + "<wp:extent cx=\"" + std::to_string(Cx) + "\" cy=\"" + std::to_string(Cy) + "\"/>" + Graphic() +
         "</wp:anchor>";
}

// Inner is either an offset from Off or an align element; the tests use both forms.
std::string PosH(const std::string& From, const std::string& Inner) {
  return "<wp:positionH relativeFrom=\"" + From + "\">" + Inner + "</wp:positionH>";
}
std::string PosV(const std::string& From, const std::string& Inner) {
  return "<wp:positionV relativeFrom=\"" + From + "\">" + Inner + "</wp:positionV>";
}
std::string Off(int64_t Emu) { return "<wp:posOffset>" + std::to_string(Emu) + "</wp:posOffset>"; }

TEST(DOCXAnchors, InlinePictureIsAnInlineBlock) {
  const String html = Body("<wp:inline><wp:extent cx=\"914400\" cy=\"457200\"/>" + Graphic() + "</wp:inline>");
  EXPECT_NE(html.find(u"<div style=\"position:relative;display:inline-block;width:96px;height:48px;\">"), String::npos) << U8(html);
}

// The margin shorthand runs top, right, bottom, left: distR 9525 is the 1px, distL 114300 the
// 12px, and the two distances not given count as 0.
TEST(DOCXAnchors, InlineDistancesBecomeMargins) {
  const String html = Body("<wp:inline distL=\"114300\" distR=\"9525\"><wp:extent cx=\"914400\" cy=\"457200\"/>" + Graphic() + "</wp:inline>");
  EXPECT_NE(html.find(u"height:48px;margin:0px 1px 0px 12px;\">"), String::npos) << U8(html);
}

// wrapText names the side the text runs on, so the box floats to the opposite one. Offsets of
// 190500 and 95250 become margins of 20 and 10 px.
TEST(DOCXAnchors, SquareWrapRightFloatsLeftByMargins) {
  const std::string pos = PosH("column", Off(190500)) + PosV("paragraph", Off(95250)) + "<wp:wrapSquare wrapText=\"right\"/>";
  EXPECT_NE(Body(Anchor("", pos)).find(u"<div style=\"float:left;position:relative;margin-left:20px;margin-top:10px;width:100px;height:50px;\">"),
            String::npos)
      << U8(Body(Anchor("", pos)));
  // With no horizontal offset and the text on the left, the box floats right and its offsets are
  // written as left and top instead of margins.
  const std::string zero = PosH("column", Off(0)) + PosV("paragraph", Off(95250)) + "<wp:wrapSquare wrapText=\"left\"/>";
  EXPECT_NE(Body(Anchor("", zero)).find(u"<div style=\"float:right;position:relative;left:0px;top:10px;"), String::npos)
      << U8(Body(Anchor("", zero)));
}

TEST(DOCXAnchors, BehindTheTextSpansTheTextArea) {
  for (const char* behind : {"0", "1"}) {
    const std::string pos = PosH("margin", Off(0)) + PosV("paragraph", Off(0)) + "<wp:wrapNone/>";
    const String html = Body(Anchor(std::string(" behindDoc=\"") + behind + "\"", pos));
    // An outer box as wide as the text area holds the positioned one. Only behindDoc 0 gets a
    // z-index, which lifts the drawing above the text.
    const String outer = std::string(behind) == "0" ? u"<div style=\"position:absolute;width:100%;z-index:1;margin-top:0px;;left:0px\">"
                                                    : u"<div style=\"position:absolute;width:100%;margin-top:0px;;left:0px\">";
    EXPECT_NE(html.find(outer + u"<div style=\"position:absolute;left:0px;top:0px;width:100px;height:50px;\">"), String::npos)
        << behind << " " << U8(html);
    EXPECT_NE(html.find(u"</div></div>"), String::npos);
  }
}

TEST(DOCXAnchors, BothSidesAlignedRightIsARightFloat) {
  // Right alignment in the column and a zero offset from the right margin have to give the same
  // float. The top of 30px is 285750 / 9525.
  for (const std::string& h : {PosH("column", "<wp:align>right</wp:align>"), PosH("rightMargin", Off(0))}) {
    const String html = Body(Anchor("", h + PosV("paragraph", Off(285750)) + "<wp:wrapSquare wrapText=\"bothSides\"/>"));
    EXPECT_NE(html.find(u"<div style=\"float:right;position:relative;right:0px;top:30px;width:100px;height:50px;\">"), String::npos)
        << U8(html);
  }
}

TEST(DOCXAnchors, CentredOnThePage) {
  // (816 - 100) / 2 - 96 = 262.
  const String html = Body(Anchor("", PosH("page", "<wp:align>center</wp:align>") + PosV("paragraph", Off(0)) + "<wp:wrapTopAndBottom/>"));
  EXPECT_NE(html.find(u"<div style=\"position:relative;left:262px;top:0px;width:100px;height:50px;\">"), String::npos) << U8(html);
  // Centred in the text area: (624 - 100) / 2.
  const String column = Body(Anchor("", PosH("column", "<wp:align>center</wp:align>") + PosV("paragraph", Off(0)) + "<wp:wrapTopAndBottom/>"));
  // Both cases come to 262 because the left and right margins are equal, so the page and the text
  // area share one centre.
  EXPECT_NE(column.find(u"left:262px;top:0px;"), String::npos) << U8(column);
}

TEST(DOCXAnchors, QuarterTurnedPictureSwapsItsBox) {
  // 5400000 is 90 degrees at 60000 to the degree, so the 100 x 50 box is written 50 wide and 100
  // high. The 30 degrees of 1800000 below leave it unswapped.
  const std::string turned = "<wp:inline><wp:extent cx=\"952500\" cy=\"476250\"/>" + Graphic("<a:xfrm rot=\"5400000\"/>") + "</wp:inline>";
  EXPECT_NE(Body(turned).find(u"display:inline-block;height:100px;width:50px;\">"), String::npos) << U8(Body(turned));
  const std::string tilted = "<wp:inline><wp:extent cx=\"952500\" cy=\"476250\"/>" + Graphic("<a:xfrm rot=\"1800000\"/>") + "</wp:inline>";
  EXPECT_NE(Body(tilted).find(u"display:inline-block;width:100px;height:50px;\">"), String::npos);
}

TEST(DOCXAnchors, OutsideMarginIsNotParagraphRelative) {
  // A bottom anchor: not paragraph-relative, so the box is placed at the page's bottom.
  const std::string pos = PosH("column", Off(0)) + "<wp:positionV relativeFrom=\"outsideMargin\"><wp:align>bottom</wp:align></wp:positionV><wp:wrapNone/>";
  const String html = Body(Anchor("", pos));
  EXPECT_NE(html.find(u"<div class=\"bottomanchor\" style=\"left:0px;width:100px;height:50px;\">"), String::npos) << U8(html);
  // The full-width outer box belongs to paragraph-relative anchors, so it must be absent here.
  EXPECT_EQ(html.find(u"width:100%"), String::npos);
}

TEST(DOCXAnchors, AnchorWithoutPositionsOrExtent) {
  const String html = Body("<wp:anchor>" + Graphic() + "</wp:anchor>");
  // Without positions the anchor is treated as paragraph-relative at 0, 0. Without an extent the
  // inner box gets no width or height, rather than zero ones.
  EXPECT_NE(html.find(u"<div style=\"position:absolute;width:100%;margin-top:0px;\"><div style=\"position:absolute;left:0px;top:0px;\">"),
            String::npos)
      << U8(html);
}

}  // namespace
