// The HTML to DOCX writer: a laid-out HTML document written into a DOCX document's tree
// (paragraphs, runs and breaks, hyperlinks, lists, tables with merges and spans, inline boxes as
// one-row tables, pictures), the page size, hostile input, and the round trip of the written
// package through the DOCX reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "docx_writer_fixture.h"
#include "formats/word/docx_runs.h"
#include "layout/text_element.h"

using namespace qv;

namespace {

// Counts matches that do not overlap, since the search resumes past the whole of the last match.
// Part must not be empty: a step of zero would find the same place forever. Tags are matched as
// text, so "<w:p>" leaves out <w:pPr>, while "<w:gridCol" without its end counts columns with and
// without a width.
size_t Count(const std::string& S, const std::string& Part) {
  size_t n = 0;
  for (size_t at = S.find(Part); at != std::string::npos; at = S.find(Part, at + Part.size())) ++n;
  return n;
}

// The plain text the DOCX reader reads from the written package.
std::string ReadBack(TDOCXDocument& D) {
  // Goes through the packed bytes, not the tree in D, so what the tests compare is what a reader
  // finds after the document has been packed and parsed again.
  auto back = docxfix::Load(docxwrite::PackageOf(D), true);
  return rtl::UTF16ToUTF8(back->AsText(nullptr));
}

}  // namespace

// A pixel is 15 twips, so 11895 is 793 pixels and 16845 is 1123. Content of 700 pixels fits the
// upright page; 900 is wider than 793 and turns the page on its side; 1500 is wider than both, so
// the page becomes as wide as the content: 1500 * 15 = 22500.
TEST(DOCXWriter, PageSizeFromContentWidth) {
  struct {
    const char* HTML;
    const char* Size;
  } cases[] = {
      {"<div style='width:1500px'>wide</div>", "<w:pgSz w:h=\"11895\" w:w=\"22500\"/>"},
      {"<div style='width:700px'>narrow</div>", "<w:pgSz w:h=\"16845\" w:w=\"11895\"/>"},
      {"<div style='width:900px'>middle</div>", "<w:pgSz w:h=\"11895\" w:w=\"16845\"/>"},
  };
  for (const auto& c : cases) {
    auto d = docxwrite::Written(c.HTML, 2000);
    const std::string body = rtl::UTF16ToUTF8(d->Body()->Code());
    EXPECT_NE(body.find(c.Size), std::string::npos) << c.HTML << "\n" << body;
    // The section properties close the body.
    EXPECT_EQ(body.rfind("</w:sectPr></w:body>"), body.size() - 20) << body;
  }
}

// Paragraphs cannot nest in WordprocessingML, so nested HTML blocks have to come out as siblings.
// The three cases fix when a new w:p is opened and when the one already open is used.
TEST(DOCXWriter, BlocksAndParagraphs) {
  // A p inside a div that already has text: a sibling paragraph after it.
  std::string b = docxwrite::BodyXML("<body style='margin:0'><div>lead<p style='margin:0'>inner</p></div></body>");
  EXPECT_LT(b.find("lead"), b.find("inner")) << b;
  EXPECT_EQ(Count(b, "<w:p>"), 2u) << b;
  // The longer text begins with the shorter one, so equal positions mean that the very first
  // paragraph carries these indents. Both searches failing would compare equal too; the count
  // above rules that out.
  EXPECT_EQ(b.find("<w:p><w:pPr><w:ind w:end=\"0\" w:start=\"0\"/>"), b.find("<w:p>")) << b;
  // An empty paragraph is reused: a div holding only a p makes one paragraph.
  b = docxwrite::BodyXML("<body style='margin:0'><div><p>only</p></div></body>");
  EXPECT_EQ(Count(b, "<w:p>"), 1u) << b;
  // Text after a nested block goes after the block, in a paragraph of its own.
  b = docxwrite::BodyXML("<body><div>one<p>two</p>three</div></body>");
  EXPECT_LT(b.find("one"), b.find("two")) << b;
  EXPECT_LT(b.find("two"), b.find("three")) << b;
  // One paragraph for each of the three texts: "three" must not be appended to the paragraph of
  // "one", which would put it ahead of "two".
  EXPECT_EQ(Count(b, "<w:p>"), 3u) << b;
}

// The div has no element of its own in the output, so its margin, padding and background have to
// be folded into the paragraph inside it. At 15 twips a pixel, the start indent is 26 * 15 = 390
// and the end indent 10 * 15 = 150; the spacing is 8 * 15 = 120 before and 6 * 15 = 90 after.
TEST(DOCXWriter, ParagraphIndentsShadingAlignment) {
  const std::string b = docxwrite::BodyXML(
      "<body style='margin:0'><div style='margin-left:20px;padding-left:4px;background:#112233'>"
      "<p style='margin:8px 10px 6px 2px;text-align:center'>x</p></div></body>");
  // Start: 2 + 20 + 4 pixels, end 10, before 8, after 6, as twips.
  EXPECT_NE(b.find("<w:ind w:end=\"150\" w:start=\"390\"/><w:spacing w:after=\"90\" w:before=\"120\"/>"), std::string::npos) << b;
  // The p has no background; the fill comes from the div around it.
  EXPECT_NE(b.find("<w:shd w:fill=\"112233\"/>"), std::string::npos) << b;
  EXPECT_NE(b.find("<w:jc w:val=\"center\"/>"), std::string::npos) << b;
}

TEST(DOCXWriter, WhitespaceBetweenRowsAndInParagraphs) {
  // The line break and spaces between the two rows are a text node of the HTML tree, but have no
  // place in a w:tbl. Two runs, one for each cell's letter, show that it was dropped.
  std::string b = docxwrite::BodyXML("<table><tr><td>a</td></tr>\n  <tr><td>b</td></tr></table>");
  EXPECT_EQ(b.find("<w:t xml:space"), std::string::npos) << b;
  EXPECT_EQ(Count(b, "<w:r>"), 2u) << b;
  b = docxwrite::BodyXML("<p><b>a</b> <i>b</i></p>");
  // Here the white space separates two words and must stay. Without xml:space="preserve" a reader
  // may strip a w:t that holds nothing but a space, and "a b" would become "ab".
  EXPECT_NE(b.find("<w:t xml:space=\"preserve\"> </w:t>"), std::string::npos) << b;
}

TEST(DOCXWriter, RunTextBreaks) {
  struct {
    const char16_t* Text;
    const char16_t* XML;
  } cases[] = {
      {u"A\r\nB", u"<w:r><w:t>A</w:t><w:t><w:br/></w:t><w:t>B</w:t></w:r>"},
      {u"A\r\rB", u"<w:r><w:t>A</w:t><w:t><w:br/></w:t><w:t>B</w:t><w:t><w:br/></w:t></w:r>"},
      {u"\n", u"<w:r><w:t><w:br/></w:t></w:r>"},
      {u"A\r\r\r", u"<w:r><w:t>A</w:t><w:t><w:br/></w:t><w:t><w:br/></w:t></w:r>"},
      {u" x ", u"<w:r><w:t xml:space=\"preserve\"> x </w:t></w:r>"},
  };
  for (const auto& c : cases) {
    // The run starts with text of its own, so the expected XML also proves that SetRunText
    // replaces the old content instead of adding to it.
    auto run = THtXMLNode::CreateWithTag(u"<w:r><w:t>old</w:t></w:r>", nullptr);
    SetRunText(run.get(), c.Text);
    EXPECT_EQ(run->Code(), c.XML) << rtl::UTF16ToUTF8(c.Text);
  }
  // The control characters 0x01 and 0x1F turn into spaces, while 0x08, tab, line feed and carriage
  // return are kept. The literal is split before the last b because b is a hex digit and would
  // otherwise be read as part of \x1F.
  EXPECT_EQ(CleanImportText(String(u"a\x01\x08\x09\x0A\x0D\x1F" u"b")), String(u"a \x08\x09\x0A\x0D b"));
  // A br element is a w:br in the run.
  const std::string b = docxwrite::BodyXML("<p>a<br>b</p>");
  EXPECT_NE(b.find("<w:br/>"), std::string::npos) << b;
}

// Four kinds of link: web and mail addresses become a w:hyperlink with a relationship id, a
// fragment becomes a w:anchor inside the document, and a script address becomes plain text. Hence
// two r:id links and two external relationships for four a elements.
TEST(DOCXWriter, Hyperlinks) {
  auto d = docxwrite::Written(
      "<p><a href='https://example.com/?a=1&amp;b=\"2\"'>web</a> <a href='#sec'>inside</a> <a href='javascript:alert(1)'>script</a>"
      " <a href='mailto:x@example.com'>mail</a></p>");
  const std::string b = docxwrite::BodyXML(*d);
  EXPECT_EQ(Count(b, "<w:hyperlink r:id="), 2u) << b;
  EXPECT_NE(b.find("<w:hyperlink w:anchor=\"sec\">"), std::string::npos) << b;
  EXPECT_NE(b.find("script"), std::string::npos) << b;  // the text stays
  const std::string rels = rtl::UTF16ToUTF8(d->Relations()->Code());
  // The HTML parser has decoded &amp;amp; to a bare ampersand by now, so the writer must escape it
  // again, along with the quotes, which would otherwise end the attribute early.
  EXPECT_NE(rels.find("Target=\"https://example.com/?a=1&amp;b=&quot;2&quot;\""), std::string::npos) << rels;
  EXPECT_NE(rels.find("Target=\"mailto:x@example.com\""), std::string::npos) << rels;
  EXPECT_EQ(rels.find("javascript"), std::string::npos) << rels;
  EXPECT_EQ(Count(rels, "TargetMode=\"External\""), 2u) << rels;
  // The relationships part of a package that had none is a Relationships part.
  EXPECT_EQ(rels.rfind("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">", 0), 0u) << rels;
}

// Each top-level list gets a w:num of its own, and its items share that id. The w:numId values
// start at 1 and the w:abstractNumId values at 0, so the second list is numId 2 pointing at
// abstract numbering 1.
TEST(DOCXWriter, ListsGetNumberings) {
  auto d = docxwrite::Written("<ul><li>a</li><li>b</li></ul><ol style='list-style-type:lower-roman'><li>c</li></ol>");
  const std::string b = docxwrite::BodyXML(*d);
  EXPECT_EQ(Count(b, "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>"), 2u) << b;
  EXPECT_EQ(Count(b, "<w:numId w:val=\"2\"/>"), 1u) << b;
  const std::string n = rtl::UTF16ToUTF8(d->FNumberingXML->Code());
  EXPECT_NE(n.find("<w:abstractNum w:abstractNumId=\"0\"><w:multiLevelType w:val=\"multilevel\"/><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
                   "<w:lvlText w:val=\"\u2022\"/><w:numFmt w:val=\"bullet\"/>"),
            std::string::npos)
      << n;
  // %1 is the placeholder for the counter of the first level; the number format decides how it is
  // shown, so the third item here would read "iii.".
  EXPECT_NE(n.find("<w:lvlText w:val=\"%1.\"/><w:numFmt w:val=\"lowerRoman\"/>"), std::string::npos) << n;
  EXPECT_NE(n.find("<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"), std::string::npos) << n;
  // The reader numbers the items of the written package again.
  EXPECT_NE(ReadBack(*d).find("c"), std::string::npos);
}

TEST(DOCXWriter, AListInsideAnItemGoesOneLevelDeeperInTheSameNumbering) {
  auto d = docxwrite::Written("<ul><li>a<ul><li>b</li><li>c</li></ul></li><li>d</li></ul>"
                              "<ol><li>x<ol style='list-style-type:lower-alpha'><li>y</li></ol></li></ol>");
  const std::string b = docxwrite::BodyXML(*d);
  // a and d share level 0 of numbering 1: after the inner list ends, the outer one goes on at its
  // old level and keeps its count. b and c are at level 1 of the same numbering.
  EXPECT_EQ(Count(b, "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>"), 2u) << b;
  EXPECT_EQ(Count(b, "<w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/></w:numPr>"), 2u) << b;
  EXPECT_EQ(Count(b, "<w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"2\"/></w:numPr>"), 1u) << b;
  const std::string n = rtl::UTF16ToUTF8(d->FNumberingXML->Code());
  // Four HTML lists but two numberings, as the inner lists use a level of the outer one. The space
  // after w:num keeps w:numFmt and w:numId out of the count.
  EXPECT_EQ(Count(n, "<w:num "), 2u) << n;
  // The second level shows its own counter, hence %2 and not %1. Its text starts at 1440 twips (96
  // pixels) and the marker hangs 360 twips to the left of that.
  EXPECT_NE(n.find("<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:lvlText w:val=\"%2.\"/><w:numFmt w:val=\"lowerLetter\"/>"
                   "<w:pPr><w:tabs><w:tab w:pos=\"1440\" w:val=\"num\"/></w:tabs><w:ind w:hanging=\"360\" w:left=\"1440\"/>"),
            std::string::npos)
      << n;
  // Read back, every item is a list item (none a paragraph showing its marker as text), the
  // inner lists nested in the outer ones.
  auto back = docxfix::Load(docxwrite::PackageOf(*d));
  const std::string h = rtl::UTF16ToUTF8(back->AsHTML());
  // The six items are a, b, c, d, x and y. A bullet character in the HTML would mean that a marker
  // had been read as ordinary text.
  EXPECT_EQ(Count(h, "<li"), 6u) << h;
  EXPECT_EQ(h.find("\u2022"), std::string::npos) << h;
  // The second "<ul" is the inner list. It has to open before b, and the first "</ul>", which
  // closes it, has to come before d; together these place b inside the inner list and d back in
  // the outer one.
  const size_t inner = h.find("<ul", h.find("<ul") + 1);
  EXPECT_LT(inner, h.find(">b<")) << h;
  EXPECT_LT(h.find("</ul>"), h.find(">d<")) << h;
}

TEST(DOCXWriter, AListWritesNoParagraphOfItsOwn) {
  // White space around the items, at the top, in a cell and in an item, writes no paragraph
  // between the items.
  for (const char* html : {"<ul>\n <li>a</li>\n <li>b</li>\n</ul>", "<table><tr><td><ul> <li>a</li> <li>b</li> </ul></td></tr></table>",
                           "<ul><li>a\n <ul>\n <li>x</li>\n </ul>\n</li> <li>b</li></ul>", "<ul><li>a <i>i</i> <p></p></li> <li>b</li></ul>"}) {
    auto d = docxwrite::Written(html);
    const std::string b = docxwrite::BodyXML(*d);
    // The search for a leaves out the closing bracket of the tag after it, because in two of the
    // inputs its text goes on with white space. The part up to b's text includes b's own opening
    // w:p, so the count is 2, or 3 for the input with the nested x. The empty p in the last input
    // adds none.
    const size_t a = b.find(">a"), end = b.find(">b<");
    ASSERT_NE(end, std::string::npos) << b;
    // a's paragraph, x's when there is one, and b's own.
    EXPECT_EQ(Count(b.substr(0, end), "<w:p>"), 2u + (std::string(html).find('x') != std::string::npos))
        << html << "\n" << b;
    EXPECT_LT(a, end);
    auto back = docxfix::Load(docxwrite::PackageOf(*d));
    EXPECT_EQ(rtl::UTF16ToUTF8(back->AsHTML()).find("\u2022"), std::string::npos) << html;
  }
}

// A numbering level has one style, and WordprocessingML has nine levels, 0 to 8. When a nested
// list cannot use the next level of its parent's numbering, it starts again at level 0 of a new
// one.
TEST(DOCXWriter, NestedListsFallBackToNumberingsOfTheirOwn) {
  // A level already standing for a list of another style, and levels past the ninth.
  auto d = docxwrite::Written("<ul><li>a<ol><li>b</li></ol></li><li>c<ul><li>e</li></ul></li></ul>");
  const std::string b = docxwrite::BodyXML(*d);
  // b makes level 1 of numbering 1 a decimal level. The later bullet list around e would need the
  // same level with another style, so e goes to level 0 of numbering 2.
  EXPECT_EQ(Count(b, "<w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/>"), 1u) << b;
  EXPECT_EQ(Count(b, "<w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/>"), 1u) << b;
  std::string deep;
  // Eleven nested lists: items 0 to 8 take levels 0 to 8 of numbering 1, item 9 becomes level 0 of
  // numbering 2, and item 10 nests below it at level 1. The tags stay open here and are closed by
  // the second loop.
  for (int i = 0; i < 11; ++i) deep += "<ul><li>" + std::to_string(i);
  for (int i = 0; i < 11; ++i) deep += "</li></ul>";
  const std::string db = docxwrite::BodyXML(deep);
  EXPECT_EQ(Count(db, "<w:ilvl w:val=\"8\"/><w:numId w:val=\"1\"/>"), 1u) << db;
  EXPECT_EQ(Count(db, "<w:ilvl w:val=\"9\"/>"), 0u) << db;
  EXPECT_EQ(Count(db, "<w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/>"), 1u) << db;
  EXPECT_EQ(Count(db, "<w:ilvl w:val=\"1\"/><w:numId w:val=\"2\"/>"), 1u) << db;
}

TEST(DOCXWriter, ListIdsSkipThoseOfTheNumberingPart) {
  auto html = docxwrite::LaidOut("<ul><li>a</li></ul><ul><li>b</li></ul>");
  // The document already uses abstract ids 0 and 2 and number id 1. The first list therefore gets
  // number 2 with the free abstract id 1, the second number 3 with abstract id 3, stepping over 2.
  // Reusing a taken id would tie a new list to an old definition.
  auto d = docxfix::LoadNumbered("", "<w:abstractNum w:abstractNumId=\"0\"/><w:abstractNum w:abstractNumId=\"2\"/><w:num w:numId=\"1\"/>");
  d->ImportDocument(html.get());
  const std::string n = rtl::UTF16ToUTF8(d->FNumberingXML->Code());
  EXPECT_NE(n.find("<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/>"), std::string::npos) << n;
  EXPECT_NE(n.find("<w:num w:numId=\"3\"><w:abstractNumId w:val=\"3\"/>"), std::string::npos) << n;
}

// HTML leaves a spanned cell out of the rows below, but a DOCX row needs a cell in each place. The
// writer adds continuation cells: a rowspan of 3 gives one restart and two continuations.
TEST(DOCXWriter, RowspanMergesAndGridSpans) {
  const std::string b = docxwrite::BodyXML(
      "<table><tr><td rowspan=3 colspan=2>m</td><td>a</td></tr><tr><td>b</td></tr><tr><td>c</td></tr><tr><td>d</td><td>e</td></tr></table>");
  EXPECT_EQ(Count(b, "<w:vMerge w:val=\"restart\"/>"), 1u) << b;
  // The continuations repeat the span of two columns. Without it, b and c would slide one grid
  // column to the left, under the merged cell.
  EXPECT_EQ(Count(b, "<w:tcPr><w:vMerge/><w:gridSpan w:val=\"2\"/></w:tcPr>"), 2u) << b;
  // The continuations stand first in rows two and three.
  const size_t row2 = b.find("<w:tr>", b.find("<w:tr>") + 1);
  // The first cell found from row two on is the continuation, so it stands before b and keeps b in
  // the third column.
  EXPECT_EQ(b.find("<w:tc><w:tcPr><w:vMerge/>", row2), b.find("<w:tc>", row2)) << b;
  EXPECT_EQ(Count(b, "<w:gridCol"), 3u) << b;
  // Row four is not covered.
  EXPECT_EQ(Count(b, "<w:vMerge/>"), 2u) << b;
}

// Spans come straight from the page, so they have to be bounded before columns or cells are made
// from them. The colspan is cut to 1000, which with y's column makes 1001. The rowspan ends with
// the table: one row follows, so there is one continuation.
TEST(DOCXWriter, HugeSpansAreClamped) {
  auto d = docxwrite::Written("<table><tr><td colspan=1000000000 rowspan=1000000000>x</td><td>y</td></tr><tr><td>z</td></tr></table>");
  const std::string b = docxwrite::BodyXML(*d);
  EXPECT_NE(b.find("<w:gridSpan w:val=\"1000\"/>"), std::string::npos) << b.substr(0, 2000);
  EXPECT_EQ(Count(b, "<w:gridCol"), 1001u);
  EXPECT_EQ(Count(b, "<w:vMerge/>"), 1u);
  // Columns beyond the model are neither merged nor measured.
  auto far = docxwrite::Written("<table><tr><td colspan=1000>a</td>" + std::string() + "</tr></table>");
  EXPECT_EQ(Count(docxwrite::BodyXML(*far), "<w:gridCol"), 1000u);
}

TEST(DOCXWriter, HiddenRowsAndEmptyRowsAreRemoved) {
  // The hidden row was the only one, and a table left without rows is dropped as a whole.
  std::string b = docxwrite::BodyXML("<p>x</p><table><tr style='display:none'><td>a</td></tr></table>");
  EXPECT_EQ(b.find("<w:tbl>"), std::string::npos) << b;
  b = docxwrite::BodyXML("<table><tr><td>a</td></tr><tr></tr></table>");
  EXPECT_EQ(Count(b, "<w:tr>"), 1u) << b;
  // Every cell ends with a paragraph.
  b = docxwrite::BodyXML("<table><tr><td><table><tr><td>in</td></tr></table></td></tr></table>");
  // The outer cell's content ends with a nested table, but WordprocessingML requires the last
  // element of a w:tc to be a paragraph, so an empty one follows the table.
  EXPECT_NE(b.find("</w:tbl><w:p><w:pPr/></w:p></w:tc>"), std::string::npos) << b;
}

TEST(DOCXWriter, BlocksInsideATableGoBeforeIt) {
  // A w:tbl has no place for a paragraph between its rows, so the caption's text has to be written
  // ahead of the table.
  const std::string b = docxwrite::BodyXML("<table><caption>cap</caption><tr><td>cell</td></tr></table>");
  EXPECT_LT(b.find("cap"), b.find("<w:tbl>")) << b;
  EXPECT_NE(b.find("cell"), std::string::npos) << b;
  // No paragraph directly in the table or a row.
  EXPECT_EQ(b.find("<w:tblGrid><w:p>"), std::string::npos) << b;
  EXPECT_EQ(b.find("</w:tblPr><w:p>"), std::string::npos) << b;
}

TEST(DOCXWriter, RowsAndCellsOutsideTables) {
  // A row or cell whose table the output lacks opens one (the displays set after layout, as the
  // engine makes such boxes blocks itself).
  struct {
    TDisplayStyle Outer, Inner;
  } cases[] = {{dsTableRow, dsTableCell}, {dsBlock, dsTableCell}};
  for (const auto& c : cases) {
    auto html = docxwrite::LaidOut("<div id=r><span id=c>lonely</span></div>");
    // NextNode walks the tree down into children as well, which is how the span inside the div is
    // reached. The cast passes over nodes that are not elements, and those without a style are
    // left alone.
    for (THtNode* n = html.get(); n; n = n->NextNode())
      if (auto* e = dynamic_cast<TElement*>(n); e && e->FStyle) {
        // In the first case the output lacks only the table around the row. In the second the div
        // stays a block, so the cell needs both a table and a row opened for it. The result must
        // be one table, one row and one cell either way.
        if (e->GetAttribute(u"id") == u"r") e->FStyle->SetDisplay(c.Outer);
        if (e->GetAttribute(u"id") == u"c") e->FStyle->SetDisplay(c.Inner);
      }
    auto d = docxwrite::EmptyDocument();
    d->ImportDocument(html.get());
    const std::string b = docxwrite::BodyXML(*d);
    EXPECT_NE(b.find("<w:tbl><w:tblPr><w:tblW w:type=\"auto\" w:w=\"0\"/></w:tblPr><w:tblGrid><w:gridCol"), std::string::npos) << b;
    EXPECT_EQ(Count(b, "<w:tr>"), 1u) << b;
    EXPECT_EQ(Count(b, "<w:tc>"), 1u) << b;
    EXPECT_NE(b.find("lonely"), std::string::npos) << b;
  }
}

// One of the boxes holds a block, which cannot sit inside a paragraph's run. Three such boxes side
// by side become the cells of a single row; two are written as ordinary blocks in their order,
// with no table.
TEST(DOCXWriter, InlineBoxesWithBlocksBecomeOneRowTable) {
  const std::string three = docxwrite::BodyXML(
      "<div><span style='display:inline-block'><div>a</div></span><span style='display:inline-block'>b</span>"
      "<span style='display:inline-block'>c</span></div>");
  EXPECT_EQ(Count(three, "<w:tbl>"), 1u) << three;
  EXPECT_EQ(Count(three, "<w:tc>"), 3u) << three;
  EXPECT_EQ(Count(three, "<w:gridCol/>"), 3u) << three;
  const std::string two = docxwrite::BodyXML(
      "<div><span style='display:inline-block'><div>a</div></span><span style='display:inline-block'>b</span></div>");
  EXPECT_EQ(two.find("<w:tbl>"), std::string::npos) << two;
  EXPECT_LT(two.find(">a<"), two.find(">b<")) << two;
}

TEST(DOCXWriter, TableWidthAndCentring) {
  // Percentages are written in fiftieths of a percent, so 50% is 50 * 50 = 2500. Pixels become
  // twips, 96 * 15 = 1440, and a table without a width is "auto" with 0.
  struct {
    const char* HTML;
    const char* Width;
  } cases[] = {
      {"<table style='width:50%' align=center><tr><td>x</td></tr></table>", "<w:tblW w:type=\"pct\" w:w=\"2500\"/><w:jc w:val=\"center\"/>"},
      {"<table style='width:96px'><tr><td>x</td></tr></table>", "<w:tblW w:type=\"dxa\" w:w=\"1440\"/>"},
      {"<table><tr><td>x</td></tr></table>", "<w:tblW w:type=\"auto\" w:w=\"0\"/>"},
  };
  for (const auto& c : cases) EXPECT_NE(docxwrite::BodyXML(c.HTML).find(c.Width), std::string::npos) << c.HTML << "\n" << docxwrite::BodyXML(c.HTML);
}

TEST(DOCXWriter, DeepChainMadeByCode) {
  auto html = docxwrite::LaidOut("<div id=top>start</div>");
  TElement* top = nullptr;
  for (THtNode* n = html.get(); n; n = n->NextNode())
    if (n->GetAttribute(u"id") == u"top") top = dynamic_cast<TElement*>(n);
  ASSERT_NE(top, nullptr);
  TElement* at = top;
  // The chain is added after the layout has run, so it reaches ImportDocument as bare spans. At a
  // depth of 100000, one nested call for each level could exhaust the stack, so code that walks
  // this tree should not recurse over it.
  for (int i = 0; i < 100000; ++i) {
    auto* e = static_cast<TElement*>(at->AddChild(&TElement::ClassRef));
    e->SetTag(u"span");
    at = e;
  }
  auto* text = static_cast<TTextElement*>(at->AddChild(&TTextElement::ClassRef));
  text->SetInnerText(u"bottom");
  auto d = docxwrite::EmptyDocument();
  d->ImportDocument(html.get());
  const std::string b = docxwrite::BodyXML(*d);
  EXPECT_NE(b.find("start"), std::string::npos);
  EXPECT_NE(b.find("bottom"), std::string::npos) << b.substr(0, 400);
}

namespace {
// The picture travels inside the address itself, so the tests that use it need no file or network.
const std::string kPixel =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
}

TEST(DOCXWriter, PicturesInlineAndFloated) {
  auto d = docxwrite::Written("<p><img src='" + kPixel + "' width=96 height=48 style='float:left'>text<img src='" + kPixel +
                              "' width=10 height=10></p>");
  const std::string b = docxwrite::BodyXML(*d);
  // The floated picture: anchored at the left margin, at its line, text on its right.
  EXPECT_NE(b.find("<wp:positionH relativeFrom=\"leftMargin\"><wp:align>left</wp:align></wp:positionH>"), std::string::npos) << b;
  EXPECT_NE(b.find("<wp:positionV relativeFrom=\"line\"><wp:posOffset>0</wp:posOffset></wp:positionV>"), std::string::npos) << b;
  EXPECT_NE(b.find("<wp:wrapSquare wrapText=\"right\"/>"), std::string::npos) << b;
  // Pixels become EMUs at 9525 each: 96 * 9525 = 914400 and 48 * 9525 = 457200. The size comes
  // from the width and height attributes.
  EXPECT_NE(b.find("<wp:extent cx=\"914400\" cy=\"457200\"/>"), std::string::npos) << b;
  // The other one is inline.
  EXPECT_EQ(Count(b, "<wp:inline "), 1u) << b;
  // Names from the relationship ids, parts with their bytes, and the content type.
  const std::string rels = rtl::UTF16ToUTF8(d->Relations()->Code());
  // Both img elements have the same source, yet each gets a part and a relationship of its own.
  // The part's name joins "image" and the relationship id, so different ids cannot collide on one
  // name.
  EXPECT_EQ(Count(rels, "Target=\"media/image"), 2u) << rels;
  EXPECT_NE(rels.find("Target=\"media/imagerId1.png\""), std::string::npos) << rels;
  TObject* item = nullptr;
  // The target in the relationship is relative to word/, while the catalog is keyed by the full
  // path in the package. The 70 bytes are the decoded picture, not its longer base64 text.
  ASSERT_TRUE(d->FPartCatalog->TryGetValue(u"word/media/imagerId1.png", item));
  EXPECT_EQ(static_cast<THtFileCatalogItem*>(item)->Data.size(), 70u);
  // The reader finds both pictures in the package.
  auto back = docxfix::Load(docxwrite::PackageOf(*d));
  EXPECT_EQ(Count(rtl::UTF16ToUTF8(back->AsHTML()), "<img"), 2u) << rtl::UTF16ToUTF8(back->AsHTML());
}

TEST(DOCXWriter, PictureWithoutBytesWritesNothing) {
  // The source cannot be loaded, so there is nothing to embed. A drawing without its part would
  // point at a missing relationship; the picture is left out and the text on both sides of it
  // stays.
  const std::string b = docxwrite::BodyXML("<p>a<img src='missing.png' width=10 height=10>b</p>");
  EXPECT_EQ(b.find("w:drawing"), std::string::npos) << b;
  EXPECT_NE(b.find(">b<"), std::string::npos) << b;
}

TEST(DOCXWriter, AbsoluteChildrenBecomeOneDrawing) {
  std::string html = "<div style='position:relative'>";
  // The left offsets repeat every 50 spans, so many boxes lie on the same spot. They still have to
  // end up in one drawing, not 10000.
  for (int i = 0; i < 10000; ++i) html += "<span style='position:absolute;left:" + std::to_string(i % 50) + "px'>x</span>";
  html += "</div><p>after</p>";
  auto d = docxwrite::Written(html);
  const std::string b = docxwrite::BodyXML(*d);
  EXPECT_EQ(Count(b, "<w:drawing>"), 1u);
  EXPECT_NE(b.find("relativeHeight=\"2\""), std::string::npos);
  EXPECT_NE(b.find("allowOverlap=\"1\""), std::string::npos);
  EXPECT_NE(b.find("after"), std::string::npos);
}

TEST(DOCXWriter, ManyLinksAndLists) {
  std::string html;
  // Every list stands alone, so none can share a numbering: 10000 lists need 10000 w:num elements.
  // The last pairs numId 10000 with abstract id 9999, and the last link gets rId10000, which shows
  // both series running without gaps.
  for (int i = 0; i < 10000; ++i) html += "<ul><li><a href='https://example.com/" + std::to_string(i) + "'>l</a></li></ul>";
  auto d = docxwrite::Written(html);
  const std::string rels = rtl::UTF16ToUTF8(d->Relations()->Code());
  EXPECT_NE(rels.find("Id=\"rId10000\""), std::string::npos);
  const std::string n = rtl::UTF16ToUTF8(d->FNumberingXML->Code());
  EXPECT_NE(n.find("<w:num w:numId=\"10000\"><w:abstractNumId w:val=\"9999\"/>"), std::string::npos);
  EXPECT_EQ(Count(n, "<w:num "), 10000u);
}

TEST(DOCXWriter, CorpusPagesRoundTrip) {
  // QV_CORPUS names the corpus folder and replaces the default next to the source tree; the pages
  // are read from its html subfolder. Without that folder the test is skipped, not failed.
  const char* env = std::getenv("QV_CORPUS");
  const std::filesystem::path dir = (env ? std::filesystem::path(env) : std::filesystem::path(QV_SOURCE_DIR) / "../shared/corpus") / "html";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no corpus";
  // Words split at white space, the Unicode spaces included.
  auto words = [](const std::string& S) {
    // A multiset keeps repeated words, so a word the page shows five times has to come back five
    // times to count in full. It is also sorted, which the comparison below relies on.
    std::multiset<String> r;
    const String u = rtl::UTF8ToUTF16(S);
    String w;
    // The added space ends the last word; without it, a text that does not end in white space
    // would lose that word.
    for (char16_t c : u + u" ") {
      if (c <= u' ' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 || c == 0x202F) {
        if (!w.empty()) r.insert(w);
        w.clear();
      } else {
        w += c;
      }
    }
    return r;
  };
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".html") continue;
    std::ifstream f(entry.path(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string html((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto laid = docxwrite::LaidOut(html);
    const std::string pageText = rtl::UTF16ToUTF8(docxwrite::ShownText(*laid));
    auto d = docxwrite::EmptyDocument();
    d->ImportDocument(laid.get());
    const std::string back = ReadBack(*d);
    const auto a = words(pageText), b = words(back);
    size_t common = 0;
    {
      // Walks both sorted sets at once, moving on in the one with the smaller word and pairing
      // equal words one to one. For {a, a, b} and {a, b, b} this gives 2: one a and one b. Word
      // order on the page plays no part.
      auto ia = a.begin();
      auto ib = b.begin();
      while (ia != a.end() && ib != b.end()) {
        if (*ia < *ib) ++ia;
        else if (*ib < *ia) ++ib;
        else ++common, ++ia, ++ib;
      }
    }
    // p is the share of the words read back that the page has, r the share of the page's words
    // that came back. An empty side counts as 1, which avoids dividing by zero.
    const double p = b.empty() ? 1 : double(common) / double(b.size()), r = a.empty() ? 1 : double(common) / double(a.size());
    // F1 falls both when words are lost and when extra ones appear. If 97 of 100 words return and
    // nothing is added, p is 1, r is 0.97 and F1 about 0.985, which passes; with 96 it is about
    // 0.9796 and fails.
    const double f1 = p + r == 0 ? 0 : 2 * p * r / (p + r);
    std::printf("%s words %zu/%zu F1 %.4f\n", entry.path().filename().string().c_str(), a.size(), b.size(), f1);
    EXPECT_GE(f1, 0.98) << entry.path().filename();
    ++pages;
  }
  // A folder that exists but holds no .html file fails here instead of passing without having
  // compared anything.
  EXPECT_GT(pages, 0);
}

TEST(DOCXWriter, LongTableKeepsCellOrder) {
  // Every even row starts a merge that the odd row below continues.
  std::string html = "<table>";
  // Odd rows have a single td, as their second column is covered from above. Rows 0, 2 up to 9998
  // start a merge, which makes 5000 restarts and 5000 continuations in a grid of two columns.
  for (int i = 0; i < 10000; ++i)
    html += "<tr><td>r" + std::to_string(i) + "</td>" + (i % 2 ? std::string() : "<td rowspan=2>m" + std::to_string(i) + "</td>") + "</tr>";
  html += "</table>";
  auto d = docxwrite::Written(html);
  const std::string b = docxwrite::BodyXML(*d);
  EXPECT_EQ(Count(b, "<w:tr>"), 10000u) << b.substr(0, 600);
  EXPECT_EQ(Count(b, "<w:gridCol"), 2u);
  EXPECT_EQ(Count(b, "<w:vMerge w:val=\"restart\"/>"), 5000u);
  EXPECT_EQ(Count(b, "<w:vMerge/>"), 5000u);
  const std::string back = ReadBack(*d);
  EXPECT_LT(back.find("r9998"), back.find("r9999"));
  EXPECT_LT(back.find("r0"), back.find("m0"));
}
