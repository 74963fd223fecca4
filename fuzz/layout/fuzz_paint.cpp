// Fuzz target of painting and paging: any bytes, read as UTF-8 HTML, are laid out with fixed
// metrics, painted on a canvas that checks every coordinate it is given, cut into pages and
// painted page by page. Nothing may crash, hang or leak; every coordinate stays finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "canvas/canvas.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/layout_font.h"
#include "layout/paging.h"

using namespace qv;

namespace {

void Check(float v) {
  if (!std::isfinite(v)) std::abort();
}
void Check(const TRectF& R) {
  Check(R.Left), Check(R.Top), Check(R.Right), Check(R.Bottom);
}

class TCheckCanvas : public THtCanvas {
 public:
  void DrawPath(THtPen*, const THtPath* P) override { Bounds(P); }
  void FillPath(THtBrush*, const THtPath* P) override { Bounds(P); }
  void DrawString(const String&, const TRectF& R, THtFont*, const THtTextStyle&, int32_t, int32_t) override {
    Check(R);
  }
  void IntersectClip(const TRectF& R) override { Check(R); }
  void IntersectClip(const THtPath* P) override { Bounds(P); }
  void DrawShadow(const THtPath*, const THtShadowProps& Props) override {
    Check(Props.R), Check(Props.HOffset), Check(Props.VOffset), Check(Props.Blur);
    if (std::fabs(Props.Blur) > 1000 || std::fabs(Props.HOffset) > 1000) std::abort();
  }
  void Bounds(const THtPath* P) {
    TRectF R;
    P->GetBounds(R, nullptr);
    Check(R);
  }
};

}  // namespace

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
  TCheckCanvas C;
  PaintDocument(doc, C, TPaintOptions());
  auto pages = PaginateDocument(doc, 97);
  if (pages.empty() || int32_t(pages.size()) > MaxPages) std::abort();
  for (size_t i = 1; i < pages.size(); ++i)
    if (!(pages[i].Top > pages[i - 1].Top)) std::abort();
  C.BeginPaging(80, 30, 96, coPortrait);
  if (pages.size() > 20) pages.resize(20);
  PaintPages(doc, C, pages, 300, 127, TPageMargins());
  return 0;
}
