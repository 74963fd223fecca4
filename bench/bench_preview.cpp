// The print preview on a document of fifty pages: paging it into the preview (Prepare), the
// page-width zoom with the repaint of the preview that follows, and a jump to the last page
// with its repaint. Everything runs on one thread (the GUI thread of the viewer); the panel
// paints into a bitmap of the preview's size. The page-width zoom and the jump are each held to
// 50 ms. The last ones page the pager's limit of 10,000 pages, all at once and first pages first.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <string>

#include "fmx/bitmap.h"
#include "fmx/canvas.h"
#include "formats/engine.h"
#include "long_report.h"
#include "quick.h"
#include "viewer/print_preview_frame.h"

namespace {

using qv::String;

using qv::bench::LongReport;

std::unique_ptr<qv::THtPreviewFrameFMX> MakeFrame() {
  qv::StartEngine();
  auto f = std::make_unique<qv::THtPreviewFrameFMX>();
  f->Realign();
  f->PreviewPanel.SetBounds(0, 0, 1000, 700);
  f->Prepare(LongReport(), nullptr, String());
  return f;
}

void Paint(qv::THtPanel& P, fmx::TBitmap& B) {
  fmx::TCanvas C(B.Surface());
  C.BeginScene();
  P.PaintView(C, rtl::TRectF(0, 0, P.Width(), P.Height()));
  C.EndScene();
}

void BM_PreparePreview(benchmark::State& state) {
  auto f = MakeFrame();
  const String report = f->Report;
  for (auto _ : state) f->Prepare(report, nullptr, String());
  state.counters["pages"] = f->PageCount();
}
BENCHMARK(BM_PreparePreview)->Unit(benchmark::kMillisecond);

void BM_PageWidthZoomRepaint(benchmark::State& state) {
  auto f = MakeFrame();
  fmx::TBitmap b(1000, 700);
  Paint(f->PreviewPanel, b);
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    f->ZoomItemClick(wide ? f->MenuItem9 : f->Z100);
    Paint(f->PreviewPanel, b);
  }
  state.counters["zoom"] = f->Zoom;
}
BENCHMARK(BM_PageWidthZoomRepaint)->Unit(benchmark::kMillisecond);

void BM_JumpToLastPageRepaint(benchmark::State& state) {
  auto f = MakeFrame();
  fmx::TBitmap b(1000, 700);
  Paint(f->PreviewPanel, b);
  bool last = false;
  for (auto _ : state) {
    last = !last;
    f->PageEdit.SetText(last ? u"49" : u"2");
    f->PrevPageBtnClick(last ? static_cast<fmx::TControl*>(&f->NextPageBtn) : &f->PrevPageBtn);
    Paint(f->PreviewPanel, b);
  }
  state.counters["offset"] = f->PreviewPanel.OffsetY;
}
BENCHMARK(BM_JumpToLastPageRepaint)->Unit(benchmark::kMillisecond);

// The preview's and the thumbnails' templates of N pages made again and set into their panels,
// the pages made once before: the pages made per second ("pages_per_s") stay the same from 1,000
// to 10,000 pages when their making is linear.
void BM_PreviewTemplates(benchmark::State& state) {
  qv::StartEngine();
  qv::THtPreviewFrameFMX f;
  f.Realign();
  f.PreviewPanel.SetBounds(0, 0, 1000, 700);
  f.Prepare(LongReport(int(state.range(0))), nullptr, String());
  for (auto _ : state) f.BuildPages();
  state.counters["pages"] = f.PageCount();
  state.counters["pages_per_s"] = benchmark::Counter(double(f.PageCount()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PreviewTemplates)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The pager's limit of pages: the preview and its thumbnails are built and the first view is
// painted; the counter "maxrss_mb" is the process's peak memory afterwards. A quick run makes a
// tenth of the pages.
const int kLongReportPages = qvbench::Quick() ? 1000 : 10000;

void BM_TenThousandPages(benchmark::State& state) {
  qv::StartEngine();
  const String report = LongReport(kLongReportPages);
  for (auto _ : state) {
    qv::THtPreviewFrameFMX f;
    f.Realign();
    f.PreviewPanel.SetBounds(0, 0, 1000, 700);
    f.Prepare(report, nullptr, String());
    fmx::TBitmap b(1000, 700);
    Paint(f.PreviewPanel, b);
    state.counters["pages"] = f.PageCount();
  }
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  state.counters["maxrss_mb"] = double(u.ru_maxrss) / 1024;
}
BENCHMARK(BM_TenThousandPages)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same document as the viewer shows it: its first pages are made and the first view painted
// (the time), then the other pages ("rest_ms" counts their making, "pages" all of them).
void BM_TenThousandPagesFirstView(benchmark::State& state) {
  qv::StartEngine();
  const String report = LongReport(kLongReportPages);
  for (auto _ : state) {
    qv::THtPreviewFrameFMX f;
    f.Realign();
    f.PreviewPanel.SetBounds(0, 0, 1000, 700);
    f.FirstPagesLimit = 3;
    f.Prepare(report, nullptr, String());
    fmx::TBitmap b(1000, 700);
    Paint(f.PreviewPanel, b);
    state.PauseTiming();
    const auto t0 = std::chrono::steady_clock::now();
    f.PageOn();
    state.counters["rest_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.counters["pages"] = f.PageCount();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TenThousandPagesFirstView)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
