// Fuzzes the FictionBook reader: the input is the book. It converts to HTML with embedded and
// with lazily loaded pictures and to text, raising only the readers' own errors; the style sheet
// holds no "</style" and no script element reaches the body.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/ebook/fb2_document.h"

using namespace qv;

namespace {

std::string Lower(const String& S) {
  std::string r = rtl::UTF16ToUTF8(S);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 18) return 0;
  const TBytes bytes(data, data + size);
  for (int mode = 0; mode < 3; ++mode) {
    TFB2Document doc;
    if (mode == 2) doc.SetTextOnly(true);
    doc.FEmbedImages = mode == 0;
    try {
      doc.LoadFromBytes(bytes);
      if (mode == 2) {
        doc.AsText(nullptr);
        continue;
      }
      if (Lower(doc.GetCSS()).find("</style") != std::string::npos) std::abort();
      if (Lower(doc.AsHTML()).find("<script") != std::string::npos) std::abort();
      doc.GetImage(u"x");
    } catch (const rtl::Exception&) {
    }
  }
  return 0;
}
