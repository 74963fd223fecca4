// DOCX tables: spans from grid spans and vertical merges, skipped grid columns, banding from
// the table style, the shared cell CSS, widths, floats, indents and columns; and the building
// operations of the writer side with the cell properties taken from an HTML cell's style.
#include <gtest/gtest.h>

#include "../css/styled_tree_fixture.h"
#include "docx_fixture.h"
#include "formats/word/docx_tables.h"

using namespace qv;

namespace {

// The namespace text is pasted straight after the tag name, so docxfix::kNS has to begin with a
// space.
std::string Styles(const std::string& Inner) {
  return "<?xml version=\"1.0\"?><w:styles" + docxfix::kNS + ">" + Inner + "</w:styles>";
}

// Same package as a plain load plus a word/styles.xml part. Inner markup is the bare w:style
// elements, because Styles adds the root.
std::unique_ptr<TDOCXDocument> LoadWithStyles(const std::string& Body, const std::string& StylesInner) {
  return docxfix::Load(docxfix::Package(docxfix::DocumentXML(Body), {{"word/styles.xml", Styles(StylesInner), true}}));
}

// Cuts from the first table tag to the end of the last closing tag, so a body with two tables
// comes back as one string holding both. Without a table the whole HTML is returned behind a
// marker, which makes the failing expectation print what was really produced.
String BodyOf(TDOCXDocument& D) {
  const String html = D.AsHTML();
  const size_t at = html.find(u"<table");
  // The 8 is the length of the closing table tag, which stays part of the result.
  return at == String::npos ? u"(no table) " + html : html.substr(at, html.rfind(u"</table>") + 8 - at);
}

// For tests that need only the markup. The document dies on return, so a test that also looks at
// nodes or at the CSS loads its own.
String TableHTML(const std::string& Body) {
  auto d = docxfix::Load(docxfix::Package(docxfix::DocumentXML(Body)));
  return BodyOf(*d);
}

// Empty Props leave out w:tcPr altogether instead of writing an empty one, while the paragraph and
// its run are written even for empty text.
std::string Cell(const std::string& Text, const std::string& Props = std::string()) {
  return "<w:tc>" + (Props.empty() ? std::string() : "<w:tcPr>" + Props + "</w:tcPr>") + "<w:p><w:r><w:t>" + Text + "</w:t></w:r></w:p></w:tc>";
}

// When given, w:trPr becomes the row's first child, which moves the first cell from node 0 to node
// 1. Tests that use GetNode on a row depend on this.
std::string Row(const std::string& Cells, const std::string& RowProps = std::string()) {
  return "<w:tr>" + (RowProps.empty() ? std::string() : "<w:trPr>" + RowProps + "</w:trPr>") + Cells + "</w:tr>";
}

// Grid is a complete w:tblGrid element, placed between the properties and the rows. With neither
// properties nor grid, the first row is child 0 of the table.
std::string Table(const std::string& Rows, const std::string& TableProps = std::string(), const std::string& Grid = std::string()) {
  return "<w:tbl>" + (TableProps.empty() ? std::string() : "<w:tblPr>" + TableProps + "</w:tblPr>") + Grid + Rows + "</w:tbl>";
}

// The search resumes one character after each hit, so overlapping matches would count too. The tag
// prefixes searched for here cannot overlap themselves.
size_t Occurrences(const String& S, const String& Part) {
  size_t n = 0;
  for (size_t at = S.find(Part); at != String::npos; at = S.find(Part, at + 1)) ++n;
  return n;
}

std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

}  // namespace

TEST(DOCXTables, VerticalMergeBecomesOneCellWithRowSpan) {
  // A w:vMerge without a value means continue. The third row below spells the value out, so both
  // forms are covered.
  const std::string restart = "<w:vMerge w:val=\"restart\"/>", cont = "<w:vMerge/>";
  const String html = TableHTML(Table(Row(Cell("A", restart) + Cell("b1")) + Row(Cell("", cont) + Cell("b2")) +
                                      Row(Cell("", "<w:vMerge w:val=\"continue\"/>") + Cell("b3")) + Row(Cell("d") + Cell("b4"))));
  // The source has eight cells. The two continuations in rows two and three are swallowed by the
  // first cell, which leaves A, b1, b2, b3, d and b4.
  EXPECT_EQ(Occurrences(html, u"<td"), 6u) << U8(html);
  EXPECT_NE(html.find(u"<tr><td rowspan=\"3\"><div"), String::npos) << U8(html);
  // Row two must start directly with b2, with no empty cell left where the continuation was.
  EXPECT_NE(html.find(u"<tr><td><div class=\"docpara \" style=\"margin-bottom:0;margin-top:0;\">b2"), String::npos) << U8(html);
  // A restart whose next row does not continue it keeps one row; a continuation without a
  // restart above simply disappears.
  const String lone = TableHTML(Table(Row(Cell("x", restart)) + Row(Cell("y"))) + Table(Row(Cell("z", cont)) + Row(Cell("w"))));
  EXPECT_EQ(lone.find(u"rowspan"), String::npos) << U8(lone);
  // Of the four cells x, y, z and w, only z is a continuation. It goes although no merge is open
  // above it, and its text goes with it.
  EXPECT_EQ(Occurrences(lone, u"<td"), 3u) << U8(lone);
}

TEST(DOCXTables, GridSpansAndSkippedColumns) {
  // Grid columns: a covers 0 and 1, b sits in 2. In the second row column 0 is skipped, so c is in
  // 1 and d in 2.
  const std::string body = Table(Row(Cell("a", "<w:gridSpan w:val=\"2\"/>") + Cell("b")) + Row(Cell("c") + Cell("d"), "<w:gridBefore w:val=\"1\"/>"));
  auto d = docxfix::Load(docxfix::Package(docxfix::DocumentXML(body)));
  // Converting first means that the node questions below are asked of a tree the HTML walk has
  // already been through.
  const String html = BodyOf(*d);
  EXPECT_NE(html.find(u"<td colspan=\"2\">"), String::npos) << U8(html);
  // The skipped column is written as an empty cell, which keeps c under the right column in HTML.
  EXPECT_NE(html.find(u"<tr><td></td><td>"), String::npos) << U8(html);
  THtXMLNode* tbl = d->Body()->NodebyName(u"w:tbl");
  auto* row1 = dynamic_cast<TDOCXTableRowNode*>(tbl->GetNode(0));
  auto* row2 = dynamic_cast<TDOCXTableRowNode*>(tbl->GetNode(1));
  ASSERT_TRUE(row1 && row2);
  auto* b = dynamic_cast<TDOCXTableCellNode*>(row1->GetNode(1));
  ASSERT_TRUE(b);
  // b is the second cell but reports grid column 2, because the span of a counts as two.
  EXPECT_EQ(b->Column(), 2);
  EXPECT_EQ(row2->Row(), 1);
  EXPECT_EQ(row2->SkippedColumns(), 1);
  // Column 0 lies in the skipped part of the row, and no cell covers it.
  EXPECT_EQ(CellAtGridColumn(row2, 0), nullptr);
  // Node 0 of this row is its w:trPr, so c is node 1 and d is node 2.
  EXPECT_EQ(CellAtGridColumn(row2, 1), row2->GetNode(1));
  EXPECT_EQ(CellAtGridColumn(row2, 2), row2->GetNode(2));
  EXPECT_EQ(CellAtGridColumn(row2, 9), row2->GetNode(2));  // past the last cell: the last one
  // A column inside a span, not just its first one, leads to the spanning cell.
  EXPECT_EQ(CellAtGridColumn(row1, 1), row1->GetNode(0));
  // The same answers from a fresh tree that no walk has seen.
  RegisterDOCXNodeClasses();
  // Nothing is converted here, so Column() has to get its answer without the help of an earlier
  // walk. The span of 3 before the cell gives column 3.
  auto t = THtXMLNode::CreateWithTag(rtl::UTF8ToUTF16("<w:tbl>" + Row(Cell("a", "<w:gridSpan w:val=\"3\"/>") + Cell("b")) + "</w:tbl>"), nullptr,
                                     &TDOCXTableNode::ClassRef);
  auto* fresh = dynamic_cast<TDOCXTableCellNode*>(t->GetNode(0)->GetNode(1));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->Column(), 3);
}

// A document can ask for a billion columns. The span and the skipped columns are each cut to 2047,
// which bounds the HTML written for them.
TEST(DOCXTables, HugeSpansAreClampedToTheGrid) {
  const String html = TableHTML(Table(Row(Cell("a", "<w:gridSpan w:val=\"1000000000\"/>"), "<w:gridBefore w:val=\"1000000000\"/>") +
                                      Row(Cell("b", "<w:gridSpan w:val=\"-5\"/>") + Cell("c"))));
  // Only the start of the HTML goes into the message, because the row is thousands of tags long.
  EXPECT_NE(html.find(u"colspan=\"2047\""), String::npos) << U8(html.substr(0, 200));
  // All 2047 empty cells come from w:gridBefore in the first row; the second row skips nothing.
  EXPECT_EQ(Occurrences(html, u"<td></td>"), 2047u);
  // The span of -5 must not reach the attribute.
  EXPECT_EQ(html.find(u"colspan=\"-"), String::npos);
}

TEST(DOCXTables, BandingFromTheTableStyle) {
  // Each band gets its own fill, so the colour on a cell tells which band its row was given.
  const std::string style =
      "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:tblStylePr w:type=\"band1Horz\"><w:tcPr><w:shd w:val=\"clear\" w:fill=\"FF0000\"/></w:tcPr></w:tblStylePr>"
      "<w:tblStylePr w:type=\"band2Horz\"><w:tcPr><w:shd w:val=\"clear\" w:fill=\"00FF00\"/></w:tcPr></w:tblStylePr></w:style>";
  std::string rows;
  for (int i = 0; i < 4; ++i) rows += Row(Cell(std::to_string(i)));
  auto d = LoadWithStyles(Table(rows, "<w:tblStyle w:val=\"Grid\"/>"), style);
  const String html = BodyOf(*d);
  std::vector<String> fills;
  // Looks at the opening tag of each cell only, up to its closing bracket, and notes 1, 2 or a
  // dash for no band. Colours are searched in lower case, as the converter writes them, although
  // the style has them in upper case.
  for (size_t at = html.find(u"<td"); at != String::npos; at = html.find(u"<td", at + 1)) {
    const size_t end = html.find(u'>', at);
    const String td = html.substr(at, end - at);
    fills.push_back(td.find(u"ff0000") != String::npos ? u"1" : td.find(u"00ff00") != String::npos ? u"2" : u"-");
  }
  // Row 0 takes the second band, row 1 the first, and so on in turn.
  EXPECT_EQ(fills, (std::vector<String>{u"2", u"1", u"2", u"1"})) << U8(html);
  // w:tblLook noHBand switches it off.
  auto off = LoadWithStyles(Table(rows, "<w:tblStyle w:val=\"Grid\"/><w:tblLook w:noHBand=\"1\"/>"), style);
  const String plain = BodyOf(*off);
  EXPECT_EQ(plain.find(u"ff0000"), String::npos);
  EXPECT_EQ(plain.find(u"00ff00"), String::npos);
}

// Margins and borders are set on the table but show up in the style of its cells. Widths in dxa
// are twentieths of a point, so 15 of them make one pixel and 75 make 5px.
TEST(DOCXTables, CellMarginsAndBordersAreTheCellsCSS) {
  struct {
    const char* Props;
    // The start of the expected style attribute; it is compared without the closing quote, so more
    // may follow. Null means the cell has no style attribute at all. The first case shows that a
    // zero side is left out, the second that four equal sides become the shorthand.
    const char* CellStyle;
  } cases[] = {
      {"<w:tblCellMar><w:top w:w=\"75\" w:type=\"dxa\"/><w:left w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"75\" w:type=\"dxa\"/>"
       "<w:bottom w:w=\"75\" w:type=\"dxa\"/></w:tblCellMar>",
       "padding-bottom:5px;padding-right:5px;padding-top:5px;"},
      {"<w:tblCellMar><w:top w:w=\"75\" w:type=\"dxa\"/><w:left w:w=\"75\" w:type=\"dxa\"/><w:right w:w=\"75\" w:type=\"dxa\"/>"
       "<w:bottom w:w=\"75\" w:type=\"dxa\"/></w:tblCellMar>",
       "padding:5px;"},
      // Only dxa margins count.
      {"<w:tblCellMar><w:top w:w=\"75\" w:type=\"pct\"/></w:tblCellMar>", nullptr},
      {"<w:tblBorders><w:top w:val=\"single\" w:sz=\"8\" w:color=\"FF0000\"/><w:left w:val=\"single\" w:sz=\"8\" w:color=\"FF0000\"/>"
       "<w:bottom w:val=\"single\" w:sz=\"8\" w:color=\"FF0000\"/><w:right w:val=\"single\" w:sz=\"8\" w:color=\"FF0000\"/></w:tblBorders>",
       "border:"},
  };
  for (const auto& c : cases) {
    const String html = TableHTML(Table(Row(Cell("a")), c.Props));
    if (!c.CellStyle) {
      EXPECT_NE(html.find(u"<td><div"), String::npos) << U8(html);
      continue;
    }
    EXPECT_NE(html.find(u"<td style=\"" + rtl::UTF8ToUTF16(c.CellStyle)), String::npos) << U8(html);
  }
}

TEST(DOCXTables, LongTablesShareOneCellClass) {
  // 25 rows of two cells are enough for the converter to move the shared declarations into a
  // class; the single row at the end of the test is not.
  std::string rows;
  for (int i = 0; i < 25; ++i) rows += Row(Cell("x") + Cell("y"));
  auto d = docxfix::Load(docxfix::Package(docxfix::DocumentXML(
      Table(rows, "<w:tblCellMar><w:top w:w=\"30\" w:type=\"dxa\"/><w:left w:w=\"15\" w:type=\"dxa\"/></w:tblCellMar>"))));
  const String html = BodyOf(*d);
  // No cell may carry the declarations inline once the class exists.
  EXPECT_EQ(html.find(u"padding-top"), String::npos) << U8(html.substr(0, 300));
  const size_t at = html.find(u"<td class=\"");
  ASSERT_NE(at, String::npos) << U8(html.substr(0, 300));
  // The class name is read from the output instead of being fixed here. The 11 skips the opening
  // of the tag up to and including the quote.
  const String cls = html.substr(at + 11, html.find(u'"', at + 11) - at - 11);
  // All 50 cells carry the same class and no further attribute.
  EXPECT_EQ(Occurrences(html, u"<td class=\"" + cls + u"\">"), 50u);
  // The rule belongs to the document's CSS, not to the table markup, which is why this test keeps
  // the document alive. 30 dxa give the 2px.
  const String css = d->GetCSS();
  EXPECT_NE(css.find(u"." + cls), String::npos) << U8(css);
  EXPECT_NE(css.find(u"padding-top:2px"), String::npos) << U8(css);
  // A short table repeats the declarations on every cell instead.
  const String shortTable = TableHTML(Table(Row(Cell("x") + Cell("y")), "<w:tblCellMar><w:top w:w=\"30\" w:type=\"dxa\"/></w:tblCellMar>"));
  EXPECT_EQ(Occurrences(shortTable, u"<td style=\"padding-top:2px;\">"), 2u) << U8(shortTable);
}

TEST(DOCXTables, TableBoxAndColumns) {
  struct {
    // Style runs up to and including the closing quote, so nothing may follow the listed
    // declarations. Percent widths count in fiftieths, which makes 2500 into 50%. Lengths follow
    // the 15 per pixel: 180 give 12px, 90 give 6px, 720 give 48px. The 9pt with its own unit is
    // 12px. Floated right, the table keeps only the margin on its left side.
    const char *Props, *Style;
  } cases[] = {
      {"<w:tblW w:w=\"0\" w:type=\"auto\"/>", "border-collapse: collapse;\""},
      {"<w:tblW w:w=\"2500\" w:type=\"pct\"/>", "border-collapse: collapse;width:50%;\""},
      {"<w:tblpPr w:tblpXSpec=\"right\" w:leftFromText=\"180\" w:rightFromText=\"90\"/>", "border-collapse: collapse;float:right;clear:both;margin-left:12px;\""},
      {"<w:tblpPr w:rightFromText=\"90\"/>", "border-collapse: collapse;margin-right:6px;\""},
      {"<w:tblInd w:w=\"720\" w:type=\"dxa\"/>", "border-collapse: collapse;margin-left:48px;\""},
      {"<w:tblInd w:w=\"9pt\"/>", "border-collapse: collapse;margin-left:12px;\""},
  };
  for (const auto& c : cases) {
    const String html = TableHTML(Table(Row(Cell("a")), c.Props));
    // Position 0 means that the table tag opens the cut. Each case loads a new document, and the
    // ids start again at _t1.
    EXPECT_EQ(html.find(u"<table id=\"_t1\" style=\"" + rtl::UTF8ToUTF16(c.Style) + u">"), 0u) << U8(html) << c.Props;
  }
  const String cols = TableHTML(Table(Row(Cell("a") + Cell("b")), std::string(), "<w:tblGrid><w:gridCol w:w=\"1440\"/><w:gridCol/></w:tblGrid>") +
                                Table(Row(Cell("c"))));
  // The columns are written after the rows. 1440 dxa are 96 pixels, and a grid column without a
  // width gives a col without one.
  EXPECT_NE(cols.find(u"</tr><col width=\"96\"/><col/></table>"), String::npos) << U8(cols);
  EXPECT_NE(cols.find(u"<table id=\"_t2\""), String::npos) << U8(cols);
}

// An anchor directly inside a row would be invalid HTML, so the bookmark moves into the cell that
// follows it. Its quote stays escaped in both attributes.
TEST(DOCXTables, BookmarkBetweenCellsOpensTheNextCell) {
  const String html = TableHTML(Table("<w:tr><w:bookmarkStart w:id=\"0\" w:name=\"m&quot;1\"/>" + Cell("a") + "</w:tr>"));
  EXPECT_NE(html.find(u"<tr><td><a class=\"bookmark\" id=\"m&quot;1\" _toc_id=\"m&quot;1\"></a><div"), String::npos) << U8(html);
  EXPECT_EQ(Occurrences(html, u"class=\"bookmark\""), 1u);
}

// Runs the converted page through the command line tool, so the spans written by the converter are
// read back by another parser.
TEST(DOCXTables, ConvertedTableGivesItsCellsToTheTableModel) {
  const std::string body = Table(Row(Cell("a", "<w:vMerge w:val=\"restart\"/>") + Cell("b")) + Row(Cell("", "<w:vMerge/>") + Cell("c")) +
                                 Row(Cell("d", "<w:gridSpan w:val=\"2\"/>")));
  const String html = docxfix::Load(docxfix::Package(docxfix::DocumentXML(body)))->GetHTML();
  const std::string dir = ::testing::TempDir();
  const std::string path = dir + "/docx_table_csv.html";
  {
    // Binary mode keeps the bytes as they are. The file is closed before the tool starts, which
    // flushes the buffered text to disk.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    const std::string u8 = U8(html);
    std::fwrite(u8.data(), 1, u8.size(), f);
    std::fclose(f);
  }
  std::string out;
  // Errors of the tool are merged into its output, so they appear in the message if the exit code
  // is not zero.
  FILE* p = popen((std::string("'") + QVTOOL_PATH + "' table --csv '" + path + "' 2>&1").c_str(), "r");
  ASSERT_TRUE(p);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << out;
  // The merged cell leaves the second row's first cell empty; the spanning cell fills both
  // columns of the last row (each cell's text starts with its paragraph's line).
  EXPECT_EQ(out, "\"\na\"\t\"\nb\"\r\n\t\"\nc\"\r\n\"\nd\"\t\"\nd\"");
  // The checks on the tool's result are expectations, not assertions, so the file is removed even
  // when they fail.
  std::remove(path.c_str());
}

// ---- Building ----

TEST(DOCXTables, BuildingColumnsRowsAndCells) {
  RegisterDOCXNodeClasses();
  auto t = THtXMLNode::CreateWithTag(u"<w:tbl/>", nullptr, &TDOCXTableNode::ClassRef);
  auto* table = dynamic_cast<TDOCXTableNode*>(t.get());
  ASSERT_TRUE(table);
  // Widths are given in pixels and stored in dxa: 100 becomes 1500. Zero leaves the width
  // attribute out.
  table->AddColumn(100);
  table->AddColumn(0);
  table->SetStyleName(u"Grid");
  auto* row = dynamic_cast<TDOCXTableRowNode*>(table->AddRow());
  ASSERT_TRUE(row);
  auto* cell = dynamic_cast<TDOCXTableCellNode*>(row->AddCell());
  ASSERT_TRUE(cell);
  // Asking for the properties repeatedly gives the same node, and the code compared below holds
  // just one w:tcPr.
  EXPECT_EQ(cell->Props(), cell->Props());
  EXPECT_EQ(cell->Props(), cell->NodebyName(u"w:tcPr"));
  EXPECT_EQ(table->StyleName(), u"Grid");
  EXPECT_EQ(table->Code(),
            u"<w:tbl><w:tblGrid><w:gridCol w:w=\"1500\"/><w:gridCol/></w:tblGrid><w:tblPr><w:tblStyle w:val=\"Grid\"/></w:tblPr>"
            u"<w:tr><w:tc><w:tcPr/></w:tc></w:tr></w:tbl>");
  // Two pairs of names need care: hidden has no counterpart of its own and shares none, and groove
  // and ridge become the emboss and engrave styles.
  struct {
    TLineStyle Style;
    const char16_t* Name;
  } names[] = {{lsNone, u"none"},     {lsHidden, u"none"},         {lsSolid, u"single"},        {lsDotted, u"dotted"}, {lsDashed, u"dashed"},
               {lsDouble, u"double"}, {lsGroove, u"threeDEmboss"}, {lsRidge, u"threeDEngrave"}, {lsInset, u"inset"},   {lsOutset, u"outset"}};
  for (const auto& n : names) EXPECT_EQ(BorderValueName(n.Style), n.Name);
}

TEST(DOCXTables, CellPropertiesFromAnHTMLCellStyle) {
  RegisterDOCXNodeClasses();
  struct {
    const char16_t* CSS;
    // A part of the cell's code, compared as text, so the attribute order counts. Border sizes are
    // eighths of a point: 1px is 0.75pt and gives 6, 2px give 12, 4px give 24. A border on one
    // side writes all four, the others as none with size 0.
    const char16_t* Props;
  } cases[] = {
      {u"border-top:1px solid black",
       u"<w:tcPr><w:tcBorders><w:top w:color=\"000000\" w:sz=\"6\" w:val=\"single\"/><w:end w:color=\"808080\" w:sz=\"0\" w:val=\"none\"/>"
       u"<w:bottom w:color=\"808080\" w:sz=\"0\" w:val=\"none\"/><w:start w:color=\"808080\" w:sz=\"0\" w:val=\"none\"/></w:tcBorders>"},
      {u"border-left:2px dashed #ff0000", u"<w:start w:color=\"ff0000\" w:sz=\"12\" w:val=\"dashed\"/>"},
      {u"border-bottom:4px groove #00ff00", u"<w:bottom w:color=\"00ff00\" w:sz=\"24\" w:val=\"threeDEmboss\"/>"},
      {u"background-color:#102030", u"<w:shd w:fill=\"102030\"/>"},
      {u"vertical-align:middle", u"<w:vAlign w:val=\"center\"/>"},
      {u"padding:5px",
       u"<w:tcMar><w:start w:type=\"dxa\" w:w=\"75\"/><w:end w:type=\"dxa\" w:w=\"75\"/><w:top w:type=\"dxa\" w:w=\"75\"/>"
       u"<w:bottom w:type=\"dxa\" w:w=\"75\"/></w:tcMar>"},
      // Right to left the end padding is the left one.
      {u"padding-left:2px;padding-right:4px;direction:rtl", u"<w:start w:type=\"dxa\" w:w=\"60\"/><w:end w:type=\"dxa\" w:w=\"30\"/>"},
      {u"padding-left:2px;padding-right:4px", u"<w:start w:type=\"dxa\" w:w=\"30\"/><w:end w:type=\"dxa\" w:w=\"60\"/>"},
  };
  for (const auto& c : cases) {
    // The id selector outranks the td rule, so the declarations of the case win over anything set
    // for all cells.
    test::TStyledTree tree(u"<table><tr><td id=x>a</td></tr></table>", String(u"td{display:table-cell} #x{") + c.CSS + u"}");
    TStyledHTMLNode* td = tree.Get(u"x");
    td->CalcBoxSides();
    auto cellNode = THtXMLNode::CreateWithTag(u"<w:tc/>", nullptr, &TDOCXTableCellNode::ClassRef);
    auto* cell = dynamic_cast<TDOCXTableCellNode*>(cellNode.get());
    cell->ApplyHTMLCellStyle(*td->FStyle);
    const String code = cell->Code();
    // Padding of 2px and 4px gives 30 and 60 dxa; the two direction cases differ only in which
    // side is called start.
    EXPECT_NE(code.find(c.Props), String::npos) << U8(c.CSS) << "\n" << U8(code);
  }
  // Baseline (the default) writes no vertical alignment, and no border no borders.
  test::TStyledTree tree(u"<table><tr><td id=x>a</td></tr></table>", u"td{display:table-cell} #x{vertical-align:baseline}");
  auto cellNode = THtXMLNode::CreateWithTag(u"<w:tc/>", nullptr, &TDOCXTableCellNode::ClassRef);
  auto* cell = dynamic_cast<TDOCXTableCellNode*>(cellNode.get());
  cell->ApplyHTMLCellStyle(*tree.Get(u"x")->FStyle);
  EXPECT_EQ(cell->Code().find(u"w:vAlign"), String::npos) << U8(cell->Code());
  EXPECT_EQ(cell->Code().find(u"w:tcBorders"), String::npos) << U8(cell->Code());
}
