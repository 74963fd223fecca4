// The text of the corpus's books against pandoc's plain text of the same files (pandoc from
// Debian; the test is skipped without it): word F1 of the two texts, words compared in lower
// case. The books listed are those whose text both readers agree on; where the texts differ by
// design the books are not listed: list numbers pandoc writes, mathematics it renders (a
// superscript two for msup), the alternative text of pictures it writes, the sections marked as
// title pages that it drops (a book whose only chapter is one gives no text there), and in
// FictionBook the notes and comments bodies we write after the main one and the tables, link
// texts and unknown elements pandoc leaves out of sections.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../office/shell_command.h"
#include "book_test_support.h"
#include "formats/engine.h"
#include "rtl/strings.h"

namespace qv {
namespace {

// Letters and digits: ASCII ones, and every other character outside the blanks and punctuation
// blocks.
bool IsWordChar(char32_t C) {
  if (C < 0x80) return (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'_';
  if (C < 0xC0) return C == 0xAA || C == 0xB5 || C == 0xBA;
  return C != 0xD7 && C != 0xF7 && !(C >= 0x2000 && C <= 0x2BFF) && !(C >= 0x3000 && C <= 0x303F) &&
         !(C >= 0xFE30 && C <= 0xFE4F) && !(C >= 0xFF00 && C <= 0xFF0F);
}

std::map<std::u32string, int> Words(const std::string& UTF8) {
  std::map<std::u32string, int> words;
  std::u32string w;
  const String text = rtl::UTF8ToUTF16(UTF8);
  auto flush = [&] {
    if (!w.empty()) ++words[w];
    w.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (IsWordChar(c)) w += rtl::UnicodeToLower(c);
    else flush();
  }
  flush();
  return words;
}

double WordF1(const std::string& Ours, const std::string& Theirs) {
  const auto a = Words(Ours), b = Words(Theirs);
  int64_t na = 0, nb = 0, common = 0;
  for (const auto& [w, n] : a) {
    na += n;
    const auto it = b.find(w);
    if (it != b.end()) common += std::min(n, it->second);
  }
  for (const auto& [w, n] : b) nb += n;
  if (na == 0 || nb == 0 || common == 0) return 0;
  const double p = double(common) / double(na), r = double(common) / double(nb);
  return 2 * p * r / (p + r);
}

TEST(BookFidelity, TextAgainstPandoc) {
  if (qvtest::CorpusFiles("epub").empty()) GTEST_SKIP() << "no corpus (QV_CORPUS)";
  if (!qvtest::CommandSucceeds("pandoc --version")) GTEST_SKIP() << "pandoc is not installed";
  const char* books[] = {"epub/alice.epub",
                         "epub/cnt-svg-embedded.epub",
                         "epub/css-epub-writing-mode.epub",
                         "epub/fxl-layout-pre-paginated.epub",
                         "epub/minimal.epub",
                         "epub/ocf-filepath-utf8-valid.epub",
                         "epub/ocf-minimal-valid.epub",
                         "epub/pkg-spine-progression_rtl.epub",
                         "fb2/churchill_trial.fb2",
                         "fb2/minimal.fb2",
                         "fb2/non_standard_genres.fb2"};
  for (const char* book : books) {
    SCOPED_TRACE(book);
    const std::string path = qvtest::Corpus() + "/" + book;
    bool ok = false;
    const std::string theirs = qvtest::RunCommand("pandoc -t plain " + qvtest::ShellQuote(path), ok);
    ASSERT_TRUE(ok);
    const std::string ours = rtl::UTF16ToUTF8(ConvertFileToText(rtl::UTF8ToUTF16(path)));
    EXPECT_GE(WordF1(ours, theirs), 0.98);
  }
}

}  // namespace
}  // namespace qv
