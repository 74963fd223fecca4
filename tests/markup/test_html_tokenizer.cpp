/*
 * Checks the lowest layer of markup reading, which cuts a text into tokens such as tag starts,
 * names, blanks, strings and raw script content. Most tests collect all tokens of a text through
 * one helper, which also insists that each token moves the cursor forward. Strings decode
 * character references, while script, style, comments and declarations each follow rules of their
 * own for where they end. XML mode keeps the case of names and raises an error where HTML mode
 * falls back to plain text. The last test feeds large and malformed input.
 */
#include "markup/html_tokenizer.h"

#include <gtest/gtest.h>

#include "foundation/robin_hood_dictionary.h"
#include "markup/node_tree.h"

namespace qv {
namespace {

using namespace std::string_literals;

// A token reduced to what the tests compare; the defaulted equality covers both kind and text.
struct Tok {
  THTMLTokenType type;
  String text;
  bool operator==(const Tok&) const = default;
};

// The test library uses this to print readable tokens when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Tok& t) {
  return os << rtl::UTF16ToUTF8(THTMLTokenTypeNames.Name(t.type)) << " \"" << rtl::UTF16ToUTF8(t.text) << "\"";
}

// For these kinds the text left in the tokenizer is not part of the result, so Tokens blanks it
// and the expected lists can use an empty string.
bool CarriesText(THTMLTokenType t) {
  return t != htTagStart && t != htTagEnd && t != htTagClose && t != htEq && t != htSpace;
}

// Every token of the text, strings allowed. Each token must move the cursor on.
std::vector<Tok> Tokens(const String& text, bool xml = false) {
  THTMLTokenizer tk(text, xml);
  tk.FXMLMode = xml;
  std::vector<Tok> r;
  // A token takes at least one character, so a working tokenizer stays below this count; one that
  // stands still is stopped and reported.
  size_t guard = text.size() + 2;
  while (tk.NextToken(true)) {
    EXPECT_GT(tk.FEndPos, tk.FStartPos);
    r.push_back({tk.FTokenType, CarriesText(tk.FTokenType) ? tk.FText : String()});
    if (--guard == 0) {
      ADD_FAILURE() << "tokenizer does not advance";
      break;
    }
  }
  return r;
}

// The decoded text of a text-only input.
String Text(const String& text) {
  // The decoded text may arrive in several tokens; joining them keeps the cases independent of
  // where it was split.
  std::vector<Tok> t = Tokens(text);
  String r;
  for (const Tok& k : t) {
    EXPECT_EQ(k.type, htString);
    r += k.text;
  }
  return r;
}

TEST(HtmlTokenizer, CharacterReferences) {
  struct Case { const char16_t* in; const char16_t* out; };
  // Numeric references need no ';': "&#65 x" gives "A x". Their digits stop at the first other
  // character, so "&#12ab;" yields 12, which is U+000C. A value that is negative or past the last
  // code point, 1114112 being 0x110000, becomes two blanks. Among the named ones here "&nbsp" is
  // accepted without its ';', while "&copy" is left as written.
  const Case cases[] = {
      {u"a &lt; b", u"a < b"},
      {u"&copy;", u"\u00A9"},
      {u"&copy", u"&copy"},  // named references need their ';'
      {u"&nosuchname;", u"&nosuchname;"},
      {u"&Amp;", u"&Amp;"},  // names are case-sensitive
      {u"&AMP;&amp;", u"&&"},
      {u"&#65;&#x42;", u"AB"},
      {u"&#128512;", u"\U0001F600"},
      {u"&#x1F600;", u"\U0001F600"},
      {u"&#1114112;", u"  "},  // beyond U+10FFFF
      {u"&#-5;", u"  "},
      {u"&nbsp", u"\u00A0"},
      {u"&nbsp;x", u"\u00A0x"},
      {u"&amp x", u"&amp x"},
      {u"&gt;&quot;", u">\""},
      {u"&hellip;", u"\u2026"},
      {u"&#12ab;x", u"\u000Cx"},  // the cursor moves past the ';' the look-ahead found
      {u"&#65 x", u"A x"},
      {u"& x", u"& x"},
      {u"x&", u"x&"},
      {u"&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;", u"&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.in), c.out) << rtl::UTF16ToUTF8(c.in);
}

// A reference may give neither U+0000 (every scanner reads it as the end of the text) nor a
// lone surrogate; both become U+FFFD.
TEST(HtmlTokenizer, ReferencesNeverGiveZeroOrLoneSurrogates) {
  // The upper-case X is not taken as a hexadecimal mark, so "&#X42;" has no digits and counts as
  // zero, as do the references with nothing behind them. 55296 is 0xD800 written in decimal.
  const char16_t* inputs[] = {u"&#0;", u"&#X42;", u"&#;", u"&#x;", u"&#xD800;", u"&#xDFFF;", u"&#55296;", u"&#"};
  for (const char16_t* in : inputs) EXPECT_EQ(Text(in), u"\uFFFD") << rtl::UTF16ToUTF8(in);
  // Inside a quoted value too, and the text after it survives.
  auto t = Tokens(u"<a b='x&#0;y'>z");
  ASSERT_GE(t.size(), 5u);
  EXPECT_EQ(t[5], (Tok{htString, u"x\uFFFDy"}));
}

TEST(HtmlTokenizer, LessThanThatStartsNoTag) {
  // Such a '<' begins a new string token, so the text is split in front of it.
  EXPECT_EQ(Tokens(u"3 <4"), (std::vector<Tok>{{htString, u"3 "}, {htString, u"<4"}}));
  try {
    Tokens(u"3 <4", true);
    ADD_FAILURE() << "no error in XML mode";
  } catch (const EHtmlParserException& e) {
    // The position is that of the character after '<', counted from 0 over the whole text: in "3
    // <4" the '4' stands at 3.
    EXPECT_EQ(e.Message(), u"Invalid tag name 4. Line 0 position 3");
  }
  try {
    Tokens(u"<a>\n\n <=", true);
    ADD_FAILURE() << "no error in XML mode";
  } catch (const EHtmlParserException& e) {
    EXPECT_EQ(e.Message(), u"Invalid tag name =. Line 2 position 7");
  }
  try {
    Tokens(u"<a>\r\n<\n", true);
    ADD_FAILURE() << "no error in XML mode";
  } catch (const EHtmlParserException& e) {
    // "\r\n" counts as one line break, and the offending newline itself is not counted yet, so the
    // line is 1. It is written escaped to keep the message on one line.
    EXPECT_EQ(e.Message(), u"Invalid tag name \\n. Line 1 position 6");
  }
  EXPECT_EQ(Tokens(u"x<"), (std::vector<Tok>{{htString, u"x"}, {htString, u"<"}}));
}

TEST(HtmlTokenizer, Tags) {
  using V = std::vector<Tok>;
  // Only the tag name is folded to lower case here; CLASS keeps its case, and the parser built on
  // top lowers attribute names.
  EXPECT_EQ(Tokens(u"<P CLASS=x>"), (V{{htTagStart, u""}, {htIdent, u"p"}, {htSpace, u""}, {htIdent, u"CLASS"},
                                      {htEq, u""}, {htIdent, u"x"}, {htTagEnd, u""}}));
  EXPECT_EQ(Tokens(u"<P>", true), (V{{htTagStart, u""}, {htIdent, u"P"}, {htTagEnd, u""}}));
  EXPECT_EQ(Tokens(u"<br/>"), (V{{htTagStart, u""}, {htIdent, u"br"}, {htTagClose, u""}, {htTagEnd, u""}}));
  // A '/' directly after '=' comes out as a token of its own, while a later one belongs to the
  // value. The caller has to join them again to get "/x/y".
  EXPECT_EQ(Tokens(u"<a href=/x/y>"), (V{{htTagStart, u""}, {htIdent, u"a"}, {htSpace, u""}, {htIdent, u"href"},
                                        {htEq, u""}, {htTagClose, u""}, {htIdent, u"x/y"}, {htTagEnd, u""}}));
  // Quoted values decode references, keep the other quote; unquoted ones keep them written out.
  EXPECT_EQ(Tokens(u"<a t=\"it's &amp;\" u=&amp;>"),
            (V{{htTagStart, u""}, {htIdent, u"a"}, {htSpace, u""}, {htIdent, u"t"}, {htEq, u""},
               {htString, u"it's &"}, {htSpace, u""}, {htIdent, u"u"}, {htEq, u""}, {htIdent, u"&amp;"},
               {htTagEnd, u""}}));
  // After '>' text follows; a run of several blanks carries its text.
  EXPECT_EQ(Tokens(u"<b  x>t</b>"),
            (V{{htTagStart, u""}, {htIdent, u"b"}, {htSpace, u""}, {htIdent, u"x"}, {htTagEnd, u""},
               {htString, u"t"}, {htTagStart, u""}, {htTagClose, u""}, {htIdent, u"b"}, {htTagEnd, u""}}));
}

TEST(HtmlTokenizer, NamesExpectedSkipQuotes) {
  THTMLTokenizer tk(u"<a \"name\"=1>", false);
  ASSERT_TRUE(tk.NextToken(true));
  // False says that a name is expected, so the quotes are skipped and the word inside them is an
  // identifier, not a string.
  ASSERT_TRUE(tk.NextToken(false));
  ASSERT_TRUE(tk.NextToken(false));
  EXPECT_EQ(tk.FTokenType, htSpace);
  ASSERT_TRUE(tk.NextToken(false));
  EXPECT_EQ(tk.FTokenType, htIdent);
  EXPECT_EQ(tk.FText, u"name");
}

TEST(HtmlTokenizer, ScriptAndStyle) {
  using V = std::vector<Tok>;
  // The raw content follows the tag name directly: no htTagEnd is reported for the '>' of a script
  // start tag, as it is for other tags.
  EXPECT_EQ(Tokens(u"<script>if (a<b) x();</script>"),
            (V{{htTagStart, u""}, {htIdent, u"script"}, {htScript, u"if (a<b) x();"}, {htTagStart, u""},
               {htTagClose, u""}, {htIdent, u"script"}, {htTagEnd, u""}}));
  auto raw = [](const String& in) {
    for (const Tok& t : Tokens(in))
      if (t.type == htScript || t.type == htStyle) return t.text;
    // Differs from an empty text, so a missing token is not mistaken for empty content.
    return String(u"(none)");
  };
  // Script text is trimmed before the comment marks are removed, which is why the blank after
  // "<!--" survives here and the blanks around "x" in the next case do not.
  EXPECT_EQ(raw(u"<script><!-- code //--></script>"), u" code //");
  EXPECT_EQ(raw(u"<SCRIPT>\n  x  \n</ScRiPt>"), u"x");
  EXPECT_EQ(raw(u"<script><!--a</script>"), u"");  // fewer than three characters remain
  EXPECT_EQ(raw(u"<script>never closed"), u"never closed");
  EXPECT_EQ(raw(u"<style><!-- p {} --></style>"), u" p {} ");
  // In a style element the marks are removed wherever they stand, and what was between them is
  // kept.
  EXPECT_EQ(raw(u"<style> a<!--b-->c<!--d--> </style>"), u" abcd ");
  EXPECT_EQ(raw(u"<style>x-->y<!--z</style>"), u"xyz");  // the first "-->" still present goes
  EXPECT_EQ(raw(u"<style>\n p {} \n</style>"), u"\n p {} \n");  // blanks kept
  // In XML mode script is ordinary content.
  EXPECT_EQ(Tokens(u"<script>a</script>", true)[3], (Tok{htString, u"a"}));
  // A self-closed script has no raw content.
  EXPECT_EQ(Tokens(u"<script/>x")[4], (Tok{htString, u"x"}));
}

TEST(HtmlTokenizer, Constructs) {
  using V = std::vector<Tok>;
  EXPECT_EQ(Tokens(u"<!DOCTYPE html>"), (V{{htCustom, u"DOCTYPE html"}}));
  EXPECT_EQ(Tokens(u"<?xml version='1.0'?>"), (V{{htDirective, u"xml version='1.0'"}}));
  // Without a "?>" the instruction ends at the first '>', and the rest is text.
  EXPECT_EQ(Tokens(u"<?pi a>b"), (V{{htDirective, u"pi a"}, {htString, u"b"}}));
  EXPECT_EQ(Tokens(u"<!-- x -->"), (V{{htComment, u" x "}}));
  EXPECT_EQ(Tokens(u"<!-->x"), (V{{htComment, u""}, {htString, u"x"}}));
  EXPECT_EQ(Tokens(u"<!-- a -- b -->"), (V{{htComment, u" a -- b "}}));
  // The section ends at the last "]]" before the '>', so the first of the three brackets belongs
  // to the content.
  EXPECT_EQ(Tokens(u"<![CDATA[a]]]>"), (V{{htCData, u"a]"}}));
  // An empty declaration yields no token, yet it still divides the text around it into two.
  EXPECT_EQ(Tokens(u"abc<!>def"), (V{{htString, u"abc"}, {htString, u"def"}}));
  EXPECT_EQ(Tokens(u"<!><!><!>"), V{});
}

TEST(HtmlTokenizer, TruncatedInput) {
  using V = std::vector<Tok>;
  // The content " open" has five characters and loses two, leaving " op"; the CDATA case below
  // cuts "abcd" to "ab" alike. With less than that available the text is empty.
  EXPECT_EQ(Tokens(u"<!-- open"), (V{{htComment, u" op"}}));  // runs to the end less two
  EXPECT_EQ(Tokens(u"<!--"), (V{{htComment, u""}}));
  EXPECT_EQ(Tokens(u"<!-"), (V{{htComment, u""}}));
  EXPECT_EQ(Tokens(u"<![CDATA[abcd"), (V{{htCData, u"ab"}}));
  EXPECT_EQ(Tokens(u"<![CDA"), (V{{htCData, u""}}));
  EXPECT_EQ(Tokens(u"<!DOCTYPE"), (V{{htCustom, u"DOCTYPE"}}));
  EXPECT_EQ(Tokens(u"<?xml"), (V{{htDirective, u"xml"}}));
  EXPECT_EQ(Tokens(u"<a href='x"),
            (V{{htTagStart, u""}, {htIdent, u"a"}, {htSpace, u""}, {htIdent, u"href"}, {htEq, u""},
               {htString, u"x"}}));
  // A blank run that reaches the end answers False.
  THTMLTokenizer tk(u"<a  ", false);
  EXPECT_TRUE(tk.NextToken(true));
  EXPECT_TRUE(tk.NextToken(true));
  // The first false comes while FEof is still unset, so a loop has to go by the return value and
  // not by the flag.
  EXPECT_FALSE(tk.NextToken(true));
  EXPECT_FALSE(tk.FEof);
  EXPECT_FALSE(tk.NextToken(true));
  EXPECT_TRUE(tk.FEof);
}

TEST(HtmlTokenizer, PositionsAndLeadingBlanks) {
  THTMLTokenizer tk(u"  <b>xy", false);
  ASSERT_TRUE(tk.NextToken(true));
  EXPECT_EQ(tk.FTokenType, htTagStart);
  // Blanks at the start of the text are skipped, and positions are half-open offsets from 0: '<'
  // covers 2 to 3 and "xy" covers 5 to 7.
  EXPECT_EQ(tk.FStartPos, 2);
  EXPECT_EQ(tk.FEndPos, 3);
  ASSERT_TRUE(tk.NextToken(true));
  ASSERT_TRUE(tk.NextToken(true));
  ASSERT_TRUE(tk.NextToken(true));
  EXPECT_EQ(tk.FText, u"xy");
  EXPECT_EQ(tk.FStartPos, 5);
  EXPECT_EQ(tk.FEndPos, 7);
}

TEST(HtmlTokenizer, TagNamesShared) {
  // Declared before the tokenizer that points to it, so it is destroyed after it.
  THtObjectDictionary tags(255, true, FieldOffset(&THtStringRec::Value));
  THTMLTokenizer tk(u"<DIV><div><span>", false);
  tk.FTagList = &tags;
  std::vector<String> names;
  while (tk.NextToken(true))
    if (tk.FTokenType == htIdent) names.push_back(tk.FText);
  EXPECT_EQ(names, (std::vector<String>{u"div", u"div", u"span"}));
  // "DIV" and "div" share one entry, because the name is folded to lower case before the lookup.
  EXPECT_EQ(tags.Count(), 2);
  EXPECT_TRUE(tags.ContainsKey(u"div"));
}

// Hostile input: long values, many constructs, stray characters, embedded zeros and lone
// surrogates must neither crash nor take quadratic time.
TEST(HtmlTokenizer, HostileInput) {
  const size_t n = 1 << 20;
  String value(n, u'v');
  std::vector<Tok> t = Tokens(u"<a b=\"" + value + u"\">");
  // The seven are tag start, name, blank, attribute name, '=', value and tag end, which puts the
  // value at index 5.
  ASSERT_EQ(t.size(), 7u);
  EXPECT_EQ(t[5].text.size(), n);

  String amps;
  for (size_t i = 0; i < n / 8; ++i) amps += u"&amp;&#0;";
  // Each repeated piece gives two characters, '&' and U+FFFD, so n/8 pieces give n/4.
  EXPECT_EQ(Text(amps).size(), n / 4);

  String many;
  for (size_t i = 0; i < n / 4; ++i) many += u"<!>";
  EXPECT_TRUE(Tokens(many).empty());

  String style = u"<style>";
  for (size_t i = 0; i < n / 4; ++i) style += u"<!--";
  style += u"</style>";
  // Index 2 is the style content, left empty once each "<!--" has been removed.
  EXPECT_EQ(Tokens(style)[2], (Tok{htStyle, u""}));

  String lts(n / 16, u'<');
  EXPECT_EQ(Tokens(lts).size(), n / 16);  // each '<' that starts no tag is a text of its own

  // The suffix s keeps the embedded zeros; a plain literal would end at the first one, right after
  // "<a".
  String odd = u"<a\0b \xD800='\xDC00'>&#\0;<!--\0"s;
  EXPECT_FALSE(Tokens(odd).empty());
  // Invalid UTF-8 arrives decoded to U+FFFD; the tokenizer takes it like any character.
  EXPECT_EQ(Tokens(rtl::UTF8ToUTF16("<a\xC3 b='\xFF'>\xE2\x82")).back(), (Tok{htString, u"\uFFFD"}));
  String zeros(64, u'\0');
  // The result is not compared; the checks inside Tokens already cover progress and termination.
  Tokens(u"<x " + zeros + u"y>" + zeros);
}

}  // namespace
}  // namespace qv
