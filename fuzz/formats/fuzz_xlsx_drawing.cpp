// Fuzzes the worksheet drawings: a fixed workbook of one sheet that names a drawing part, whose
// text is the fuzz data, with a picture and a chart among the drawing's relations. Every package
// loads or fails with the readers' exceptions; a loaded one writes its HTML, which the HTML
// parser must read to the end.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../../tests/rtl/zip_writer.h"
#include "formats/spreadsheet/xlsx_document.h"
#include "markup/html_parser.h"
#include "office/drawing/shape_library.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (qv::StartShapeLibrary(), true);
  (void)started;
  if (size > 1 << 18) return 0;
  const std::string drawing(reinterpret_cast<const char*>(data), size);
  const std::string zip = qvtest::MakeZip(
      {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>"},
       {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
       {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"
                                    "<drawing r:id=\"rId1\"/></worksheet>"},
       {"xl/worksheets/_rels/sheet1.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Target=\"../drawings/drawing1.xml\"/></Relationships>"},
       {"xl/drawings/drawing1.xml", drawing},
       {"xl/drawings/_rels/drawing1.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Target=\"../media/image1.png\"/><Relationship Id=\"rId2\" "
        "Target=\"../charts/chart1.xml\"/><Relationship Id=\"rId3\" Target=\"drawing1.xml\"/></Relationships>"},
       {"xl/media/image1.png", "\x89PNG"},
       {"xl/charts/chart1.xml", "<c:chartSpace/>"}});
  rtl::TPointerStream s(zip.data(), int64_t(zip.size()));
  qv::TXLSXDocument d;
  try {
    d.LoadFromStream(s);
  } catch (const rtl::Exception&) {
    return 0;
  }
  qv::THtmlParser parser(d.AsHTML(), false);
  while (parser.NextItem()) {
  }
  return 0;
}
