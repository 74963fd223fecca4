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
  return fuzz::LayOutPaintAndPage(data, size);
}
