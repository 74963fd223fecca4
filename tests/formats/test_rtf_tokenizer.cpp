#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/word/rtf_tokenizer.h"

namespace qv {
namespace {

// The defaulted comparison lets a test compare a whole token list at once.
struct TTok {
  TRTFTokenType Type;
  String Token;
  int64_t Param;
  bool operator==(const TTok&) const = default;
};

std::vector<TTok> Tokens(const std::string& S, int32_t CodePage = 0) {
  TRTFTokenizer t(reinterpret_cast<const uint8_t*>(S.data()), S.size());
  t.CodePage = CodePage;
  std::vector<TTok> r;
  while (t.NextToken()) {
    // Param is read for control words alone; other tokens get -1. A control word without a number
    // also gives -1, as \par does.
    r.push_back({t.TokenType, t.Token, t.TokenType == rtControlword ? t.Param : -1});
    if (t.TokenType == rtControlword && t.Token == u"uc") t.SkipCount = int32_t(t.Param);
  }
  EXPECT_TRUE(t.AtEnd);
  return r;
}

// CodePage 0 stands for none given.
String Texts(const std::string& S, int32_t CodePage = 0) {
  String r;
  for (const TTok& t : Tokens(S, CodePage))
    if (t.Type == rtString || t.Type == rtUString) r += t.Token;
  return r;
}

// A semicolon is a token of its own only where a token begins, as after a brace; inside running
// text it stays part of the string.
TEST(RTFTokenizer, SemicolonInsideTextAndAtTokenStart) {
  EXPECT_EQ(Tokens("{\\rtf1 a;b}"), (std::vector<TTok>{{rtGroupStart, u"{", -1},
                                                        {rtControlword, u"rtf", 1},
                                                        {rtString, u"a;b", -1},
                                                        {rtGroupEnd, u"}", -1}}));
  EXPECT_EQ(Tokens("}; x"),
            (std::vector<TTok>{{rtGroupEnd, u"}", -1}, {rtSemicolon, u";", -1}, {rtString, u" x", -1}}));
}

// One space after a control word is its delimiter and is swallowed. Saturation is symmetric, so
// the lowest value is -2147483647 and not one less.
TEST(RTFTokenizer, ControlWordsAndParameters) {
  EXPECT_EQ(Tokens("\\par next"), (std::vector<TTok>{{rtControlword, u"par", -1}, {rtString, u"next", -1}}));
  EXPECT_EQ(Tokens("\\b0 text"), (std::vector<TTok>{{rtControlword, u"b", 0}, {rtString, u"text", -1}}));
  EXPECT_EQ(Tokens("\\fs-4"), (std::vector<TTok>{{rtControlword, u"fs", -4}}));
  // Parameters saturate instead of overflowing.
  EXPECT_EQ(Tokens("\\fs99999999999999999999999"), (std::vector<TTok>{{rtControlword, u"fs", 2147483647}}));
  EXPECT_EQ(Tokens("\\fs-99999999999"), (std::vector<TTok>{{rtControlword, u"fs", -2147483647}}));
}

TEST(RTFTokenizer, HexEscapesInTheCodePage) {
  EXPECT_EQ(Texts("\\'e9", 1252), u"\u00e9");
  EXPECT_EQ(Texts("\\'E9", 1252), u"\u00e9");
  // A space after a hex escape is text, unlike the one after a control word.
  EXPECT_EQ(Texts("\\'41 \\'42", 1252), u"A B");
  // Without a code page escapes are read as Windows-1252, plain bytes as Latin-1.
  EXPECT_EQ(Texts("\\'80"), u"\u20ac");
  EXPECT_EQ(Texts("x\\'c1\\'e2", 1251), u"x\u0411\u0432");
  EXPECT_EQ(Tokens("\\'e9", 1252)[0].Type, rtUString);
}

TEST(RTFTokenizer, UnicodeAndFallbacks) {
  EXPECT_EQ(Texts("\\uc1\\u8364\\'80"), u"\u20ac");
  EXPECT_EQ(Texts("\\uc0\\u8364\\'80"), u"\u20ac\u20ac");
  EXPECT_EQ(Texts("\\u8364?"), u"\u20ac");
  EXPECT_EQ(Texts("\\u-3913?"), u"\uf0b7");
  EXPECT_EQ(Texts("\\u-99999999999?a"), String(1, Char(-2147483647 + 65536)) + u"a");
  // A huge skip count ends at the end of the data.
  EXPECT_EQ(Texts("\\uc1000000000 \\u8364 abc"), u"\u20ac");
}

TEST(RTFTokenizer, HtmlRtfContentDropped) {
  // Everything between \htmlrtf and \htmlrtf0 is swallowed, groups included.
  const auto t = Tokens("{\\*\\htmltag84 <b>}\\htmlrtf {\\b x}\\htmlrtf0 y");
  for (const TTok& k : t) EXPECT_NE(k.Token, u"b") << "the suppressed group was delivered";
  EXPECT_EQ(Texts("{\\*\\htmltag84 <b>}\\htmlrtf {\\b x}\\htmlrtf0 y"), u"<b>y");
  // Never closed: ends at the end of the data.
  EXPECT_EQ(Texts("a\\htmlrtf b{c}"), u"a");
}

// Inside running text the escapes are folded into the string, \- and \_ both as a plain hyphen. At
// the start of a token the same escapes come out as control symbols.
TEST(RTFTokenizer, EscapesInTextAgainstSymbols) {
  EXPECT_EQ(Tokens("a\\~b\\-c\\_d"), (std::vector<TTok>{{rtString, u"a\u00a0b-c-d", -1}}));
  EXPECT_EQ(Tokens("\\~\\-\\_"), (std::vector<TTok>{{rtControlSymbol, u"~", -1},
                                                    {rtControlSymbol, u"-", -1},
                                                    {rtControlSymbol, u"_", -1}}));
  EXPECT_EQ(Texts("a\r\nb\nc"), u"abc");
}

// Data may stop anywhere: an open group gives no closing token, and a lone backslash or an escape
// without digits disappears without a token.
TEST(RTFTokenizer, EndsOfData) {
  EXPECT_EQ(Tokens("{abc"), (std::vector<TTok>{{rtGroupStart, u"{", -1}, {rtString, u"abc", -1}}));
  EXPECT_EQ(Tokens("ab\\"), (std::vector<TTok>{{rtString, u"ab", -1}}));
  EXPECT_EQ(Texts("a\\'4"), u"a4");  // a lone digit stays text
  EXPECT_EQ(Texts("a\\'"), u"a");
}

}  // namespace
}  // namespace qv
