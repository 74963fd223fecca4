/*
 * Keeps the registry of chart types and works out where a chart's legend goes. RegisterChartType
 * creates the registry when first needed, lookups go by lower-case name, and ClearChartTypes frees
 * it at program end at the latest. For legends, CalcLegend counts the items and measures their
 * width, then PlaceLegend turns these into a grid, stores it in the legend record and cuts the
 * room out of the chart rectangle. The drawing that follows therefore has to use the rectangle
 * after this step.
 */
#include "office/charts/chart_types.h"

#include <algorithm>
#include <cmath>

#include "foundation/robin_hood_dictionary.h"
#include "office/charts/chart_rows.h"
#include "rtl/enums.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// A static inside a function is ready whenever it is first used, so chart types can register from
// static initializers in any order. It is returned by reference so that callers can create the
// registry and set it back to null.
THtObjectDictionary*& Registry() {
  static THtObjectDictionary* registry = nullptr;
  return registry;
}

// The order must match TLegendPosition, because PlaceLegend casts the index found here straight to
// that type.
const char16_t* const kLegendPositionNames[] = {u"lpNone", u"lpLeft", u"lpRight", u"lpTop", u"lpBottom"};
constexpr rtl::TEnumNames LegendPositionNames(kLegendPositionNames);

struct TRegistryFinalizer {
  ~TRegistryFinalizer() { ClearChartTypes(); }
} gRegistryFinalizer;

}  // namespace

void RegisterChartType(const String& Name, const THtChartTypeClass* ChartTypeClass, const String& ATitle) {
  THtObjectDictionary*& reg = Registry();
  if (!reg) reg = new THtObjectDictionary(8, true, FieldOffset(&THtChartTypeContainer::Name));
  auto c = std::make_unique<THtChartTypeContainer>();
  c->Name = rtl::LowerCase(Name);
  c->Title = ATitle.empty() ? c->Name : ATitle;
  c->ChartType = ChartTypeClass;
  // The key is copied first because the order in which call arguments are evaluated is not fixed:
  // c may already be released when c->Name would be read.
  String key = c->Name;
  reg->AddOrSetValue(key, c.release());
}

const THtChartTypeClass* FindChartType(const String& Name) {
  THtObjectDictionary* reg = Registry();
  if (!reg) return nullptr;
  TObject* obj = nullptr;
  if (!reg->TryGetValue(Name, obj) || !obj) return nullptr;
  // The cast holds because RegisterChartType is the only place that adds entries.
  return static_cast<THtChartTypeContainer*>(obj)->ChartType;
}

// The pointers belong to the registry and end with it, so the list must not be kept across
// ClearChartTypes.
std::vector<const THtChartTypeContainer*> ChartTypeEntries() {
  std::vector<const THtChartTypeContainer*> out;
  THtObjectDictionary* reg = Registry();
  if (!reg) return out;
  // Walks the storage slots, not the entries, and so has to skip unused ones.
  for (int32_t s = 0; s < reg->Capacity(); ++s)
    if (reg->SlotUsed(s)) out.push_back(static_cast<const THtChartTypeContainer*>(reg->Items()[s].Value));
  return out;
}

void ClearChartTypes() {
  delete Registry();
  // With the pointer back at null, lookups find nothing and a later registration starts a new
  // registry.
  Registry() = nullptr;
}

// ---------------------------------------------------------------------------------------

bool THtChartTypeClass::ShowLegend(THtChartProcessor& Chart) const { return !Chart.stackfield.empty(); }

void THtChartTypeClass::CalcLegend(THtChartProcessor& Chart, THtXMLNode* Series) const {
  if (!Chart.stackfield.empty()) {
    TXList xlist;
    PrepareStacks(Chart, xlist, Series, false);
    // The chart type prepares the same stacks again when it draws: it takes these.
    KeepPreparedStacks(Chart, std::move(xlist), Series);
    // One series with four stacks gives four items. Three series with two stacks give three.
    int32_t count = std::max<int32_t>(Chart.SeriesCount, int32_t(Chart.StackList.size()));
    int32_t w = LegendItemWidth(Chart, Series, &Chart.StackList);
    PlaceLegend(Chart.Legend, Chart.Packet.get(), Chart.DefaultChartRect, count, w, 20, Chart.Direction);
  } else if (Chart.Rows) {
    int32_t w = LegendItemWidth(Chart, Series, nullptr);
    PlaceLegend(Chart.Legend, Chart.Packet.get(), Chart.DefaultChartRect, ChartRowCount(Chart), w, 20,
                Chart.Direction);
  }
}

// Works in this order: choose the side, compute columns and lines, place the rectangle, shrink R.
// Each step uses the results of the one before.
void PlaceLegend(THtChartLegend& Legend, THtXMLNode* Packet, TRectF& R, int32_t Count, int32_t ItemWidth,
                 int32_t ItemHeight, TCSSDirection Direction) {
  const bool rtlDir = Direction == cdRTL;
  Legend.Position = rtlDir ? lpLeft : lpRight;
  Legend.Count = Count;
  Legend.ItemWidth = ItemWidth;
  Legend.ItemHeight = ItemHeight;
  if (THtXMLNode* node = Packet ? Packet->NodebyName(u"legend") : nullptr) {
    String pos = node->GetAttribute(u"position");
    if (!pos.empty()) {
      int32_t k = LegendPositionNames.Find(u"lp" + pos);
      // A name not in the list gives lpUnknown. Like lpNone it reaches the default case of both
      // switches, so R keeps its size.
      Legend.Position = k < 0 ? lpUnknown : TLegendPosition(k);
      // In right-to-left charts the given sides mirror; the default side is already the left.
      if (rtlDir) {
        if (Legend.Position == lpLeft) Legend.Position = lpRight;
        else if (Legend.Position == lpRight) Legend.Position = lpLeft;
      }
    }
  }
  const double W = double(R.Right) - R.Left, H = double(R.Bottom) - R.Top;
  const bool horizontal = Legend.Position == lpTop || Legend.Position == lpBottom;
  // A legend without item width (across) or without item or chart height (down the side) has no
  // grid: it takes no room and places nothing.
  if (horizontal ? ItemWidth <= 0 : (ItemHeight <= 0 || !(H > 0))) {
    Legend.Cols = 0;
    Legend.Lines = 0;
    Legend.R = TRectF();
    return;
  }
  if (horizontal) {
    // At least one column is kept, since Cols is the divisor below. A width of 350 with items of
    // 100 gives 3 columns, and 7 items then need 3 lines.
    int64_t cols = rtl::Round(W) / ItemWidth;
    Legend.Cols = int32_t(std::clamp<int64_t>(cols, 1, INT32_MAX));
    Legend.Lines = rtl::SaturateToInt32(std::ceil(double(Count) / Legend.Cols));
  } else {
    // For 30 items of height 20 in a height of 400, 600 / 400 is cut to 1 and plus one gives 2
    // columns, with 20 lines in each.
    Legend.Cols = std::max(1, rtl::SaturateToInt32(std::trunc(double(Count) * ItemHeight / H) + 1));
    Legend.Lines = std::min(Count, rtl::SaturateToInt32(std::trunc(H / ItemHeight)));
  }
  const double iw = ItemWidth, ih = ItemHeight;
  switch (Legend.Position) {
    case lpLeft:
    case lpRight:
      Legend.R.Left = Legend.Position == lpLeft ? 5.0f : float(double(rtl::Round(W)) - iw * Legend.Cols - 5);
      Legend.R.Right = float(iw * Legend.Cols + Legend.R.Left);
      Legend.R.Top = 20;
      Legend.R.Bottom = float(Legend.Lines * ih + Legend.R.Top);
      break;
    case lpTop:
    case lpBottom: {
      Legend.R.Top = Legend.Position == lpTop ? 10.0f : float(H - 10 - Legend.Lines * ih);
      Legend.R.Bottom = float(Legend.Lines * ih + Legend.R.Top);
      // A row that is not full is centred by its real number of items: 2 items of 100 in a width
      // of 500 run from 150 to 350, even if 5 columns would fit.
      double n = std::min(Legend.Cols, Count);
      Legend.R.Left = float((W - n * iw) / 2);
      Legend.R.Right = float(n * iw + Legend.R.Left);
      break;
    }
    default:
      break;
  }
  const float LW = Legend.R.Right - Legend.R.Left, LH = Legend.R.Bottom - Legend.R.Top;
  switch (Legend.Position) {
    case lpLeft: R.Left = R.Left + LW + 5; break;
    case lpRight: R.Right = R.Right - LW; break;
    case lpTop: R.Top = R.Top + LH + 10; break;
    case lpBottom: R.Bottom = R.Bottom - LH - 10; break;
    default: break;
  }
}

}  // namespace qv
