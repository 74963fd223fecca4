// Fuzzes the DOCX reader. The first byte chooses the mode: bit 0 clear puts the rest of the
// bytes into a fixed minimal package as word/document.xml, bit 0 set takes them as the package
// itself; bit 1 asks for the text instead of the HTML. Every failure must be an exception of
// the system's own, never a crash, a hang or a leak.
#include <cstdint>
#include <string>

#include "../../tests/rtl/zip_writer.h"
#include "formats/word/docx_document.h"
#include "formats/word/docx_node.h"
#include "rtl/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  qv::RegisterDOCXNodeClasses();
  const uint8_t mode = data[0];
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string package =
      mode & 1 ? rest
               : qvtest::MakeZip({{"[Content_Types].xml", "<Types/>", false},
                                  {"word/styles.xml", "<w:styles/>", true},
                                  {"word/document.xml", rest, true}});
  try {
    qv::TDOCXDocument d;
    d.SetTextOnly(mode & 2);
    d.LoadFromBytes(qv::TBytes(package.begin(), package.end()));
    (void)(mode & 2 ? d.AsText(nullptr) : d.GetHTML());
  } catch (const rtl::Exception&) {
  }
  return 0;
}
