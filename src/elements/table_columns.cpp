// The column width solver and the table's column collection (its intrinsic widths).
#include "elements/table_columns.h"

#include <algorithm>
#include <cmath>

#include "css/css_length.h"
#include "css/css_style_getters.h"
#include "elements/table_model.h"
#include "layout/flow.h"
#include "rtl/length_limits.h"

namespace qv {

namespace {


// Offsets that are raised from a position to the end: a Fenwick tree over the raises, so that
// every raise and every read costs a logarithm instead of a walk to the end.
class TOffsets {
 public:
  // The tree counts from 1 and slot 0 stays unused, hence the extra entry.
  explicit TOffsets(std::vector<float> Base) : FBase(std::move(Base)), FTree(FBase.size() + 1, 0) {}
  float Get(size_t I) const {
    double s = FBase[I];
    for (size_t k = I + 1; k > 0; k -= k & (~k + 1)) s += FTree[k];
    return float(s);
  }
  // Raises every offset from I to the end by D.
  void RaiseFrom(size_t I, float D) {
    // Each step adds the lowest set bit, reaching the slots whose ranges cover I. With eight
    // offsets, a raise from 2 touches slots 3, 4 and 8.
    for (size_t k = I + 1; k < FTree.size(); k += k & (~k + 1)) FTree[k] += D;
  }
  size_t Size() const { return FBase.size(); }

 private:
  std::vector<float> FBase;
  std::vector<double> FTree;
};

}  // namespace

// Slot N - 1 holds the widest value seen for a span of N columns. On an empty list, a span of 3
// with 50 gives 0, 0, 50, and a later 40 changes nothing.
void TTableColumn::SetSpan(std::vector<float>& A, int32_t N, float V) {
  if (N < 1) return;
  if (A.size() < size_t(N)) A.resize(size_t(N), 0);
  A[size_t(N - 1)] = std::max(A[size_t(N - 1)], V);
}

TTableColumns::TTableColumns(TTableElement* ATable, int32_t ACount) : Table(ATable), Cols(size_t(std::max(0, ACount))) {}

float TTableColumns::Base() const { return Table ? Table->ColumnsWidth : 0; }

// A column never counts as narrower than its minimum, even when its width is set below that.
float TTableColumns::UsedWidth(int32_t C) const { return std::max(Cols[size_t(C)].MinWidth, WidthPx(C)); }

// A span with a width set by a cell uses that width, raised to its minimum; otherwise the widest
// content decides.
float TTableColumns::SpanMaxWidth(int32_t C, int32_t N) const {
  const TTableColumn& c = Cols[size_t(C)];
  if (!c.HasExplicit(N)) return TTableColumn::Span(c.fSpanContentWidths, N);
  return std::max(TTableColumn::Span(c.fSpanWidths, N), TTableColumn::Span(c.fSpanMinWidths, N));
}

// A MaxWidth of 0 means no limit is set, and the single-column width applies.
float TTableColumns::ColumnMaxWidth(int32_t C) const {
  const TTableColumn& c = Cols[size_t(C)];
  return c.MaxWidth > 0 ? c.MaxWidth : SpanMaxWidth(C, 1);
}

bool TTableColumns::InMask(int32_t C, TColumnFlags Mask) const { return !(Cols[size_t(C)].fFlag * Mask).Empty(); }

float TTableColumns::AutoPixels() const {
  float s = 0;
  for (int32_t i = 0; i < Count(); ++i)
    if (Cols[size_t(i)].Auto) s += WidthPx(i);
  return s;
}

float TTableColumns::TotalPixels() const {
  float s = 0;
  for (int32_t i = 0; i < Count(); ++i) s += UsedWidth(i);
  return s;
}

// Finds the smallest total that satisfies the columns and their spans. Offset k is the left edge
// of column k, and offset n the end of the table. Minimums 30 and 40 give edges 0, 30, 70; a span
// of both needing 100 raises the last edge to 100.
float TTableColumns::TotalMinWidth() const {
  const size_t n = Cols.size();
  std::vector<float> base(n + 1, 0);
  for (size_t k = 0; k < n; ++k) base[k + 1] = base[k] + Cols[k].MinWidth;
  TOffsets o(std::move(base));
  // Spans in order of their length, as the offsets grow from the shorter ones.
  size_t longest = 0;
  for (const TTableColumn& c : Cols) longest = std::max(longest, c.fSpanMinWidths.size());
  // Here s is the span length minus one. Single columns are already in the base offsets, so it
  // starts at 1.
  for (size_t s = 1; s < longest; ++s)
    for (size_t k = 0; k < n; ++k) {
      const TTableColumn& c = Cols[k];
      if (s >= c.fSpanMinWidths.size() || c.fSpanMinWidths[s] <= 0 || k + s + 1 > n) continue;
      float x = o.Get(k) + c.fSpanMinWidths[s];
      float e = o.Get(k + s + 1);
      // The raise moves every later edge too, so columns after the span keep their own room.
      if (x > e) o.RaiseFrom(k + s + 1, x - e);
    }
  return o.Get(n);
}

float TTableColumns::TotalMaxWidth() const {
  const int32_t n = Count();
  // The widest span that ends at each column.
  std::vector<float> endingAt(size_t(n), 0);
  for (int32_t j = 0; j < n; ++j) {
    const TTableColumn& c = Cols[size_t(j)];
    for (size_t len = 2; len <= c.fSpanContentWidths.size(); ++len) {
      // The last column the span covers; longer spans from j would only end further right, so the
      // loop can stop once it leaves the table.
      int32_t i = j + int32_t(len) - 1;
      if (i >= n) break;
      endingAt[size_t(i)] = std::max(endingAt[size_t(i)], SpanMaxWidth(j, int32_t(len)));
    }
  }
  float t = 0;
  for (int32_t i = 0; i < n; ++i) {
    const TTableColumn& c = Cols[size_t(i)];
    // A column set in pixels counts its set width. Auto and percentage columns count their widest
    // content, as a percentage has no pixel value before the table's width is known.
    if (!c.Auto && !c.Width.Percent)
      t += std::max(WidthPx(i), TTableColumn::Span(c.fSpanWidths, 1));
    else
      t += ColumnMaxWidth(i);
    // A span ending here lifts the running total to its own width: columns of 50 and 60 under a
    // span of 150 give 150, not 110.
    if (i >= 1) t = std::max(t, endingAt[size_t(i)]);
  }
  return t;
}

// The pixels one percent must be worth for the content of percentage columns to fit. Content of 60
// in a 20% column needs 3, so the caller, multiplying by 100, gets a table of 300.
float TTableColumns::MaxPixelsInPercent() const {
  float m = 0;
  for (const TTableColumn& c : Cols)
    if (c.fFlag.Contains(cfPercent) && c.Width.Percent && c.Width.Value > 0)
      m = std::max(m, c.MaxContentWidth / c.Width.Value);
  return m;
}

int32_t TTableColumns::FlagCount(TColumnFlags Mask) const {
  int32_t n = 0;
  for (int32_t i = 0; i < Count(); ++i) n += InMask(i, Mask) ? 1 : 0;
  return n;
}

float TTableColumns::FlagTotalPixels(TColumnFlags Mask) const {
  float s = 0;
  for (int32_t i = 0; i < Count(); ++i)
    if (InMask(i, Mask)) s += UsedWidth(i);
  return s;
}

float TTableColumns::FlagTotalMaxWidth(TColumnFlags Mask) const {
  float s = 0;
  for (int32_t i = 0; i < Count(); ++i)
    if (InMask(i, Mask)) s += ColumnMaxWidth(i);
  return s;
}

// Last is included. Spacing is left out, and widths are taken without the MinWidth floor of
// UsedWidth.
float TTableColumns::ColRangeWidth(int32_t First, int32_t Last) const {
  float s = 0;
  for (int32_t i = std::max(0, First); i <= Last && i < Count(); ++i) s += WidthPx(i);
  return s;
}

// A column gets exactly one of cfAuto, cfPercent and cfFixed, and cfEmpty on top when it has no
// content. The flags are a snapshot: changing a width does not update them until this runs again.
void TTableColumns::UpdateFlags() {
  for (TTableColumn& c : Cols) {
    c.fFlag = TColumnFlags();
    if (c.Auto)
      c.fFlag.Include(cfAuto);
    else if (c.Width.Percent)
      c.fFlag.Include(cfPercent);
    else
      c.fFlag.Include(cfFixed);
    if (c.MinWidth == 0 && c.MaxContentWidth == 0) c.fFlag.Include(cfEmpty);
  }
}

// The result is stored in pixels, so a percentage column stops following the table's width. Auto
// is left alone, so an auto column still counts as one.
void TTableColumns::AddTo(int32_t C, float A) {
  TTableColumn& c = Cols[size_t(C)];
  c.Width = TColumnWidth::Pixels(WidthPx(C) + A);
}

// Sets the masked columns to their widest content, then widens them until spanning cells fit as
// well. Take auto columns of 50 and 60 under a span whose content is 150: the end edge rises from
// 110 to 150, and the missing 40 goes to the first column, ending at 90 and 60.
void TTableColumns::SetToMaxWidths(TColumnFlags Mask) {
  const int32_t n = Count();
  for (int32_t k = 0; k < n; ++k)
    if (InMask(k, Mask)) {
      TTableColumn& c = Cols[size_t(k)];
      c.Width = TColumnWidth::Pixels(std::max(c.MinWidth, c.MaxWidth > 0 ? c.MaxWidth : SpanMaxWidth(k, 1)));
    }
  std::vector<float> base(size_t(n) + 1, 0);
  for (int32_t k = 0; k < n; ++k) base[size_t(k) + 1] = base[size_t(k)] + WidthPx(k);
  TOffsets o(std::move(base));
  for (int32_t k = 0; k < n; ++k) {
    const TTableColumn& c = Cols[size_t(k)];
    // From a column with a set width, a span asks only for its minimum; from an auto column it
    // asks for its full content.
    const bool fixed = !c.Auto;
    for (size_t s = 0; s < c.fSpanContentWidths.size(); ++s) {
      if (size_t(k) + s + 1 > size_t(n)) break;
      float x;
      if (fixed) {
        float w = WidthPx(k);
        if (s < c.fSpanMinWidths.size()) w = std::max(w, c.fSpanMinWidths[s]);
        x = o.Get(size_t(k)) + w;
      } else {
        x = o.Get(size_t(k)) + c.fSpanContentWidths[s];
      }
      float e = o.Get(size_t(k) + s + 1);
      if (x > e) o.RaiseFrom(size_t(k) + s + 1, x - e);
    }
  }
  // Every column end takes the room its offset asks for, from the columns before it.
  float range = 0;  // ColRangeWidth(0, m) kept as the columns grow
  for (int32_t m = 0; m < n; ++m) {
    range += WidthPx(m);
    // Offset m + 1 is the right edge that column m should reach; extra is how far the columns up
    // to m fall short of it.
    float extra = o.Get(size_t(m) + 1) - range;
    if (!(extra > 0)) continue;
    // Passes from column 0, each taking what it can; when no column of the mask is among
    // columns 0..m nothing takes the room and the walk ends.
    auto give = [&](int32_t i, float a) {
      // A request is cut to what is still missing, and range and extra move together, so the sum
      // need not be walked again.
      if (!(a > 0)) return;
      a = std::min(a, extra);
      AddTo(i, a);
      range += a;
      extra -= a;
    };
    // The passes run from the mildest claim to the bluntest: back to the default width, up to the
    // own content, up to a two-column span, and then all that is left to the first auto column or,
    // failing that, the first masked one.
    for (int32_t i = 0; i <= m && extra > 0; ++i)
      if (InMask(i, Mask)) give(i, Cols[size_t(i)].DefaultPixels - UsedWidth(i));
    for (int32_t i = 0; i <= m && extra > 0; ++i)
      if (InMask(i, Mask) && Cols[size_t(i)].Auto) give(i, SpanMaxWidth(i, 1) - WidthPx(i));
    for (int32_t i = 0; i <= m && extra > 0; ++i)
      if (InMask(i, Mask) && Cols[size_t(i)].Auto)
        give(i, SpanMaxWidth(i, 2) - WidthPx(i) - (i + 1 < n ? WidthPx(i + 1) : 0));
    for (int32_t i = 0; i <= m && extra > 0; ++i)
      if (InMask(i, Mask) && Cols[size_t(i)].Auto) give(i, extra);
    for (int32_t i = 0; i <= m && extra > 0; ++i)
      if (InMask(i, Mask)) give(i, extra);
  }
}

// Widens masked columns until each span that ends at column E has its minimum width. With auto
// columns of 30 and 40 under a span needing 100, the missing 30 goes to the first, giving 60 and
// 40. If the mask holds none of the span's columns, the span stays short.
void TTableColumns::SpanFit(int32_t E, TColumnFlags Mask) {
  for (int32_t i = 0; i < E; ++i) {
    const TTableColumn& col = Cols[size_t(i)];
    const int32_t len = E - i + 1;
    if (size_t(len) > col.fSpanMinWidths.size()) continue;
    float c = col.fSpanMinWidths[size_t(len - 1)];
    if (c <= 0) continue;
    c -= ColRangeWidth(i, E);
    if (c <= 0) continue;
    // Columns below their default width are filled up first; only the remainder goes to a single
    // column.
    for (int32_t k = i; k <= E && c > 0; ++k)
      if (InMask(k, Mask)) {
        float a = std::min(c, Cols[size_t(k)].DefaultPixels - UsedWidth(k));
        if (a > 0) {
          AddTo(k, a);
          c -= a;
        }
      }
    for (int32_t k = i; k <= E && c > 0; ++k)
      if (InMask(k, Mask) && Cols[size_t(k)].Auto) {
        AddTo(k, c);
        c = 0;
      }
    for (int32_t k = i; k <= E && c > 0; ++k)
      if (InMask(k, Mask)) {
        AddTo(k, c);
        c = 0;
      }
  }
}

void TTableColumns::SetToMinWidths(TColumnFlags Mask) {
  for (int32_t k = 0; k < Count(); ++k)
    if (InMask(k, Mask)) Cols[size_t(k)].Width = TColumnWidth::Pixels(Cols[size_t(k)].MinWidth);
  // Ends are taken from left to right, so a later span already counts the room an earlier one
  // added.
  for (int32_t e = 0; e < Count(); ++e) SpanFit(e, Mask);
}

// Hands up to X pixels to the columns. If X covers what the masked columns lack to their widest
// content, they get that first, then spans are served, and the rest is spread unless SpansOnly is
// set. If X is too small, it is shared by content width.
void TTableColumns::GrowColumns(TColumnFlags Mask, bool SpansOnly, float X) {
  if (!(X > 0)) return;
  const int32_t n = Count();
  float need = 0;
  for (int32_t i = 0; i < n; ++i)
    if (InMask(i, Mask)) need += std::max(0.0f, ColumnMaxWidth(i) - UsedWidth(i));
  if (need <= X) {
    if (need > 0) {
      for (int32_t i = 0; i < n; ++i)
        if (InMask(i, Mask)) {
          float g = ColumnMaxWidth(i) - UsedWidth(i);
          if (g > 0) Cols[size_t(i)].Width = TColumnWidth::Pixels(UsedWidth(i) + g);
        }
      X -= need;
      if (X <= 0) {
        UpdateFlags();
        return;
      }
    }
    for (int32_t i = 0; i < n && X > 0; ++i) {
      const TTableColumn& c = Cols[size_t(i)];
      for (int32_t j = 1; j < n - i && size_t(j) < c.fSpanContentWidths.size() && X > 0; ++j) {
        float e = c.HasExplicit(j + 1) ? TTableColumn::Span(c.fSpanWidths, j + 1)
                                       : TTableColumn::Span(c.fSpanContentWidths, j + 1);
        if (e <= 0) continue;
        float have = Table->ColWidth(i, j + 1);
        if (e <= have) continue;
        // The span's shortfall is split evenly over its auto columns, whether or not they are in
        // Mask: 40 over two gives 20 each. A span without auto columns is passed over.
        int32_t autos = 0;
        for (int32_t k = i; k <= i + j; ++k) autos += Cols[size_t(k)].Auto ? 1 : 0;
        if (autos == 0) continue;
        float amount = std::min(X, e - have);
        for (int32_t k = i; k <= i + j; ++k)
          if (Cols[size_t(k)].Auto) AddTo(k, amount / float(autos));
        X -= amount;
      }
    }
    if (X <= 0 || SpansOnly) {
      if (!SpansOnly) UpdateFlags();
      return;
    }
    const int32_t k = FlagCount(Mask);
    if (k > 0) {
      const float t = FlagTotalPixels(Mask);
      // With no width to scale, the factor below would divide by zero, so the room is split
      // evenly.
      if (std::fabs(t) < 0.0001f) {
        for (int32_t i = 0; i < n; ++i)
          if (InMask(i, Mask)) AddTo(i, X / float(k));
      } else {
        // Scaling keeps the proportions: 40 more for columns of 100 and 300 makes the factor 1.1,
        // giving 110 and 330.
        const float f = (X + t) / t;
        float grown = 0;
        for (int32_t i = 0; i < n; ++i)
          if (InMask(i, Mask)) {
            float u = UsedWidth(i);
            Cols[size_t(i)].Width = TColumnWidth::Pixels(u * f);
            grown += u * f - u;
          }
        // What rounding leaves over goes to the first masked column.
        X -= grown;
        if (X > 0)
          for (int32_t i = 0; i < n; ++i)
            if (InMask(i, Mask)) {
              AddTo(i, X);
              break;
            }
      }
    }
    UpdateFlags();
    return;
  }
  const float T = FlagTotalMaxWidth(Mask);
  // Shares are taken from the starting amount, as X falls while it is handed out. With content
  // widths of 100 and 300, 40 pixels split into 10 and 30.
  const float x0 = X;
  for (int32_t i = 0; i < n && X > 0; ++i)
    if (InMask(i, Mask)) {
      float share = T > 0 ? x0 * Cols[size_t(i)].MaxContentWidth / T : 0;
      // Growth is in whole pixels, so a small part of X may stay unused; the callers measure the
      // total again afterwards.
      float g = std::round(std::min(X, share));
      if (g > 0) {
        Cols[size_t(i)].Width = TColumnWidth::Pixels(UsedWidth(i) + g);
        X -= g;
      }
    }
}

// Takes X pixels from the masked columns in proportion to their widths, none going below its
// minimum. What a column at its minimum cannot give is loaded onto the others. Two columns of 100
// with minimums 90 and 20 and X = 60: the first lacks 20, X is scaled up to 100, and they give 10
// and 50, which is 60 again.
void TTableColumns::ShrinkColumns(TColumnFlags Mask, float X) {
  const int32_t n = Count();
  const float t = FlagTotalPixels(Mask);
  if (std::fabs(t) < 0.0001f) return;
  float O = 0, U = 0;
  for (int32_t i = 0; i < n; ++i)
    if (InMask(i, Mask)) {
      float u = UsedWidth(i);
      float over = u * X / t - (u - Cols[size_t(i)].MinWidth);
      if (over > 0) {
        O += over;
        U += u;
      }
    }
  // When every masked column would hit its minimum, nobody is left to take more, and the division
  // below would be by zero.
  if (std::fabs(t - U) < 0.0001f)
    X += O;
  else
    X += t / (t - U) * O;
  for (int32_t i = 0; i < n; ++i)
    if (InMask(i, Mask)) {
      float u = UsedWidth(i);
      float s = std::min(u * X / t, u - Cols[size_t(i)].MinWidth);
      if (s > 0) Cols[size_t(i)].Width = TColumnWidth::Pixels(u - s);
    }
  // Outside fixed layout the spans get their minimum widths back, so the columns may end up wider
  // than asked for.
  if (!(Table && TableLayout(*Table->FStyle) == tlFixed))
    for (int32_t e = 0; e < n; ++e) SpanFit(e, All());
  UpdateFlags();
}

// Works from the left, taking each auto column down to its minimum before the next is touched. For
// 50 pixels from two columns of 80 with minimum 50, the first gives 30 and the second 20.
void TTableColumns::ShrinkAutoColumns(float X) {
  for (int32_t i = 0; i < Count() && X > 0; ++i) {
    TTableColumn& c = Cols[size_t(i)];
    if (!c.Auto) continue;
    float a = std::min(X, WidthPx(i) - c.MinWidth);
    if (a > 0) {
      c.Width = TColumnWidth::Pixels(WidthPx(i) - a);
      X -= a;
    }
  }
}

void TTableColumns::Set100Percent() {
  if (fPercentCount == 0 || std::fabs(fPercentSum) < 0.001f || std::fabs(fPercentSum - 100) < 0.001f) return;
  // A sum below 100 is left alone while other columns can take the rest. Otherwise the percentages
  // are scaled to 100: 60 and 90 become 40 and 60.
  if (fPercentCount < Count() && fPercentSum < 100) return;
  const float f = 100 / fPercentSum;
  for (TTableColumn& c : Cols)
    if (!c.Auto && c.Width.Percent) c.Width.Value *= f;
  fPercentSum = 100;
}

// ---- The table's side ---------------------------------------------------------------------

float TTableElement::ColWidth(int32_t First, int32_t Count) const {
  if (!Columns || First >= Columns->Count() || First < 0) return 0;
  float s = 0;
  const int32_t last = std::min(First + Count, Columns->Count());
  for (int32_t i = First; i < last; ++i) s += Columns->UsedWidth(i) + float(HCellSpacing);
  // The loop adds a gap after every column, and the last one lies outside the range: three columns
  // of 50 with spacing 2 give 154.
  return s - float(HCellSpacing);
}

float TTableElement::ColumnLeft(int32_t C, int32_t N) const {
  const int32_t count = Columns ? Columns->Count() : 0;
  if (count == 0) return CollapseBorders ? 0 : float(HCellSpacing);
  C = std::clamp(C, 0, count - 1);
  N = std::clamp(N, 1, count - C);
  // The stored edges serve left-to-right tables only; for right-to-left the span N matters too, so
  // the edge is computed.
  if (ColLefts.size() == size_t(count) + 1) {
    if (FStyle->CalculatedDirection != cdRTL) return ColLefts[size_t(C)];
  }
  if (FStyle->CalculatedDirection == cdRTL) {
    // The columns after the cell's last one lie to its left here. With four columns, C = 1 and N =
    // 2, only column 3 does, which makes two gaps: the outer one and the one beside the cell.
    float x = float(HCellSpacing) * float(count - (C + N - 1));
    if (CollapseBorders && BorderRight > 0) x += -0.5f + BorderRight / 2;
    for (int32_t i = C + N; i < count; ++i) x += Columns->UsedWidth(i);
    return x;
  }
  float x = CollapseBorders ? 0 : float(C + 1) * float(HCellSpacing);
  for (int32_t i = 0; i < C; ++i) x += Columns->UsedWidth(i);
  return x;
}

// Gathers the intrinsic widths: columns are reset, col elements and cells add their wishes, and
// from these come each column's minimum, content width and flags and then the table's own limits.
// CalcTableColumns builds on this result.
void TTableElement::CalcMinMax() {
  if (!HasLists) Prepare();
  // The collection is kept while the column count stays the same, so the loop below must clear
  // what an earlier pass left in it.
  if (!Columns || Columns->Count() != FColCount) Columns = std::make_unique<TTableColumns>(this, FColCount);
  TTableColumns& cols = *Columns;
  TBaseElementStyle& ts = *FStyle;
  const bool fixedLayout = TableLayout(ts) == tlFixed;
  const bool autoWidth = ts.Width().GetAuto();
  CollapseBorders = BorderCollapse(ts) == bcCollapse;
  for (int32_t c = 0; c < cols.Count(); ++c) {
    TTableColumn& col = cols.Cols[size_t(c)];
    col.Auto = true;
    col.fSpanContentWidths.clear();
    col.fSpanMinWidths.clear();
    col.fSpanWidths.clear();
    col.MaxWidth = 0;
    col.Width = TColumnWidth();
    col.ColDesc = c < ColDescCount ? ColDesc[size_t(c)] : nullptr;
    // A width of "*" is treated like none, and the column stays auto.
    if (TElement* d = col.ColDesc; d && d->FStyle && d->GetAttribute(u"width") != u"*") {
      TMeasure w = d->FStyle->Width();
      if (!w.GetAuto()) {
        col.Auto = false;
        col.Width = w.FMUnit == muPercent ? TColumnWidth{rtl::ClampLength(w.FValue), true} : TColumnWidth::Pixels(rtl::ClampLength(w.Px()));
      }
    }
  }
  // Spacing.
  if (CollapseBorders) {
    HCellSpacing = VCellSpacing = 0;
  } else {
    HCellSpacing = VCellSpacing = 2;
    if (ts.HasProp(cspBorderSpacing)) {
      HCellSpacing = std::clamp(BorderSpacingX(ts).ScaledPx(), 0, 1 << 20);
      VCellSpacing = std::clamp(BorderSpacingY(ts).ScaledPx(), 0, 1 << 20);
    }
  }
  auto contribute = [&](TTableRow* r) {
    if (!r || r->Hidden()) return;
    for (int32_t i = 0; i < r->ChildCount(); ++i) {
      auto* cell = dynamic_cast<TTableCell*>(r->GetChild(i));
      if (!cell || cell->Hidden() || !cell->InGrid || cell->Col() >= cols.Count()) continue;
      float b = cell->BorderLeft + cell->BorderRight;
      // Collapsed borders are shared with the neighbouring cell, so only half counts for this one.
      if (CollapseBorders) b /= 2;
      const float p = cell->InnerDeltaX();
      // A span reaching past the last column is cut to the columns that exist.
      const int32_t n = std::min(cell->ColSpan(), cols.Count() - cell->Col());
      // A spanning cell's box holds the spacing between its columns: the columns need that
      // much less.
      const float inner = float(n - 1) * float(HCellSpacing);
      TTableColumn& col = cols.Cols[size_t(cell->Col())];
      TBaseElementStyle& cs = *cell->FStyle;
      const bool borderBox = BoxSizing(cs) == bsBorderbox;
      // In fixed layout with a set table width, content must not force a column wider, so no
      // minimum is recorded.
      if (!(fixedLayout && !autoWidth))
        TTableColumn::SetSpan(col.fSpanMinWidths, n, std::max(0.0f, std::ceil(rtl::ClampLength(cell->FMinContent) + p + b) - inner));
      // Rounded up first, then reduced by the inner spacing: content 97.3 plus 6 of padding and
      // border gives 104, and 102 over two columns with spacing 2.
      TTableColumn::SetSpan(col.fSpanContentWidths, n, std::max(0.0f, std::ceil(rtl::ClampLength(cell->FMaxContent) + p + b) - inner));
      TMeasure w = cs.Width();
      if (w.GetAuto()) continue;
      const float px = rtl::ClampLength(w.Px()) + (borderBox ? 0 : p + b);
      if (n == 1) {
        // The first width found wins, be it from a col element or a cell, as Auto is false from
        // then on.
        if (col.Auto) {
          col.Auto = false;
          if (w.FMUnit == muPercent)
            col.Width = TColumnWidth{rtl::ClampLength(w.FValue), true};
          else
            col.Width = TColumnWidth::Pixels(px);
        }
      } else if (!col.HasExplicit(n)) {
        // A percentage on a spanning cell is not used; only a pixel width is recorded for the
        // span.
        if (w.FMUnit != muPercent) TTableColumn::SetSpan(col.fSpanWidths, n, std::max(0.0f, px - inner));
      }
    }
  };
  if (cols.Count() > 0) {
    for (TTableRow* r : Header) contribute(r);
    // Fixed layout looks at the header rows alone if there are any; otherwise at body rows until
    // every column has a width.
    if (!(fixedLayout && !Header.empty()))
      for (TTableRow* r : Body) {
        contribute(r);
        if (fixedLayout) {
          bool all = true;
          for (const TTableColumn& c : cols.Cols) all = all && !c.Auto;
          if (all) break;
        }
      }
  }
  cols.fPercentCount = cols.fAutoCount = 0;
  cols.fPercentSum = 0;
  for (int32_t c = 0; c < cols.Count(); ++c) {
    TTableColumn& col = cols.Cols[size_t(c)];
    col.MinWidth = TTableColumn::Span(col.fSpanMinWidths, 1);
    // MinWidth has to be set first, because the content width may not fall below it.
    col.MaxContentWidth = std::max(col.MinWidth, cols.SpanMaxWidth(c, 1));
    if (col.MaxWidth != 0) col.MaxContentWidth = std::min(col.MaxContentWidth, col.MaxWidth);
    if (col.Auto) {
      col.Width = TColumnWidth::Pixels(col.MaxContentWidth);
      ++cols.fAutoCount;
    } else if (!col.Width.Percent) {
      if (col.Width.Value < col.MinWidth) col.Width.Value = col.MinWidth;
    } else {
      ++cols.fPercentCount;
      cols.fPercentSum += col.Width.Value;
    }
  }
  // Comes after the loop because cfEmpty is read from the minimum and content widths set there.
  cols.UpdateFlags();

  // The table's own minimum and maximum widths (of its content box).
  // A table without columns has no spacing either.
  const float s = FColCount > 0 ? float(int32_t(FColCount) + 1) * float(HCellSpacing) : 0;
  const float styleW = StyleInnerWidth();
  const bool fixedWidth = !autoWidth && ts.Width().FMUnit != muPercent;
  float mn = cols.TotalMinWidth() + s;
  float mx = cols.TotalMaxWidth() + s;
  if (fixedLayout && fixedWidth) mn = styleW;
  if (fixedWidth) {
    // In fixed layout the set width holds even if content is wider; otherwise it is a lower bound.
    mn = fixedLayout ? styleW : std::max(styleW, mn);
    mx = std::max({mx, styleW, mn});
  }
  // The caption's minimum goes into both limits, so the table has room for it, while its full
  // unbroken width does not stretch the table.
  if (Caption && !Caption->Hidden()) {
    float h = Caption->InnerDeltaX() + Caption->OuterX();
    mn = std::max(mn, Caption->MinContentWidth() + h);
    mx = std::max(mx, Caption->MinContentWidth() + h);
  }
  FMinContent = std::max(0.0f, rtl::ClampLength(mn));
  FMaxContent = std::max(FMinContent, rtl::ClampLength(mx));
}

// Turns the limits from CalcMinMax into final pixel widths and sets InnerWidth to match. With a
// definite width or fixed layout, the columns are fitted to that width; otherwise the table takes
// what its content needs within the room available.
void TTableElement::CalcTableColumns() {
  if (!Columns) return;
  TTableColumns& cols = *Columns;
  TBaseElementStyle& ts = *FStyle;
  const bool fixedLayout = TableLayout(ts) == tlFixed;
  const bool definite = SizeFlags.Contains(sfDefiniteWidth) && !ts.Width().GetAuto();
  float v;
  if (definite || GetUserWidth() > 0) {
    v = InnerWidth;
  } else {
    TStyledHTMLNode* c = Container && Container != this ? Container : nullptr;
    // The room the container offers, less floats and the table's own margins, borders and padding.
    v = (c ? c->InnerWidth : InnerWidth) - FFloatRoom - OuterDeltaX() - InnerDeltaX();
  }
  v = std::max(0.0f, rtl::ClampLength(v));
  const float S = FColCount > 0 ? float(HCellSpacing) * float(int32_t(FColCount) + 1) : 0;
  const float maxW = MaxWidth();
  // ColumnsWidth is what Base() returns, so it has to follow each change of InnerWidth before
  // widths are read again.
  auto update = [&] { ColumnsWidth = InnerWidth - float(FColCount) * float(HCellSpacing); };
  auto diff = [&] { return InnerWidth - cols.TotalPixels(); };
  for (TTableColumn& c : cols.Cols) {
    if (c.Auto) continue;
    // Recorded before any column is grown or shrunk, since SpanFit and SetToMaxWidths first bring
    // columns back up to this width.
    c.DefaultPixels = c.Width.Px(ColumnsWidth);
    c.DefaultPercent = c.Width.Percent ||
                       (c.ColDesc && c.ColDesc->GetAttribute(u"width").find(u'%') != String::npos);
  }
  cols.SetToMaxWidths(TColumnFlags{cfAuto});
  if (definite || fixedLayout) {
    if (!fixedLayout) {
      v = std::max(v, cols.TotalMinWidth() + S);
    } else {
      float f = 0;
      bool others = false;
      for (int32_t i = 0; i < cols.Count(); ++i) {
        const TTableColumn& c = cols.Cols[size_t(i)];
        if (!c.Auto && !c.Width.Percent)
          f += cols.WidthPx(i);
        else
          others = true;
      }
      v = others ? std::max(v, f) : f;
      // Without a set width, a table whose columns are all in pixels is as wide as they are: three
      // of 100 with spacing 2 give 308.
      if (!definite && !others) v = f + S;
    }
    if (definite) v = std::max(v, InnerWidth);
    if (maxW < rtl::kMaxLength) v = std::min(v, maxW);
    // From here InnerWidth leaves out the spacing, so that diff compares it with the bare column
    // sum; S is added back at the end.
    InnerWidth = v - S;
    update();
    float d = diff();
    // Differences up to half a pixel either way are ignored.
    if (d > 0.5f) {
      if (cols.AutoCount() > 0 && fixedLayout) {
        // Auto columns become equal whatever they hold: 30 and 50 with 40 to spare become 60 each.
        const float each = (d + cols.AutoPixels()) / float(cols.AutoCount());
        for (TTableColumn& c : cols.Cols)
          if (c.Auto) c.Width = TColumnWidth::Pixels(each);
        InnerWidth = cols.TotalPixels() + S;
        ColumnsWidth = InnerWidth - S;
        return;
      }
      // Spans are served first: from auto columns, then percentage ones, then all. The gap is
      // measured anew after each step, because a step may use only part of it. What remains goes
      // to the most flexible kind present.
      if (cols.AutoCount() > 0) cols.GrowColumns(TColumnFlags{cfAuto}, true, d), d = diff();
      if (d > 0.5f && cols.PercentCount() > 0) cols.GrowColumns(TColumnFlags{cfPercent}, true, d), d = diff();
      if (d > 0.5f) cols.GrowColumns(TTableColumns::All(), true, d);
      d = diff();
      if (d > 0.5f)
        cols.GrowColumns(cols.AutoCount() > 0      ? TColumnFlags{cfAuto}
                         : cols.PercentCount() > 0 ? TColumnFlags{cfPercent}
                                                   : TTableColumns::All(),
                         false, d);
    } else if (d < -0.5f) {
      // Shrinking follows the same order, auto before percentage; pixel columns are touched only
      // when those cannot give enough.
      if (cols.AutoCount() > 0) cols.ShrinkColumns(TColumnFlags{cfAuto}, -d), d = diff();
      if (d < -0.5f && cols.PercentCount() > 0) cols.ShrinkColumns(TColumnFlags{cfPercent}, -d), d = diff();
      if (d < -0.5f) cols.ShrinkColumns(TColumnFlags{cfEmpty}, -d);
      d = diff();
      if (d < -0.5f) cols.ShrinkColumns(TTableColumns::All(), -d);
    }
    // Percentages are fixed in pixels before InnerWidth and ColumnsWidth change below, or they
    // would resolve to other widths.
    for (int32_t i = 0; i < cols.Count(); ++i)
      if (cols.Cols[size_t(i)].Width.Percent) cols.Cols[size_t(i)].Width = TColumnWidth::Pixels(cols.WidthPx(i));
    InnerWidth = cols.TotalPixels() + S;
    update();
  } else {
    const float mw = cols.TotalMinWidth();
    if (maxW < rtl::kMaxLength) v = std::min(v, maxW);
    // Read before Set100Percent, which may rescale the percentages it divides by.
    const float pp = cols.MaxPixelsInPercent();
    cols.Set100Percent();
    InnerWidth = v - S;
    update();
    const float u = std::max(pp * 100, mw);
    const float w = v - S;
    // The content, or what the percentages demand, needs all the available room or more: the table
    // may grow to u, but not beyond the larger of its minimum and the room.
    if (u >= w) {
      InnerWidth = std::min(u, std::max(mw, w));
      update();
      if (w >= cols.TotalMaxWidth())
        cols.SetToMaxWidths(TColumnFlags{cfAuto});
      else
        cols.SetToMinWidths(TColumnFlags{cfAuto});
      if (cols.TotalPixels() > w) {
        cols.ShrinkColumns(TColumnFlags{cfAuto}, cols.TotalPixels() - w);
        if (cols.TotalPixels() > w) cols.ShrinkColumns(TTableColumns::All(), cols.TotalPixels() - w);
      } else {
        cols.GrowColumns(TColumnFlags{cfAuto}, false, InnerWidth - cols.TotalPixels());
      }
    } else {
      const float B = std::max(cols.TotalMaxWidth(), pp * 100);
      // Everything fits, so the table stays as narrow as its content asks and does not fill the
      // container.
      if (B <= w) {
        InnerWidth = B;
        update();
        cols.SetToMaxWidths(TColumnFlags{cfAuto});
        cols.GrowColumns(TColumnFlags{cfAuto}, false, B - cols.TotalPixels());
      } else {
        InnerWidth = w;
        update();
        cols.SetToMaxWidths(TColumnFlags{cfAuto});
        // The widest content does not fit but the minimum does: auto columns give up the
        // difference first, and the others only if the sum is still too wide.
        cols.ShrinkAutoColumns(B - w);
        if (cols.TotalPixels() > InnerWidth) cols.ShrinkColumns(TTableColumns::All(), cols.TotalPixels() - w);
      }
    }
    // The width is taken from the columns as they came out, so the table and its columns agree
    // even when a target was missed.
    InnerWidth = cols.TotalPixels() + S;
    ColumnsWidth = InnerWidth - S;
  }
  InnerWidth = std::max(0.0f, rtl::ClampLength(InnerWidth));
}

}  // namespace qv
