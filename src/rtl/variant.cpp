#include "rtl/variant.h"

#include <cmath>
#include <limits>

#include "rtl/numbers.h"

namespace rtl {

// The amount is scaled in extended precision and rounded with halves to even, as the
// runtime's conversion does; amounts beyond the currency range saturate and NaN gives 0.
Currency Currency::FromDouble(double d) {
  Currency c;
  long double scaled = static_cast<long double>(d) * 10000.0L;
  c.Value = Round(scaled);
  return c;
}

String CurrToStr(Currency c) {
  uint64_t mag = c.Value < 0 ? 0 - uint64_t(c.Value) : uint64_t(c.Value);
  String s;
  if (c.Value < 0) s.push_back(u'-');
  s += UIntToStr(mag / 10000);
  uint32_t frac = uint32_t(mag % 10000);
  if (frac != 0) {
    String f = UIntToStr(frac);
    f.insert(0, 4 - f.size(), u'0');
    while (f.back() == u'0') f.pop_back();
    s.push_back(u'.');
    s += f;
  }
  return s;
}

bool VarIsNull(const Variant& v) { return std::holds_alternative<TNull>(v); }

String VarToStr(const Variant& v) {
  struct Visitor {
    String operator()(const TNull&) const { return String(); }
    String operator()(bool b) const { return b ? u"True" : u"False"; }
    String operator()(int64_t i) const { return IntToStr(i); }
    String operator()(double d) const { return FloatToStr(d); }
    String operator()(const String& s) const { return s; }
    String operator()(Currency c) const { return CurrToStr(c); }
  };
  return std::visit(Visitor{}, v);
}

}  // namespace rtl
