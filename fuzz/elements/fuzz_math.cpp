// Fuzz target of formulas: any bytes, read as UTF-8 MathML, are built into a box tree, laid out
// with fixed metrics, painted on a canvas that checks every coordinate it is given, hit-tested,
// walked with the caret and edited. Nothing may crash, hang or leak; every coordinate stays
// finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "canvas/canvas.h"
#include "elements/math_model.h"
#include "layout/layout_font.h"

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
  void DrawPath(THtPen* Pen, const THtPath* P) override {
    Check(Pen->Width());
    TRectF R;
    P->GetBounds(R, nullptr);
    Check(R);
  }
  void FillPath(THtBrush*, const THtPath* P) override {
    TRectF R;
    P->GetBounds(R, nullptr);
    Check(R);
  }
  void DrawString(const String&, const TRectF& R, THtFont*, const THtTextStyle&, int32_t, int32_t) override {
    Check(R);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const String text = rtl::UTF8ToUTF16(data, size);
  std::unique_ptr<TMathDocument> d;
  try {
    d = std::make_unique<TMathDocument>(text);
  } catch (const rtl::Exception&) {
    return 0;
  }
  d->InitialFontSize = 1 + int32_t(size % 64);
  d->Calc(FixedMetricsCanvasClass());
  Check(d->OuterRect);
  TCheckCanvas C;
  d->Paint(&C, TRectF(0, 0, 300, 200));
  for (float x : {-1.0f, 3.0f, d->OuterRect.Right / 2, d->OuterRect.Right - 1})
    for (float y : {1.0f, d->OuterRect.Bottom / 2}) {
      TMathElement* t = nullptr;
      int32_t pos = 0;
      d->HitTest(x, y, t, pos);
    }
  d->CaretStart();
  for (int i = 0; i < 200 && d->CaretNext(); ++i) Check(d->Caret.X);
  for (int i = 0; i < 200 && d->CaretPrevious(); ++i) Check(d->Caret.Y);
  // A few edits at the caret, then the tree is laid out and painted again.
  try {
    d->AddString(u"q");
    d->DeletePreviousChar();
    d->DeleteCurrentChar();
    if (d->Current()) d->Current()->InsertMath(u"<mfrac><mrow/><mi>b</mi></mfrac>", d->Caret.CharPos);
  } catch (const rtl::Exception&) {
  }
  d->Paint(&C, TRectF(0, 0, 300, 200));
  return 0;
}
