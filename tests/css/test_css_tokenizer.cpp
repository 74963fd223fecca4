/*
 * Feeds short texts to the CSS tokenizer and compares the types, names, numbers and positions of
 * the tokens with expected results. All but the end-of-text test go through Tokenize, which drives
 * NextToken to the end and collects copies, since the tokenizer refills its one Token member on
 * each call. Describe only builds the text shown on a failure. The end-of-text test calls
 * NextToken by hand, because its return value and Eof are two separate signals.
 */
#include <gtest/gtest.h>

#include <vector>

#include "css/css_tokenizer.h"

using namespace qv;

namespace {

// Every token of S, the trailing white-space token included.
std::vector<TCSSToken> Tokenize(const String& S, bool ReadNumbers = true) {
  TCSSTokenizer t(S, ReadNumbers);
  std::vector<TCSSToken> result;
  // The cap turns a tokenizer that stops advancing into a failed comparison instead of an endless
  // loop. It also cuts off any text of more than 10000 tokens.
  for (int guard = 0; guard < 10000; ++guard) {
    bool more = t.NextToken();
    // Eof has to be tested before the push: at the end Token still holds the previous token, which
    // would otherwise be listed twice.
    if (t.Eof) break;
    result.push_back(t.Token);
    // False without Eof means that the token just read is real but is the last one, so the loop
    // stops only after keeping it.
    if (!more) break;
  }
  return result;
}

// Name is the processed text: function names in lower case, escapes resolved, and quotes, comment
// marks, the url( ) wrapper and the # of a hash removed. The @ of an at-keyword stays.
struct TExpected {
  TCSSTokenType Type;
  String Name;
};

std::string Describe(const std::vector<TCSSToken>& tokens) {
  std::string s;
  for (const TCSSToken& t : tokens)
    s += rtl::UTF16ToUTF8(CSSTokenTypeNames.Name(t.CType)) + "[" + rtl::UTF16ToUTF8(t.Name) + "] ";
  return s;
}

struct TStreamCase {
  String Text;
  std::vector<TExpected> Tokens;
};

}  // namespace

TEST(CSSTokenizer, TokenStreams) {
  // Digits that form no number with a unit run on through hex digits only: 00ff00 stays whole,
  // 12xyz splits before x, and 1emx gives 1e and mx. In a quoted string a line feed is kept but a
  // carriage return ends the string, so the last quote of that case opens a new, empty one. A hex
  // escape takes the blank after it, which is why the escaped 41 followed by " B" is the single
  // name AB.
  const TStreamCase cases[] = {
      {u"rgb(", {{ctFunction, u"rgb"}, {ctOpenPar, u"("}}},
      {u"RGB(1)", {{ctFunction, u"rgb"}, {ctOpenPar, u"("}, {ctNumber, u"1"}, {ctClosePar, u")"}}},
      {u"url( a.png )", {{ctURI, u"a.png"}}},
      {u"URL('b c.png')", {{ctURI, u"b c.png"}}},
      {u"url()x", {{ctURI, u""}, {ctIdent, u"x"}}},
      {u"url(\"a\" junk) x", {{ctURI, u"a"}, {ctSpace, u" "}, {ctIdent, u"x"}}},
      {u"url(abc", {{ctURI, u"abc"}}},
      {u"1emx", {{ctIdent, u"1e"}, {ctIdent, u"mx"}}},
      {u"1cmx", {{ctIdent, u"1c"}, {ctIdent, u"mx"}}},
      {u"2e", {{ctIdent, u"2e"}}},
      {u"00ff00", {{ctIdent, u"00ff00"}}},
      {u"12xyz", {{ctIdent, u"12"}, {ctIdent, u"xyz"}}},
      {u"-x", {{ctIdent, u"-x"}}},
      {u". ", {{ctDelimiter, u"."}, {ctSpace, u" "}}},
      {u"\\41 B", {{ctIdent, u"AB"}}},
      {u"a\\:b", {{ctIdent, u"a:b"}}},
      {u"a\\\r\nb", {{ctIdent, u"ab"}}},
      {u"\\1F600", {{ctIdent, u"\U0001F600"}}},
      {u"\\FFFFFF", {{ctIdent, u"\uFFFD"}}},
      {u"\"a\\\"b\"", {{ctString, u"a\"b"}}},
      {u"'it''s'", {{ctString, u"it"}, {ctString, u"s"}}},
      {u"'\\41'", {{ctString, u"A"}}},
      {u"'a\nb'", {{ctString, u"a\nb"}}},
      {u"'a\rb'", {{ctString, u"a"}, {ctIdent, u"b"}, {ctString, u""}}},
      {u"'abc", {{ctString, u"abc"}}},
      {u"\u00E9", {{ctDelimiter, u"\u00E9"}}},
      {u"\u0436x", {{ctIdent, u"\u0436x"}}},
      {u"a\u00E9", {{ctIdent, u"a"}, {ctDelimiter, u"\u00E9"}}},
      {u"/* x */", {{ctComment, u" x "}}},
      {u"/**/a", {{ctComment, u""}, {ctIdent, u"a"}}},
      {u"/* abc", {{ctComment, u" abc"}}},
      {u"a/b", {{ctIdent, u"a"}, {ctSlash, u"/"}, {ctIdent, u"b"}}},
      {u"#fff @media", {{ctHash, u"fff"}, {ctSpace, u" "}, {ctAtKeyword, u"@media"}}},
      {u"{}():;,[]",
       {{ctBlockStart, u"{"}, {ctBlockEnd, u"}"}, {ctOpenPar, u"("}, {ctClosePar, u")"},
        {ctColon, u":"}, {ctSemicolon, u";"}, {ctComma, u","}, {ctOpenBr, u"["},
        {ctCloseBr, u"]"}}},
      {u"!+~", {{ctDelimiter, u"!"}, {ctDelimiter, u"+"}, {ctDelimiter, u"~"}}},
      {u"a\t\x01\nb", {{ctIdent, u"a"}, {ctSpace, u"\t\x01\n"}, {ctIdent, u"b"}}},
      {u"\\", {{ctSpace, u""}}},
  };
  for (const TStreamCase& c : cases) {
    std::vector<TCSSToken> got = Tokenize(c.Text);
    SCOPED_TRACE(rtl::UTF16ToUTF8(c.Text) + " -> " + Describe(got));
    // The sizes must agree before one index is used for both lists. A mismatch ends the whole
    // test, so later cases do not run.
    ASSERT_EQ(got.size(), c.Tokens.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].CType, c.Tokens[i].Type) << i;
      EXPECT_EQ(got[i].Name, c.Tokens[i].Name) << i;
      EXPECT_EQ(got[i].Flags, 0);
    }
  }
}

struct TNumberCase {
  String Text;
  TCSSTokenType Type;
  float Value;
  TMeasureUnit Unit;  // checked for percentages and dimensions
};

TEST(CSSTokenizer, NumbersAndUnits) {
  // The exponent is read before the unit, so 1e5px is 100000 px. 99e37 is 9.9e38, above the
  // largest float of about 3.4e38; it stays a ctNumber but its value is 0, as is that of the
  // 39-digit integer.
  const TNumberCase cases[] = {
      {u"12px", ctDimension, 12, muPX},      {u"1.5em", ctDimension, 1.5f, muEM},
      {u"10vmin", ctDimension, 10, muVH},    {u"3vw", ctDimension, 3, muVW},
      {u"2cm", ctDimension, 2, muCM},        {u"90deg", ctDimension, 90, muDeg},
      {u"2ex", ctDimension, 2, muEX},        {u"1in", ctDimension, 1, muIN},
      {u"4mm", ctDimension, 4, muMM},        {u"5ms", ctDimension, 5, muMS},
      {u"6pc", ctDimension, 6, muPC},        {u"7pt", ctDimension, 7, muPt},
      {u"8rem", ctDimension, 8, muREM},      {u"9s", ctDimension, 9, muS},
      {u"2sec", ctDimension, 2, muS},        {u"12PX", ctDimension, 12, muPX},
      {u"50%", ctPercentage, 50, muPercent}, {u"50 %", ctPercentage, 50, muPercent},
      {u"1e3", ctNumber, 1000, muPX},        {u"1e5px", ctDimension, 100000, muPX},
      {u"-.5", ctNumber, -0.5f, muPX},       {u".5", ctNumber, 0.5f, muPX},
      {u"-12", ctNumber, -12, muPX},         {u"99e37", ctNumber, 0, muPX},
      {u"123456789012345678901234567890123456789", ctNumber, 0, muPX},
  };
  for (const TNumberCase& c : cases) {
    std::vector<TCSSToken> got = Tokenize(c.Text);
    SCOPED_TRACE(rtl::UTF16ToUTF8(c.Text) + " -> " + Describe(got));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].CType, c.Type);
    // The name keeps the source text, unit and inner blank included: 12PX is not lowered although
    // its unit is recognised, and "50 %" is one token.
    EXPECT_EQ(got[0].Name, c.Text);
    EXPECT_FLOAT_EQ(got[0].AsFloat(), c.Value);
    if (c.Type != ctNumber) {
      EXPECT_EQ(got[0].MUnit, c.Unit);
    }
  }
}

TEST(CSSTokenizer, NumbersNotRead) {
  // With number reading off, the token types are still told apart but the values stay 0, and 10-5
  // comes back as one ctNumber.
  std::vector<TCSSToken> got = Tokenize(u"10-5 3px", false);
  ASSERT_EQ(got.size(), 3u) << Describe(got);
  EXPECT_EQ(got[0].CType, ctNumber);
  EXPECT_EQ(got[0].Name, u"10-5");
  EXPECT_EQ(got[0].AsFloat(), 0);
  EXPECT_EQ(got[2].CType, ctDimension);
  EXPECT_EQ(got[2].AsFloat(), 0);
}

TEST(CSSTokenizer, PositionsAreOneBased) {
  // "  a" skips the leading blanks at creation; positions still count them.
  std::vector<TCSSToken> got = Tokenize(u"  a {b:12px} /*c*/ 'd'");
  // End is inclusive and both ends count the delimiters that Name leaves out: the comment around c
  // covers 14 to 18, the quoted d 20 to 22.
  struct {
    TCSSTokenType Type;
    int32_t Start, End;
  } const expected[] = {{ctIdent, 3, 3},   {ctSpace, 4, 4},   {ctBlockStart, 5, 5},
                        {ctIdent, 6, 6},   {ctColon, 7, 7},   {ctDimension, 8, 11},
                        {ctBlockEnd, 12, 12}, {ctSpace, 13, 13}, {ctComment, 14, 18},
                        {ctSpace, 19, 19}, {ctString, 20, 22}};
  ASSERT_EQ(got.size(), std::size(expected)) << Describe(got);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].CType, expected[i].Type) << i;
    EXPECT_EQ(got[i].StartPos, expected[i].Start) << i;
    EXPECT_EQ(got[i].EndPos, expected[i].End) << i;
  }
}

// A caller that stops at the first false loses a trailing white-space token; only Eof tells that
// no token was delivered.
TEST(CSSTokenizer, EndOfText) {
  TCSSTokenizer t(u"a  ");
  ASSERT_TRUE(t.NextToken());
  EXPECT_EQ(t.Token.Name, u"a");
  // White space running to the end: false, but the token is there and Eof stays clear.
  EXPECT_FALSE(t.NextToken());
  EXPECT_FALSE(t.Eof);
  EXPECT_EQ(t.Token.CType, ctSpace);
  EXPECT_EQ(t.Token.Name, u"  ");
  EXPECT_FALSE(t.NextToken());
  EXPECT_TRUE(t.Eof);
  EXPECT_EQ(t.Token.CType, ctSpace);  // left unchanged
  EXPECT_FALSE(t.NextToken());
  EXPECT_TRUE(t.Eof);

  // The leading blanks are skipped at creation, so a blank text yields no token at all and Token
  // keeps its initial ctUnknown.
  TCSSTokenizer empty(u"   ");
  EXPECT_FALSE(empty.NextToken());
  EXPECT_TRUE(empty.Eof);
  EXPECT_EQ(empty.Token.CType, ctUnknown);
}

TEST(CSSTokenizer, ZeroCharacterEndsText) {
  String s = u"a b";
  // The zero is put in afterwards because a string built from a plain literal would already stop
  // at it.
  s[1] = 0;
  std::vector<TCSSToken> got = Tokenize(s);
  ASSERT_EQ(got.size(), 1u) << Describe(got);
  EXPECT_EQ(got[0].Name, u"a");
  String q = u"'ab";
  q.push_back(0);
  q += u"cd'";
  got = Tokenize(q);
  ASSERT_EQ(got.size(), 1u) << Describe(got);
  EXPECT_EQ(got[0].Name, u"ab");
}

// The comma and the string follow a dimension, so a value left behind in the reused Token would
// show up as a nonzero Color.
TEST(CSSTokenizer, NoFieldCarriesOverFromEarlierTokens) {
  std::vector<TCSSToken> got = Tokenize(u"10px,'s'");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].CType, ctComma);
  EXPECT_EQ(got[1].Color(), 0u);
  EXPECT_EQ(got[2].Color(), 0u);
  EXPECT_EQ(got[2].MUnit, muPX);
}
