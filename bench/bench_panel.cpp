// The document panel on a document of 100,000 lines: painting one view at zoom 0.1, 1 and 100,
// and a wheel notch followed by the paint of the new view. The document is laid out once
// outside the timing; everything runs on one thread.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "canvas/canvas_fmx.h"
#include "elements/element_kinds.h"
#include "elements/windows/panel.h"
#include "fmx/bitmap.h"
#include "fmx/canvas.h"
#include "rtl/strings.h"

// Text is measured with the screen canvas, as in the program.
static const bool kScreenCanvas = (qv::UseScreenCanvasClass(), true);

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

struct TBigPanel {
  fmx::TControl Host;
  qv::THtPanel Panel;
  fmx::TBitmap View{1000, 800};
  TBigPanel() {
    qv::RegisterElementKinds();
    std::string html = "<!doctype html><html><body style=\"font-family:'DejaVu Sans'\">";
    for (int i = 0; i < 100000; ++i)
      html += "<div>Zeile " + std::to_string(i) + " mit etwas Text darin, damit sie eine Breite hat.</div>";
    html += "</body></html>";
    Panel.SetParent(&Host);
    Panel.SetBounds(0, 0, 1000, 800);
    Panel.HTML().SetText(rtl::UTF8ToUTF16(html));
    Panel.Resize();
    Paint();
  }
  void Paint() {
    fmx::TCanvas C(View.Surface());
    C.BeginScene();
    Panel.PaintView(C, rtl::TRectF(0, 0, 1000, 800));
    C.EndScene();
  }
};

TBigPanel& Big() {
  static TBigPanel* p = new TBigPanel();  // kept for the whole run
  return *p;
}

void BM_PaintView(benchmark::State& state) {
  TBigPanel& b = Big();
  const float zoom = float(state.range(0)) / 100;
  b.Panel.SetContentScale(zoom);
  b.Panel.ScrollY(std::max(0.0f, float(b.Panel.DocumentHeight()) / 2 - b.Panel.OffsetY));
  for (auto _ : state) b.Paint();
  state.SetLabel("zoom " + std::to_string(zoom) + ", 1 thread");
  b.Panel.SetContentScale(1);
}
BENCHMARK(BM_PaintView)->Arg(10)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_WheelNotchAndPaint(benchmark::State& state) {
  TBigPanel& b = Big();
  b.Panel.SetContentScale(1);
  b.Panel.ScrollY(-1e9f);
  int dir = -120;
  for (auto _ : state) {
    bool handled = false;
    b.Panel.MouseWheel(fmx::TShiftState(), dir, handled);
    for (int i = 0; i < 20 && b.Panel.InSmoothScroll(); ++i) {
      b.Panel.SmoothScrollStep(16);
      b.Panel.PaintTimerTick();
    }
    b.Paint();
    if (b.Panel.OffsetY + 800 >= float(b.Panel.DocumentHeight())) dir = 120;
    if (b.Panel.OffsetY <= 0) dir = -120;
  }
  state.SetLabel("1 thread");
}
BENCHMARK(BM_WheelNotchAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
