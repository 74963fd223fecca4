#include "layout/paged_flow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/flow.h"

namespace qv {

namespace {

thread_local const THtDocument* GridDoc = nullptr;
thread_local float GridHeight = 0;

}  // namespace

TPageGridScope::TPageGridScope(const THtDocument& Doc, float ContentHeight)
    : FPrevDoc(GridDoc), FPrevHeight(GridHeight) {
  GridDoc = &Doc;
  GridHeight = std::isfinite(ContentHeight) && ContentHeight >= 1 ? ContentHeight : 0;
}

TPageGridScope::~TPageGridScope() {
  GridDoc = FPrevDoc;
  GridHeight = FPrevHeight;
}

float PageGridHeight(const THtDocument* Doc) { return Doc && Doc == GridDoc ? GridHeight : 0; }

float THtDocument::PageBottom() {
  if (LayingOutPages()) return PageLimit;
  return InnerRect().Bottom - GetScrollTop();
}

bool TFlow::DistributePagedColumns(int32_t Columns, float Gap) {
  const size_t n = Lines.size();
  if (n == 0 || Columns < 2 || !Owner) return false;
  // A line whose block declares break-after: column ends its column.
  auto breakAfter = [&](size_t k) {
    const THtLineInfo& li = Lines[k];
    if (!li.IsBlock || !li.FirstBox || !li.FirstBox->E || li.FirstBox->E->IsText()) return false;
    TElement* e = li.FirstBox->E;
    return e->FStyle && BreakAfter(*e->FStyle) == cbaColumn;
  };
  bool breaks = false;
  for (size_t k = 0; k + 1 < n && !breaks; ++k) breaks = breakAfter(k);
  const float H = PageGridHeight(Owner->Document);
  const float y0 = Owner->GetRealTop() + Owner->InnerRect().Top + Owner->VDelta;
  const float inf = std::numeric_limits<float>::infinity();
  const bool paged = H >= 1 && std::isfinite(y0);
  // The room from a place (relative to the owner's content) to the end of its page.
  auto room = [&](float Y) {
    if (!paged) return inf;
    const float at = y0 + Y;
    const float end = (std::floor(at / H + 1e-4f) + 1) * H;
    return std::max(0.0f, end - at);
  };
  const float start = Lines[0].Y;
  // Balanced columns that fit on their page need nothing more than the balancing.
  if (!breaks && (FBottom - start) / float(Columns) + Lines[0].Height <= room(start)) return false;
  auto lineEnd = [&](size_t k) { return k + 1 < n ? Lines[k + 1].Y : FBottom; };
  const float colW = ColumnWidth(Columns, Gap);
  float setTop = start, bottom = start;
  size_t i = 0;
  for (int32_t guard = 0; i < n && guard < 1 << 20; ++guard) {
    float r = room(setTop);
    // A set that would not hold its first line starts on the next page.
    if (paged && r < lineEnd(i) - Lines[i].Y && r < H - 0.5f) {
      setTop += r;
      continue;
    }
    bool breaksLeft = false;
    for (size_t k = i; k + 1 < n && !breaksLeft; ++k) breaksLeft = breakAfter(k);
    const float rest = FBottom - Lines[i].Y;
    // The last set of columns is balanced; the others fill their page.
    const bool last = !breaksLeft && rest <= r * float(Columns);
    const float target = last ? std::ceil(rest / float(Columns)) : r;
    float setBottom = setTop;
    for (int32_t col = 0; col < Columns && i < n; ++col) {
      const float top = Lines[i].Y;
      size_t j = i + 1;
      if (last && col == Columns - 1)
        j = n;
      else
        while (j < n && !breakAfter(j - 1) && lineEnd(j) - top <= target + 0.5f) ++j;
      const float dx = float(col) * (colW + Gap), dy = setTop - top;
      const float end = lineEnd(j - 1) - top;
      for (size_t k = i; k < j; ++k) ShiftLine(k, dx, dy);
      setBottom = std::max(setBottom, setTop + end);
      i = j;
    }
    bottom = setBottom;
    if (i < n) setTop = paged ? setTop + r : setBottom;
  }
  FBottom = bottom;
  return true;
}

}  // namespace qv
