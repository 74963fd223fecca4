// Help pages: a page of N links and N pictures rewritten and embedded (the time per link stays
// flat when the rewriting is one pass), a table of contents of N entries read (flat per entry
// while its dictionary grows), and each corpus help file converted at its start page. One
// thread; the peer of the corpus round is extract_chmLib in bench_chm, which only unpacks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../tests/formats/chm_fixture.h"
#include "formats/help/chm_container.h"
#include "formats/help/chm_document.h"
#include "rtl/stream.h"

namespace {

using chmfix::B;
using chmfix::Bytes;

void BM_PageLinksAndPictures(benchmark::State& State) {
  const int64_t n = State.range(0);
  std::string page = "<html><body>";
  for (int64_t i = 0; i < n; ++i)
    page += "<p><a href=\"topic" + std::to_string(i) + ".htm\">topic</a><img src=\"pics/p.gif\"></p>";
  page += "</body></html>";
  chmfix::TChmBuilder b;
  b.Plain = {{"/page.htm", B(page)}, {"/pics/p.gif", B("GIF89a\x01\x00\x01\x00")}};
  const Bytes file = b.Build();
  qv::TCHMDocument doc(std::make_unique<rtl::TBytesStream>(file));
  doc.SetFileName(u"/help/main.chm");
  const qv::TBytes bytes = doc.ReadFile(u"page.htm");
  qv::TCHMConverterInt converter;
  for (auto _ : State) {
    qv::TCHMPageStream s(doc, u"page.htm", std::make_unique<rtl::TBytesStream>(bytes));
    benchmark::DoNotOptimize(converter.StreamtoHTML(s, nullptr));
  }
  State.SetItemsProcessed(State.iterations() * n);
}
BENCHMARK(BM_PageLinksAndPictures)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TableOfContents(benchmark::State& State) {
  const int64_t n = State.range(0);
  std::string hhc = "<HTML><BODY><UL>";
  for (int64_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    hhc += "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"T" + k +
           "\"><param name=\"Local\" value=\"p" + k + ".htm\"></OBJECT>\n";
  }
  hhc += "</UL></BODY></HTML>";
  chmfix::TChmBuilder b;
  Bytes system = {3, 0, 0, 0, 0, 0, 8, 0};
  for (char c : std::string("toc.hhc")) system.push_back(uint8_t(c));
  system.push_back(0);
  b.Plain = {{"/#SYSTEM", system}, {"/toc.hhc", B(hhc)}};
  const Bytes file = b.Build();
  for (auto _ : State) {
    qv::TCHMDocument doc(std::make_unique<rtl::TPointerStream>(file.data(), int64_t(file.size())));
    doc.LoadDirectory();
    if (doc.TOCItems().size() != size_t(n)) State.SkipWithError("contents not read whole");
  }
  State.SetItemsProcessed(State.iterations() * n);
}
BENCHMARK(BM_TableOfContents)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ConvertCorpusFile(benchmark::State& State, std::string Path) {
  qv::TCHMConverterInt converter;
  const rtl::String name = rtl::UTF8ToUTF16(Path);
  for (auto _ : State) {
    try {
      benchmark::DoNotOptimize(converter.FiletoHTML(name, nullptr));
    } catch (const qv::ECHMException&) {
      // A file without a page fails as fast as it is found to be so.
    }
  }
}

const bool Registered = [] {
  const char* env = std::getenv("QV_CORPUS");
  const std::filesystem::path dir = std::filesystem::path(env ? env : QV_SOURCE_DIR "/../shared/corpus") / "chm";
  if (!std::filesystem::is_directory(dir)) return false;
  std::vector<std::filesystem::path> files;
  for (const auto& f : std::filesystem::directory_iterator(dir))
    if (f.path().extension() == ".chm") files.push_back(f.path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files)
    benchmark::RegisterBenchmark(("BM_ConvertCorpusFile/" + f.filename().string()).c_str(), BM_ConvertCorpusFile,
                                 f.string())
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
