// Fuzzes the workbook reader: a fixed package of one sheet whose worksheet, shared-strings and
// styles parts are the fuzz data (split at the first two 0xFF bytes). Every package loads or
// fails with the readers' exceptions; a loaded one writes its HTML, its style sheet and its text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../../tests/rtl/zip_writer.h"
#include "formats/spreadsheet/xlsx_document.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 18) return 0;
  const std::string in(reinterpret_cast<const char*>(data), size);
  const size_t a = in.find('\xFF');
  const size_t b = a == std::string::npos ? std::string::npos : in.find('\xFF', a + 1);
  const std::string sheet = in.substr(0, a);
  const std::string strings = a == std::string::npos ? std::string() : in.substr(a + 1, b == std::string::npos ? b : b - a - 1);
  const std::string styles = b == std::string::npos ? std::string() : in.substr(b + 1);
  const std::string zip = qvtest::MakeZip(
      {{"xl/workbook.xml", "<workbook><workbookPr date1904=\"0\"/><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>"},
       {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
       {"xl/worksheets/sheet1.xml", sheet},
       {"xl/sharedStrings.xml", strings},
       {"xl/styles.xml", styles}});
  for (int textOnly = 0; textOnly < 2; ++textOnly) {
    rtl::TPointerStream s(zip.data(), int64_t(zip.size()));
    qv::TXLSXDocument d;
    if (textOnly) d.SetTextOnly(true);
    try {
      d.LoadFromStream(s);
    } catch (const rtl::Exception&) {
      continue;
    }
    if (textOnly) {
      d.AsText(nullptr);
    } else {
      d.GetCSS();
      d.AsHTML();
    }
  }
  return 0;
}
