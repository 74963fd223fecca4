// Unicode simple case mapping (one code point to one code point), from generated tables so
// the result is the same on every machine whatever its locale.
#include <algorithm>
#include <cstdint>

#include "rtl/strings.h"

namespace rtl {

namespace {

// Every step-th code point from first to last maps to itself plus delta.
struct CaseRun {
  uint32_t first;
  uint32_t last;
  int32_t delta;
  uint8_t step;
};

#include "rtl/unicode_case_table.inc"

template <size_t N>
char32_t MapByRuns(const CaseRun (&runs)[N], char32_t c) {
  // The first run that ends at or after c; it maps c when c lies on its step.
  const CaseRun* r = std::lower_bound(runs, runs + N, uint32_t(c),
                                      [](const CaseRun& run, uint32_t v) { return run.last < v; });
  if (r == runs + N || c < r->first) return c;
  if (r->step == 2 && ((c - r->first) & 1) != 0) return c;
  return char32_t(int32_t(c) + r->delta);
}

}  // namespace

char32_t UnicodeToUpper(char32_t c) {
  if (c < 0x100) return kLatin1Upper[c];
  return MapByRuns(kUpperRuns, c);
}

char32_t UnicodeToLower(char32_t c) {
  if (c < 0x100) return kLatin1Lower[c];
  return MapByRuns(kLowerRuns, c);
}

}  // namespace rtl
