// The workbook reader when an allocation fails: it raises and frees what it had, or gives the
// result of the run without failures.
#include <gtest/gtest.h>

#include <string>

#include "../rtl/zip_writer.h"
#include "formats/spreadsheet/xlsx_document.h"
#include "markup/alloc_faults.h"
#include "office/drawing/shape_library.h"

namespace qv {
namespace {

// The workbook is small but has a shared string with a rich run, a font, a number format, column
// widths, a date cell and a merge, so that failures can strike in the handling of each. The static
// zip is built before the failing runs and needs no capture in the lambda.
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
      // The inner block destroys the document before Done is called, so its destructor has run by
      // then and html is all that is kept.
      TXLSXDocument d;
      d.LoadFromBytes(TBytes(zip.begin(), zip.end()));
      html = rtl::UTF16ToUTF8(d.GetHTML() + d.AsText(nullptr));
    }
    Done();
    return html;
  });
}

TEST(XLSXAllocFaults, WorkbookWithDrawingToHTML) {
  // The library is started ahead of the failing runs, so this call is not itself made to fail.
  StartShapeLibrary();
  // Relationship ids are local to a part: rId1 leads from the workbook to the sheet, from the
  // sheet to the drawing and from the drawing to the image, each time through the rels file of
  // that part. The star measures 952500 by 476250 units, which at 9525 a pixel is 100 by 50, and
  // is turned by 5400000 / 60000 = 90 degrees. The image holds just the letters PNG, as the
  // picture is checked by its tag only.
  static const std::string zip = qvtest::MakeZip(
      {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>"},
       {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
       {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"
                                    "<drawing r:id=\"rId1\"/></worksheet>"},
       {"xl/worksheets/_rels/sheet1.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Target=\"../drawings/drawing1.xml\"/></Relationships>"},
       {"xl/drawings/drawing1.xml",
        "<xdr:wsDr><xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:row>1</xdr:row></xdr:from><xdr:to><xdr:col>3</xdr:col>"
        "<xdr:row>4</xdr:row></xdr:to><xdr:sp><xdr:spPr><a:xfrm rot=\"5400000\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" "
        "cy=\"476250\"/></a:xfrm><a:prstGeom prst=\"star5\"/><a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/>"
        "</a:gs></a:gsLst></a:gradFill></xdr:spPr><xdr:txBody><a:bodyPr/><a:p><a:r><a:rPr sz=\"1200\"/><a:t>t</a:t></a:r></a:p>"
        "</xdr:txBody></xdr:sp></xdr:twoCellAnchor><xdr:oneCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:row>0</xdr:row></xdr:from>"
        "<xdr:ext cx=\"95250\" cy=\"95250\"/><xdr:pic><xdr:blipFill><a:blip r:embed=\"rId1\"/></xdr:blipFill></xdr:pic>"
        "</xdr:oneCellAnchor></xdr:wsDr>",
        true},
       {"xl/drawings/_rels/drawing1.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Target=\"../media/image1.png\"/></Relationships>"},
       {"xl/media/image1.png", "PNG"}});
  qvtest::EveryAllocationFails([](const std::function<void()>& Done) {
    std::string html;
    {
      TXLSXDocument d;
      d.LoadFromBytes(TBytes(zip.begin(), zip.end()));
      // Only the HTML is compared here; the test above adds the plain text.
      html = rtl::UTF16ToUTF8(d.GetHTML());
    }
    Done();
    return html;
  });
  // The drawing is there to fail in: the star, its text and the picture.
  TXLSXDocument d;
  d.LoadFromBytes(TBytes(zip.begin(), zip.end()));
  const String html = d.GetHTML();
  EXPECT_NE(html.find(u"shape-type=\"star5\""), String::npos);
  EXPECT_NE(html.find(u">t</span>"), String::npos);
  EXPECT_NE(html.find(u"<img"), String::npos);
}

}  // namespace
}  // namespace qv
