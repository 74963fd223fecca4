// The DOC footnote stories (their texts as stored and their reference positions) and the running
// header and footer blocks of each section.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "formats/word/doc_document.h"
#include "rtl/strings.h"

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

// A document of the main text "body\r" and the given header stories, six per section (even and
// odd header, even and odd footer, first header and first footer), one paragraph per "\r".
struct THeaderDoc {
  TWordDocument D;
  std::string Plc;
  explicit THeaderDoc(const std::vector<std::array<String, 6>>& Stories, size_t SectionCount = 0,
                      bool TitlePage = false) {
    String all = u"body\r";
    std::vector<int32_t> p(6, 0);
    String stories;
    for (const auto& sec : Stories)
      for (const String& s : sec) {
        p.push_back(int32_t(stories.size()));
        stories += s;
      }
    p.push_back(int32_t(stories.size()));
    all += stories;
    constexpr int32_t kFc = 1000;
    D.Text.AddBlock(kFc, kFc + int32_t(all.size()), 0, all, true, 0);
    D.Fib.fibRgLw[3] = 5;
    D.StyleIndexer = std::make_unique<TStyleIndexer>();
    auto* style = new TWordParaStyle();
    D.ParaStyles->Add(style);
    size_t from = 0;
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i] == u'\r') {
        D.Paras.push_back({kFc + int32_t(from), kFc + int32_t(i), style});
        from = i + 1;
      }
    D.CharRuns.push_back({kFc, kFc + int32_t(all.size()) - 1, style});
    TWordSection sec;
    sec.HeaderDistance = 20;
    sec.FooterDistance = 25;
    sec.Bottom = 60;
    sec.TitlePage = TitlePage;
    D.Sections.assign(SectionCount ? SectionCount : Stories.size(), sec);
    D.Margins.Left = 30;
    D.Margins.Right = 40;
    Plc = Le32s(p);
  }
  void Read() { D.ReadHeaderFooterTable(Bytes(Plc)); }
  std::vector<std::string> Blocks(THtHeaderFooterList& L) {
    std::vector<std::string> r;
    for (int32_t k = 0; k < L.Count(); ++k)
      r.push_back(rtl::UTF16ToUTF8(static_cast<TWordPageHeaderFooter*>(L[k])->AsHTML()));
    return r;
  }
};

const char* const kPad = "padding-left:30px;padding-right:40px;";

TEST(DocHeaders, AnOddHeaderAloneRunsOnEveryPage) {
  THeaderDoc h({{u"", u"Head\r", u"", u"", u"", u""}});
  h.Read();
  ASSERT_EQ(h.D.Headers.Count(), 1);
  EXPECT_EQ(static_cast<TWordPageHeaderFooter*>(h.D.Headers[0])->FPageType, hfpDefault);
  EXPECT_EQ(h.Blocks(h.D.Headers)[0],
            std::string("<div class=\"pageheader\" style=\"margin-top:20px;") + kPad + "\"><div>Head&nbsp;</div></div>");
  EXPECT_EQ(h.D.Footers.Count(), 0);
  EXPECT_FALSE(h.D.InFooter);
}

TEST(DocHeaders, TitlePageGivesFirstAndFollowingPages) {
  THeaderDoc h({{u"", u"Rest\r", u"", u"", u"First\r", u" \r\r"}}, 0, true);
  h.Read();
  const std::vector<std::string> b = h.Blocks(h.D.Headers);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].find("<div class=\"pageheader\" style=\" page:2+;margin-top:20px;"), 0u) << b[0];
  EXPECT_NE(b[0].find("Rest"), std::string::npos);
  EXPECT_EQ(b[1].find("<div class=\"pageheader\" style=\" page:1;margin-top:20px;"), 0u) << b[1];
  EXPECT_NE(b[1].find("First"), std::string::npos);
  // The first footer of marks and spaces is not rendered.
  EXPECT_EQ(h.D.Footers.Count(), 0);
  // Without a title page the first-page stories are not shown, and the default runs from page 1.
  THeaderDoc plain({{u"", u"Rest\r", u"", u"", u"First\r", u""}});
  plain.Read();
  ASSERT_EQ(plain.D.Headers.Count(), 1);
  EXPECT_EQ(plain.Blocks(plain.D.Headers)[0].find("style=\"margin-top"), 24u);
}

TEST(DocHeaders, FootersOfTheSecondSection) {
  const std::array<String, 6> none = {u"", u"", u"", u"", u"", u""};
  THeaderDoc h({none, {u"", u"", u"Even\r", u"Odd\r", u"", u""}});
  h.Read();
  const std::vector<std::string> b = h.Blocks(h.D.Footers);
  ASSERT_EQ(b.size(), 2u);
  const std::string tail = "margin-bottom:25px;min-height:60px;" + std::string(kPad);
  EXPECT_EQ(b[0].find("<div class=\"pagefooter\" style=\" page:2+;" + tail + "\"><div>Even"), 0u) << b[0];
  EXPECT_EQ(b[1].find("<div class=\"pagefooter\" style=\"page:0;" + tail + "\"><div>Odd"), 0u) << b[1];
  THeaderDoc d({none, {u"", u"", u"", u"Dflt\r", u"", u""}});
  d.Read();
  ASSERT_EQ(d.D.Footers.Count(), 1);
  EXPECT_EQ(d.Blocks(d.D.Footers)[0].find("style=\" page:2+;margin-bottom"), 24u);
}

TEST(DocHeaders, SectionsBeyondTheSectionTableAndShortTablesAreSkipped) {
  THeaderDoc h({{u"", u"One\r", u"", u"", u"", u""}, {u"", u"Two\r", u"", u"", u"", u""}}, 1);
  h.Read();
  ASSERT_EQ(h.D.Headers.Count(), 1);
  EXPECT_NE(h.Blocks(h.D.Headers)[0].find("One"), std::string::npos);
  // A table too short for a whole section gives nothing.
  THeaderDoc s({{u"", u"One\r", u"", u"", u"", u""}});
  s.Plc.resize(s.Plc.size() - 8);
  s.Read();
  EXPECT_EQ(s.D.Headers.Count(), 0);
}

TEST(DocHeaders, AFieldLeftOpenInAStoryEndsWithIt) {
  THeaderDoc h({{u"", u"\x13 PAGE \x14" u"1\r", u"", u"", u"", u""}});
  h.Read();
  ASSERT_EQ(h.D.Headers.Count(), 1);
  EXPECT_NE(h.Blocks(h.D.Headers)[0].find("<span>1"), std::string::npos) << h.Blocks(h.D.Headers)[0];
  EXPECT_TRUE(h.D.FieldStack.empty());
}

}  // namespace
}  // namespace qv
