// User sizing of tables: column widths frozen into col elements and changed one at a time, the
// table resized as a whole, cells of tables that share an id kept at equal widths, and the
// editor's marks for adding a row or a column.
#include <algorithm>
#include <cmath>

#include "elements/table_columns.h"
#include "elements/table_model.h"
#include "rtl/numbers.h"

namespace qv {

String FormatPercentWidth(float Percent) {
  if (!std::isfinite(Percent)) Percent = 0;
  Percent = std::clamp(Percent, -1e9f, 1e9f);
  const bool neg = Percent < 0;
  double v = std::fabs(double(Percent));
  int64_t whole = int64_t(v);
  int64_t dec = int64_t(std::lround((v - double(whole)) * 10));
  if (dec >= 10) {
    ++whole;
    dec = 0;
  }
  String s = (neg ? u"-" : u"") + rtl::IntToStr(whole);
  if (dec != 0) s += u"." + rtl::IntToStr(dec);
  return s;
}

}  // namespace qv
