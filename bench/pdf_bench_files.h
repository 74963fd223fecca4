// The large PDF the PDF benchmarks share: the corpus's tracemonkey.pdf 70 times (980 pages),
// written once by qpdf into a folder of the temporary directory.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/pdf/pdf_document.h"
#include "rtl/exceptions.h"

namespace qvbench {

// A PDF file of a benchmark and its page count.
struct TPdfFile {
  std::string Path;
  int32_t Pages = 0;
};

inline qv::TBytes ReadFileBytes(const std::string& P) {
  std::ifstream In(P, std::ios::binary);
  return qv::TBytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// The file's page count; 0 for a file that does not open without a password.
inline int32_t PdfPageCount(const std::string& Path) {
  try {
    qv::TPDFDocument D;
    D.LoadFromBytes(ReadFileBytes(Path));
    return D.PartCount();
  } catch (const rtl::Exception&) {
    return 0;
  }
}

// Every corpus PDF (QV_CORPUS/pdf) that opens without a password, with its page count.
inline std::vector<TPdfFile> CorpusPdfFiles() {
  namespace fs = std::filesystem;
  std::vector<TPdfFile> Files;
  const char* Corpus = std::getenv("QV_CORPUS");
  if (!Corpus || !fs::is_directory(std::string(Corpus) + "/pdf")) return Files;
  for (const auto& E : fs::directory_iterator(std::string(Corpus) + "/pdf")) {
    if (E.path().extension() != ".pdf") continue;
    TPdfFile F{E.path().string(), PdfPageCount(E.path().string())};
    if (F.Pages > 0) Files.push_back(F);
  }
  return Files;
}

// The file's path, or "" when the corpus (QV_CORPUS) or qpdf is missing. With ObjectStreams the
// objects are packed into object streams.
inline std::string Tracemonkey70(const std::string& Folder, bool ObjectStreams) {
  namespace fs = std::filesystem;
  const char* Corpus = std::getenv("QV_CORPUS");
  if (!Corpus) return std::string();
  const std::string Src = std::string(Corpus) + "/pdf/tracemonkey.pdf";
  if (!fs::exists(Src)) return std::string();
  const fs::path Dir = fs::temp_directory_path() / Folder;
  fs::create_directories(Dir);
  const std::string Out = (Dir / (ObjectStreams ? "tracemonkey70_objstm.pdf" : "tracemonkey70.pdf")).string();
  if (!fs::exists(Out)) {
    std::string Cmd = ObjectStreams ? "qpdf --empty --object-streams=generate --pages" : "qpdf --empty --pages";
    for (int I = 0; I < 70; ++I) Cmd += " '" + Src + "'";
    Cmd += " -- '" + Out + "' 2>/dev/null";
    if (std::system(Cmd.c_str()) != 0 && !fs::exists(Out)) return std::string();
  }
  return Out;
}

// The counters every PDF benchmark beside a peer program writes: the mean time of ours and of the
// peer per iteration in ms (PEER_ms), ours/PEER (ours/RATIONAME when given) for the ratio table,
// and the one thread both run on.
inline void PeerTimeCounters(benchmark::State& State, double Ours, double Peer, const std::string& PeerName,
                             const std::string& RatioName = std::string()) {
  const double N = double(State.iterations());
  State.counters["ours_ms"] = 1000 * Ours / N;
  State.counters[PeerName + "_ms"] = 1000 * Peer / N;
  State.counters["ours/" + (RatioName.empty() ? PeerName : RatioName)] = Peer > 0 ? Ours / Peer : 0;
  State.counters["threads"] = 1;
}

}  // namespace qvbench
