// Fuzzes the OpenOffice spreadsheet reader: a package whose content.xml is the fuzz data. Every
// package loads or fails with the readers' exceptions; a loaded one writes its HTML and its text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../../tests/rtl/zip_writer.h"
#include "formats/spreadsheet/sxc_document.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 18) return 0;
  const std::string zip = qvtest::MakeZip({{"content.xml", std::string(reinterpret_cast<const char*>(data), size)}});
  rtl::TPointerStream s(zip.data(), int64_t(zip.size()));
  qv::TSXCConverter d;
  try {
    d.LoadFromStream(s);
  } catch (const rtl::Exception&) {
    return 0;
  }
  d.AsHTML();
  d.AsText(nullptr);
  return 0;
}
