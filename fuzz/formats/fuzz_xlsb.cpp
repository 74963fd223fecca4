// Fuzzes the binary workbook reader: a fixed package of one sheet whose workbook, styles, shared
// strings and worksheet parts are the fuzz data (split at the first three 0xFF 0xFE pairs; a
// workbook part without a sheet falls back to one that names the sheet). Every package loads or
// fails with the readers' exceptions; a loaded one writes its HTML, its style sheet and its text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../tests/rtl/zip_writer.h"
#include "formats/spreadsheet/xlsx_document.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"

namespace {

// BrtBundleSh naming sheet 1 through rId1.
std::string DefaultWorkbook() {
  std::string s = "\x9C\x01\x1A";
  s += std::string("\0\0\0\0\1\0\0\0\4\0\0\0r\0I\0d\0\x31\0\1\0\0\0S\0", 26);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 18) return 0;
  const std::string in(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  size_t from = 0;
  while (parts.size() < 3) {
    const size_t at = in.find("\xFF\xFE", from);
    if (at == std::string::npos) break;
    parts.push_back(in.substr(from, at - from));
    from = at + 2;
  }
  parts.push_back(in.substr(from));
  while (parts.size() < 4) parts.insert(parts.begin(), std::string());
  const std::string workbook = parts[0].empty() ? DefaultWorkbook() : parts[0];
  const std::string zip = qvtest::MakeZip(
      {{"xl/workbook.bin", workbook},
       {"xl/_rels/workbook.bin.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.bin\"/></Relationships>"},
       {"xl/styles.bin", parts[1]},
       {"xl/sharedStrings.bin", parts[2]},
       {"xl/worksheets/sheet1.bin", parts[3]}});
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
