// UTF-8 to UTF-16 decoding, the runtime's one decoder: a short and a whole-document size of
// mostly ASCII pages (the UTF-8 pages of $QV_CORPUS/html, repeated) and of CJK text with
// characters outside the BMP, plain and while judging whether the bytes are UTF-8.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "markup/text_scan.h"
#include "rtl/strings.h"

namespace {

std::string Pages() {
  std::string once;
  const char* corpus = std::getenv("QV_CORPUS");
  if (!corpus || !*corpus) return once;
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(corpus) / "html", ec))
    if (e.path().extension() == ".html") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& p : files) {
    std::ifstream f(p, std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Only the pages in UTF-8, so that the judging decoder reads them to the end.
    rtl::String text;
    if (qv::DecodeUTF8TextIfUTF8(reinterpret_cast<const uint8_t*>(page.data()), page.size(), page.size(), text))
      once += page;
  }
  return once;
}

// Text of Size bytes: the corpus pages (Kind 0) or CJK text (Kind 1), repeated.
const std::string& Text(int64_t Kind, int64_t Size) {
  static std::string cache[2][2];
  static const std::string pages = Pages();
  std::string& t = cache[Kind][Size > (8 << 20)];
  if (t.empty()) {
    const std::string unit = Kind == 0 ? pages : std::string("\xE4\xB8\xAD\xE6\x96\x87 text \xF0\x9F\x98\x80 ");
    if (unit.empty()) return t;
    while (t.size() < size_t(Size)) t += unit;
    t.resize(size_t(Size));
  }
  return t;
}

void BM_UTF8ToUTF16(benchmark::State& state) {
  const std::string& t = Text(state.range(0), state.range(1));
  if (t.empty()) {
    state.SkipWithError("no document: set QV_CORPUS");
    return;
  }
  for (auto _ : state) {
    rtl::String s = rtl::UTF8ToUTF16(reinterpret_cast<const uint8_t*>(t.data()), t.size());
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size()));
}
BENCHMARK(BM_UTF8ToUTF16)->ArgsProduct({{0, 1}, {2 << 20, 64 << 20}})->Unit(benchmark::kMillisecond);

void BM_DecodeWhileJudging(benchmark::State& state) {
  const std::string& t = Text(state.range(0), state.range(1));
  if (t.empty()) {
    state.SkipWithError("no document: set QV_CORPUS");
    return;
  }
  const auto* p = reinterpret_cast<const uint8_t*>(t.data());
  for (auto _ : state) {
    rtl::String s;
    benchmark::DoNotOptimize(qv::DecodeUTF8TextIfUTF8(p, t.size(), t.size(), s));
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.size()));
}
BENCHMARK(BM_DecodeWhileJudging)->ArgsProduct({{0, 1}, {2 << 20, 64 << 20}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
