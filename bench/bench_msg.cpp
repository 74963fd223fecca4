// Outlook messages against msgconvert (libemail-outlook-message-perl): for each corpus message, a
// round of ours converts the file to HTML through the front door (attachments and RTF bodies
// included); a round of the peer runs msgconvert, which writes the message as an .eml file into
// a folder in memory (tmpfs). 100 rounds each ($QV_BENCH_ROUNDS), alternating, one thread; the
// table gives both per-round times and their ratio (below 1: ours is faster). The Google
// Benchmark cases time one conversion of ours per file, and a body of 10^4 pictures by content id.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "peer_process.h"
#include "../tests/formats/msg_fixture.h"
#include "formats/engine.h"
#include "formats/mail/outlook_message.h"


namespace {

using TInput = qvbench::TCorpusFile;

std::vector<TInput>& Inputs() {
  static std::vector<TInput> inputs = qvbench::CorpusFiles("msg", ".msg");
  return inputs;
}

// Ours: the file's HTML, as `qvtool convert` makes it. Answers its length (0 for a file that
// fails, which the table marks).
int64_t ConvertOurs(const TInput& In) {
  try {
    return int64_t(qv::ConvertFile(rtl::UTF8ToUTF16(In.Path)).size());
  } catch (const rtl::Exception&) {
    return 0;
  }
}

bool HavePeer() {
  static const bool have = qvbench::HaveProgram("msgconvert");
  return have;
}

void RunPeer(const TInput& In, const std::string& Out) { qvbench::RunQuiet({"msgconvert", "--outfile", Out, In.Path}); }

std::string Scratch() {
  const std::filesystem::path shm = "/dev/shm";
  const std::filesystem::path base = std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
  return (base / ("qv_bench_msg_" + std::to_string(getpid()) + ".eml")).string();
}

void PrintRatios() {
  if (!HavePeer()) {
    std::printf("msgconvert (libemail-outlook-message-perl) is not installed: no comparison\n");
    return;
  }
  const char* env = std::getenv("QV_BENCH_ROUNDS");
  const int rounds = env && std::atoi(env) > 0 ? std::atoi(env) : 100;
  const std::string out = Scratch();
  std::printf("%-48s %12s %12s %7s\n", "file (one thread, alternating rounds)", "ours ms", "peer ms", "ratio");
  double sumOurs = 0, sumPeer = 0;
  std::vector<double> ratios;
  for (const TInput& in : Inputs()) {
    const bool converts = ConvertOurs(in) > 0;
    double ours = 0, peer = 0;
    for (int r = 0; r < rounds; ++r) {
      auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(ConvertOurs(in));
      auto t1 = std::chrono::steady_clock::now();
      RunPeer(in, out);
      auto t2 = std::chrono::steady_clock::now();
      std::filesystem::remove(out);
      ours += std::chrono::duration<double>(t1 - t0).count();
      peer += std::chrono::duration<double>(t2 - t1).count();
    }
    sumOurs += ours;
    sumPeer += peer;
    ratios.push_back(ours / peer);
    std::printf("%-48s %12.3f %12.3f %7.3f%s\n", in.Name.c_str(), ours * 1e3 / rounds, peer * 1e3 / rounds,
                ours / peer, converts ? "" : " (fails)");
  }
  std::printf("%-48s %12.3f %12.3f %7.3f\n", "total (per round)", sumOurs * 1e3 / rounds, sumPeer * 1e3 / rounds,
              sumPeer > 0 ? sumOurs / sumPeer : 0.0);
  if (!ratios.empty()) {
    std::sort(ratios.begin(), ratios.end());
    const size_t n = ratios.size();
    const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    std::printf("median ours/msgconvert round per file: %.4f (peer/ours %.1fx)\n", median, 1 / median);
  }
}

void BM_Convert(benchmark::State& state, const TInput* in) {
  for (auto _ : state) benchmark::DoNotOptimize(ConvertOurs(*in));
}

// An HTML body of N pictures, every one naming the content id of one 4 KiB attachment: parsed
// once and written once, the attachment's Base64 made once.
void BM_ContentIdPictures(benchmark::State& state) {
  std::string html;
  for (int64_t i = 0; i < state.range(0); ++i) html += "<img src=\"cid:p\">";
  qvtest::TMsgBuilder b;
  b.Add("__properties_version1.0", qvtest::Props(32, {qvtest::UnicodeMask()}));
  b.Add("__substg1.0_10130102", html);
  b.Text("__attach_version1.0_#00000000/", "3712", u"p");
  b.Add("__attach_version1.0_#00000000/__substg1.0_37010102", std::string(4096, 'x'));
  const std::string file = b.Build();
  const rtl::TBytes bytes(file.begin(), file.end());
  for (auto _ : state) {
    qv::TOutlookMessage m;
    m.LoadFromBytes(bytes);
    benchmark::DoNotOptimize(m.FBody.size());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ContentIdPictures)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qv::StartEngine();
  for (const TInput& in : Inputs())
    benchmark::RegisterBenchmark(("ours/" + in.Name).c_str(), BM_Convert, &in)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  PrintRatios();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
