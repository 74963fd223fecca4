// The fax and JBIG2 images of the corpus PDFs, decoded through the stream filter chain and
// written as PBM bitmaps, beside `pdfimages` (poppler-utils, which writes PBM for bilevel
// images) of the pages that hold them (from its own -list, read before timing), so that it
// writes no other picture. Files with MMR-coded or halftone JBIG2 regions, which we refuse, are
// left out of both sides. Rounds alternate between the programs; one thread throughout.
// "ratio" is pdfimages's time over ours (above 1: we are faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "formats/pdf/pdf_file_structure.h"

using namespace qv;

namespace {

namespace fs = std::filesystem;

TBytes ReadFile(const std::string& P) {
  std::ifstream In(P, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

bool IsBilevel(TPDFDictionary& D) {
  if (D.GetString(u"Subtype") != u"Image") return false;
  String F = D.GetString(u"Filter");
  return F.find(u"CCITTFaxDecode") != String::npos || F.find(u"JBIG2Decode") != String::npos;
}

// Decodes the file's bilevel images and writes each as a PBM file; the images written.
int WriteImages(const std::string& File, const fs::path& Dir) {
  TPDFFileStructure F(ReadFile(File));
  // Encrypted files need their password; none of the corpus's scans is encrypted.
  if (!F.Load() || F.EncryptTrailer) return 0;
  std::vector<int32_t> Numbers;
  for (const auto& [N, Where] : F.XRefMap) Numbers.push_back(N);
  int Written = 0;
  for (int32_t N : Numbers) {
    auto* I = dynamic_cast<TPDFIndirectObject*>(F.GetObject(N));
    auto* S = I ? dynamic_cast<TPDFStreamObject*>(I->Value.get()) : nullptr;
    if (!S || !S->Dictionary || !IsBilevel(*S->Dictionary)) continue;
    const TBytes& Rows = S->GetData();
    const int32_t W = S->Dictionary->GetInteger(u"Width", 0), H = S->Dictionary->GetInteger(u"Height", 0);
    if (Rows.empty() || W <= 0 || H <= 0) continue;
    const bool BlackIs1 = S->Dictionary->GetString(u"DecodeParms").find(u"BlackIs1 true") != String::npos;
    std::string Head = "P4\n" + std::to_string(W) + " " + std::to_string(H) + "\n";
    TBytes Out(Head.begin(), Head.end());
    Out.reserve(Out.size() + Rows.size());
    for (uint8_t b : Rows) Out.push_back(BlackIs1 ? b : uint8_t(~b));
    std::ofstream(Dir / ("img-" + std::to_string(N) + ".pbm"), std::ios::binary)
        .write(reinterpret_cast<const char*>(Out.data()), std::streamsize(Out.size()));
    ++Written;
  }
  return Written;
}

// The first and last page of the file's fax and JBIG2 images in pdfimages's listing.
std::string PeerPages(const std::string& File) {
  std::string List;
  FILE* P = popen(("pdfimages -list '" + File + "' 2>/dev/null").c_str(), "r");
  if (!P) return "";
  char Buf[4096];
  size_t n;
  while ((n = fread(Buf, 1, sizeof Buf, P)) > 0) List.append(Buf, n);
  pclose(P);
  int First = 0, Last = 0;
  std::istringstream Lines(List);
  for (std::string Line; std::getline(Lines, Line);) {
    std::istringstream W(Line);
    std::vector<std::string> F;
    for (std::string f; W >> f;) F.push_back(f);
    if (F.size() < 9 || (F[8] != "jbig2" && F[8] != "ccitt")) continue;
    int Page = std::atoi(F[0].c_str());
    if (!First || Page < First) First = Page;
    Last = std::max(Last, Page);
  }
  return First ? " -f " + std::to_string(First) + " -l " + std::to_string(Last) : "";
}

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> Files;
  const char* Corpus = std::getenv("QV_CORPUS");
  if (!Corpus || !fs::is_directory(std::string(Corpus) + "/pdf")) return Files;
  const fs::path Tmp = fs::temp_directory_path() / "qv_bench_bilevel_probe";
  fs::create_directories(Tmp);
  for (const auto& E : fs::directory_iterator(std::string(Corpus) + "/pdf")) {
    const std::string Name = E.path().filename().string();
    if (E.path().extension() != ".pdf" || Name == "bitmap-mmr.pdf" || Name == "bitmap-halftone.pdf") continue;
    if (WriteImages(E.path().string(), Tmp) > 0) Files.push_back(E.path().string());
  }
  fs::remove_all(Tmp);
  return Files;
}

void BM_PdfBilevelImagesBesidePdfimages(benchmark::State& State) {
  const std::vector<std::string> Files = CorpusFiles();
  if (Files.empty() || std::system("pdfimages -v >/dev/null 2>&1") != 0) {
    State.SkipWithError("corpus (QV_CORPUS) or pdfimages missing");
    return;
  }
  const fs::path Tmp = fs::temp_directory_path() / "qv_bench_bilevel";
  fs::create_directories(Tmp / "ours");
  fs::create_directories(Tmp / "peer");
  std::vector<std::string> Pages;
  for (const std::string& F : Files) Pages.push_back(PeerPages(F));
  using Clock = std::chrono::steady_clock;
  double Ours = 0, Peer = 0;
  int Images = 0;
  for (auto _ : State) {
    Images = 0;
    auto t0 = Clock::now();
    for (const std::string& F : Files) Images += WriteImages(F, Tmp / "ours");
    auto t1 = Clock::now();
    for (size_t i = 0; i < Files.size(); ++i) {
      int rc = std::system(("pdfimages" + Pages[i] + " '" + Files[i] + "' '" + (Tmp / "peer").string() + "/f" + std::to_string(i) +
                            "' >/dev/null 2>&1")
                               .c_str());
      benchmark::DoNotOptimize(rc);
    }
    auto t2 = Clock::now();
    Ours += std::chrono::duration<double>(t1 - t0).count();
    Peer += std::chrono::duration<double>(t2 - t1).count();
  }
  fs::remove_all(Tmp);
  const double n = double(State.iterations());
  State.counters["ours_ms"] = 1000 * Ours / n;
  State.counters["pdfimages_ms"] = 1000 * Peer / n;
  State.counters["ratio"] = Ours > 0 ? Peer / Ours : 0;
  State.counters["files"] = double(Files.size());
  State.counters["images"] = double(Images);
  State.counters["threads"] = 1;
}
BENCHMARK(BM_PdfBilevelImagesBesidePdfimages)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
