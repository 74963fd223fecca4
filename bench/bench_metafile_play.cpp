// The metafile player in the process, without a program's start-up: every corpus WMF and EMF to SVG
// through MetafiletoSVG, with the work threads the machine gives and with one thread (the bitmaps
// of a picture become GIF pictures through the converter that encodes on a second thread).
// bench/bench_metafile.py times the same files as qvtool processes beside the peer programs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/parallel.h"
#include "office/metafile/metafile_image.h"
#include "rtl/files.h"

namespace {

struct TInput {
  std::string Name;
  qv::TBytes Bytes;
};

std::vector<TInput>& Inputs() {
  static std::vector<TInput> inputs = [] {
    std::vector<TInput> v;
    const char* env = std::getenv("QV_CORPUS");
    if (!env || !std::filesystem::is_directory(std::filesystem::path(env) / "wmf")) {
      std::fprintf(stderr, "no corpus (set QV_CORPUS): no metafiles to play\n");
      return v;
    }
    std::vector<std::filesystem::path> files;
    for (const char* kind : {"wmf", "emf"}) {
      const std::filesystem::path dir = std::filesystem::path(env) / kind;
      if (!std::filesystem::is_directory(dir)) continue;
      for (const auto& f : std::filesystem::directory_iterator(dir)) files.push_back(f.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) v.push_back({f.filename().string(), rtl::ReadAllBytes(rtl::UTF8ToUTF16(f.string()))});
    return v;
  }();
  return inputs;
}

void BM_Play(benchmark::State& state, const TInput* in, size_t Threads) {
  if (Threads) qv::SetWorkThreads(Threads);
  size_t chars = 0;
  for (auto _ : state) {
    const qv::String svg = qv::THtEMFImage::MetafiletoSVG(in->Bytes, qv::TRect(), qv::String(), false);
    chars = svg.size();
    benchmark::DoNotOptimize(svg.data());
  }
  qv::SetWorkThreads(0);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in->Bytes.size()));
  state.counters["svg_chars"] = double(chars);
}

}  // namespace

int main(int argc, char** argv) {
  for (const TInput& in : Inputs()) {
    benchmark::RegisterBenchmark(("play/" + in.Name).c_str(), BM_Play, &in, size_t(0));
    benchmark::RegisterBenchmark(("play_1thread/" + in.Name).c_str(), BM_Play, &in, size_t(1));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
