// The compiled help container against extract_chmLib (libchm-bin): for each corpus help file, a
// round of ours opens the file and reads every internal file through ReadFile; a round of the
// peer runs extract_chmLib, which writes the same files to a folder in memory (tmpfs). 100
// rounds each, alternating, one thread; the table gives both totals and their ratio (below 1:
// ours is faster). The Google Benchmark cases time a round of ours per file, and the directory
// of synthetic files of 10^5 and 10^6 entries (per entry, the time stays flat when it is linear).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "peer_process.h"
#include "../tests/formats/chm_fixture.h"
#include "formats/help/chm_document.h"
#include "rtl/stream.h"


namespace {

using TInput = qvbench::TCorpusFile;

std::vector<TInput>& Inputs() {
  static std::vector<TInput> inputs = qvbench::CorpusFiles("chm", ".chm");
  return inputs;
}

// Ours: open and read every internal file by name. Answers the bytes read.
int64_t ReadOurs(const TInput& In) {
  qv::TCHMDocument doc(rtl::UTF8ToUTF16(In.Path));
  int64_t total = 0;
  for (const auto& e : doc.Entries()) total += int64_t(doc.ReadFile(e.Name).size());
  return total;
}

bool HavePeer() {
  static const bool have = qvbench::HaveProgram("extract_chmLib");
  return have;
}

// The peer: extract_chmLib into Out, its own output sent to /dev/null.
void RunPeer(const TInput& In, const std::string& Out) { qvbench::RunQuiet({"extract_chmLib", In.Path, Out}); }

std::string Scratch() {
  const std::filesystem::path shm = "/dev/shm";
  const std::filesystem::path base = std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
  return (base / ("qv_bench_chm_" + std::to_string(getpid()))).string();
}

void PrintRatios() {
  if (!HavePeer()) {
    std::printf("extract_chmLib (libchm-bin) is not installed: no comparison\n");
    return;
  }
  const int rounds = 100;
  const std::string out = Scratch();
  std::printf("%-40s %8s %12s %12s %7s\n", "file (one thread, alternating rounds)", "files", "ours ms", "peer ms",
              "ratio");
  double sumOurs = 0, sumPeer = 0;
  std::vector<double> ratios;
  for (const TInput& in : Inputs()) {
    size_t files = 0;
    try {
      files = qv::TCHMDocument(rtl::UTF8ToUTF16(in.Path)).Entries().size();
    } catch (const std::exception&) {
      continue;
    }
    double ours = 0, peer = 0;
    for (int r = 0; r < rounds; ++r) {
      auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(ReadOurs(in));
      auto t1 = std::chrono::steady_clock::now();
      RunPeer(in, out);
      auto t2 = std::chrono::steady_clock::now();
      std::filesystem::remove_all(out);
      ours += std::chrono::duration<double>(t1 - t0).count();
      peer += std::chrono::duration<double>(t2 - t1).count();
    }
    sumOurs += ours;
    sumPeer += peer;
    ratios.push_back(ours / peer);
    std::printf("%-40s %8zu %12.3f %12.3f %7.3f\n", in.Name.c_str(), files, ours * 1e3 / rounds, peer * 1e3 / rounds,
                ours / peer);
  }
  std::printf("%-40s %8s %12.3f %12.3f %7.3f\n", "total (per round)", "", sumOurs * 1e3 / rounds,
              sumPeer * 1e3 / rounds, sumPeer > 0 ? sumOurs / sumPeer : 0.0);
  if (!ratios.empty()) {
    std::sort(ratios.begin(), ratios.end());
    const size_t n = ratios.size();
    const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    std::printf("median ours/extract_chmLib round per file: %.3f\n", median);
  }
}

void BM_ReadEveryFile(benchmark::State& state, const TInput* in) {
  int64_t bytes = 0;
  for (auto _ : state) bytes += ReadOurs(*in);
  state.SetBytesProcessed(bytes);
}

// A file of N entries in section 0, written once per size.
const chmfix::Bytes& DirectoryFile(int64_t N) {
  static std::vector<std::pair<int64_t, chmfix::Bytes>> made;
  for (const auto& m : made)
    if (m.first == N) return m.second;
  std::vector<chmfix::TDirEntry> entries;
  entries.reserve(size_t(N));
  for (int64_t i = 0; i < N; ++i) entries.push_back({"/topics/page" + std::to_string(i) + ".htm", 0, uint64_t(i % 7), 3});
  made.emplace_back(N, chmfix::WriteChm(entries, chmfix::B("0123456789")));
  return made.back().second;
}

void BM_Directory(benchmark::State& state) {
  const chmfix::Bytes& file = DirectoryFile(state.range(0));
  for (auto _ : state) {
    qv::TCHMDocument doc(std::make_unique<rtl::TPointerStream>(file.data(), int64_t(file.size())));
    benchmark::DoNotOptimize(doc.Entries().size());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Directory)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (const TInput& in : Inputs())
    benchmark::RegisterBenchmark(("ours/" + in.Name).c_str(), BM_ReadEveryFile, &in)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  PrintRatios();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
