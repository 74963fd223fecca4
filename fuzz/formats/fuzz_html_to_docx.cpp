// Fuzzes the HTML to DOCX writer: the bytes as HTML (UTF-8), laid out 800 pixels wide, written
// into a DOCX document, packed by the tests' package writer and read back by the DOCX reader.
// Every failure must be an exception of the system's own, never a crash, a hang or a leak, and the
// written parts must be well-formed: a tag-order error while the reader parses them is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    try {
      auto back = docxfix::Load(package, true);
      (void)back->AsText(nullptr);
    } catch (const qv::EHtXML& e) {
      if (e.Message().rfind(u"Tag order error", 0) == 0) {
        std::fprintf(stderr, "written part is not well-formed: %s\n", e.what());
        std::abort();
      }
    }
  } catch (const rtl::Exception&) {
  }
  return 0;
}
