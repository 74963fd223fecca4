// Styled node helpers: class hashes, counters, list marker texts and the selector search.
#include <gtest/gtest.h>

#include "css/styled_node.h"
#include "foundation/robin_hood_dictionary.h"
#include "styled_tree_fixture.h"

namespace qv {
namespace {

using test::TStyledTree;

// Gives gtest a printable form of the UTF-16 text, for comparisons with narrow literals and for
// failure messages.
std::string U8(StringView s) { return rtl::UTF16ToUTF8(s); }

TEST(ClassHashes, SplitOnlyWithMultiClass) {
  struct {
    const char16_t* Attr;
    bool Multi;
    std::vector<const char*> Expected;
  } cases[] = {
      {u"Big  red", true, {"big", "red"}},
      {u"Big  red", false, {"big  red"}},
      {u"  a b ", true, {"a", "b", ""}},
      {u"", true, {}},
  };
  // With the multi-class flag the attribute is split at blanks: leading blanks and runs of them
  // give no entry, but a trailing one does, so "  a b " ends with an empty class. Without the flag
  // the text stays whole, double blank included.
  for (auto& c : cases) {
    TStyledHTMLNode n(u"div");
    // The qualified call runs the version of THtmlNode. The flag is set by hand on the next line,
    // so the test table decides whether splitting is on.
    n.THtmlNode::SetAttribute(u"class", c.Attr);
    if (c.Multi) n.Flags.Include(efMultiClass);
    n.UpdateClassHashes();
    ASSERT_EQ(n.FClassHashes.size(), c.Expected.size()) << U8(c.Attr);
    for (size_t i = 0; i < c.Expected.size(); ++i) {
      const TCSSClassRec& r = n.FClassHashes[i];
      EXPECT_EQ(U8(r.s), c.Expected[i]);
      // An empty class has the fixed hash 0; HashChars is not called for it.
      EXPECT_EQ(uint32_t(r.hash), r.s.empty() ? 0u : HashChars(r.s.data(), int32_t(r.s.size())));
    }
  }
  TStyledHTMLNode bare(u"div");
  bare.UpdateClassHashes();
  EXPECT_TRUE(bare.FClassHashes.empty());
}

TEST(Counters, SetAndIncrementInScope) {
  TStyledTree t(u"<div id=a><p id=b>x</p><p id=c><i id=d>y</i></p></div><p id=e>z</p>");
  TStyledHTMLNode* a = t.Get(u"a");
  TStyledHTMLNode* b = t.Get(u"b");
  b->SetCounter(u"n", 1);
  EXPECT_TRUE(b->Flags.Contains(efHasCounters));
  // Cleared by hand, so the next check shows whether SetCounter sets the flag again for a name the
  // node already has.
  b->Flags.Exclude(efHasCounters);
  b->SetCounter(u"n", 2);
  EXPECT_FALSE(b->Flags.Contains(efHasCounters));  // an existing counter only changes its value
  a->SetCounter(u"m", 10);
  t.Get(u"d")->IncrementCounter(u"n");  // d, then its parent c, then c's preceding sibling b
  t.Get(u"d")->IncrementCounter(u"m");  // up to a
  t.Get(u"e")->IncrementCounter(u"m");  // e's preceding sibling a
  // No node in scope has this counter, so the increment does nothing and creates none: e's list
  // stays empty below.
  t.Get(u"e")->IncrementCounter(u"zz");
  EXPECT_EQ(b->Counters[0].Value, 3);
  // m starts at 10 and is raised once from d and once from e, which gives 12.
  EXPECT_EQ(a->Counters[0].Value, 12);
  EXPECT_TRUE(t.Get(u"e")->Counters.empty());
  b->SetCounter(u"n", INT32_MAX);
  // An increment at the upper limit leaves the value there; it does not wrap to a negative number.
  b->IncrementCounter(u"n");
  EXPECT_EQ(b->Counters[0].Value, INT32_MAX);
}

TEST(ListCounterText, Styles) {
  struct {
    TListStyleType Style;
    int32_t N;
    const char* Text;
  } cases[] = {
      {lstLowerAlpha, 1, "a"},     {lstLowerAlpha, 4, "d"},      {lstLowerAlpha, 26, "z"},
      {lstLowerAlpha, 27, "aa"},   {lstLowerLatin, 52, "az"},    {lstLowerAlpha, 53, "ba"},
      {lstLowerAlpha, 702, "zz"},  {lstLowerAlpha, 703, "aaa"},  {lstUpperAlpha, 28, "AB"},
      {lstUpperLatin, 26, "Z"},    {lstLowerAlpha, 0, "0"},      {lstUpperAlpha, -3, "-3"},
      {lstLowerAlpha, INT32_MAX, "fxshrxw"},
      {lstLowerRoman, 4, "iv"},    {lstUpperRoman, 1994, "MCMXCIV"}, {lstUpperRoman, 4000, "MMMM"},
      {lstUpperRoman, 0, ""},      {lstDecimal, 4, "4"},         {lstDisk, 4, "4"},
      {lstSquare, -2, "-2"},
  };
  // Letters count without a zero digit: 26 is "z", 27 is "aa", 702 is "zz" and 703 is "aaa". Zero
  // and negative numbers fall back to decimal, while Roman zero is empty. The bullet styles give
  // the decimal number too.
  for (auto& c : cases)
    EXPECT_EQ(U8(ListCounterText(c.Style, c.N)), c.Text) << int(c.Style) << " " << c.N;
}

TEST(FontSizeAttribute, Values) {
  struct {
    const char16_t* Value;
    int32_t Px;
  } cases[] = {{u"1", 10}, {u"3", 16}, {u"+1", 18}, {u"+4", 48}, {u"7", 48}, {u"9", 9},
               {u"0", 10}, {u"-1", 10}, {u"12pt", 12}, {u"xpt", 10}, {u"big", 10}, {u"", 10},
               {u"99999999999", 10}, {u"2147483647", 2147483647}, {u"+2147483647", 2147483647}};
  // A plus sign counts from size 3, so "+4" equals "7". Numbers above 7 are pixels, as "9" shows.
  // Zero, negative, unreadable and overflowing text gives 10, and adding to the largest integer
  // must not overflow.
  for (auto& c : cases) EXPECT_EQ(FontSizeFromAttr(c.Value), c.Px) << U8(c.Value);
}

TEST(SelectorSearch, CollectAndVisit) {
  TStyledTree t(u"<div id=top><p id=a class=m><b id=b class=m>x</b></p><p id=c class=m>y</p></div>");
  TStyledHTMLNode* top = t.Get(u"top");
  TJQueryProcessor q(u"p.m, b");
  ASSERT_NE(q.Section, nullptr);
  THtNodeList all(false, false);
  // Matches arrive in document order across both selectors of the group: a, b, c. With true as the
  // last argument the search ends at the first one.
  q.CollectMatches(top, all, false);
  ASSERT_EQ(all.Count(), 3);
  EXPECT_EQ(all.GetNode(1), t.Get(u"b"));
  THtNodeList first(false, false);
  q.CollectMatches(top, first, true);
  ASSERT_EQ(first.Count(), 1);
  EXPECT_EQ(first.GetNode(0), t.Get(u"a"));

  int32_t calls = 0;
  EXPECT_TRUE(q.VisitMatches(top, [&](THtNode*, bool&) { ++calls; }));
  EXPECT_EQ(calls, 3);
  calls = 0;
  // The flag turns false on the second call, which ends the walk and makes the result false. The
  // callback above leaves it alone, so that walk runs to the end and returns true.
  EXPECT_FALSE(q.VisitMatches(top, [&](THtNode*, bool& cont) { cont = ++calls < 2; }));
  EXPECT_EQ(calls, 2);

  TJQueryProcessor none(u"");
  THtNodeList empty(false, false);
  // A processor made from an empty selector text can still be searched with; it finds nothing.
  none.CollectMatches(top, empty, false);
  EXPECT_EQ(empty.Count(), 0);
}

}  // namespace
}  // namespace qv
