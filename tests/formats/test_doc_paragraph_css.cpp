// Paragraph properties of binary Word files as CSS, the shared operand readers and colours,
// and the positions of framed paragraphs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/word/doc_document.h"
#include "formats/word/doc_paragraph_css.h"
#include "rtl/strings.h"

namespace qv {
namespace {

// Checks how property codes with raw operand bytes turn into CSS text. Single operands go straight
// into the readers and converters. Whole lists are wrapped by Props and run either through
// ParagraphCSS of an empty document or through FrameCSS of a document with a preset page. Operand
// words are little-endian, and lengths are in twips, 15 to a pixel. The expected strings list
// their declarations in order of property name, not in the order of the input, so a case compares
// the complete result.
std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

TWordPropertyList Props(std::vector<TWordProperty> P) {
  TWordPropertyList l;
  l.Properties = std::move(P);
  return l;
}

std::string Para(std::vector<TWordProperty> P, bool Cell = false) {
  TWordDocument d;
  return U8(d.ParagraphCSS(Props(std::move(P)), Cell));
}

TEST(DocParagraphCss, OperandReaders) {
  // The expected group is the three bits from bit 10, less one: 0x2403 >> 10 is 9, whose low three
  // bits are 1, which gives 0. 0xD608 has 5 there and gives 4.
  EXPECT_EQ(PropertyGroup(0x2403), 0);
  EXPECT_EQ(PropertyGroup(0x0835), 1);
  EXPECT_EQ(PropertyGroup(0xD608), 4);
  // 0xFE98 is 65176 unsigned; read as a signed 16-bit value it is 65176 - 65536 = -360.
  EXPECT_EQ(OperandSmallInt({0x840F, {0x98, 0xFE}}), -360);
  EXPECT_EQ(OperandWord({0x840F, {0x98}}), 0x98);  // a short operand reads zero past its end
  // 0x81 and 0x80 differ only in the lowest bit, and that bit decides the toggle. OperandIsOne is
  // stricter and rejects 0x81.
  EXPECT_TRUE(OperandBool({0x0835, {0x81}}));
  EXPECT_FALSE(OperandBool({0x0835, {0x80}}));
  EXPECT_FALSE(OperandIsOne({0x0835, {0x81}}));
  // 112 / 15 is 7.47 and 337 / 15 is 22.47, so both lose their fraction. The non-negative reader
  // turns -360 into 0px instead of -24px.
  EXPECT_EQ(U8(TwipsCSS({0x840F, {112, 0}})), "7px");
  EXPECT_EQ(U8(TwipsCSS({0x840F, {0x51, 0x01}})), "22px");
  EXPECT_EQ(U8(NonNegTwipsCSS({0x840F, {0x98, 0xFE}})), "0px");
}

TEST(DocParagraphCss, Colours) {
  EXPECT_EQ(U8(IcotoCSS(0)), "");
  EXPECT_EQ(U8(IcotoCSS(2)), "#0000ff");
  EXPECT_EQ(U8(IcotoCSS(16)), "#c0c0c0");
  // The index table ends at 16. Larger indexes give an empty string like index 0, so callers can
  // test for "no colour" in one way.
  EXPECT_EQ(U8(IcotoCSS(17)), "");
  EXPECT_EQ(U8(IcotoCSS(255)), "");
  EXPECT_EQ(U8(ColorRefCSS({0x6870, {0x12, 0x34, 0x56, 0}})), "#123456");
  // A fourth byte of 0xFF marks the automatic colour, which has no CSS value. Four zero bytes also
  // give an empty string here, although a clear shading pattern with a zero cvBack gives #000000
  // further down.
  EXPECT_EQ(U8(ColorRefCSS({0x6870, {0x12, 0x34, 0x56, 0xFF}})), "");
  EXPECT_EQ(U8(ColorRefCSS({0x6870, {0, 0, 0, 0}})), "");
  // cvFore automatic: cvBack; a clear pattern with a real cvFore: cvBack too.
  EXPECT_EQ(U8(ShdtoCSS({0xC64D, {0, 0, 0, 0xFF, 0x12, 0x34, 0x56, 0, 1, 0}})), "#123456");
  // Bytes 0 to 3 are cvFore, 4 to 7 cvBack, 8 and 9 the pattern. With the same two colours,
  // pattern 0 picks cvBack and pattern 1 picks cvFore.
  EXPECT_EQ(U8(ShdtoCSS({0xC64D, {0xAA, 0xBB, 0xCC, 0, 0x12, 0x34, 0x56, 0, 0, 0}})), "#123456");
  EXPECT_EQ(U8(ShdtoCSS({0xC64D, {0xAA, 0xBB, 0xCC, 0, 0x12, 0x34, 0x56, 0, 1, 0}})), "#aabbcc");
  EXPECT_EQ(U8(ShdtoCSS({0xC64D, {0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}})), "");
  EXPECT_EQ(U8(ShdtoCSS({0xC64D, {0xAA}})), "#000000");  // the missing bytes read as 0: a clear pattern, black cvBack
}

TEST(DocParagraphCss, AlignmentAndToggles) {
  EXPECT_EQ(Para({{0x2461, {3}}}), "text-align:justify;");
  EXPECT_EQ(Para({{0x2461, {6}}}), "");
  // Both codes set text-align, and the later one in the list replaces the value of the earlier
  // one.
  EXPECT_EQ(Para({{0x2403, {1}}, {0x2461, {2}}}), "text-align:right;");
  // Four properties give four declarations. 0x2434 contributes although its operand is 0, so a
  // zero there must not be skipped as "off".
  EXPECT_EQ(Para({{0x2405, {0x81}}, {0x2407, {1}}, {0x2441, {1}}, {0x2434, {0}}}),
            "direction:rtl;page-break-before:always;page-break-inside:avoid;word-break:break-word;");
  EXPECT_EQ(Para({{0x2431, {0x81}}}), "");  // widow control only for exactly 1
  // Character properties in a paragraph list are no paragraph CSS.
  EXPECT_EQ(Para({{0x0835, {1}}}), "");
}

TEST(DocParagraphCss, LineHeight) {
  // With Multiple 1 the line value counts 240ths: 360 / 240 = 1.5, and 250 / 240 is cut to two
  // decimals. With Multiple 0 only negative values give a height: 65236 is -300, thus 20px. The
  // limits are uneven: 31680 is already refused, while -31680 (33856) still gives 2112px and
  // -31681 (33855) nothing.
  struct {
    uint16_t Line, Multiple;
    const char* Css;
  } cases[] = {
      {360, 1, "line-height:1.5;"}, {65236, 0, "line-height:20px;"}, {300, 0, ""},
      {31679, 1, "line-height:132;"}, {31680, 1, ""},   {33856, 0, "line-height:2112px;"},
      {65535, 0, "line-height:0px;"}, {33855, 0, ""},   {250, 1, "line-height:1.04;"},
  };
  // The operand holds the line value low byte first, then the multiple flag in the third byte.
  for (const auto& c : cases)
    EXPECT_EQ(Para({{0x6412, {uint8_t(c.Line), uint8_t(c.Line >> 8), uint8_t(c.Multiple), 0}}}), c.Css)
        << c.Line << " " << c.Multiple;
}

TEST(DocParagraphCss, Borders) {
  // The bytes are width in eighths of a point, line style, colour index and distance. A width of 0
  // still gives .25pt, the same as 2 / 8.
  EXPECT_EQ(U8(BorderCSS80({0x6424, {0, 1, 1, 0}})), "solid #000000 .25pt");
  EXPECT_EQ(U8(BorderCSS80({0x6424, {12, 3, 6, 0}})), "double #ff0000 1.5pt");
  // Colour index 200 is outside the table, so its text is empty and two spaces remain. The width
  // is 255 / 8 = 31.875, rounded to 31.88.
  EXPECT_EQ(U8(BorderCSS80({0x6424, {255, 6, 200, 0}})), "dotted  31.88pt");
  EXPECT_EQ(U8(BorderCSS80({0x6424, {8, 9, 2, 0}})), "dashed #0000ff 1pt");
  EXPECT_EQ(U8(BorderCSS80({0x6424, {8, 0, 2, 0}})), "");
  // The distance 0x24 gives 4pt, so the bit worth 0x20 is not part of it. A distance of 0 writes
  // no padding at all.
  EXPECT_EQ(Para({{0x6426, {8, 1, 1, 0x24}}}), "border-bottom:solid #000000 1pt;padding-bottom:4pt;");
  EXPECT_EQ(Para({{0x6425, {8, 1, 1, 0}}}), "border-left:solid #000000 1pt;");
}

TEST(DocParagraphCss, IndentsAndSpacing) {
  // Inside a cell, indents and spacing become padding, which CSS does not allow to be negative, so
  // -24px turns into 0px. Outside a cell they are margins and keep their sign.
  EXPECT_EQ(Para({{0x840F, {0x98, 0xFE}}}, true), "padding-left:0px;");
  EXPECT_EQ(Para({{0x840F, {0x98, 0xFE}}}, false), "margin-left:-24px;");
  EXPECT_EQ(Para({{0x840E, {0xE0, 0x01}}, {0xA413, {240, 0}}, {0xA414, {0x10, 0xFF}}}, false),
            "margin-bottom:-16px;margin-right:32px;margin-top:16px;");
  EXPECT_EQ(Para({{0x840E, {0xE0, 0x01}}, {0xA413, {240, 0}}, {0xA414, {0x10, 0xFF}}}, true),
            "padding-bottom:0px;padding-right:32px;padding-top:16px;");
  // +24px from one code and -24px from the other leave no text-indent.
  EXPECT_EQ(Para({{0x8460, {0x68, 0x01}}, {0x8411, {0x98, 0xFE}}}), "");
  EXPECT_EQ(Para({{0x8411, {0x68, 0x01}}}), "text-indent:24px;");
  EXPECT_EQ(Para({{0x8460, {0x98, 0xFE}}}), "text-indent:-24px;");
  // The later zero for the same code has to clear the earlier -24px, not just be ignored.
  EXPECT_EQ(Para({{0x8460, {0x98, 0xFE}}, {0x8460, {0, 0}}}), "");
  EXPECT_EQ(Para({{0xC64D, {0, 0, 0, 0xFF, 0x12, 0x34, 0x56, 0, 1, 0}}}), "background-color:#123456;");
}

// The operand starts with the number of deleted tabs and their two-byte positions, followed by the
// number of added tabs, their positions and one alignment byte for each: 0 left, 1 centred, 2
// right.
TEST(DocParagraphCss, TabStops) {
  // No deleted tabs; added at 720 (left) and 1440 (right).
  EXPECT_EQ(Para({{0xC60D, {0, 2, 0xD0, 0x02, 0xA0, 0x05, 0, 2}}}), "tab-stops: 48px right 96px;");
  // Deleted tabs are skipped; a centred tab.
  EXPECT_EQ(Para({{0xC60D, {1, 0x10, 0x00, 1, 0xD0, 0x02, 1}}}), "tab-stops: center 48px;");
  // Counts beyond the operand read only the positions it holds.
  EXPECT_EQ(Para({{0xC60D, {0, 200, 0xD0, 0x02, 0xA0}}}), "tab-stops: 48px;");
  // 250 deleted tabs would need 500 bytes. The operand ends long before the count of added tabs,
  // so there is nothing to add.
  EXPECT_EQ(Para({{0xC60D, {250, 1, 2}}}), "");
  // A second change adds to the first.
  TCSSStyleSet css;
  // Both calls share one style set. The value begins with a space because every stop brings its
  // own separator, which lets the second call simply append.
  TabStopsCSS({0xC60D, {0, 1, 0xD0, 0x02, 0}}, css);
  TabStopsCSS({0xC60D, {0, 1, 0xA0, 0x05, 2}}, css);
  EXPECT_EQ(U8(css.GetValue(u"tab-stops")), " 48px right 96px");
}

// A document with one section and fixed page sizes in pixels. The max-width of 672px in the frame
// results is the page width less both side margins: 816 - 96 - 48.
struct TFrameDoc : TWordDocument {
  TFrameDoc() {
    FPageWidth = 816;
    Margins.Left = 96;
    Margins.Right = 48;
    TWordSection s;
    s.HeaderDistance = 48;
    s.FooterDistance = 32;
    s.Bottom = 64;
    s.PageHeight = 1056;
    Sections.push_back(s);
  }
  std::string Frame(std::vector<TWordProperty> P) { return U8(FrameCSS(Props(std::move(P)))); }
};

TEST(DocParagraphCss, Frames) {
  TFrameDoc d;
  // Small negative positions are codes, not distances: -8 floats the frame right, -4 puts it at
  // the left edge. In the third case the later -12 also removes the float that -8 had asked for.
  EXPECT_EQ(d.Frame({{0x8418, {0xF8, 0xFF}}}), "float:right;max-width:672px;");
  EXPECT_EQ(d.Frame({{0x8418, {0xFC, 0xFF}}}), "left:0px;max-width:672px;");
  EXPECT_EQ(d.Frame({{0x8418, {0xF8, 0xFF}}, {0x8418, {0xF4, 0xFF}}}), "max-width:672px;");
  // Page anchor: the left margin comes off; margin-relative vertical position.
  EXPECT_EQ(d.Frame({{0x261B, {0x80}}, {0x8418, {0x10, 0x0E}}, {0x8419, {0xD0, 0x02}}, {0x841A, {0xA0, 0x05}}}),
            "left:144px;max-width:672px;position:absolute;top:0px;width:96px;");
  // No anchor: relative top; the special vertical positions set nothing.
  EXPECT_EQ(d.Frame({{0x8419, {0xD0, 0x02}}}), "max-width:672px;position:relative;top:48px;");
  // 0xFFEC is -20, one of the special values. -2 in the next case is an ordinary distance, which
  // rounds to 0px but still makes the frame relative.
  EXPECT_EQ(d.Frame({{0x8419, {0xEC, 0xFF}}, {0x8419, {0, 0}}}), "max-width:672px;");
  EXPECT_EQ(d.Frame({{0x8419, {0xFE, 0xFF}}}), "max-width:672px;position:relative;top:0px;");
  // Extremes of the position.
  EXPECT_EQ(d.Frame({{0x8418, {0xFF, 0x7F}}, {0x8419, {0x01, 0x80}}}),
            "left:2184px;max-width:672px;position:relative;top:-2184px;");
  // In a footer a page-anchored top is counted from where the footer starts: 48 - (1056 - 64 - 32)
  // = -912. The horizontal position has no page anchor here, so the left margin is added: 48 + 96
  // = 144.
  d.InFooter = true;
  EXPECT_EQ(d.Frame({{0x261B, {0x10}}, {0x8418, {0xD0, 0x02}}, {0x8419, {0xD0, 0x02}}}),
            "left:144px;max-width:672px;position:absolute;top:-912px;");
}

}  // namespace
}  // namespace qv
