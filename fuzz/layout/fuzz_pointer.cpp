// Fuzz target of pointer input: a laid-out page and a list of pointer actions. The input is
// split at its first zero byte: the bytes before it are HTML put after a fixed block of
// draggable, sortable, resizable and designer-selected elements (or, when they are empty and
// QV_FUZZ_POINTER_PAGE names a file, that page), the bytes after it are actions of six bytes each:
// kind (move, press, release, wheel), x and y (16 bits each, signed), and the shift state. Host
// handlers free elements on some clicks and element entries, so the references the document
// keeps are exercised as elements go. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "canvas/canvas_fmx.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/layout_font.h"

using namespace qv;

namespace {

const char* const kPrelude =
    "<style>.r{width:80px;height:40px;overflow:auto;resize:both}.sortable span{transition:left 1s}</style>"
    "<div class=sortable><span draggable=true>a</span><span draggable=true>b</span><span>c</span></div>"
    "<div class=r id=r>resize</div><div class=group-tag field=f draggable=true>g</div>"
    "<p style=\"position:relative;left:3px\" draggable=true>rel <a href=\"#x\">link</a></p>"
    "<div style=\"transform:translate(5px,0)\" draggable=true>moved</div>";

const std::string& PageFile() {
  static const std::string s = [] {
    const char* p = std::getenv("QV_FUZZ_POINTER_PAGE");
    if (!p || !*p) return std::string();
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }();
  return s;
}

void Paint(THtDocument& Doc) {
  THtBitmapFMX bmp(400, 300, false);
  THtCanvasFMX c;
  THtCanvasScene scene;
  scene.Init(TRect(0, 0, 400, 300), nullptr);
  scene.Bitmap = &bmp;
  c.BeginScene(scene);
  TPaintOptions o;
  o.View = rtl::TRectF(0, 0, float(400), float(300));
  PaintDocument(Doc, c, o);
  c.EndScene();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 14) return 0;
  size_t cut = 0;
  while (cut < size && data[cut] != 0) ++cut;
  std::string html(reinterpret_cast<const char*>(data), cut);
  if (html.empty() && !PageFile().empty())
    html = PageFile();
  else
    html = kPrelude + html;
  THtDocument doc;
  doc.CanvasClass = FixedMetricsCanvasClass();
  doc.FontCollection.reset(doc.CanvasClass->CreateFontCollection());
  try {
    doc.Parse(rtl::UTF8ToUTF16(html));
  } catch (const rtl::Exception&) {
    return 0;
  }
  doc.EnableResize = true;
  doc.DesignerSelectionColor = 0xFF0000FF;
  doc.HighlightCurrentBlock = true;
  doc.CalcSize(400, 300);
  if (TElement* r = doc.BodyElement ? doc.BodyElement->NextElement() : nullptr) r->Flags.Include(efDesignerSelected);
  Paint(doc);
  uint32_t frees = 0;
  // Some clicks free the clicked element's parent, some entries the element entered.
  doc.OnClick = [&](TElement* E) {
    if ((++frees & 3) == 0 && E && E != &doc && E != doc.BodyElement)
      if (TElement* p = E->GetParent(); p && p != &doc && p != doc.BodyElement && p->GetParent()) p->GetParent()->DeleteChild(p);
  };
  doc.OnElementEnter = [&](TElement* E) {
    if ((++frees % 7) == 0 && E && E->IsText() && E->GetParent()) E->GetParent()->DeleteChild(E);
  };
  for (size_t i = cut + 1; i + 6 <= size; i += 6) {
    const uint8_t* a = data + i;
    const int32_t x = int16_t(uint16_t(a[1] | a[2] << 8)) % 600, y = int16_t(uint16_t(a[3] | a[4] << 8)) % 2000;
    TShiftState s;
    for (int b = 0; b < 8; ++b)
      if (a[5] & (1 << b)) s.Include(TShiftStateItem(b == 7 ? ssTouch : b == 6 ? ssDouble : b));
    switch (a[0] & 3) {
      case 0: doc.OnMouseMove(x, y, s); break;
      case 1: doc.OnMouseDown(x, y, true, s); break;
      case 2: doc.OnMouseDown(x, y, false, s); break;
      default: doc.OnMouseWheel(s, int32_t(int8_t(a[5])) * 12, rtl::TPoint(x, y)); break;
    }
    if (a[0] & 4) {
      if (doc.NeedsLayout()) doc.Recalc();
      Paint(doc);
    }
  }
  return 0;
}
