// The DOC footnote stories: their texts as stored and their reference positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/word/doc_document.h"

namespace qv {
namespace {

std::string Le32s(const std::vector<int32_t>& V, size_t Trailing = 0) {
  std::string s;
  for (int32_t v : V)
    for (int k = 0; k < 4; ++k) s.push_back(char(uint32_t(v) >> (8 * k)));
  s.append(Trailing, '\0');
  return s;
}

TWordBytes Bytes(const std::string& S) { return TWordBytes(reinterpret_cast<const uint8_t*>(S.data()), int64_t(S.size())); }

// Main text "ab\rcd\r" (6 characters) followed by the footnote stories.
struct TNotes {
  TWordDocument D;
  explicit TNotes(const String& Stories) {
    const String all = String(u"ab\rcd\r") + Stories;
    D.Text.AddBlock(1000, 1000 + int32_t(all.size()), 0, all, true, 0);
    D.Fib.fibRgLw[3] = 6;
  }
};

TEST(DocFootnotes, StoriesKeepTheirMarks) {
  TNotes n(u"\x02 one\r\x02 two\r\r");
  const std::string refs = Le32s({1, 4, 6}, 4), stories = Le32s({0, 6, 12, 13});
  n.D.ReadFootnoteTables(Bytes(refs), Bytes(stories));
  ASSERT_EQ(n.D.Footnotes.size(), 2u);
  EXPECT_EQ(n.D.Footnotes[0].RefCp, 1);
  EXPECT_EQ(n.D.Footnotes[0].Text, u"\x02 one\r");
  EXPECT_EQ(n.D.Footnotes[1].RefCp, 4);
  EXPECT_EQ(n.D.Footnotes[1].Text, u"\x02 two\r");
}

TEST(DocFootnotes, DamagedTables) {
  TNotes n(u"\x02 one\r\x02 two\r");
  // References running backwards are left out; stories missing from their table are empty,
  // those ending before they start too, and one past the text ends with it.
  const std::string refs = Le32s({3, 2, 5, 6, 7, 8}, 10), stories = Le32s({0, 100, 50, 6});
  n.D.ReadFootnoteTables(Bytes(refs), Bytes(stories));
  ASSERT_EQ(n.D.Footnotes.size(), 4u);
  EXPECT_EQ(n.D.Footnotes[0].RefCp, 3);
  EXPECT_EQ(n.D.Footnotes[0].Text, u"\x02 one\r\x02 two\r");
  EXPECT_EQ(n.D.Footnotes[1].RefCp, 5);
  EXPECT_EQ(n.D.Footnotes[1].Text, u"");
  EXPECT_EQ(n.D.Footnotes[2].RefCp, 6);
  EXPECT_EQ(n.D.Footnotes[3].RefCp, 7);
  EXPECT_EQ(n.D.Footnotes[3].Text, u"");
  TNotes empty(u"");
  empty.D.ReadFootnoteTables(Bytes(std::string(3, '\0')), Bytes(stories));
  EXPECT_TRUE(empty.D.Footnotes.empty());
}

}  // namespace
}  // namespace qv
