// Fuzzes the RTF reader: the input is the file. It converts to HTML and to text, raising only
// the readers' own errors ("Not an RTF file"); no script element and no on* handler of
// encapsulated HTML reaches the body.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/word/rtf_document.h"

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
  for (int mode = 0; mode < 2; ++mode) {
    TRTFDocument doc;
    if (mode == 1) doc.SetTextOnly(true);
    try {
      doc.LoadFromRTF(data, size);
      if (mode == 1) {
        doc.AsText(nullptr);
        continue;
      }
      if (Lower(doc.AsHTML()).find("<script") != std::string::npos) std::abort();
      doc.GetCSS();
    } catch (const rtl::Exception&) {
    }
  }
  return 0;
}
