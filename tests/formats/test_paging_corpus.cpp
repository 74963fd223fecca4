// The pager's pages of real documents: every page of the corpus's HTML, DOCX and RTF files paged
// one by one (each page laid out only as far as it reaches) is the page of the same document
// laid out whole before its first page, call for call, and the page counts agree. The recorded
// pages are played onto the logging canvas and their coordinates compared to 0.01 px: boxes
// placed relative to where an earlier layout had put them differ in the last bits of a float.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "canvas/meta_canvas.h"
#include "../canvas/recording_canvas.h"
#include "canvas/meta_records.h"
#include "formats/engine.h"
#include "layout/document.h"
#include "layout/document_pager.h"
#include "rtl/exceptions.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

namespace fs = std::filesystem;

fs::path CorpusRoot() {
  const char* env = std::getenv("QV_CORPUS");
  return env ? fs::path(env) : fs::path(QV_SOURCE_DIR) / ".." / "shared" / "corpus";
}

// The corpus files compared: every HTML and DOCX file and the first RTF files, about thirty.
std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> r;
  const fs::path root = CorpusRoot();
  for (const auto& [folder, most] : {std::pair<const char*, size_t>{"html", 100}, {"docx", 100}, {"rtf", 4}}) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(root / folder, ec)) continue;
    for (const auto& e : fs::directory_iterator(root / folder, ec))
      if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    if (files.size() > most) files.resize(most);
    r.insert(r.end(), files.begin(), files.end());
  }
  return r;
}

struct TPages {
  std::vector<std::string> Calls;  // one text a page
  std::vector<std::pair<int32_t, int32_t>> Sizes;
  bool LaidOutWhole = false;
};

// The calls a recorded page makes, one a line, every coordinate rounded to 0.01.
std::string PageCalls(THtMetaList& Meta) {
  static const std::regex number("-?[0-9]+\\.[0-9]+(e-?[0-9]+)?");
  test::TRecCanvas c;
  test::RecLog().clear();
  Meta.Play(c, 1);
  std::string r;
  for (const std::string& l : test::RecLog()) {
    std::string line;
    auto at = l.cbegin();
    for (std::sregex_iterator m(l.begin(), l.end(), number), end; m != end; ++m) {
      line.append(at, l.cbegin() + m->position());
      char b[32];
      double v = std::round(std::stod(m->str()) * 100) / 100;
      std::snprintf(b, sizeof b, "%.2f", v == 0 ? 0.0 : v);
      line += b;
      at = l.cbegin() + m->position() + m->length();
    }
    line.append(at, l.cend());
    r += line + "\n";
  }
  test::RecLog().clear();
  return r;
}

// The first line where A and B differ, both versions.
std::string FirstDifference(const std::string& A, const std::string& B) {
  size_t i = 0;
  while (i < A.size() && i < B.size() && A[i] == B[i]) ++i;
  const size_t start = A.rfind('\n', i == 0 ? 0 : i - 1);
  const size_t from = start == std::string::npos ? 0 : start + 1;
  return A.substr(from, A.find('\n', from) - from) + " | " + B.substr(from, B.find('\n', from) - from);
}

TPages PageFile(const fs::path& File, bool WholeFirst) {
  std::unique_ptr<THtDocument> doc = OpenDocument(rtl::UTF8ToUTF16(File.string()));
  THtMetaCanvas meta;
  TDocumentPager pager(*doc);
  pager.LayOutWholeAfterPaging = false;
  pager.LayOutWholeFirst = WholeFirst;
  pager.GeneratePagesForPrint(meta, 0, 0, false);
  TPages r;
  r.LaidOutWhole = pager.LaidOutWholeFirst();
  for (int32_t i = 0; i < meta.GetPageCount(); ++i) {
    THtPageMeta* p = meta.MetaPage(i);
    r.Calls.push_back(p && p->Meta ? PageCalls(*p->Meta) : std::string());
    r.Sizes.emplace_back(p ? p->WidthPx : 0, p ? p->HeightPx : 0);
  }
  return r;
}

TEST(PagingCorpus, EveryPageLaidOutOnItsOwnIsThePageOfTheWholeLayout) {
  const std::vector<fs::path> files = CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  StartEngine();
  int32_t byPage = 0, compared = 0;
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.filename().string());
    TPages whole, pages;
    try {
      whole = PageFile(f, true);
    } catch (const rtl::Exception&) {
      continue;  // a file that does not open (encrypted) has no pages
    }
    pages = PageFile(f, false);
    ++compared;
    EXPECT_TRUE(whole.LaidOutWhole);
    if (!pages.LaidOutWhole) ++byPage;
    EXPECT_FALSE(whole.Calls.empty());
    EXPECT_EQ(pages.Calls.size(), whole.Calls.size());
    for (size_t k = 0; k < std::min(whole.Calls.size(), pages.Calls.size()); ++k) {
      EXPECT_EQ(pages.Sizes[k], whole.Sizes[k]) << "page " << k + 1;
      EXPECT_TRUE(pages.Calls[k] == whole.Calls[k])
          << "page " << k + 1 << " first differs at: " << FirstDifference(pages.Calls[k], whole.Calls[k]);
    }
  }
  // Most documents need no whole layout at all.
  EXPECT_GT(compared, 20);
  EXPECT_GT(byPage * 2, compared);
}

}  // namespace
