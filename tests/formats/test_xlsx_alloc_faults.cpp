// The workbook reader when an allocation fails: it raises and frees what it had, or gives the
// result of the run without failures.
#include <gtest/gtest.h>

#include <string>

#include "../rtl/zip_writer.h"
#include "formats/spreadsheet/xlsx_document.h"
#include "markup/alloc_faults.h"

namespace qv {
namespace {

TEST(XLSXAllocFaults, WorkbookToHTML) {
  static const std::string zip = qvtest::MakeZip(
      {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>"},
       {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
       {"xl/sharedStrings.xml", "<sst><si><t>a</t></si><si><r><rPr><b/></rPr><t>b</t></r></si></sst>", true},
       {"xl/styles.xml",
        "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/></numFmts><fonts><font><b/></font></fonts>"
        "<cellStyleXfs><xf/></cellStyleXfs><cellXfs><xf/><xf numFmtId=\"164\" fontId=\"0\" applyFont=\"1\"/></cellXfs>"
        "</styleSheet>"},
       {"xl/worksheets/sheet1.xml",
        "<worksheet><cols><col min=\"1\" max=\"2\" width=\"9\"/></cols><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
        "<c r=\"B1\" t=\"s\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\" s=\"1\"><v>45000</v></c><c r=\"B2\"><v>1.5</v></c>"
        "</row></sheetData><mergeCells><mergeCell ref=\"A1:A2\"/></mergeCells></worksheet>",
        true}});
  qvtest::EveryAllocationFails([](const std::function<void()>& Done) {
    std::string html;
    {
      TXLSXDocument d;
      d.LoadFromBytes(TBytes(zip.begin(), zip.end()));
      html = rtl::UTF16ToUTF8(d.GetHTML() + d.AsText(nullptr));
    }
    Done();
    return html;
  });
}

}  // namespace
}  // namespace qv
