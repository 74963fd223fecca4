// Real pages of the corpus: everything selected, copied as text and as markup; the markup parses
// back to the same words as the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "layout/document.h"
#include "layout/selection.h"
#include "markup/html_node.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

// Splits at blanks, counting the no-break space (00A0) and the zero-width space (200B) among them.
// A run of separators yields no empty word, so text and markup may differ in spacing and still
// compare equal.
std::vector<String> Words(const String& S) {
  std::vector<String> r;
  String w;
  for (Char c : S) {
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == 0x00A0 || c == 0x200B) {
      if (!w.empty()) r.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) r.push_back(w);
  return r;
}

std::string Around(const std::vector<String>& W, size_t I) {
  std::string s;
  for (size_t k = I > 3 ? I - 3 : 0; k < std::min(W.size(), I + 4); ++k) s += rtl::UTF16ToUTF8(W[k]) + " ";
  return s;
}

}  // namespace

TEST(SelectionCorpus, CopiedMarkupHasTheWordsOfTheCopiedText) {
  const char* env = std::getenv("QV_CORPUS");
  std::filesystem::path dir = std::filesystem::path(env ? env : "") / "html";
  // With the variable unset, dir is the relative path "html", which might exist, so env is tested
  // as well.
  if (!env || !std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  int pages = 0;
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    if (f.path().extension() != ".html") continue;
    SCOPED_TRACE(f.path().filename().string());
    THtDocument doc;
    doc.LoadfromFile(rtl::UTF8ToUTF16(f.path().string()));
    doc.CalcSize(800, 600);
    doc.Selection->SelectAll();
    ASSERT_TRUE(doc.Selection->AllSelected());
    const String text = doc.GetSelectedText();
    const String html = doc.GetSelectedHTML();
    EXPECT_FALSE(text.empty());
    const std::vector<String> a = Words(text), b = Words(THtmlNode::HTMLtoText(html));
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    // A list that is only the beginning of the other also ends the loop, so both ends must be
    // reached.
    EXPECT_TRUE(i == a.size() && i == b.size())
        << "words " << a.size() << " vs " << b.size() << ", first difference at " << i << ": text [" << Around(a, i)
        << "] markup [" << Around(b, i) << "]";
    ++pages;
  }
  // A folder that holds no pages fails here instead of passing with nothing compared.
  EXPECT_GT(pages, 0);
}
