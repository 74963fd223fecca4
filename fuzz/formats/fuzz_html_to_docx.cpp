// Fuzzes the HTML to DOCX writer: the bytes as HTML (UTF-8), laid out 800 pixels wide, written
// into a DOCX document, packed by the tests' package writer and read back by the DOCX reader.
// Every failure must be an exception of the system's own, never a crash, a hang or a leak.
#include <cstdint>
#include <string>

#ifndef QV_SOURCE_DIR
#define QV_SOURCE_DIR "."
#endif
#include "../../tests/formats/docx_writer_fixture.h"
#include "rtl/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  qv::RegisterDOCXNodeClasses();
  try {
    auto html = docxwrite::LaidOut(std::string(reinterpret_cast<const char*>(data), size), 800);
    auto d = docxwrite::EmptyDocument();
    d->ImportDocument(html.get());
    const std::string package = docxwrite::PackageOf(*d);
    auto back = docxfix::Load(package, true);
    (void)back->AsText(nullptr);
  } catch (const rtl::Exception&) {
  }
  return 0;
}
