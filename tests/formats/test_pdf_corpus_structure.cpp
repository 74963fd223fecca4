// Every PDF of the corpus loads, resolves every object its cross-reference lists and decodes
// every stream. Beside qpdf (when installed): the objects we resolve are the in-use entries of
// `qpdf --show-xref`, and every stream whose filters we decode holds exactly the bytes qpdf
// decodes (its JSON dump with the stream data in files). A copy whose startxref is damaged opens
// by the scan with the same objects. Encrypted files are only loaded until they can be decrypted.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "formats/pdf/pdf_file_structure.h"
#include "pdf_corpus_files.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

bool HaveQpdf() {
  static bool Have = std::system("qpdf --version >/dev/null 2>&1") == 0;
  return Have;
}

std::string Quoted(const std::string& S) { return "'" + S + "'"; }

bool AllFiltersOurs(TPDFDictionary& D) {
  String F = D.GetString(u"Filter");
  size_t At = 0;
  while (!F.empty() && At <= F.size()) {
    size_t Comma = F.find(u',', At);
    String Name = F.substr(At, Comma == String::npos ? String::npos : Comma - At);
    if (Name != u"FlateDecode" && Name != u"Fl" && Name != u"LZWDecode" && Name != u"LZW" && Name != u"ASCII85Decode" &&
        Name != u"A85" && Name != u"ASCIIHexDecode" && Name != u"AHx" && Name != u"RunLengthDecode" && Name != u"RL")
      return false;
    if (Comma == String::npos) break;
    At = Comma + 1;
  }
  return true;
}

// Loads one file, resolves and decodes everything and compares with qpdf; the number of
// streams compared.
int CheckFile(const fs::path& File, const fs::path& Tmp) {
  SCOPED_TRACE(File.filename().string());
  int Compared = 0;
  TPDFFileStructure F(ReadFile(File));
  EXPECT_TRUE(F.Load());
  EXPECT_NE(F.RootTrailer, nullptr);
  // Encrypted files wait for their decryption: their object streams cannot be read yet.
  if (F.EncryptTrailer) return 0;
  std::vector<int32_t> Listed;
  for (const auto& [N, Where] : F.XRefMap) Listed.push_back(N);
  std::set<int32_t> Ours;
  for (int32_t N : Listed)
    if (F.GetObject(N)) Ours.insert(N);
  // Every stream decodes.
  for (int32_t N : Ours) {
    auto* I = dynamic_cast<TPDFIndirectObject*>(F.GetObject(N));
    if (auto* S = dynamic_cast<TPDFStreamObject*>(I->Value.get())) {
      EXPECT_NO_THROW(S->EnsureDecoded()) << N;
    }
  }
  // A copy whose startxref and last table keyword name no section opens by the scan, with every
  // object found.
  {
    TBytes Damaged = ReadFile(File);
    std::string Text(Damaged.begin(), Damaged.end());
    size_t At = Text.rfind("startxref");
    if (At != std::string::npos) {
      for (size_t k = At + 9; k < Damaged.size() && Damaged[k] != '%'; ++k)
        if (Damaged[k] >= '0' && Damaged[k] <= '9') Damaged[k] = '1';
      size_t Table = Text.rfind("\nxref", At);
      if (Table != std::string::npos) Damaged[Table + 4] = 'F';
      TPDFFileStructure G(Damaged);
      EXPECT_TRUE(G.Load());
      EXPECT_NE(G.RootTrailer, nullptr);
      for (int32_t N : Ours) {
        auto* A = dynamic_cast<TPDFIndirectObject*>(F.GetObject(N));
        auto* B = dynamic_cast<TPDFIndirectObject*>(G.GetObject(N));
        if (!B) {
          ADD_FAILURE() << "object " << N << " not found after the damage";
          continue;
        }
        EXPECT_TRUE(A->Value && B->Value ? typeid(*A->Value) == typeid(*B->Value) : !A->Value && !B->Value) << N;
      }
    }
  }
  if (!HaveQpdf()) return 0;
  std::string Out;
  EXPECT_TRUE(RunCommand("qpdf --show-xref " + Quoted(File.string()) + " 2>/dev/null", Out));
  std::set<int32_t> Theirs;
  size_t At = 0;
  while (At < Out.size()) {
    size_t Eol = Out.find('\n', At);
    std::string Line = Out.substr(At, Eol == std::string::npos ? std::string::npos : Eol - At);
    At = Eol == std::string::npos ? Out.size() : Eol + 1;
    if (Line.find("compressed;") != std::string::npos) Theirs.insert(int32_t(std::stol(Line)));
  }
  EXPECT_EQ(Ours, Theirs);
  fs::path Dir = Tmp / "streams";
  fs::remove_all(Dir);
  fs::create_directories(Dir);
  std::string Prefix = (Dir / "s").string();
  EXPECT_TRUE(RunCommand("qpdf --json=2 --json-key=qpdf --json-stream-data=file --decode-level=specialized "
                         "--json-stream-prefix=" + Quoted(Prefix) + " " + Quoted(File.string()) + " >/dev/null 2>&1",
                         Out));
  for (const auto& D : fs::directory_iterator(Dir)) {
    int32_t N = int32_t(std::stol(D.path().filename().string().substr(2)));
    auto* I = dynamic_cast<TPDFIndirectObject*>(F.GetObject(N));
    auto* S = I ? dynamic_cast<TPDFStreamObject*>(I->Value.get()) : nullptr;
    if (!S) {
      ADD_FAILURE() << "stream " << N << " not found";
      continue;
    }
    String Type = S->Dictionary->GetString(u"Type");
    if (Type == u"ObjStm" || Type == u"XRef" || !AllFiltersOurs(*S->Dictionary)) continue;
    EXPECT_TRUE(S->GetData() == ReadFile(D.path())) << "stream " << N;
    ++Compared;
  }
  return Compared;
}

TEST(PdfCorpusStructure, EveryFileResolvesAndDecodesLikeQpdf) {
  std::string Dir = CorpusDir();
  if (Dir.empty()) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  if (!HaveQpdf()) std::printf("qpdf not installed: loading only, no comparison\n");
  fs::path Tmp = fs::temp_directory_path() / ("qv_pdf_corpus_" + std::to_string(getpid()));
  fs::create_directories(Tmp);
  int Files = 0, Compared = 0;
  for (const auto& E : fs::directory_iterator(Dir)) {
    if (E.path().extension() != ".pdf") continue;
    ++Files;
    Compared += CheckFile(E.path(), Tmp);
    // The same objects in object streams, listed by a compressed and predicted
    // cross-reference stream.
    fs::path Packed = Tmp / ("packed_" + E.path().filename().string());
    std::string Out;
    if (HaveQpdf() && RunCommand("qpdf --object-streams=generate " + Quoted(E.path().string()) + " " +
                                     Quoted(Packed.string()) + " 2>/dev/null",
                                 Out))
      Compared += CheckFile(Packed, Tmp);
  }
  fs::remove_all(Tmp);
  std::printf("%d files, %d streams compared with qpdf\n", Files, Compared);
  EXPECT_GT(Files, 0);
  if (HaveQpdf()) {
    EXPECT_GT(Compared, 0);
  }
}

}  // namespace
}  // namespace qv
