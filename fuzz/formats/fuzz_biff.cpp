// Fuzzes the binary workbook reader: the data is read as a bare BIFF stream (its first byte made
// 0x09), so every record handler is reached without a compound file. Every stream loads or fails
// with the readers' exceptions; a loaded one writes its HTML and its text.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/spreadsheet/xls_document.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1 << 18) return 0;
  std::vector<uint8_t> in(data, data + size);
  in[0] = 0x09;
  rtl::TPointerStream s(in.data(), int64_t(in.size()));
  qv::TExcelDocument d;
  try {
    d.LoadFromStream(s);
  } catch (const rtl::Exception&) {
    return 0;
  }
  d.AsHTML();
  d.AsText(nullptr);
  return 0;
}
