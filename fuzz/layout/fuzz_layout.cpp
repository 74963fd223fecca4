// Fuzz target of the layout engine core: any bytes, read as UTF-8 HTML, are parsed into a
// document, styled and laid out at two widths, measured with fixed metrics. Nothing may crash,
// hang or leak; lengths stay finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "layout/document.h"
#include "layout/layout_font.h"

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
  doc.CalcStyle(&doc.Styles);
  for (int32_t w : {800, 37}) {
    doc.CalcSize(w, 600);
    if (!std::isfinite(doc.OuterRect.Bottom) || !std::isfinite(doc.ContentWidth)) std::abort();
  }
  return 0;
}
