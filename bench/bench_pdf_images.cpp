// Every image XObject of the corpus PDFs (those of the pages' resources and of the forms they
// draw) decoded, masked and written as PNG in memory, beside `pdfimages -png` (poppler-utils) of
// the same files writing its PNG files. Rounds alternate between the two; one thread throughout.
// "ratio" is pdfimages' time over ours (above 1: we are faster).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "canvas/document_converter.h"
#include "formats/engine.h"
#include "formats/pdf/pdf_document.h"
#include "formats/pdf/pdf_image.h"
#include "rtl/exceptions.h"
#include "pdf_bench_files.h"
#include "quick.h"

using namespace qv;

namespace {

namespace fs = std::filesystem;

TBytes ReadFile(const std::string& P) {
  std::ifstream In(P, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> Files;
  const char* Corpus = std::getenv("QV_CORPUS");
  if (!Corpus || !fs::is_directory(std::string(Corpus) + "/pdf")) return Files;
  for (const auto& E : fs::directory_iterator(std::string(Corpus) + "/pdf")) {
    if (E.path().extension() != ".pdf") continue;
    try {
      TPDFDocument D;
      D.LoadFromBytes(ReadFile(E.path().string()));
      Files.push_back(E.path().string());
    } catch (const rtl::Exception&) {
      // a file that needs a password is left out
    }
  }
  std::sort(Files.begin(), Files.end());
  return Files;
}

// The image streams of a resource dictionary and of the forms it holds, each once.
void CollectImages(TPDFDictionary* Resources, std::set<TPDFStreamObject*>& Seen, std::vector<TPDFStreamObject*>& Out,
                   int Depth) {
  if (!Resources || Depth > 8) return;
  auto* X = dynamic_cast<TPDFDictionary*>(Resources->GetValue(u"XObject"));
  if (!X) return;
  for (int32_t i = 0; i < X->Count(); ++i) {
    auto* S = dynamic_cast<TPDFStreamObject*>(X->GetValue(X->Items(i).Key));
    if (!S || !S->Dictionary || !Seen.insert(S).second) continue;
    const String Type = S->Dictionary->GetString(u"Subtype");
    if (Type == u"Image")
      Out.push_back(S);
    else if (Type == u"Form")
      CollectImages(dynamic_cast<TPDFDictionary*>(S->Dictionary->GetValue(u"Resources")), Seen, Out, Depth + 1);
  }
}

// Decodes and encodes every image of the file; the number of PNG pictures made.
int64_t DecodeAll(const std::string& Path, int64_t& Bytes) {
  TPDFDocument D;
  D.LoadFromBytes(ReadFile(Path));
  std::set<TPDFStreamObject*> Seen;
  std::vector<TPDFStreamObject*> Streams;
  for (auto& P : D.Pages) CollectImages(P->GetResources(), Seen, Streams, 0);
  IHtImageConverter* Conv = THtDocumentConverter::ImageConverter().get();
  int64_t n = 0;
  for (TPDFStreamObject* S : Streams) {
    TPDFImage Image(S, nullptr, &D);
    Image.Decode();
    if (!Image.Decoded || !Image.Bitmap) continue;
    Image.ApplyMask(nullptr);
    if (Image.IsImageMask()) Image.Bitmap->ApplyColorMask(0xFF000000u);
    TBytes Png;
    if (Conv->EncodePNG(*Image.Bitmap, Png)) {
      ++n;
      Bytes += int64_t(Png.size());
    }
  }
  return n;
}

void BM_PdfImagesCorpusBesidePdfimages(benchmark::State& State) {
  const std::vector<std::string> Files = CorpusFiles();
  if (Files.empty() || std::system("pdfimages -v >/dev/null 2>&1") != 0) {
    State.SkipWithError("corpus (QV_CORPUS) or pdfimages missing");
    return;
  }
  StartEngine();
  const fs::path Dir = fs::temp_directory_path() / ("qv_bench_pdf_images_" + std::to_string(getpid()));
  fs::create_directories(Dir);
  using Clock = std::chrono::steady_clock;
  double Ours = 0, Peer = 0;
  int64_t Pictures = 0, Bytes = 0;
  for (auto _ : State) {
    Pictures = Bytes = 0;
    auto t0 = Clock::now();
    for (const std::string& F : Files) Pictures += DecodeAll(F, Bytes);
    auto t1 = Clock::now();
    for (const std::string& F : Files) {
      const int rc = std::system(("pdfimages -png '" + F + "' '" + (Dir / "p").string() + "' >/dev/null 2>&1").c_str());
      benchmark::DoNotOptimize(rc);
    }
    auto t2 = Clock::now();
    Ours += std::chrono::duration<double>(t1 - t0).count();
    Peer += std::chrono::duration<double>(t2 - t1).count();
  }
  fs::remove_all(Dir);
  qvbench::PeerTimeCounters(State, Ours, Peer, "pdfimages");
  State.counters["ratio"] = Ours > 0 ? Peer / Ours : 0;
  State.counters["files"] = double(Files.size());
  State.counters["pictures"] = double(Pictures);
  State.counters["png_bytes"] = double(Bytes);
}
BENCHMARK(BM_PdfImagesCorpusBesidePdfimages)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(5));

}  // namespace

BENCHMARK_MAIN();
