// TTableColumns: the column width solver of one table. Every grid column keeps what its cells
// contribute (the widest min-content and max-content widths and the first explicit width per
// span length), its declared width from a col element or a cell, and its working width; the
// solver grows and shrinks groups of columns (auto, percentage, fixed) in a fixed order until
// they fill the width the table gets.
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/set.h"
#include "rtl/strings.h"

namespace qv {

class TElement;
class TTableElement;

enum TColumnFlag : uint8_t { cfAuto, cfPercent, cfFixed, cfEmpty };
using TColumnFlags = rtl::Set<TColumnFlag, 8>;

// A column width: pixels, or a percentage of the table's ColumnsWidth.
struct TColumnWidth {
  float Value = 0;
  bool Percent = false;
  float Px(float Base) const { return Percent ? Value * Base / 100 : Value; }
  static TColumnWidth Pixels(float V) { return {V, false}; }
};

struct TTableColumn {
  std::vector<float> fSpanContentWidths;  // entry n-1: widest max-content of cells spanning n
  std::vector<float> fSpanMinWidths;      // entry n-1: widest min-content of such cells
  std::vector<float> fSpanWidths;         // entry n-1: the first explicit width of such cells
  TColumnFlags fFlag;
  float MinWidth = 0;
  float MaxWidth = 0;  // an upper bound of the content width when above 0
  float MaxContentWidth = 0;
  float DefaultPixels = 0;
  bool DefaultPercent = false;  // the declared width's unit is a percentage
  bool Auto = true;
  TColumnWidth Width;
  TElement* ColDesc = nullptr;  // the describing col element; not owned

  // Entry n of a span array (n from 1), 0 beyond it.
  static float Span(const std::vector<float>& A, int32_t N) {
    return N >= 1 && size_t(N) <= A.size() ? A[size_t(N - 1)] : 0;
  }
  // Grows the array with zeros to N entries and keeps the larger of the stored and V.
  static void SetSpan(std::vector<float>& A, int32_t N, float V);
  bool HasExplicit(int32_t N) const { return Span(fSpanWidths, N) > 0; }
};

class TTableColumns {
 public:
  TTableColumns(TTableElement* ATable, int32_t ACount);

  TTableElement* Table;  // not owned
  std::vector<TTableColumn> Cols;
  uint16_t fPercentCount = 0;
  uint16_t fAutoCount = 0;
  float fPercentSum = 0;

  int32_t Count() const { return int32_t(Cols.size()); }
  int32_t AutoCount() const { return fAutoCount; }
  int32_t PercentCount() const { return fPercentCount; }
  float PercentSum() const { return fPercentSum; }

  // ---- Derived values of one column ----
  float Base() const;  // the percent base: the table's ColumnsWidth
  float WidthPx(int32_t C) const { return Cols[size_t(C)].Width.Px(Base()); }
  float UsedWidth(int32_t C) const;
  float SpanMaxWidth(int32_t C, int32_t N) const;
  float ColumnMaxWidth(int32_t C) const;
  bool InMask(int32_t C, TColumnFlags Mask) const;

  // ---- Totals ----
  float AutoPixels() const;
  float TotalPixels() const;
  float TotalMinWidth() const;
  float TotalMaxWidth() const;
  float MaxPixelsInPercent() const;
  int32_t FlagCount(TColumnFlags Mask) const;
  float FlagTotalPixels(TColumnFlags Mask) const;
  float FlagTotalMaxWidth(TColumnFlags Mask) const;
  float ColRangeWidth(int32_t First, int32_t Last) const;

  // ---- Steps of the solver ----
  void UpdateFlags();
  void SetToMinWidths(TColumnFlags Mask);
  void SetToMaxWidths(TColumnFlags Mask);
  void GrowColumns(TColumnFlags Mask, bool SpansOnly, float X);
  void ShrinkColumns(TColumnFlags Mask, float X);
  void ShrinkAutoColumns(float X);
  void Set100Percent();
  // Spreads the span minimums of the spans that end at column E over their columns.
  void SpanFit(int32_t E, TColumnFlags Mask);

  // ---- User sizing ----
  // Freezes the current widths into new col elements of the table.
  void PrepareColTags();
  // Sets column Index to W px: the neighbour or the table takes the difference.
  void SetColumnWidth(int32_t Index, float W);
  // Writes the widths into the col elements ("width" attribute and virtual style).
  void WriteColTags();

  static TColumnFlags All() { return TColumnFlags{cfAuto, cfPercent, cfFixed}; }

 private:
  void AddTo(int32_t C, float A);
};

// A percentage with at most one decimal: "33.3", "13", "12" (the first decimal rounded, a
// decimal that rounds to 10 carried into the integer part, a zero decimal left out).
String FormatPercentWidth(float Percent);

}  // namespace qv
