// The fax and JBIG2 images of the corpus PDFs, decoded through the stream filter chain and
// written as PBM bitmaps, beside `pdfimages` (poppler-utils, which writes PBM for bilevel
// images) of the pages that hold them (from its own -list, read before timing), so that it
// writes no other picture. Files with MMR-coded or halftone JBIG2 regions, which we refuse, are
// left out of both sides. Rounds alternate between the programs; one thread throughout.
// "ratio" is pdfimages's time over ours (above 1: we are faster). A second set is one scanned
// A4 page at 300 dpi as a Group 4 fax image: the first JBIG2 page of issue12963.pdf, decoded
// and coded again by the fax encoder of the tests, in a one-page PDF written here.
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

#include "../tests/formats/ccitt_encoder.h"
#include "formats/pdf/pdf_file_structure.h"
#include "pdf_bench_files.h"
#include "quick.h"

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

// A one-page PDF with the G4 image of Width x Height drawn over the page.
std::string WriteFaxPDF(const TBytes& G4, int32_t Width, int32_t Height, const fs::path& Out) {
  std::string Pdf = "%PDF-1.4\n";
  std::vector<size_t> At;
  auto Obj = [&](const std::string& Body) {
    At.push_back(Pdf.size());
    Pdf += std::to_string(At.size()) + " 0 obj\n" + Body + "\nendobj\n";
  };
  const std::string W = std::to_string(Width), H = std::to_string(Height);
  const std::string Content = "q 595 0 0 842 0 0 cm /Im1 Do Q";
  Obj("<< /Type /Catalog /Pages 2 0 R >>");
  Obj("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  Obj("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Im1 4 0 R >> >> "
      "/Contents 5 0 R >>");
  Obj("<< /Type /XObject /Subtype /Image /Width " + W + " /Height " + H +
      " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns " + W +
      " /Rows " + H + " >> /Length " + std::to_string(G4.size()) + " >>\nstream\n" + std::string(G4.begin(), G4.end()) +
      "\nendstream");
  Obj("<< /Length " + std::to_string(Content.size()) + " >>\nstream\n" + Content + "\nendstream");
  const size_t XRef = Pdf.size();
  Pdf += "xref\n0 " + std::to_string(At.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t Offset : At) {
    char Line[32];
    std::snprintf(Line, sizeof Line, "%010zu 00000 n \n", Offset);
    Pdf += Line;
  }
  Pdf += "trailer\n<< /Size " + std::to_string(At.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(XRef) +
         "\n%%EOF\n";
  std::ofstream(Out, std::ios::binary).write(Pdf.data(), std::streamsize(Pdf.size()));
  return Out.string();
}

// The fax page: the first JBIG2 page of issue12963.pdf coded as Group 4; empty when missing.
std::vector<std::string> FaxPage() {
  const char* Corpus = std::getenv("QV_CORPUS");
  if (!Corpus) return {};
  TPDFFileStructure F(ReadFile(std::string(Corpus) + "/pdf/issue12963.pdf"));
  if (!F.Load()) return {};
  auto* I = dynamic_cast<TPDFIndirectObject*>(F.GetObject(172));
  auto* S = I ? dynamic_cast<TPDFStreamObject*>(I->Value.get()) : nullptr;
  if (!S || !S->Dictionary) return {};
  const TBytes& Rows = S->GetData();
  const int32_t W = S->Dictionary->GetInteger(u"Width", 0), H = S->Dictionary->GetInteger(u"Height", 0);
  const size_t Stride = size_t(W + 7) / 8;
  if (W <= 0 || H <= 0 || Rows.size() != Stride * size_t(H)) return {};
  faxtest::TPicture P(size_t(H), std::vector<bool>(size_t(W), false));
  for (size_t y = 0; y < size_t(H); ++y)
    for (size_t x = 0; x < size_t(W); ++x) P[y][x] = !((Rows[y * Stride + x / 8] >> (7 - x % 8)) & 1);
  const fs::path Dir = fs::temp_directory_path() / "qv_bench_fax";
  fs::create_directories(Dir);
  return {WriteFaxPDF(faxtest::EncodeGroup4(P), W, H, Dir / "fax-page.pdf")};
}

void Compare(benchmark::State& State, const std::vector<std::string>& Files) {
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
  qvbench::PeerTimeCounters(State, Ours, Peer, "pdfimages");
  State.counters["ratio"] = Ours > 0 ? Peer / Ours : 0;
  State.counters["files"] = double(Files.size());
  State.counters["images"] = double(Images);
}
void BM_PdfBilevelImagesBesidePdfimages(benchmark::State& State) { Compare(State, CorpusFiles()); }
BENCHMARK(BM_PdfBilevelImagesBesidePdfimages)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(20));

void BM_PdfFaxPageBesidePdfimages(benchmark::State& State) { Compare(State, FaxPage()); }
BENCHMARK(BM_PdfFaxPageBesidePdfimages)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(20));

}  // namespace

BENCHMARK_MAIN();
