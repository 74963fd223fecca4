// The binary workbook and OpenOffice spreadsheet readers when an allocation fails: they raise and
// free what they had, or give the result of the run without failures.
#include <gtest/gtest.h>

#include <string>

#include "formats/spreadsheet/sxc_document.h"
#include "markup/alloc_faults.h"
#include "xlsb_fixture.h"

namespace qv {
namespace {

using namespace qvtest;

// The workbook has a number format, cell formats, a shared string, a date, an inline string and a
// merge, so the failures can reach the reading of each. The zip is a static local: the lambda uses
// it without a capture, and it is built before the failing runs.
TEST(XLSBAllocFaults, WorkbookToHTML) {
  TBinaryBook b;
  std::string fmt;
  Le16(fmt, 164);
  std::string xf;
  for (uint16_t v : {0, 164, 0, 0, 0, 0, 0, 0}) Le16(xf, v);
  std::string real;
  LeF64(real, 45000);
  b.Styles = Rec(44, fmt + Wide("yyyy-mm-dd")) + Rec(617, "") + Rec(47, std::string(16, '\0')) + Rec(47, xf);
  b.SharedStrings = Rec(19, std::string(1, '\0') + Wide("shared"));
  // The date cell names cell format 1, the second record after 617, so 45000 shows as 2023-03-15.
  // The merge covers rows 0 to 1 and columns 1 to 2 and so starts at that cell, which gives the
  // rowspan checked below.
  b.Sheets = {RowHdr(0, 300) + Rec(7, CellHeader(0, 0) + std::string("\0\0\0\0", 4)) + Rec(5, CellHeader(1, 1) + real) +
              RowHdr(1) + Rec(6, CellHeader(0, 0) + Wide("text")) + Rec(176, Range4(0, 1, 1, 2))};
  static const std::string zip = BuildBinaryBook(b);
  EveryAllocationFails([](const std::function<void()>& Done) {
    // The string is declared outside the inner block so that the document is destroyed before Done
    // is called and only the result is left.
    std::string html;
    {
      TXLSXDocument d;
      d.LoadFromBytes(TBytes(zip.begin(), zip.end()));
      html = rtl::UTF16ToUTF8(d.GetHTML() + d.AsText(nullptr));
    }
    Done();
    return html;
  });
  // A plain run proves that the cells really reach the output, since equal but empty results would
  // tell nothing.
  TXLSXDocument d;
  d.LoadFromBytes(TBytes(zip.begin(), zip.end()));
  const std::string html = rtl::UTF16ToUTF8(d.GetHTML());
  EXPECT_NE(html.find(">shared<"), std::string::npos) << html;
  EXPECT_NE(html.find("2023-03-15"), std::string::npos) << html;
  EXPECT_NE(html.find("rowspan"), std::string::npos) << html;
}

TEST(SXCAllocFaults, SpreadsheetToHTML) {
  static const std::string zip = MakeZip(
      {{"content.xml",
        "<office:document-content><office:automatic-styles><style:style style:name=\"co1\"><style:properties "
        "style:column-width=\"2cm\"/></style:style></office:automatic-styles><office:body><table:table table:name=\"T\">"
        "<table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"2\"/>"
        "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell table:number-columns-spanned=\"2\">"
        "<text:p>a&amp;b</text:p><text:p>c</text:p></table:table-cell><table:covered-table-cell/></table:table-row>"
        "</table:table></office:body></office:document-content>",
        true}});
  EveryAllocationFails([](const std::function<void()>& Done) {
    std::string html;
    {
      TSXCConverter d;
      d.LoadFromBytes(TBytes(zip.begin(), zip.end()));
      html = rtl::UTF16ToUTF8(d.GetHTML() + d.AsText(nullptr));
    }
    Done();
    return html;
  });
  TSXCConverter d;
  d.LoadFromBytes(TBytes(zip.begin(), zip.end()));
  const std::string html = rtl::UTF16ToUTF8(d.GetHTML());
  // The two paragraphs of the cell are joined by a line feed.
  EXPECT_NE(html.find("colspan=\"2\">a&amp;b\nc</td>"), std::string::npos) << html;
  // 2cm is 2 / 2.54 * 96 = 75.6 pixels, rounded to 76.
  EXPECT_NE(html.find("<col width=\"76\"/>"), std::string::npos) << html;
}

}  // namespace
}  // namespace qv
