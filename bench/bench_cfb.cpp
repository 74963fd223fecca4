// The compound-file container against libgsf's reader: open, walk the directory tree and read
// every stream of each corpus DOC, XLS, PPT and MSG file, and of a 100 MB file of 2,000 streams
// written with libgsf's writer. Both read from memory, one thread. Besides the Google Benchmark
// cases, the program prints a table of alternating rounds (ours, then libgsf, per file) with
// the ratio of the two (below 1: ours is faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "office/cdf_container.h"
#include "rtl/files.h"

#if QV_HAVE_GSF
#include <gsf/gsf.h>
#endif

namespace {

// The file is loaded once and both readers work on these bytes, so disk access is not part of the
// times.
struct TInput {
  std::string Name;
  qv::TBytes Bytes;
};

// Ours: every stream the tree reaches, read whole. Answers the bytes read.
int64_t ReadOurs(const qv::TBytes& B) {
  // The stream is laid over B without owning it, so B must outlive the container. An exception
  // from a file our reader rejects passes to the caller; Inputs relies on that.
  rtl::TPointerStream s(B.data(), int64_t(B.size()));
  qv::TCDFContainer c(s);
  int64_t total = 0;
  for (const auto& p : c.StreamPaths()) total += c.StreambyIndex(p.Index)->Size();
  return total;
}

#if QV_HAVE_GSF
// Walks one storage and calls itself for nested ones. The buffer is shared by the whole walk, so
// it is reallocated only when a stream is larger than those before it.
int64_t ReadGsfTree(GsfInfile* dir, std::vector<uint8_t>& buf) {
  int64_t total = 0;
  const int n = gsf_infile_num_children(dir);
  for (int i = 0; i < n; ++i) {
    GsfInput* child = gsf_infile_child_by_index(dir, i);
    if (!child) continue;
    // In libgsf a plain stream can have the infile type too; a child count of -1 tells it from a
    // storage, and an empty storage with 0 children still counts as one.
    if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
      total += ReadGsfTree(GSF_INFILE(child), buf);
    } else {
      const gsf_off_t size = gsf_input_size(child);
      buf.resize(size_t(size));
      if (size > 0 && gsf_input_read(child, size_t(size), buf.data())) total += size;
    }
    // The child was handed over with a reference of its own, which is released on both paths.
    g_object_unref(child);
  }
  return total;
}

int64_t ReadGsf(const qv::TBytes& B) {
  // FALSE leaves the memory with B; libgsf must not free it.
  GsfInput* in = gsf_input_memory_new(B.data(), gsf_off_t(B.size()), FALSE);
  GError* err = nullptr;
  GsfInfile* root = gsf_infile_msole_new(in, &err);
  int64_t total = 0;
  // A file libgsf cannot open gives no root and counts as 0 bytes read; the error object is freed
  // below.
  if (root) {
    std::vector<uint8_t> buf;
    total = ReadGsfTree(root, buf);
    g_object_unref(root);
  }
  if (err) g_error_free(err);
  g_object_unref(in);
  return total;
}

// 2,000 streams of 50,000 bytes each in storages of 100, written by libgsf.
qv::TBytes LargeFile() {
  // The only initialisation of libgsf here. main fills Inputs first of all, so it has run before
  // any call of ReadGsf.
  gsf_init();
  const std::string path = std::filesystem::temp_directory_path().string() + "/qv_bench_cfb_large.cfb";
  GError* err = nullptr;
  GsfOutput* out = gsf_output_stdio_new(path.c_str(), &err);
  if (!out) return {};
  GsfOutfile* ole = gsf_outfile_msole_new(out);
  std::vector<uint8_t> data(50000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + i / 251);
  // 20 storages of 100 streams make 2,000 streams, and at 50,000 bytes each that is 100,000,000
  // bytes of content.
  for (int s = 0; s < 20; ++s) {
    GsfOutput* dir = gsf_outfile_new_child(ole, ("Storage" + std::to_string(s)).c_str(), TRUE);
    for (int k = 0; k < 100; ++k) {
      GsfOutput* st = gsf_outfile_new_child(GSF_OUTFILE(dir), ("Stream" + std::to_string(k)).c_str(), FALSE);
      // Changes the first byte so that the streams of one storage differ from each other.
      data[0] = uint8_t(k);
      gsf_output_write(st, data.size(), data.data());
      // Outputs are closed from the inside out: the stream, then its storage, then the container
      // and last the file beneath it.
      gsf_output_close(st);
      g_object_unref(st);
    }
    gsf_output_close(dir);
    g_object_unref(dir);
  }
  gsf_output_close(GSF_OUTPUT(ole));
  g_object_unref(ole);
  gsf_output_close(out);
  g_object_unref(out);
  qv::TBytes b = rtl::ReadAllBytes(rtl::UTF8ToUTF16(path));
  // The bytes are in memory by now, so the temporary file is no longer needed.
  std::filesystem::remove(path);
  return b;
}
#endif

// Filled on the first call and unchanged afterwards; main registers benchmarks with pointers to
// the elements, which a later insertion could invalidate.
std::vector<TInput>& Inputs() {
  static std::vector<TInput> inputs = [] {
    std::vector<TInput> v;
    const char* env = std::getenv("QV_CORPUS");
    if (env) {
      for (const char* folder : {"doc", "xls", "ppt", "msg"}) {
        const std::filesystem::path dir = std::filesystem::path(env) / folder;
        if (!std::filesystem::is_directory(dir)) continue;
        std::vector<std::filesystem::path> files;
        for (const auto& f : std::filesystem::directory_iterator(dir)) files.push_back(f.path());
        // The directory iterator gives no fixed order; sorting keeps the table's rows comparable
        // between runs.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
          qv::TBytes b = rtl::ReadAllBytes(rtl::UTF8ToUTF16(f.string()));
          // Skips files that lack the compound-file signature whatever their extension says. The
          // length is tested first, so the comparison does not run past a short file.
          if (b.size() < 512 || std::memcmp(b.data(), "\xD0\xCF\x11\xE0", 4) != 0) continue;
          try {
            // A trial read drops files our reader throws on, because the timed runs have no
            // handler and an exception there would end the program.
            ReadOurs(b);
          } catch (const std::exception&) {
            continue;
          }
          v.push_back({std::string(folder) + "/" + f.filename().string(), std::move(b)});
        }
      }
    } else {
      std::fprintf(stderr, "no corpus (set QV_CORPUS): the corpus files are left out\n");
    }
#if QV_HAVE_GSF
    qv::TBytes large = LargeFile();
    if (!large.empty()) v.push_back({"large-2000-streams.cfb", std::move(large)});
#endif
    return v;
  }();
  return inputs;
}

// Average seconds per call over Reps calls. Both readers go through this one function, so the loop
// and clock overhead is the same for each.
double Seconds(int64_t (*F)(const qv::TBytes&), const qv::TBytes& B, int Reps) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < Reps; ++i) benchmark::DoNotOptimize(F(B));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / Reps;
}

void PrintRatios() {
#if QV_HAVE_GSF
  std::printf("%-60s %12s %12s %7s\n", "file (one thread, alternating rounds)", "ours ms", "libgsf ms", "ratio");
  double sumOurs = 0, sumGsf = 0, worst = 0;
  for (const TInput& in : Inputs()) {
    // Above 8,388,608 bytes three repetitions are enough; small files take microseconds to
    // milliseconds and are repeated 200 times to stand out from the clock's resolution.
    const int reps = in.Bytes.size() > (8u << 20) ? 3 : 200;
    double ours = 1e30, gsf = 1e30;
    for (int round = 0; round < 5; ++round) {
      ours = std::min(ours, Seconds(ReadOurs, in.Bytes, reps));
      gsf = std::min(gsf, Seconds(ReadGsf, in.Bytes, reps));
    }
    sumOurs += ours;
    sumGsf += gsf;
    // The worst ratio shows a single slow file that the total can hide, since the total divides
    // sums and large files dominate it: 1 ms against 2 and 100 ms against 100 give 0.99.
    worst = std::max(worst, ours / gsf);
    std::printf("%-60s %12.4f %12.4f %7.2f\n", in.Name.c_str(), ours * 1e3, gsf * 1e3, ours / gsf);
  }
  std::printf("%-60s %12.4f %12.4f %7.2f  (worst file %.2f)\n", "total", sumOurs * 1e3, sumGsf * 1e3,
              sumOurs / sumGsf, worst);
#else
  std::printf("libgsf-1-dev is not installed: no comparison\n");
#endif
}

// One body serves both readers, chosen by the gsf flag; in a build without libgsf the flag has no
// effect.
void BM_OpenWalkRead(benchmark::State& state, const TInput* in, bool gsf) {
  for (auto _ : state) {
#if QV_HAVE_GSF
    benchmark::DoNotOptimize(gsf ? ReadGsf(in->Bytes) : ReadOurs(in->Bytes));
#else
    benchmark::DoNotOptimize(ReadOurs(in->Bytes));
#endif
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in->Bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  for (const TInput& in : Inputs()) {
    benchmark::RegisterBenchmark(("ours/" + in.Name).c_str(), BM_OpenWalkRead, &in, false);
#if QV_HAVE_GSF
    benchmark::RegisterBenchmark(("libgsf/" + in.Name).c_str(), BM_OpenWalkRead, &in, true);
#endif
  }
  benchmark::Initialize(&argc, argv);
  PrintRatios();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
