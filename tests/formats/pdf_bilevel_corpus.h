// What the fax and JBIG2 tests share for the corpus: every image stream of a file whose filter
// is one of the bilevel codecs, decoded through the document's filter chain, beside the bitmap
// pdfimages (poppler-utils, when installed) writes of the same image.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "formats/pdf/pdf_file_structure.h"
#include "pdf_corpus_files.h"

namespace qv {

struct TBilevelImage {
  int32_t Object = 0;
  int32_t Width = 0, Height = 0;
  bool BlackIs1 = false;  // the samples' 1 bits are black (fax data with BlackIs1)
  bool Decoded = false;   // the chain gave the image's rows
  TBytes Rows;            // rows padded to whole bytes
};

// The images of File whose (last) filter contains Filter.
inline std::vector<TBilevelImage> BilevelImages(const std::filesystem::path& File, const std::u16string& Filter) {
  std::vector<TBilevelImage> Out;
  TPDFFileStructure F(ReadFile(File));
  // Encrypted files need their password first; none of the corpus's scans is encrypted.
  if (!F.Load() || F.EncryptTrailer) return Out;
  std::vector<int32_t> Numbers;
  for (const auto& [N, Where] : F.XRefMap) Numbers.push_back(N);
  for (int32_t N : Numbers) {
    auto* I = dynamic_cast<TPDFIndirectObject*>(F.GetObject(N));
    auto* S = I ? dynamic_cast<TPDFStreamObject*>(I->Value.get()) : nullptr;
    if (!S || !S->Dictionary || S->Dictionary->GetString(u"Subtype") != u"Image") continue;
    if (S->Dictionary->GetString(u"Filter").find(Filter) == std::u16string::npos) continue;
    TBilevelImage B;
    B.Object = N;
    B.Width = S->Dictionary->GetInteger(u"Width", 0);
    B.Height = S->Dictionary->GetInteger(u"Height", 0);
    B.BlackIs1 = S->Dictionary->GetString(u"DecodeParms").find(u"BlackIs1 true") != std::u16string::npos;
    B.Rows = S->GetData();
    B.Decoded = !B.Rows.empty();
    Out.push_back(std::move(B));
  }
  return Out;
}

inline bool HavePdfimages() {
  static bool Have = std::system("pdfimages -v >/dev/null 2>&1") == 0;
  return Have;
}

// pdfimages's bitmaps of a file's images by object number (1 bits black), as rows padded to
// whole bytes; empty when pdfimages is missing.
inline std::map<int32_t, TBytes> PeerBitmaps(const std::filesystem::path& File, const std::filesystem::path& Tmp) {
  std::map<int32_t, TBytes> Out;
  if (!HavePdfimages()) return Out;
  std::string List;
  if (CommandStatus("pdfimages -list '" + File.string() + "'", List) != 0) return Out;
  std::filesystem::create_directories(Tmp);
  std::string Root = (Tmp / "img").string();
  std::string Ignored;
  if (CommandStatus("pdfimages '" + File.string() + "' '" + Root + "'", Ignored) != 0) return Out;
  std::istringstream Lines(List);
  std::string Line;
  int Index = 0;
  while (std::getline(Lines, Line)) {
    std::istringstream W(Line);
    std::vector<std::string> Fields;
    for (std::string f; W >> f;) Fields.push_back(f);
    if (Fields.size() < 12 || Fields[0] == "page" || Fields[0][0] == '-') continue;
    int32_t Object = std::atoi(Fields[10].c_str());
    char Name[32];
    std::snprintf(Name, sizeof Name, "-%03d.pbm", Index++);
    TBytes P = ReadFile(Root + Name);
    // A raw bitmap: "P4", width, height, one blank, then the rows.
    std::string Head(P.begin(), P.begin() + std::min<size_t>(P.size(), 64));
    std::istringstream H(Head);
    std::string Magic;
    int Width = 0, Height = 0;
    H >> Magic >> Width >> Height;
    if (Magic != "P4" || Width <= 0 || Height <= 0) continue;
    size_t Start = size_t(H.tellg()) + 1;
    size_t Size = size_t((Width + 7) / 8) * size_t(Height);
    if (Start + Size > P.size()) continue;
    Out[Object] = TBytes(P.begin() + std::ptrdiff_t(Start), P.begin() + std::ptrdiff_t(Start + Size));
  }
  return Out;
}

// The pixels of our rows (0 black, unless BlackIs1) that differ from the peer's (1 black).
inline int64_t DifferingPixels(const TBilevelImage& B, const TBytes& Peer) {
  const int64_t Stride = (int64_t(B.Width) + 7) / 8;
  if (int64_t(B.Rows.size()) != Stride * B.Height || int64_t(Peer.size()) != Stride * B.Height) return -1;
  int64_t Differ = 0;
  for (int64_t y = 0; y < B.Height; ++y)
    for (int64_t x = 0; x < B.Width; ++x) {
      int Ours = (B.Rows[size_t(y * Stride + x / 8)] >> (7 - x % 8)) & 1;
      int Theirs = (Peer[size_t(y * Stride + x / 8)] >> (7 - x % 8)) & 1;
      if ((B.BlackIs1 ? Ours : 1 - Ours) != Theirs) ++Differ;
    }
  return Differ;
}

// Every corpus image whose filter contains Filter decodes to rows of its size, except those of
// the Refused files, which have none, and equals pdfimages's bitmap when pdfimages is there.
inline void CheckBilevelCorpus(const std::u16string& Filter, const std::vector<std::string>& Refused) {
  const std::string Dir = CorpusDir();
  if (Dir.empty()) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  namespace fs = std::filesystem;
  const fs::path Tmp = fs::temp_directory_path() / ("qv_bilevel_" + std::to_string(::getpid()));
  int Compared = 0;
  for (const auto& E : fs::directory_iterator(Dir)) {
    if (E.path().extension() != ".pdf") continue;
    const std::string Name = E.path().filename().string();
    SCOPED_TRACE(Name);
    std::vector<TBilevelImage> Images = BilevelImages(E.path(), Filter);
    if (Images.empty()) continue;
    const bool IsRefused = std::find(Refused.begin(), Refused.end(), Name) != Refused.end();
    auto Peer = PeerBitmaps(E.path(), Tmp / Name);
    for (const auto& B : Images) {
      EXPECT_EQ(B.Decoded, !IsRefused) << B.Object;
      if (!B.Decoded) continue;
      EXPECT_EQ(int64_t(B.Rows.size()), (int64_t(B.Width) + 7) / 8 * B.Height) << B.Object;
      if (!Peer.count(B.Object)) continue;
      EXPECT_EQ(DifferingPixels(B, Peer[B.Object]), 0) << B.Object;
      ++Compared;
    }
  }
  fs::remove_all(Tmp);
  if (HavePdfimages()) {
    EXPECT_GT(Compared, 0);
  }
}

}  // namespace qv
