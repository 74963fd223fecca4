// cellIs conditional formats: which cells a rule styles, with what, and what it leaves alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../rtl/zip_writer.h"
#include "formats/spreadsheet/xlsx_document.h"
#include "rtl/stream.h"

namespace qv {
namespace {

std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// Rules pick a format by its position here: 0 is a red fill, 1 a bold blue font. Colours are
// written alpha first, so FFFF0000 becomes #FF0000.
const char* const Dxfs =
    "<styleSheet><dxfs count=\"2\"><dxf><fill><patternFill><bgColor rgb=\"FFFF0000\"/></patternFill></fill></dxf>"
    "<dxf><font><b/><color rgb=\"FF0000FF\"/></font></dxf></dxfs></styleSheet>";

// Members are destroyed in reverse order: the document goes before the stream it reads, and the
// stream before the bytes it points into. Keep this order, or a pointer could outlive its target.
struct TBook {
  std::string Bytes;
  std::unique_ptr<rtl::TPointerStream> Stream;
  std::unique_ptr<TXLSXDocument> Doc;
  TExcelSheet& Sheet() { return *Doc->FParts.at(0); }
  std::string Style(int R, int C) { return U8(Sheet().Rows.at(size_t(R)).Cells.at(size_t(C)).Style()); }
};

// Column A holds the values, one a row (a quoted value is a string cell); After follows sheetData.
std::unique_ptr<TBook> Load(const std::vector<std::string>& Values, const std::string& After, bool TextOnly = false) {
  std::string rows;
  for (size_t i = 0; i < Values.size(); ++i) {
    const std::string r = std::to_string(i + 1);
    const std::string& v = Values[i];
    // A leading quote only marks a string cell and is cut off by substr(1). Values go into the XML
    // as they are, so one with markup characters would have to come escaped.
    rows += "<row r=\"" + r + "\">" +
            (v[0] == '"' ? "<c r=\"A" + r + "\" t=\"inlineStr\"><is><t>" + v.substr(1) + "</t></is></c>"
                         : "<c r=\"A" + r + "\"><v>" + v + "</v></c>") +
            "</row>";
  }
  auto b = std::make_unique<TBook>();
  b->Bytes = qvtest::MakeZip(
      {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>", true},
       {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>", true},
       {"xl/styles.xml", Dxfs, true},
       {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData>" + After + "</worksheet>", true}});
  // The stream points into Bytes, so Bytes must be filled first and stay unchanged afterwards.
  b->Stream = std::make_unique<rtl::TPointerStream>(b->Bytes.data(), int64_t(b->Bytes.size()));
  b->Doc = std::make_unique<TXLSXDocument>();
  // Set ahead of LoadDocument so that the loading itself runs in text-only mode.
  if (TextOnly) b->Doc->SetTextOnly(true);
  b->Doc->FStream = b->Stream.get();
  b->Doc->FStreamSize = int64_t(b->Bytes.size());
  b->Doc->LoadDocument();
  return b;
}

// An empty Operator leaves the attribute out. Formulas are inserted unescaped, which lets a test
// write a quote either bare or as an entity. The priority is fixed at 1, so it cannot decide
// between two rules.
std::string Rule(const std::string& Type, const std::string& Operator, const std::vector<std::string>& Formulas,
                 int Dxf = 0) {
  std::string s = "<cfRule type=\"" + Type + "\" dxfId=\"" + std::to_string(Dxf) + "\" priority=\"1\"" +
                  (Operator.empty() ? "" : " operator=\"" + Operator + "\"") + ">";
  for (const std::string& f : Formulas) s += "<formula>" + f + "</formula>";
  return s + "</cfRule>";
}

std::string CF(const std::string& Sqref, const std::string& Rules) {
  return "<conditionalFormatting sqref=\"" + Sqref + "\">" + Rules + "</conditionalFormatting>";
}

const char* const Red = "background-color:#FF0000;";

TEST(XLSXConditional, GreaterThanStylesTheLargerNumberOnly) {
  auto b = Load({"50", "150", "\"abc"}, CF("A1:A3", Rule("cellIs", "greaterThan", {"100"})));
  EXPECT_EQ(b->Style(0, 0), "");
  EXPECT_EQ(b->Style(1, 0), Red);
  EXPECT_EQ(b->Style(2, 0), "");
  const std::string html = U8(b->Doc->GetHTML());
  EXPECT_NE(html.find("style=\"background-color:#FF0000;\">150<"), std::string::npos) << html;
}

// Text meets text ignoring case, for letters beyond ASCII too, and marked-up text by its characters.
TEST(XLSXConditional, TextIgnoresCaseBeyondASCII) {
  // The bytes C3 89 and C3 A9 are É and é in UTF-8. Accents and spaces still count: ete, ÉTE and
  // the text with a trailing space stay plain.
  auto b = Load({"\"\xC3\x89T\xC3\x89", "\"\xC3\xA9t\xC3\xA9", "\"ete", "\"\xC3\x89TE", "\"STATUS 2", "\"status 2 "},
                CF("A1:A6", Rule("cellIs", "equal", {"\"\xC3\x89t\xC3\xA9\""})) +
                    CF("A1:A6", Rule("cellIs", "equal", {"\"Status 2\""})));
  EXPECT_EQ(b->Style(0, 0), Red);
  EXPECT_EQ(b->Style(1, 0), Red);
  EXPECT_EQ(b->Style(2, 0), "");
  EXPECT_EQ(b->Style(3, 0), "");
  EXPECT_EQ(b->Style(4, 0), Red);
  EXPECT_EQ(b->Style(5, 0), "");
}

// Bounds in the wrong order still work. Numbers and text are not compared with each other, so
// notEqual 10 leaves ABC alone, and text order ignores case, so ABC is below abd. References,
// calls and names style nothing: greaterThan A1 would otherwise mark 10, 15 and 20. The same holds
// for between when a bound is absent or is a reference.
TEST(XLSXConditional, Operators) {
  const std::vector<std::string> values = {"5", "10", "15", "\"ABC", "\"abd", "20"};
  struct TCase {
    const char* Operator;
    std::vector<std::string> Formulas;
    std::string Styled;  // a character per row: x styled
  } cases[] = {
      {"between", {"10", "15"}, ".xx..."},
      {"between", {"15", "10"}, ".xx..."},
      {"notBetween", {"10", "15"}, "x....x"},
      {"equal", {"&quot;abc&quot;"}, "...x.."},
      {"lessThan", {"\"abd\""}, "...x.."},
      {"notEqual", {"10"}, "x.x..x"},
      {"greaterThanOrEqual", {"15"}, "..x..x"},
      {"lessThanOrEqual", {"5"}, "x....."},
      {"equal", {"\"a\"\"b\""}, "......"},
      {"greaterThan", {"A1"}, "......"},
      {"greaterThan", {"SUM(1,2)"}, "......"},
      {"greaterThan", {"Limit"}, "......"},
      {"between", {"10"}, "......"},
      {"between", {"10", "B2"}, "......"},
  };
  for (const TCase& c : cases) {
    auto b = Load(values, CF("A1:A6", Rule("cellIs", c.Operator, c.Formulas)));
    std::string styled;
    for (int r = 0; r < 6; ++r) styled += b->Style(r, 0).empty() ? '.' : 'x';
    EXPECT_EQ(styled, c.Styled) << c.Operator << " " << c.Formulas[0];
  }
}

TEST(XLSXConditional, OtherRuleTypesAndLaterRules) {
  // The dataBar rule carries an operator and a formula that 150 meets, so it would show if the
  // rule type were ignored.
  auto other = Load({"150"}, CF("A1", Rule("expression", "", {"TRUE"}) + Rule("colorScale", "", {}) +
                                          Rule("containsText", "containsText", {"\"1\""}) +
                                          Rule("dataBar", "greaterThan", {"0"})));
  EXPECT_EQ(other->Style(0, 0), "");
  // The later rule's style replaces the earlier one's.
  auto both = Load({"150", "50"}, CF("A1:A2", Rule("cellIs", "greaterThan", {"0"}, 0) +
                                                  Rule("cellIs", "greaterThan", {"100"}, 1)));
  // 150 meets both rules and keeps nothing of the red fill: the two formats are not merged.
  EXPECT_EQ(both->Style(0, 0), "color:#0000FF;font-weight:bold;");
  EXPECT_EQ(both->Style(1, 0), Red);
  // No such differential format: nothing.
  auto missing = Load({"150"}, CF("A1", Rule("cellIs", "greaterThan", {"0"}, 7)));
  EXPECT_EQ(missing->Style(0, 0), "");
}

// Rules in elements after each other apply in their order whether they are few (made row by row)
// or many (made one after the other): a range list of single cells gives what one range gives.
TEST(XLSXConditional, ManyRangesApplyInTheirOrderAsFewDo) {
  std::vector<std::string> values;
  std::string cells;
  for (int i = 1; i <= 80; ++i) {
    // Every ninth row is text, which the number rules must pass over; row 45 holds t45, the one
    // text that a rule asks for.
    values.push_back(i % 9 == 0 ? "\"t" + std::to_string(i) : std::to_string(i));
    cells += (i > 1 ? " A" : "A") + std::to_string(i);
  }
  const std::string later = CF("A1:A80", Rule("cellIs", "lessThan", {"20"}, 1)) +
                            CF("A40:A45", Rule("cellIs", "equal", {"\"t45\""}, 0));
  auto few = Load(values, CF("A1:A80", Rule("cellIs", "greaterThan", {"10"}, 0)) + later);
  auto many = Load(values, CF(cells, Rule("cellIs", "greaterThan", {"10"}, 0)) + later);
  for (int r = 0; r < 80; ++r) {
    const int v = r + 1;
    const bool text = v % 9 == 0;
    // For example, 15 is above 10 and turns red, then is below 20 and turns blue; 30 stays red;
    // row 18 is text and stays plain; t45 gets its red from the last rule.
    const std::string expected = text ? (v == 45 ? Red : "")
                                      : v < 20 ? "color:#0000FF;font-weight:bold;" : Red;
    EXPECT_EQ(few->Style(r, 0), expected) << v;
    EXPECT_EQ(many->Style(r, 0), expected) << v;
  }
}

TEST(XLSXConditional, RangesCostTheCellsThatExist) {
  for (const char* sqref : {"A1:XFD1048576", "A:A", "1:2", "B1:A2", "C5 A2"}) {
    // Each of these covers A2 and also reaches cells that have no data. Those must not be created,
    // so two rows of one cell remain.
    auto b = Load({"150", "150"}, CF(sqref, Rule("cellIs", "greaterThan", {"100"})));
    EXPECT_EQ(b->Sheet().RowCount, 2) << sqref;
    EXPECT_EQ(b->Sheet().Rows.size(), 2u) << sqref;
    EXPECT_EQ(b->Sheet().Rows[1].Cells.size(), 1u) << sqref;
    EXPECT_EQ(b->Style(1, 0), Red) << sqref;
  }
  auto text = Load({"150"}, CF("A1", Rule("cellIs", "greaterThan", {"100"})), true);
  EXPECT_EQ(text->Style(0, 0), "");
}

// Ranges are zero-based with both ends included. Corners may come in either order and dollar signs
// are ignored. A whole column runs to the last row of the sheet, a whole row to its last column.
// Pieces such as A1:B, the lowercase x1 or a bare A are dropped and leave no entry.
TEST(XLSXConditional, RangeList) {
  struct TCase {
    const char16_t* Text;
    std::vector<std::vector<int32_t>> Ranges;  // first row, last row, first column, last column
  } cases[] = {
      {u"A1 B2:C3", {{0, 0, 0, 0}, {1, 2, 1, 2}}},
      {u"C3:A1", {{0, 2, 0, 2}}},
      {u"B:C", {{0, MaxSheetRows - 1, 1, 2}}},
      {u"2:3", {{1, 2, 0, MaxSheetColumns - 1}}},
      {u"$A$1:$B$2", {{0, 1, 0, 1}}},
      {u"bogus A1:B x1 A A1:B", {}},
      {u"", {}},
  };
  for (const TCase& c : cases) {
    const std::vector<TExcelCellRange> got = ParseRangeList(c.Text);
    // Stops on a wrong count, because the loop below indexes the expected ranges by the positions
    // of the result.
    ASSERT_EQ(got.size(), c.Ranges.size()) << U8(c.Text);
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ((std::vector<int32_t>{got[i].FirstRow, got[i].LastRow, got[i].FirstCol, got[i].LastCol}), c.Ranges[i])
          << U8(c.Text);
  }
}

}  // namespace
}  // namespace qv
