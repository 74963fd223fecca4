/*
 * Builds small BIFF streams of font, XF, palette and XF extension records, loads them and checks
 * the CSS that comes out. PutXF packs a TXF into a record, and Rule cuts the body of one XF's rule
 * out of the style sheet. Records are addressed by their position, so the order of the Font and
 * PutXF calls decides which index a test means. Where a whole rule is compared, its declarations
 * stand in alphabetical order and an unexpected one fails the test as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/spreadsheet/xls_document.h"
#include "formats/xls_fixture.h"
#include "rtl/strings.h"

namespace qv {
namespace {

using qvtest::Bytes;
using qvtest::Put16;
using qvtest::Put32;

// The border and fill table fills this by position and leaves out trailing fields, which then keep
// their defaults. Reordering the fields would silently change those cases.
struct TXF {
  uint16_t Font = 0;
  uint16_t Parent = 0;
  // The low three bits are the horizontal alignment, 0x08 is wrap and the bits from 0x10 up are
  // the vertical alignment. 0x0B is thus right (3) with wrap (8) and top (0).
  uint8_t Align = 0x20;  // general, bottom, no wrap
  uint8_t Indent = 0;
  uint8_t Lines[4] = {0, 0, 0, 0};  // left, right, top, bottom
  uint8_t Colors[4] = {0, 0, 0, 0};
  uint8_t Pattern = 0;
  uint8_t Fore = 0;
  bool Ext = false;
};

void PutXF(qvtest::TBiffStream& B, const TXF& X) {
  Bytes b;
  Put16(b, X.Font);
  Put16(b, 0);
  Put16(b, uint32_t(X.Parent) << 4);
  b.push_back(X.Align);
  b.push_back(0);
  b.push_back(X.Indent);
  b.push_back(0);
  b.push_back(uint8_t(X.Lines[0] | X.Lines[1] << 4));
  b.push_back(uint8_t(X.Lines[2] | X.Lines[3] << 4));
  // Two seven-bit colours share each word, so a value above 127 would spill into its neighbour.
  // Left 8 and right 8 give 8 + 1024 = 0x408.
  Put16(b, X.Colors[0] | uint32_t(X.Colors[1]) << 7);
  Put16(b, X.Colors[2] | uint32_t(X.Colors[3]) << 7);
  // The pattern starts at bit 10, just above the extension flag: pattern 1 is 0x400, and with Ext
  // the word is 0x600.
  Put16(b, uint32_t(X.Pattern) << 10 | (X.Ext ? 0x200u : 0u));
  Put16(b, X.Fore);
  B.Rec(0x00E0, b);
}

// The rule of one XF in the style sheet, without its class name.
std::string Rule(TExcelDocument& D, int Index) {
  const std::string css = rtl::UTF16ToUTF8(D.GetCSS());
  // The brace belongs to the search text; without it index 1 would also match the rule of index
  // 10.
  const std::string head = ".sheettable .x" + std::to_string(Index) + "{";
  const size_t at = css.find(head);
  if (at == std::string::npos) return "(none)";
  const size_t from = at + head.size();
  return css.substr(from, css.find('}', from) - from);
}

// Font 0 is normal and font 1 bold. Heights are twentieths of a point: 200 is 10 points, which
// comes out as 13px. Colour 0x7FFF adds no colour declaration.
qvtest::TBiffStream Fonts() {
  qvtest::TBiffStream b;
  b.Font(200, 0, 0x7FFF, 400, "Arial");
  b.Font(240, 0, 0x7FFF, 700, "Heavy");
  return b;
}

TEST(XLSStyles, ParentFirstThenOwnDeclarations) {
  qvtest::TBiffStream b = Fonts();
  PutXF(b, {});
  TXF parent;
  parent.Font = 1;
  PutXF(b, parent);
  TXF centred;
  centred.Parent = 1;
  centred.Align = 0x22;
  PutXF(b, centred);
  auto doc = qvtest::LoadWorkbook(b.Data);
  // The parent's bold stays; size and family are the own font's.
  EXPECT_EQ(Rule(*doc, 2),
            "font-family:'Arial';font-size:13px;font-weight:bold;text-align:center;vertical-align:bottom;"
            "white-space:nowrap;");
}

// XF 1 and XF 2 name each other as parent, so a walk without a repeat check would not end. Each
// rule still finishes with its own alignment: XF 1 is right and wrapped although XF 2 is centred.
TEST(XLSStyles, ParentChainsEndAtARepeat) {
  qvtest::TBiffStream b = Fonts();
  PutXF(b, {});
  TXF one, two;
  one.Parent = 2;
  one.Align = 0x0B;  // right, wrapped, top
  two.Parent = 1;
  two.Align = 0x12;  // centred, middle
  PutXF(b, one);
  PutXF(b, two);
  auto doc = qvtest::LoadWorkbook(b.Data);
  EXPECT_EQ(Rule(*doc, 1), "font-family:'Arial';font-size:13px;text-align:right;vertical-align:top;white-space:pre-wrap;");
  EXPECT_EQ(Rule(*doc, 2), "font-family:'Arial';font-size:13px;text-align:center;vertical-align:middle;white-space:nowrap;");
}

TEST(XLSStyles, ParentChainsHaveADepthBound) {
  qvtest::TBiffStream b = Fonts();
  PutXF(b, {});
  for (uint16_t i = 1; i <= 12; ++i) {
    TXF x;
    // Each XF names the next one, and the last names index 13, for which there is no record.
    x.Parent = uint16_t(i + 1);
    if (i == 10) x.Indent = 2;  // the ninth parent of XF 1, the eighth of XF 2
    PutXF(b, x);
  }
  auto doc = qvtest::LoadWorkbook(b.Data);
  // Eight parents are followed. From XF 1 the indented XF 10 is one step too far; from XF 2 it is
  // the last one reached, and its indent of 2 gives 20px.
  EXPECT_EQ(Rule(*doc, 1).find("padding-left"), std::string::npos);
  EXPECT_NE(Rule(*doc, 2).find("padding-left:20px;"), std::string::npos);
}

TEST(XLSStyles, BordersFillsAndIndent) {
  struct Case {
    const char* What;
    TXF X;
    const char* Declarations;  // the rule without the font and alignment
  } cases[] = {
      {"thin black box", {0, 0, 0x20, 0, {1, 1, 1, 1}, {8, 8, 8, 8}}, "border:solid 1px #000000;"},
      {"system colour read with six bits", {0, 0, 0x20, 0, {3, 3, 3, 3}, {64, 64, 64, 64}}, "border:dashed 1px #000000;"},
      {"bottom only", {0, 0, 0x20, 0, {0, 0, 0, 2}, {0, 0, 0, 0}},
       "border-bottom-color:black;border-bottom-style:solid;border-bottom-width:2px;"},
      {"bottom with its colour", {0, 0, 0x20, 0, {0, 0, 0, 5}, {0, 0, 0, 10}},
       "border-bottom-color:#FF0000;border-bottom-style:solid;border-bottom-width:3px;"},
      {"fill pattern 0", {0, 0, 0x20, 0, {}, {}, 0, 10}, ""},
      {"solid fill", {0, 0, 0x20, 0, {}, {}, 1, 10}, "background-color:#FF0000;"},
      {"indent", {0, 0, 0x20, 3}, "padding-left:30px;"},
  };
  for (const Case& c : cases) {
    // No font record is written, so the rules carry no font declarations.
    qvtest::TBiffStream b;
    PutXF(b, c.X);
    auto doc = qvtest::LoadWorkbook(b.Data);
    EXPECT_EQ(Rule(*doc, 0), std::string(c.Declarations) + "vertical-align:bottom;white-space:nowrap;") << c.What;
  }
}

TEST(XLSStyles, ColourIndexesThroughPaletteAndDefault) {
  qvtest::TBiffStream b;
  b.Font(300, 0x2A, 10, 400, "A");     // italic, strike-out, shadow; red
  b.Font(300, 0, 64, 400, "B", 1, 1);  // system colour; superscript, underlined
  TXF x;
  PutXF(b, x);
  x.Font = 1;
  PutXF(b, x);
  auto plain = qvtest::LoadWorkbook(b.Data);
  EXPECT_EQ(plain->ColorIndexCSS(10), u"#FF0000");
  // Unlike in a border, index 64 is not cut to six bits here: it yields no colour, and font B's
  // rule has none.
  EXPECT_EQ(plain->ColorIndexCSS(64), u"");
  EXPECT_EQ(Rule(*plain, 0),
            "color:#FF0000;font-family:'A';font-size:20px;font-style:italic;text-decoration:line-through;"
            "text-shadow:2px 2px 2px #555;vertical-align:bottom;white-space:nowrap;");
  EXPECT_EQ(Rule(*plain, 1), "font-family:'B';font-size:20px;text-decoration:underline;vertical-align:super;"
                             "white-space:nowrap;");
  Bytes pal;
  Put16(pal, 3);
  // Moves red to the lowest byte, as the record stores it: 0x112233 becomes 0x00332211. The three
  // entries cover indexes 8 to 10.
  for (uint32_t rgb : {0x112233u, 0x445566u, 0x00FF00u}) Put32(pal, (rgb >> 16) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
  b.Rec(0x0092, pal);
  auto custom = qvtest::LoadWorkbook(b.Data);
  EXPECT_EQ(custom->ColorIndexCSS(8), u"#112233");
  EXPECT_EQ(custom->ColorIndexCSS(10), u"#00FF00");
  EXPECT_EQ(custom->ColorIndexCSS(12), u"#0000FF");  // beyond the record: the default palette
  EXPECT_EQ(custom->ColorIndexCSS(2), u"#FF0000");   // below 8: never the record's
}

TEST(XLSStyles, FontIndexFourIsSkipped) {
  qvtest::TBiffStream b;
  // The names follow the font indexes, not the record positions, so there is no F4: index 5 is the
  // fifth record, and index 7 lies past the end.
  for (const char* n : {"F0", "F1", "F2", "F3", "F5", "F6"}) b.Font(200, 0, 0x7FFF, 400, n);
  TXF x;
  x.Font = 5;
  PutXF(b, x);
  x.Font = 6;
  PutXF(b, x);
  auto doc = qvtest::LoadWorkbook(b.Data);
  EXPECT_NE(Rule(*doc, 0).find("font-family:'F5';"), std::string::npos);  // the fifth FONT record
  EXPECT_NE(Rule(*doc, 1).find("font-family:'F6';"), std::string::npos);
  EXPECT_EQ(doc->FontRecord(7), nullptr);
}

TEST(XLSStyles, FontNameIsAnEscapedString) {
  qvtest::TBiffStream b;
  b.Font(200, 0, 0x7FFF, 400, "x'}</style><b>");
  PutXF(b, {});
  auto doc = qvtest::LoadWorkbook(b.Data);
  const std::string css = rtl::UTF16ToUTF8(doc->GetCSS());
  EXPECT_EQ(css.find("</style"), std::string::npos);
  EXPECT_EQ(css.find("x'"), std::string::npos);
  // The quote becomes a hexadecimal escape, and the space after it ends the escape so that
  // following characters cannot be read as more digits.
  EXPECT_NE(css.find("font-family:'x\\27 "), std::string::npos);
}

TEST(XLSStyles, ExtendedFillColours) {
  struct Case {
    uint16_t Type;
    uint16_t ColorType;
    int16_t Tint;
    uint32_t Value;
    const char* Declaration;
  } cases[] = {
      {4, 1, 0, 10, "background-color:#FF0000;"},
      {4, 2, 0, 0x00563412, "background-color:#123456;"},  // stored red, green, blue
      {4, 3, 0, 4, "background-color:#4F81BD;"},
      {4, 3, 0, 10, ""},                                 // no such theme colour
      {4, 3, 32767, 3, "background-color:#ffffff;"},     // tinted all the way to white
      {4, 3, -32767, 3, "background-color:#000000;"},    // shaded all the way to black
      {18, 0, 0, 0, "padding-left:12px;"},               // indent 2 (the value's low word)
      {7, 1, 0, 10, ""},
  };
  for (const Case& c : cases) {
    qvtest::TBiffStream b;
    TXF x;
    x.Ext = true;
    PutXF(b, x);
    // The XF index lands at offset 14 and the property count at 18, so the properties start at 20.
    Bytes ext(12, 0);
    ext.push_back(0);
    ext.push_back(0);
    Put16(ext, 0);  // XF index 0
    Put16(ext, 0);
    Put16(ext, 2);  // two properties; the first unknown and long
    Put16(ext, 9);
    // A property's size includes its own four bytes of type and size: 6 here leaves a two-byte
    // body to step over before the property under test.
    Put16(ext, 6);
    Put16(ext, 0);
    Put16(ext, c.Type);
    Put16(ext, 12);
    if (c.Type == 18) {
      Put16(ext, 2);
      Put16(ext, 0);
      // Pads the body to eight bytes, so the size of 12 written above holds for both branches.
      Put32(ext, 0);
    } else {
      Put16(ext, c.ColorType);
      Put16(ext, uint16_t(c.Tint));
      Put32(ext, c.Value);
    }
    b.Rec(0x087D, ext);
    auto doc = qvtest::LoadWorkbook(b.Data);
    EXPECT_EQ(Rule(*doc, 0), std::string(c.Declaration) + "vertical-align:bottom;white-space:nowrap;")
        << c.Type << "/" << c.ColorType << "/" << c.Value;
  }
}

TEST(XLSStyles, WithoutXFOnlyTheSheetStyle) {
  qvtest::TBiffStream b;
  b.WorksheetBOF();
  auto doc = qvtest::LoadWorkbook(b.Data);
  const std::string css = rtl::UTF16ToUTF8(doc->GetCSS());
  // The last match must start exactly its own length before the end, which makes this rule the
  // final text of the style sheet.
  EXPECT_EQ(css.rfind(".sheettable .xpr{white-space:pre;overflow:visible;text-align:right}"),
            css.size() - std::string(".sheettable .xpr{white-space:pre;overflow:visible;text-align:right}").size());
  EXPECT_EQ(css.find(".sheettable .x0"), std::string::npos);
  EXPECT_EQ(css.rfind(".sheet {font-size: 11px;", 0), 0u);
}

}  // namespace
}  // namespace qv
