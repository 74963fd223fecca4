// Every font of every page of the corpus PDFs loads; where pdffonts (poppler-utils) is
// installed, each font's type, embedded flag and ToUnicode flag equal its line for that font.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "formats/pdf/pdf_fonts.h"
#include "formats/pdf/pdf_objects.h"
#include "pdf_corpus_files.h"
#include "pdf_document_fixture.h"
#include "rtl/strings.h"

namespace qv {
namespace {

// Loads the fonts of the corpus PDFs and checks them against a second reading of the same files by
// pdffonts. Our fonts and the peer's parsed table are both keyed by object number and joined on
// it, after TypeName puts our font into the peer's wording. Without a corpus directory both tests
// skip; without the peer only loading is checked. The passwords below are looked up by bare file
// name.
const std::map<std::string, std::string> Passwords = {
    {"issue3371.pdf", "ELXRTQWS"}, {"r4-aes-user-password.pdf", "asdfzxcv"}, {"r6-user-password.pdf", "asdfzxcv"}};

struct TFontLine {
  std::string Type;
  bool Embedded = false, ToUnicode = false;
};

// The cast gives null for a missing value and for one that is no stream, so both answer false.
bool OpenTypeProgram(const TPDFFont& F) {
  if (!F.FontDescriptor) return false;
  auto* S = dynamic_cast<TPDFStreamObject*>(F.FontDescriptor->GetValue(u"FontFile3"));
  return S && S->Dictionary && S->Dictionary->GetString(u"Subtype") == u"OpenType";
}

// The type as pdffonts names it.
std::string TypeName(const TPDFFont& F) {
  // Both flags need a loaded program, so an unembedded font gets the plain name. OT is tested
  // before CFF below: an OpenType wrapper around an ffCFF program is named (OT).
  const bool OT = F.FontProgram && OpenTypeProgram(F);
  const bool CFF = F.FontProgram && F.FontProgram->Format == ffCFF;
  switch (F.FontType) {
    case pfType0: {
      auto* T0 = dynamic_cast<const TPDFType0Font*>(&F);
      const String Sub = T0 && T0->DescendantFont ? T0->DescendantFont->GetString(u"Subtype") : String();
      if (Sub == u"CIDFontType2") return OT ? "CID TrueType (OT)" : "CID TrueType";
      return OT ? "CID Type 0C (OT)" : CFF ? "CID Type 0C" : "CID Type 0";
    }
    case pfType1:
      return OT ? "Type 1C (OT)" : CFF ? "Type 1C" : "Type 1";
    case pfType3:
      return "Type 3";
    default:
      return OT ? "TrueType (OT)" : "TrueType";
  }
}

// pdffonts's lines by object number; the columns are as wide as the dashes under the header.
std::map<int, TFontLine> PeerFonts(const std::string& Output) {
  std::map<int, TFontLine> Result;
  std::istringstream In(Output);
  std::string Line;
  // Start and width of each column; empty until the dashes are read, which is how header lines are
  // told from rows. "---- ---" gives (0,4) and (5,3).
  std::vector<std::pair<size_t, size_t>> Cols;
  while (std::getline(In, Line)) {
    if (Cols.empty()) {
      if (Line.rfind("----", 0) != 0) continue;
      for (size_t P = 0; P < Line.size();) {
        const size_t E = Line.find(' ', P);
        Cols.emplace_back(P, (E == std::string::npos ? Line.size() : E) - P);
        P = E == std::string::npos ? Line.size() : E + 1;
      }
      continue;
    }
    // Field reads up to column 6, and substr throws when its start lies past the end of the line,
    // so shorter lines are dropped first.
    if (Cols.size() < 7 || Line.size() < Cols[6].first) continue;
    auto Field = [&](size_t I) {
      std::string S = Line.substr(Cols[I].first, I + 1 < Cols.size() ? Cols[I].second : std::string::npos);
      while (!S.empty() && S.back() == ' ') S.pop_back();
      while (!S.empty() && S.front() == ' ') S.erase(S.begin());
      return S;
    };
    TFontLine F;
    F.Type = Field(1);
    F.Embedded = Field(3) == "yes";
    F.ToUnicode = Field(5) == "yes";
    // atoi stops at the blank after the object number: "12  0" is stored under 12, without the
    // generation.
    Result[std::atoi(Field(6).c_str())] = F;
  }
  return Result;
}

TEST(PdfFontCorpusTest, EveryPageFontLoadsAndMatchesPdffonts) {
  const std::string Dir = CorpusDir();
  if (Dir.empty()) {
    GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  }
  std::string Version;
  const bool Peer = CommandStatus("pdffonts -v 2>&1", Version) == 0 && Version.find("Poppler") != std::string::npos;
  int32_t Loaded = 0, Compared = 0;
  for (const auto& Entry : std::filesystem::directory_iterator(Dir)) {
    if (Entry.path().extension() != ".pdf") continue;
    const std::string Name = Entry.path().filename().string();
    SCOPED_TRACE(Name);
    auto Found = Passwords.find(Name);
    const std::string Password = Found == Passwords.end() ? "" : Found->second;
    auto Doc = LoadPdf(ReadFile(Entry.path()), rtl::UTF8ToUTF16(Password));
    // These pointers are used after the page's TPDFPageFonts is gone, so the fonts must outlive
    // it, and Doc must stay in scope. A font shared by several pages counts once.
    std::map<int, const TPDFFont*> Ours;
    for (auto& Page : Doc->Pages) {
      TPDFPageFonts Fonts;
      LoadPageFonts(*Doc, *Page->PageDict, Fonts);
      for (const String& E : Fonts.Errors) ADD_FAILURE() << rtl::UTF16ToUTF8(E);
      for (const TPDFFont* F : Fonts.Fonts) Ours[F->ObjectNumber] = F;
    }
    Loaded += int32_t(Ours.size());
    if (!Peer) continue;
    std::string Out;
    CommandStatus("pdffonts" + (Password.empty() ? "" : " -upw '" + Password + "'") + " '" + Entry.path().string() +
                      "' 2>/dev/null",
                  Out);
    // The peer's fonts drive the comparison; a font found only in Ours adds to Loaded alone.
    for (const auto& [Number, Line] : PeerFonts(Out)) {
      SCOPED_TRACE("object " + std::to_string(Number));
      auto It = Ours.find(Number);
      if (It == Ours.end()) {
        ADD_FAILURE() << "font not loaded";
        continue;
      }
      const TPDFFont& F = *It->second;
      EXPECT_EQ(TypeName(F), Line.Type);
      EXPECT_EQ(F.FontProgram != nullptr, Line.Embedded);
      // A font with a SystemFontMap counts as having no ToUnicode, even when ToUnicodeMap is set.
      EXPECT_EQ(F.ToUnicodeMap != nullptr && F.SystemFontMap == nullptr, Line.ToUnicode);
      ++Compared;
    }
  }
  RecordProperty("fonts", Loaded);
  RecordProperty("compared", Compared);
  // Without these minimums a directory with no PDFs would pass.
  EXPECT_GT(Loaded, 0);
  if (Peer) {
    EXPECT_GT(Compared, 0);
  }
}

// The Japanese font without a program reads its Shift-JIS codes as characters.
TEST(PdfFontCorpusTest, UnembeddedShiftJISFontGivesCharacters) {
  const std::string Dir = CorpusDir();
  if (Dir.empty()) {
    GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  }
  auto Doc = LoadPdf(ReadFile(std::filesystem::path(Dir) / "noembed-sjis.pdf"));
  ASSERT_FALSE(Doc->Pages.empty());
  TPDFPageFonts Fonts;
  LoadPageFonts(*Doc, *Doc->Pages[0]->PageDict, Fonts);
  ASSERT_EQ(Fonts.Fonts.size(), 1u);
  const TPDFFont& F = *Fonts.Fonts[0];
  EXPECT_EQ(F.CodeLength, 2);
  TPDFLine Line;
  // Two bytes make one code: 93 FA becomes U+65E5 and 96 7B becomes U+672C.
  F.DecodeText(TBytes{0x93, 0xFA, 0x96, 0x7B}, Line);  // "Japan" in Shift-JIS
  EXPECT_EQ(Line.Text(), u"\u65E5\u672C");
}

}  // namespace
}  // namespace qv
