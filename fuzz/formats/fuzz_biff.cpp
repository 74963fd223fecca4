// Fuzzes the binary workbook reader: the data is read as a bare BIFF stream (its first byte made
// 0x09), so every record handler is reached without a compound file. When the first byte's low
// bit is set, the same records are read with the BIFF8 layouts of a "Workbook" stream (shared
// strings, rich runs, UTF-16 names, RC4 set-up). Every stream loads or fails with the readers'
// exceptions; a loaded one writes its HTML with the style sheet, and its text.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "formats/spreadsheet/xls_document.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"

namespace {

// Reads the records as a compound file's "Workbook" stream would be read.
class TBIFF8Workbook : public qv::TExcelDocument {
 public:
  void LoadRecords(const std::vector<uint8_t>& Data) {
    WorkbookStream = std::make_unique<rtl::TBytesStream>(rtl::TBytes(Data));
    Sheets.push_back(std::make_unique<qv::TExcelSheet>(this));
    CurrentSheet = Sheets.back().get();
    ReadRecords();
    ProcessRecords();
    for (size_t i = 0; i < Sheets.size(); ++i) Sheets[i]->Index = int32_t(i);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1 << 18) return 0;
  std::vector<uint8_t> in(data, data + size);
  const bool biff8 = in[0] & 1;
  in[0] = 0x09;
  TBIFF8Workbook d;
  try {
    if (biff8) {
      d.LoadRecords(in);
    } else {
      rtl::TPointerStream s(in.data(), int64_t(in.size()));
      d.LoadFromStream(s);
    }
  } catch (const rtl::Exception&) {
    return 0;
  }
  d.GetHTML();
  d.AsText(nullptr);
  return 0;
}
