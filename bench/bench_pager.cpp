// The document pager on long documents, one thread. A document is opened as the viewer opens it
// (the markup parsed) and paged onto the recording canvas, the way the print preview pages it.
// BM_FirstPage times the start of the paging and the first page (what the preview waits for
// before it shows a page), laid out page by page and, for comparison, with the whole document
// laid out before the first page; BM_Open the opening alone; BM_WholePaging every page (with
// the process's peak memory). Files: Node.js's API page (Debian's nodejs documentation,
// api/all.html) when installed, and the 51-page DOCX that bench/make_long_docx.py writes into
// the temporary folder.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "canvas/meta_canvas.h"
#include "formats/engine.h"
#include "layout/document.h"
#include "layout/document_pager.h"
#include "long_report.h"

namespace {

using qv::String;

struct TFile {
  std::string Name;
  std::string Path;
};

std::vector<TFile> Files() {
  std::vector<TFile> r;
  const std::string node = "/usr/share/doc/nodejs/api/all.html";
  if (std::filesystem::exists(node)) r.push_back({"node_all_html", node});
  const std::string docx = std::filesystem::temp_directory_path() / "qv_bench_pager_long.docx";
  if (!std::filesystem::exists(docx)) {
    const std::string cmd = std::string("python3 ") + QV_SOURCE_DIR + "/bench/make_long_docx.py " + docx +
                            " > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) std::filesystem::remove(docx);
  }
  if (std::filesystem::exists(docx)) r.push_back({"long_docx", docx});
  return r;
}

std::unique_ptr<qv::THtDocument> Open(const std::string& Path) {
  qv::StartEngine();
  return qv::OpenDocument(rtl::UTF8ToUTF16(Path));
}

// Pages Doc onto a fresh recording canvas: Pages pages (0: all of them). LaidOutWhole: the
// pager laid the document out whole before the first page.
int32_t PageOut(qv::THtDocument& Doc, int32_t Pages, bool WholeFirst, bool* LaidOutWhole = nullptr) {
  qv::THtMetaCanvas meta;
  qv::TDocumentPager pager(Doc);
  pager.LayOutWholeAfterPaging = false;
  pager.LayOutWholeFirst = WholeFirst;
  pager.BeginPaging(meta, 0, 0, false);
  int32_t n = 0;
  bool more = true;
  while (more && (Pages == 0 || n < Pages)) {
    more = pager.NextPage(meta);
    ++n;
  }
  if (!more) pager.EndPaging(meta);
  if (LaidOutWhole) *LaidOutWhole = pager.LaidOutWholeFirst();
  return meta.GetPageCount();
}

using qv::bench::LongReport;

double HeapMB() { return double(mallinfo2().uordblks) / (1024 * 1024); }

// The recorded pages of a long report: the heap the recordings take ("recordings_kb_a_page",
// what freeing the recording canvas gives back) beside the document's own ("document_mb").
void BM_RecordingsMemory(benchmark::State& state) {
  qv::StartEngine();
  const String report = LongReport(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);
    const double before = HeapMB();
    auto doc = std::make_unique<qv::THtDocument>();
    doc->Parse(report);
    const double parsed = HeapMB();
    auto meta = std::make_unique<qv::THtMetaCanvas>();
    qv::TDocumentPager pager(*doc);
    pager.LayOutWholeAfterPaging = false;
    state.ResumeTiming();
    pager.GeneratePagesForPrint(*meta, 0, 0, false);
    state.PauseTiming();
    const int32_t pages = meta->GetPageCount();
    const double paged = HeapMB();
    meta.reset();
    const double unrecorded = HeapMB();
    state.counters["pages"] = pages;
    state.counters["document_mb"] = parsed - before;
    state.counters["layout_mb"] = unrecorded - parsed;
    state.counters["recordings_kb_a_page"] = (paged - unrecorded) * 1024 / std::max(1, pages);
    doc.reset();
    state.ResumeTiming();
  }
}

void Register() {
  benchmark::RegisterBenchmark("BM_RecordingsMemory", BM_RecordingsMemory)
      ->Arg(1000)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  for (const TFile& f : Files()) {
    for (int whole = 0; whole < 2; ++whole) {
      const std::string mode = whole ? "/whole_layout_first" : "/page_by_page";
      benchmark::RegisterBenchmark(("BM_FirstPage/" + f.Name + mode).c_str(),
                                   [f, whole](benchmark::State& state) {
                                     int32_t pages = 0;
                                     bool laidOutWhole = false;
                                     for (auto _ : state) {
                                       state.PauseTiming();
                                       std::unique_ptr<qv::THtDocument> doc = Open(f.Path);
                                       state.ResumeTiming();
                                       pages = PageOut(*doc, 1, whole != 0, &laidOutWhole);
                                       state.PauseTiming();
                                       doc.reset();
                                       state.ResumeTiming();
                                     }
                                     state.counters["pages"] = pages;
                                     state.counters["laid_out_whole"] = laidOutWhole;
                                   })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
    }
    benchmark::RegisterBenchmark(("BM_Open/" + f.Name).c_str(),
                                 [f](benchmark::State& state) {
                                   for (auto _ : state) benchmark::DoNotOptimize(Open(f.Path));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    for (int whole = 0; whole < 2; ++whole)
      benchmark::RegisterBenchmark(("BM_WholePaging/" + f.Name + (whole ? "/whole_layout_first" : "/page_by_page")).c_str(),
                                   [f, whole](benchmark::State& state) {
                                     std::unique_ptr<qv::THtDocument> doc = Open(f.Path);
                                     int32_t pages = 0;
                                     for (auto _ : state) pages = PageOut(*doc, 0, whole != 0);
                                     state.counters["pages"] = pages;
                                     rusage u{};
                                     getrusage(RUSAGE_SELF, &u);
                                     state.counters["peak_MB"] = double(u.ru_maxrss) / 1024;
                                   })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Register();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
