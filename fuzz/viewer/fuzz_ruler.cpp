// libFuzzer entry point for the print preview's rulers: the bytes give the first page's offset,
// the resolution, the scroll offset, the zoom and the ruler's length as doubles (any bit pattern:
// NaN, infinities, huge and negative values). The marks must stay few (one label a pixel of the
// ruler at most), finite and near the ruler, numbered one by one; a
// small ruler is painted too. The labels run from the truncated scroll position: at most one step
// before the first page and three past the ruler's end.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fmx/canvas.h"
#include "viewer/ruler.h"

// The font configuration library keeps its caches until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  double v[5] = {25, 96, 0, 1, 600};
  for (size_t i = 0; i < 5 && (i + 1) * 8 <= size; ++i) std::memcpy(&v[i], data + i * 8, 8);
  const double offset = v[0], dpi = v[1], scroll = v[2], scale = v[3], length = v[4];
  const qv::TRulerMarks m = qv::RulerMarks(offset, dpi, scroll, scale, 0, length);
  if (!m.Labels.empty()) {
    if (!std::isfinite(m.Step) || !(m.Step > 0)) std::abort();
    if (double(m.Labels.size()) > std::floor(std::min(length, 100000.0)) + 3) std::abort();
    for (size_t i = 0; i < m.Labels.size(); ++i) {
      const qv::TRulerLabel& l = m.Labels[i];
      if (!std::isfinite(l.Pos)) std::abort();
      if (l.Pos < offset - m.Step * 1.001 - 1e-6 * std::fabs(offset) - 1) std::abort();
      if (l.Pos > offset + std::min(length, 100000.0) + 3.001 * m.Step + 1e-6 * std::fabs(offset) + 1) std::abort();
      if (i > 0 && l.Value != m.Labels[i - 1].Value + 1) std::abort();
    }
  }
  if (!std::isfinite(m.BandEnd)) std::abort();
  // Painting a small ruler with these values neither loops nor faults.
  auto f = [](double d) { return std::isfinite(d) ? float(std::clamp(d, -1e30, 1e30)) : float(d); };
  if (std::isfinite(length) && length >= 0 && length <= 2000) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 24, 64);
    {
      fmx::TCanvas c(s);
      qv::DrawVertRuler(c, rtl::TRectF(0, 0, 21, float(std::min(length, 64.0))), f(offset), f(dpi), f(scroll),
                        f(scale), f(offset));
      qv::DrawHorzRuler(c, rtl::TRectF(0, 0, 21, 18), f(offset), f(dpi), f(scroll), f(scale), -1);
    }
    cairo_surface_destroy(s);
  }
  return 0;
}
