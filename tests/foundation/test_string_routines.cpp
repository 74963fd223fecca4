/*
 * Checks the string helpers for searching, replacing, splitting, escaping and enum lookup, mostly
 * with tables that pair an input with its exact result. Many rows are edge cases: empty strings, a
 * pattern longer than the text, and characters on which two similar functions disagree. Two
 * helpers modify the caller's string in place, so those tests look at the string afterwards as
 * well as at what was returned or copied.
 */
#include "foundation/string_routines.h"

#include <gtest/gtest.h>

#include "foundation/object.h"

namespace qv {
namespace {

TEST(StringRoutinesTest, PrefixAndSuffix) {
  struct Case {
    String s, affix;
    bool starts, ends;
  };
  // An empty affix counts as a suffix but not as a prefix. The pair "abcdefgh" and "abcdefgX"
  // differs only in the last character, so a comparison that stopped early would be caught.
  const Case cases[] = {
      {u"abc", u"", false, true},      {u"ab", u"abc", false, false}, {u"abc", u"a", true, false},
      {u"abc", u"abc", true, true},    {u"abc", u"bc", false, true},  {u"abcdefgh", u"abcdefg", true, false},
      {u"abcdefgh", u"abcdefgX", false, false}, {u"Abc", u"a", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrStartsWith(c.s, c.affix), c.starts) << rtl::UTF16ToUTF8(c.s) << "/" << rtl::UTF16ToUTF8(c.affix);
    EXPECT_EQ(StrEndsWith(c.s, c.affix), c.ends) << rtl::UTF16ToUTF8(c.s) << "/" << rtl::UTF16ToUTF8(c.affix);
    // The 8-bit overload has to agree with the UTF-16 one on the same text.
    EXPECT_EQ(StrStartsWith(rtl::UTF16ToUTF8(c.s), rtl::UTF16ToUTF8(c.affix)), c.starts);
  }
}

TEST(StringRoutinesTest, PrintableForMessage) {
  struct Case {
    String In, Out;
  };
  // A backslash is left as it is, so the output is for reading and cannot be turned back into the
  // input. A surrogate is escaped only when it stands alone; a valid pair passes through.
  const Case cases[] = {
      {u"plain caf\u00e9 \\ text", u"plain caf\u00e9 \\ text"},
      {u"a\nb\rc\td", u"a\\nb\\rc\\td"},
      {String(u"\x01\x1F\x7F\x85") + Char(0), u"\\x01\\x1F\\x7F\\x85\\x00"},
      {u"\u2028\u2029", u"\\u2028\\u2029"},
      {u"pair \U0001F600", u"pair \U0001F600"},
      {String(u"lone ") + Char(0xD800) + u"x" + Char(0xDC00), u"lone \\uD800x\\uDC00"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintableForMessage(c.In), c.Out);
}

TEST(StringRoutinesTest, CharPos) {
  // Positions count from 1 and 0 means not found. The search begins at the third argument: from 3
  // in "abcb" it skips the b at 2 and finds the one at 4, and a start past the end finds nothing.
  EXPECT_EQ(CharPos(u'b', u"abcb", 3), 4);
  EXPECT_EQ(CharPos(u'b', u"ab", 3), 0);
  EXPECT_EQ(CharPos(u'b', u"abcb", 1), 2);
  EXPECT_EQ(CharPos(u'x', u"abcb", 1), 0);
  EXPECT_EQ(CharPos(u'a', u"", 1), 0);
}

TEST(StringRoutinesTest, MatchStrIsExact) {
  EXPECT_TRUE(MatchStr(u"b", {u"a", u"b"}));
  EXPECT_FALSE(MatchStr(u"B", {u"a", u"b"}));
  EXPECT_FALSE(MatchStr(u"", {}));
}

TEST(StringRoutinesTest, ReplaceCharLeavesSharedCopiesAlone) {
  String s = u"a.b.c";
  const String copy = s;
  // If both strings shared one buffer, writing the new characters straight into it would change
  // copy too.
  ReplaceChar(s, u'.', u'/');
  EXPECT_EQ(s, u"a/b/c");
  EXPECT_EQ(copy, u"a.b.c");
  ReplaceChar(s, u'x', u'y');
  EXPECT_EQ(s, u"a/b/c");
}

TEST(StringRoutinesTest, FastReplaceStr) {
  struct Case {
    String s, from, to, expected;
  };
  // Matches are taken from left to right and do not overlap: in "aaa" the first two letters become
  // b and the last a stays, giving "ba". An empty search string leaves the text unchanged.
  const Case cases[] = {
      {u"aaa", u"aa", u"b", u"ba"},     {u"abc", u"", u"x", u"abc"},      {u"ab", u"abc", u"x", u"ab"},
      {u"a b c", u" ", u"", u"abc"},     {u"x.y", u".", u",", u"x,y"},     {u"abab", u"ab", u"xyz", u"xyzxyz"},
      {u"hello", u"l", u"LL", u"heLLLLo"}, {u"nothing", u"zz", u"y", u"nothing"},
  };
  for (const Case& c : cases) EXPECT_EQ(FastReplaceStr(c.s, c.from, c.to), c.expected) << rtl::UTF16ToUTF8(c.s);
}

TEST(StringRoutinesTest, ExtractToken) {
  struct Case {
    String s;
    bool skip;
    String token, rest;
  };
  // With skip set, leading delimiters are dropped and the one that ends the token is consumed.
  // Without it, leading delimiters stay in the token and the ending one stays in the rest:
  // ",,ab,cd" splits into ",,ab" and ",cd". "a;b,c" shows that each character of the delimiter
  // string counts on its own.
  const Case cases[] = {
      {u",,ab,cd", true, u"ab", u"cd"},
      {u",,ab,cd", false, u",,ab", u",cd"},
      {u"ab", true, u"ab", u""},
      {u",,,", true, u"", u""},
      {u",,,", false, u",,,", u""},
      {u"", true, u"", u""},
      {u"a;b,c", true, u"a", u"b,c"},
  };
  for (const Case& c : cases) {
    // ExtractToken cuts the token off its argument, so it works on a copy and the table row stays
    // intact.
    String s = c.s;
    EXPECT_EQ(ExtractToken(s, u",;", c.skip), c.token) << rtl::UTF16ToUTF8(c.s) << c.skip;
    EXPECT_EQ(s, c.rest) << rtl::UTF16ToUTF8(c.s) << c.skip;
  }
  String s = u"abc";
  // With no delimiters the result is empty and the string keeps its text, so a loop that runs
  // until the string is empty would not end.
  EXPECT_EQ(ExtractToken(s, u"", true), u"");
  EXPECT_EQ(s, u"abc");
}

TEST(StringRoutinesTest, AppendDelimited) {
  String s;
  // The first append to an empty string adds no delimiter.
  AppendDelimited(s, u"a", u", ");
  AppendDelimited(s, u"b", u", ");
  EXPECT_EQ(s, u"a, b");
}

TEST(StringRoutinesTest, SplitWordsAtBlanksTabsAndLineBreaksOnly) {
  struct {
    String Text;
    std::vector<String> Words;
  } cases[] = {
      {u"", {}},
      {u" \t\r\n ", {}},
      {u"A4", {u"A4"}},
      {u"  210mm\t297mm\r\nlandscape ", {u"210mm", u"297mm", u"landscape"}},
      {u"a\u00A0b\x01c", {u"a\u00A0b\x01c"}},  // no-break spaces and controls belong to the word
  };
  for (const auto& c : cases) EXPECT_EQ(SplitWords(c.Text), c.Words) << rtl::UTF16ToUTF8(c.Text);
}

// The two functions are not interchangeable: IsBlankPChar accepts a no-break space but rejects the
// control character 0x01, and IsBlankString does the reverse. IsBlankPChar also takes a null
// pointer as blank.
TEST(StringRoutinesTest, BlankTestsDifferOnNoBreakSpaceAndControls) {
  const String nbsp = u"\u00A0\u00A0";
  EXPECT_TRUE(IsBlankPChar(nbsp.c_str()));
  EXPECT_FALSE(IsBlankString(nbsp));
  const String ctrl = u" \x01\t";
  EXPECT_TRUE(IsBlankString(ctrl));
  EXPECT_FALSE(IsBlankPChar(ctrl.c_str()));
  EXPECT_TRUE(IsBlankPChar(nullptr));
  EXPECT_TRUE(IsBlankString(u""));
  EXPECT_FALSE(IsBlankString(u" x"));
  EXPECT_TRUE(IsBlankPChar(u" \r\n\t"));
}

// The values number from 0 and serve as positions in DisplayNames, so both lists must keep the
// same order.
enum TDisplay : uint8_t { dsNone, dsInline, dsInlineBlock, dsTableRowGroup };
const char16_t* const DisplayNames[] = {u"dsNone", u"dsInline", u"dsInlineBlock", u"dsTableRowGroup"};

TEST(StringRoutinesTest, TryStrToEnum) {
  const rtl::TEnumNames names(DisplayNames);
  struct Case {
    String s;
    int32_t value;
  };
  // The prefix "ds" is put before the text, hyphens are ignored and case does not matter, so
  // "inline-block" finds dsInlineBlock with value 2.
  const Case cases[] = {{u"inline-block", dsInlineBlock}, {u"INLINE-BLOCK", dsInlineBlock}, {u"none", dsNone},
                        {u"table-row-group", dsTableRowGroup}, {u"block", -1}, {u"", -1}};
  for (const Case& c : cases) {
    // Starting from 77, which no row expects, shows that a failed lookup writes -1 instead of
    // leaving the variable alone.
    int32_t v = 77;
    EXPECT_EQ(TryStrToEnum(u"ds", c.s, names, v), c.value >= 0) << rtl::UTF16ToUTF8(c.s);
    EXPECT_EQ(v, c.value);
  }
  int32_t v = 0;
  EXPECT_FALSE(TryStrToEnum(u"ds", String(300, u'a'), names, v));
  EXPECT_EQ(v, -1);
}

// Adds one to the caller's counter on destruction, so the counter has to outlive the object.
class Counted : public TObject {
 public:
  explicit Counted(int* n) : N(n) {}
  ~Counted() override { ++*N; }
  int* N;
};

TEST(StringRoutinesTest, FreeStringsObjectsFreesEveryObject) {
  int freed = 0;
  rtl::TStringList list;
  list.AddObject(u"a", new Counted(&freed));
  list.AddObject(u"b", nullptr);
  list.AddObject(u"c", new Counted(&freed));
  // The null object is passed over, and the three entries stay in the list, so their object
  // pointers must not be used afterwards.
  FreeStringsObjects(list);
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(list.Count(), 3);
}

}  // namespace
}  // namespace qv
