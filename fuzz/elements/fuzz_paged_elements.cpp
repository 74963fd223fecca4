// Fuzz target of paging with every element kind: any bytes, read as UTF-8 HTML, are laid out
// with fixed metrics with the tables, forms, SVG and formula elements registered, painted on a
// canvas that checks every coordinate it is given, then paged page by page by the document
// pager onto it (tables laid out a page at a time). Nothing may crash, hang or leak; every
// coordinate stays finite; every page begun prints something; paging ends.
#include <cstddef>
#include <cstdint>

#include "../layout/paged_fuzz.h"
#include "elements/element_kinds.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/layout_font.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegisterElementKinds();
  return fuzz::LayOutPaintAndPage(data, size);
}
