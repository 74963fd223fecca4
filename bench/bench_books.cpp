// E-books converted to HTML against pandoc (pandoc from Debian, timed as a process: "pandoc -f
// epub|fb2 -t html FILE"): the corpus's alice.epub, churchill_trial.fb2 and _Test_1.fb2, and a
// 5 MB EPUB made here from alice.epub's chapters (the package with every chapter repeated under
// new names until the file holds 5 MB, entries stored). Ours is the registered converter over
// the file's bytes in memory, and beside it qvtool convert as a process, the peer's footing.
// Alternating rounds, one thread; the program prints the table with the ratios (below 1: ours
// is faster), then runs the Google Benchmark cases of our conversions.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/rtl/zip_writer.h"
#include "formats/ebook/epub_document.h"
#include "formats/ebook/fb2_document.h"
#include "markup/xml_node.h"
#include "rtl/files.h"
#include "rtl/stream.h"
#include "rtl/zip_file.h"

namespace {

// One book, held two ways: Path is what the pandoc and qvtool processes are given, Bytes is what
// the in-process conversion reads, so disk reads stay out of our timing. Format is the lower part
// of the name after its last dot; it serves both as pandoc's -f value and as the choice of
// converter in ConvertOurs.
struct TInput {
  std::string Name, Path, Format;
  qv::TBytes Bytes;
};

// Wraps the text in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Wall-clock seconds of one run of the command, and whether it exited with 0.
double RunSeconds(const std::string& Cmd, bool& Ok) {
  const auto t0 = std::chrono::steady_clock::now();
  // The command goes through the shell, so the time covers the start of the shell and the program
  // as well as the work itself. Output is discarded.
  const int status = std::system((Cmd + " >/dev/null 2>&1").c_str());
  Ok = status == 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string Corpus() {
  const char* env = std::getenv("QV_CORPUS");
  return env ? env : std::string(QV_SOURCE_DIR) + "/../shared/corpus";
}

std::string Str(const qv::TBytes& B) { return std::string(B.begin(), B.end()); }

// alice.epub's package with its chapters repeated until the archive holds TargetBytes.
std::string MakeLargeBook(const qv::TBytes& Alice, size_t TargetBytes) {
  // The archive is opened on this stream's address, so the stream is declared first and destroyed
  // last.
  rtl::TBytesStream source(Alice);
  qv::TZipFile zip;
  zip.Open(&source, rtl::zmRead);
  std::vector<qvtest::TZipEntryDesc> entries;
  std::string opfName, opf;
  for (int32_t i = 0; i < zip.FileCount(); ++i) {
    qv::TBytes b;
    zip.Read(i, b);
    const std::string name = rtl::UTF16ToUTF8(zip.FileName(i));
    // The package file is held back because its text still has to grow; the other entries are kept
    // as they were read.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".opf") == 0) {
      opfName = name;
      opf = Str(b);
    } else {
      entries.push_back({name, Str(b)});
    }
  }
  // For OEBPS/content.opf this gives OEBPS/. Without a slash rfind answers npos, adding 1 wraps to
  // 0, and the folder is empty.
  const std::string folder = opfName.substr(0, opfName.rfind('/') + 1);
  // The parsed tree is only read, to find the chapters. The additions go into the opf text further
  // down, which leaves the rest of the package byte for byte the same.
  qv::THtXMLNode package(rtl::UTF8ToUTF16(opf));
  qv::THtXMLNode* manifest = package.NodebyNameNS(u"manifest");
  qv::THtXMLNode* spine = package.NodebyNameNS(u"spine");
  struct TChapter {
    std::string Id, Href, Data;
  };
  std::vector<TChapter> chapters;
  // The null tests sit in the loop condition: a package without a manifest or a spine yields no
  // chapters, and the book is then written without copies.
  for (int32_t i = 0; manifest && spine && i < spine->Count(); ++i) {
    const qv::String idref = spine->GetNode(i)->GetAttribute(u"idref");
    qv::THtXMLNode* item = manifest->NodebyAttr(u"id", idref);
    if (!item) continue;
    const std::string href = rtl::UTF16ToUTF8(item->GetAttribute(u"href"));
    // An href is relative to the package's folder, hence the prefix. The chapter's data is copied,
    // not referenced, because entries grows later and may move its elements.
    for (const auto& e : entries)
      if (e.Name == folder + href) chapters.push_back({rtl::UTF16ToUTF8(idref), href, e.Data});
  }
  size_t total = opf.size();
  // A running estimate of the archive's size: each entry counts its data, its name twice and 76
  // bytes. The copies below are added by the same sum, while the growth of the package text is not
  // counted.
  for (const auto& e : entries) total += e.Data.size() + 2 * e.Name.size() + 76;
  std::string items, refs;
  // The size is tested between whole copies, so the last one may carry the estimate past the
  // target. With no chapters the total would never grow, so that case must end the loop at once.
  for (int copy = 1; total < TargetBytes && !chapters.empty(); ++copy)
    for (const TChapter& c : chapters) {
      // The copy stays in the folder of its original, so relative links inside the chapter keep
      // resolving: text/ch1.xhtml becomes text/copy2_ch1.xhtml in the second copy. A name without
      // a slash gets the prefix at its start.
      const size_t slash = c.Href.rfind('/') + 1;
      const std::string href = c.Href.substr(0, slash) + "copy" + std::to_string(copy) + "_" + c.Href.substr(slash);
      // The id takes the same prefix, as ids must be unique in the package and the itemref has to
      // name this copy and not the original.
      const std::string id = "copy" + std::to_string(copy) + "_" + c.Id;
      entries.push_back({folder + href, c.Data});
      items += "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"application/xhtml+xml\"/>";
      refs += "<itemref idref=\"" + id + "\"/>";
      total += c.Data.size() + 2 * (folder.size() + href.size()) + 76;
    }
  const size_t m = opf.rfind("</manifest>");
  if (m != std::string::npos) opf.insert(m, items);
  // Searched after the manifest has been filled, since that insertion shifts the positions behind
  // it.
  const size_t s = opf.rfind("</spine>");
  if (s != std::string::npos) opf.insert(s, refs);
  entries.push_back({opfName, opf});
  return qvtest::MakeZip(entries);
}

// Unset, empty and "0" all mean a full run.
bool Quick() {
  const char* q = std::getenv("QV_BENCH_QUICK");
  return q && *q && std::string(q) != "0";
}

// The rounds of the comparison with pandoc: $QV_BENCH_ROUNDS (1 in a quick run), else 3.
int Rounds() {
  // Text that is not a number gives 0 in atoi, so it falls back to 3 just as zero and negative
  // values do.
  const char* r = std::getenv("QV_BENCH_ROUNDS");
  return r && std::atoi(r) > 0 ? std::atoi(r) : 3;
}

// Built on the first call and not changed afterwards. The registered benchmarks keep pointers to
// its elements, so nothing may be added to or removed from the vector later.
std::vector<TInput>& Inputs() {
  static std::vector<TInput> inputs = [] {
    std::vector<TInput> v;
    const std::string dir = Corpus();
    for (const char* f : {"epub/alice.epub", "fb2/churchill_trial.fb2", "fb2/_Test_1.fb2"}) {
      const std::string path = dir + "/" + f;
      if (!std::filesystem::exists(path)) continue;
      const std::string name = std::filesystem::path(path).filename().string();
      v.push_back({name, path, name.substr(name.rfind('.') + 1), rtl::ReadAllBytes(rtl::UTF8ToUTF16(path))});
    }
    // The large book needs alice.epub, which is first in the list. If it was missing, the first
    // element is an FB2 file or there is none, and no large book is made.
    if (!v.empty() && v[0].Format == "epub") {
      // A quick run ($QV_BENCH_QUICK, scripts/bench.sh --quick) makes a 1 MB book.
      const int mb = Quick() ? 1 : 5;
      // The shift turns megabytes into bytes: 5 << 20 is 5,242,880.
      const std::string big = MakeLargeBook(v[0].Bytes, size_t(mb) << 20);
      // The process id keeps simultaneous runs apart. The fixed prefix is what main looks for when
      // it deletes the file, so the two must change together.
      const std::string path = "/tmp/qv_bench_books_" + std::to_string(getpid()) + ".epub";
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(big.data(), 1, big.size(), f);
        std::fclose(f);
        v.push_back({"alice x chapters, " + std::to_string(mb) + " MB.epub", path, "epub",
                     qv::TBytes(big.begin(), big.end())});
      }
    }
    return v;
  }();
  return inputs;
}

// Everything other than "epub" goes to the FB2 converter. The size is returned so that callers
// have a result to hand to DoNotOptimize.
size_t ConvertOurs(const TInput& In) {
  rtl::TPointerStream s(In.Bytes.data(), int64_t(In.Bytes.size()));
  if (In.Format == "epub") return qv::TEPUBConverterInt().StreamtoHTML(s, nullptr).size();
  return qv::TFB2ConverterInt().StreamtoHTML(s, nullptr).size();
}

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle two:
// 1, 2, 4, 9 gives 3.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void PrintRatios(const std::string& Qvtool) {
  bool peer = false;
  // Only the exit status matters here; it tells whether pandoc can be run.
  RunSeconds("pandoc --version", peer);
  const bool tool = std::filesystem::exists(Qvtool);
  std::printf("%-32s %10s %12s %10s %8s %8s\n", "file (one thread, alternating)", "ours ms", "qvtool ms", "pandoc ms",
              "ratio", "process");
  std::vector<double> ratios, processRatios;
  for (const TInput& in : Inputs()) {
    // Each side keeps its fastest round, starting from a value no real run reaches, because
    // disturbances from the system only make a run slower.
    double ours = 1e30, process = 1e30, theirs = 1e30;
    bool failed = false;
    for (int round = 0; round < Rounds(); ++round) {
      const auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(ConvertOurs(in));
      ours = std::min(ours, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      bool ok = false;
      if (tool) process = std::min(process, RunSeconds(ShellQuote(Qvtool) + " convert " + ShellQuote(in.Path) +
                                                           " -o /dev/null", ok));
      // After one failure pandoc is not tried again on this file, while our own rounds go on.
      if (!peer || failed) continue;
      const double t = RunSeconds("pandoc -f " + in.Format + " -t html " + ShellQuote(in.Path), ok);
      if (!ok) failed = true;
      else theirs = std::min(theirs, t);
    }
    if (!peer || failed) {
      std::printf("%-32s %10.3f %12s %10s  %s\n", in.Name.c_str(), ours * 1e3, "-", "-",
                  peer ? "pandoc fails on it" : "pandoc not installed");
      continue;
    }
    // Only files that pandoc converted enter the medians. As an example, 0.010 s against 0.200 s
    // adds 0.05.
    ratios.push_back(ours / theirs);
    if (tool) processRatios.push_back(process / theirs);
    // This tab-separated line carries seconds; the aligned row after it shows milliseconds.
    std::printf("RATIO\t%s\t%.6f\t%.6f\t%.4f\t-\n", in.Name.c_str(), ours, theirs, ours / theirs);
    std::printf("%-32s %10.3f %12.3f %10.3f %8.4f %8.4f\n", in.Name.c_str(), ours * 1e3, tool ? process * 1e3 : 0.0,
                theirs * 1e3, ours / theirs, tool ? process / theirs : 0.0);
  }
  if (!ratios.empty()) std::printf("median ours/pandoc books: %.4f\n", Median(ratios));
  if (!processRatios.empty()) std::printf("median ours/pandoc books as processes: %.4f\n", Median(processRatios));
}

void BM_Convert(benchmark::State& state, const TInput* in) {
  for (auto _ : state) benchmark::DoNotOptimize(ConvertOurs(*in));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in->Bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  // The path of qvtool is built from the folder of this executable, not from the current
  // directory.
  const std::string self = std::filesystem::absolute(argv[0]).parent_path().string();
  for (const TInput& in : Inputs()) benchmark::RegisterBenchmark(("ours/" + in.Name).c_str(), BM_Convert, &in);
  PrintRatios(self + "/../tools/qvtool/qvtool");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Searching backwards from position 0 is a test for the prefix, so only the generated book is
  // deleted and the corpus files stay.
  for (const TInput& in : Inputs())
    if (in.Path.rfind("/tmp/qv_bench_books_", 0) == 0) std::remove(in.Path.c_str());
  return 0;
}
