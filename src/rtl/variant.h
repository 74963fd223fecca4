// Variant values and the Currency type (an int64 count of ten-thousandths).
#pragma once

#include <cstdint>
#include <variant>

#include "rtl/strings.h"

namespace rtl {

struct Currency {
  int64_t Value = 0;  // the amount times 10000
  static Currency FromDouble(double d);
  double ToDouble() const { return double(Value) / 10000.0; }
  bool operator==(const Currency&) const = default;
};

// Formats a currency amount with up to 4 decimals, '.' as separator, no trailing zeros.
String CurrToStr(Currency c);

struct TNull {
  bool operator==(const TNull&) const = default;
};
using Variant = std::variant<TNull, bool, int64_t, double, String, Currency>;

bool VarIsNull(const Variant& v);
String VarToStr(const Variant& v);

}  // namespace rtl
