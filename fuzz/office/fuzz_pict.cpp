// Fuzz target of the PICT player: the first byte chooses the file form (through the converter,
// which skips the 512-byte header) or the embedded form (PICTtoHTML, with or without pixel
// maps). Any bytes give one finished svg element: no crash, no exception, no endless loop.
// Seeds: the corpus's pict/ files behind a byte 0 (file form), and their pictures without the
// 512-byte header behind a byte 1 (embedded form).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fmx/image_limits.h"
#include "office/image_converter.h"
#include "office/metafile/pict_image.h"

using namespace qv;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterImageConverter();
  // Pictures of a few million pixels are enough to reach every unpacker.
  fmx::SetImagePixelBudget(int64_t(1) << 22);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0] % 3;
  const TBytes bytes(data + 1, data + size);
  String html;
  if (mode == 0) {
    rtl::TBytesStream s(bytes);
    TPictConverterInt c;
    html = c.StreamtoHTML(s, nullptr);
  } else {
    html = TPictImage::PICTtoHTML(bytes, rtl::TRectF(0, 0, 100, 50), u"a", mode == 2);
  }
  if (html.rfind(u"<svg ", 0) != 0 || html.size() < 6 || html.compare(html.size() - 6, 6, u"</svg>") != 0) std::abort();
  return 0;
}
