// The compiled help container on arbitrary bytes: open, the directory, every entry read (and
// found again by its name in upper case), the text of the first pages, then the start page
// converted to HTML and to text. A file that is not a help file, or has no page that can be read,
// is an exception of the container; nothing else may raise, and what an entry gives stays within
// its bounds.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "formats/help/chm_container.h"
#include "formats/help/chm_document.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  qv::TCHMDocument::MaxEntryBytes = 4 << 20;
  try {
    qv::TCHMDocument doc(std::make_unique<rtl::TPointerStream>(data, int64_t(size)));
    int texts = 0;
    for (const auto& e : doc.Entries()) {
      const rtl::TBytes b = doc.ReadEntry(&e);
      if (b.size() > e.Length) std::abort();
      if (e.Section == 0 && b.size() > size) std::abort();
      if (doc.FindEntry(rtl::AsciiUpperCase(e.Name)) != &e) std::abort();
      if (texts++ < 4) doc.ReadText(&e);
    }
  } catch (const qv::ECHMException&) {
  }
  qv::TCHMConverterInt converter;
  for (int text = 0; text < 2; ++text) {
    try {
      rtl::TPointerStream s(data, int64_t(size));
      if (text)
        converter.StreamtoText(s, nullptr, nullptr);
      else
        converter.StreamtoHTML(s, nullptr);
    } catch (const qv::ECHMException&) {
    }
  }
  return 0;
}
