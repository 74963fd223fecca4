// Fuzz target of inline pictures: any bytes become the text of a data: URL (the first byte
// picks a header shape), which is taken apart, decoded and asked of a document twice (the
// second answer must be the cached object). Pictures decode through the screen canvas's class;
// markup payloads are laid out in a nested document. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "canvas/canvas_fmx.h"
#include "layout/document.h"
#include "layout/image_cache.h"

using namespace qv;

// fontconfig keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// The process-wide tables (property registry, user-agent sheets, fonts) are made once here, so
// that they are not taken for leaks of the first input that needs them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  THtDocument doc;
  doc.CanvasClass = THtCanvasFMX::ClassRef();
  doc.FontCollection.reset(doc.CanvasClass->CreateFontCollection());
  doc.GetImage(u"data:image/svg+xml,<svg><p style='color:red'>x</p></svg>", nullptr);
  doc.GetImage(u"data:image/svg+xml,<?xml version='1.0'?><svg></svg>", nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  static const char16_t* const kHeads[] = {u"data:image/png;base64,", u"data:image/svg+xml,",
                                           u"data:image/svg+xml;utf8,", u"data:", u"data:;charset=utf-8;base64,",
                                           u"data:image/gif;base64,", u"data:text/plain,", u"data:image/svg+xml;base64,"};
  String url = kHeads[data[0] % 8] + rtl::UTF8ToUTF16(data + 1, size - 1);
  TDataURL d;
  if (ParseDataURL(url, d)) {
    TBytes b = DataURLBytes(d);
    if (b.size() > url.size() * 3) std::abort();  // decoding never grows the payload
    (void)DataURLKey(d);
  }
  THtDocument doc;
  doc.CanvasClass = THtCanvasFMX::ClassRef();
  doc.FontCollection.reset(doc.CanvasClass->CreateFontCollection());
  THtImage* a = doc.GetImage(url, nullptr);
  THtImage* b = doc.GetImage(url, nullptr);
  if (a != b) std::abort();
  if (a && (a->Width < 0 || a->Height < 0 || a->Width > 1 << 16 || a->Height > 1 << 16)) std::abort();
  return 0;
}
