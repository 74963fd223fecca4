// Fuzz target of painting and paging: any bytes, read as UTF-8 HTML, are laid out with fixed
// metrics and painted on a canvas that checks every coordinate it is given, then paged page by
// page by the document pager onto the same canvas. Nothing may crash, hang or leak; every
// coordinate stays finite; every page begun prints something; paging ends.
#include <cstddef>
#include <cstdint>

#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/layout_font.h"
#include "paged_fuzz.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  String text = rtl::UTF8ToUTF16(data, size);
  THtDocument doc;
  doc.CanvasClass = FixedMetricsCanvasClass();
  doc.FontCollection.reset(doc.CanvasClass->CreateFontCollection());
  try {
    doc.Parse(text);
  } catch (const rtl::Exception&) {
    return 0;
  }
  doc.CalcSize(300, 200);
  fuzz::TCheckCanvas C;
  PaintDocument(doc, C, TPaintOptions());
  fuzz::PageAndCheck(doc, C);
  return 0;
}
