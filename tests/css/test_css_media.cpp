/*
 * Runs short style sheets through the parser and checks what at-rules leave behind: media sets,
 * imports, the charset, key-frame names and the rules themselves. ReadAll drives NextSection to
 * the end of the text and copies the parser state that goes with each rule, because the next call
 * may change it. The tests then compare those copies with the lists that stay in the parser, so
 * the parser has to live as long as the rules being checked.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "css/css_parser.h"

using namespace qv;

namespace {

std::string U8(StringView s) { return rtl::UTF16ToUTF8(s); }

// One rule as NextSection left it, with the parser state of that moment.
struct TReadRule {
  std::unique_ptr<TCSSSection> Rule;
  String KeyFramesName;
  // An index into MediaNames, not into MediaSets: entry 0 is the default, and blocks with the same
  // query share an entry.
  int32_t MediaIndex;
};

std::vector<TReadRule> ReadAll(TCSSParser& p) {
  std::vector<TReadRule> out;
  // The bound turns a parser that keeps returning rules without moving on into a failed size check
  // instead of an endless test.
  for (int guard = 0; guard < 10000 && p.NextSection(); ++guard)
    out.push_back({std::unique_ptr<TCSSSection>(p.TakeSection()), p.KeyFramesName, p.MediaIndex});
  return out;
}

String FirstTag(const TCSSSection& r) {
  return r.Selectors.Count() ? r.Selectors[0]->Tag : String();
}

struct TMediaCase {
  const char16_t* Query;
  TCSSMedias Medias;  // after the block has ended
  // A 0 means the query sets no such bound. The numbers are whole and carry no unit: 40em is
  // expected as 40, and 200.5px as 200.
  int64_t MinWidth, MaxWidth, MinDeviceWidth, MaxDeviceWidth;
};

TEST(CSSMedia, Queries) {
  const TMediaCase cases[] = {
      {u"print", {cmPrint}, 0, 0, 0, 0},
      {u"PRINT", {cmPrint}, 0, 0, 0, 0},
      {u"only screen", {cmScreen}, 0, 0, 0, 0},
      {u"screen, print", {cmScreen, cmPrint}, 0, 0, 0, 0},
      {u"screen and (max-width: 600px)", {cmScreen}, 0, 600, 0, 0},
      {u"(min-width: 40em)", {cmAll}, 40, 0, 0, 0},
      {u"(min-device-width: 100px) and (max-device-width: 200.5px)", {cmAll}, 0, 0, 100, 200},
      {u"all and (min-width:10px) and (max-width:20px)", {cmAll}, 10, 20, 0, 0},
      {u"foo", {cmUnknown}, 0, 0, 0, 0},
      {u"screen and (orientation: landscape)", {cmScreen}, 0, 0, 0, 0},
      // A bound beyond the integer range saturates.
      {u"(max-width: 1e30px)", {cmAll}, 0, INT32_MAX, 0, 0},
  };
  for (const TMediaCase& c : cases) {
    String css = String(u"@media ") + c.Query + u" { p { color: red } } q { color: blue }";
    TCSSParser p(css);
    std::vector<TReadRule> rules = ReadAll(p);
    ASSERT_EQ(rules.size(), 2u) << U8(c.Query);
    ASSERT_TRUE(p.MediaSets) << U8(c.Query);
    // The default set is not in this list, so the single @media block is entry 0.
    ASSERT_EQ(p.MediaSets->Count(), 1) << U8(c.Query);
    auto* set = static_cast<TCSSMediaSet*>(p.MediaSets->Get(0));
    EXPECT_EQ(rules[0].Rule->MediaSet, set) << U8(c.Query);
    EXPECT_EQ(rules[1].Rule->MediaSet, CSSDefaultMediaSet()) << U8(c.Query);
    EXPECT_TRUE(set->Medias == c.Medias) << U8(c.Query);
    EXPECT_EQ(set->MinWidth, c.MinWidth) << U8(c.Query);
    EXPECT_EQ(set->MaxWidth, c.MaxWidth) << U8(c.Query);
    EXPECT_EQ(set->MinDeviceWidth, c.MinDeviceWidth) << U8(c.Query);
    EXPECT_EQ(set->MaxDeviceWidth, c.MaxDeviceWidth) << U8(c.Query);
    for (const TCSSToken& t : set->Tokens) EXPECT_NE(t.CType, ctBlockStart) << U8(c.Query);
  }
}

// Names are shared, sets are not: two print blocks and one screen block give the indexes 1, 1 and
// 2 but three sets, so a MediaIndex is no position in MediaSets.
TEST(CSSMedia, QueryNamesAndTokens) {
  TCSSParser p(u"@media print { a {} } @media print { b {} } @media screen { c {} } d {}");
  std::vector<TReadRule> rules = ReadAll(p);
  ASSERT_EQ(rules.size(), 4u);
  EXPECT_EQ(rules[0].MediaIndex, 1);
  EXPECT_EQ(rules[1].MediaIndex, 1);
  EXPECT_EQ(rules[2].MediaIndex, 2);
  EXPECT_EQ(rules[3].MediaIndex, 0);
  EXPECT_EQ(p.MediaNames, (std::vector<String>{u"default", u"print", u"screen"}));
  ASSERT_EQ(p.MediaSets->Count(), 3);
  auto* set = static_cast<TCSSMediaSet*>(p.MediaSets->Get(0));
  std::vector<String> texts;
  for (const TCSSToken& t : set->Tokens)
    if (t.CType != ctSpace) texts.push_back(t.Name.str());
  EXPECT_EQ(texts, std::vector<String>{u"print"});
}

TEST(CSSMedia, BlockEndsAtFirstBraceAtRuleLevel) {
  // A query without "{" stays current until a "}" at rule level.
  TCSSParser p(u"@media print; a { } } b { }");
  std::vector<TReadRule> rules = ReadAll(p);
  ASSERT_EQ(rules.size(), 2u);
  // The first "}" closes the block of a; the second one, at rule level, ends the media query, so b
  // is back in the default set.
  EXPECT_EQ(FirstTag(*rules[0].Rule), u"a");
  EXPECT_NE(rules[0].Rule->MediaSet, CSSDefaultMediaSet());
  EXPECT_TRUE(rules[0].Rule->MediaSet->Medias.Contains(cmPrint));
  EXPECT_EQ(rules[1].Rule->MediaSet, CSSDefaultMediaSet());
}

// The address is held without quotes or url(), and its token type tells which form was written.
// Commas and blanks of the media list are not kept: "screen, print" gives two tokens.
TEST(CSSMedia, Imports) {
  TCSSParser p(u"@import url(a.css) screen, print; @import 'b.css'; @import \"c.css\" ; p { color: red }");
  std::vector<TReadRule> rules = ReadAll(p);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(FirstTag(*rules[0].Rule), u"p");
  ASSERT_EQ(p.Imports.size(), 3u);
  EXPECT_EQ(p.Imports[0].URLToken.CType, ctURI);
  EXPECT_EQ(p.Imports[0].URLToken.Name, u"a.css");
  ASSERT_EQ(p.Imports[0].MediaTokens.size(), 2u);
  EXPECT_EQ(p.Imports[0].MediaTokens[0].Name, u"screen");
  EXPECT_EQ(p.Imports[0].MediaTokens[1].Name, u"print");
  EXPECT_EQ(p.Imports[1].URLToken.CType, ctString);
  EXPECT_EQ(p.Imports[1].URLToken.Name, u"b.css");
  EXPECT_TRUE(p.Imports[1].MediaTokens.empty());
  EXPECT_EQ(p.Imports[2].URLToken.Name, u"c.css");
}

TEST(CSSMedia, Charset) {
  TCSSParser p(u"@charset \"utf-8\"; p { color: red }");
  std::vector<TReadRule> rules = ReadAll(p);
  EXPECT_EQ(p.Charset, u"utf-8");
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(FirstTag(*rules[0].Rule), u"p");
}

// Each frame comes out as an ordinary rule whose selector, even 50%, lands in Tag. Only
// KeyFramesName ties it to its animation, and the name is empty again once the outer block has
// closed.
TEST(CSSMedia, KeyFrames) {
  TCSSParser p(u"@keyframes spin { from { color: red } 50% { color: green } to { color: blue } } p { }");
  std::vector<TReadRule> rules = ReadAll(p);
  ASSERT_EQ(rules.size(), 4u);
  EXPECT_EQ(FirstTag(*rules[0].Rule), u"from");
  EXPECT_EQ(FirstTag(*rules[1].Rule), u"50%");
  EXPECT_EQ(FirstTag(*rules[2].Rule), u"to");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rules[i].KeyFramesName, u"spin");
  EXPECT_EQ(FirstTag(*rules[3].Rule), u"p");
  EXPECT_EQ(rules[3].KeyFramesName, u"");
  EXPECT_EQ(rules[0].Rule->Values.size(), 1u);
}

// Both at-rules are returned as rules with the at-keyword as a tag in lower case, so @PAGE is
// found as @page. FontFace is set for the first one only.
TEST(CSSMedia, FontFaceAndPage) {
  TCSSParser p(u"@font-face { font-family: x; src: url(x.woff) } @PAGE :first { margin: 1cm }");
  std::vector<TReadRule> rules = ReadAll(p);
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_TRUE(rules[0].Rule->FontFace);
  EXPECT_EQ(FirstTag(*rules[0].Rule), u"@font-face");
  ASSERT_EQ(rules[0].Rule->Values.size(), 2u);
  EXPECT_EQ(rules[0].Rule->Values[1].Tokens.at(0).CType, ctURI);
  EXPECT_FALSE(rules[1].Rule->FontFace);
  // "@page :first": the at-keyword is the left compound, ":first" the subject.
  const TCSSSelector* page = rules[1].Rule->Selectors[0];
  EXPECT_TRUE(page->PseudoClasses.Contains(pcUnknown));
  ASSERT_NE(page->Prev, nullptr);
  EXPECT_EQ(page->Prev->Tag, u"@page");
  EXPECT_EQ(rules[1].Rule->Values.size(), 1u);
}

// The skip ends at the first "}", the one that closes a, so b is read as a rule of its own and the
// last "}" of the block is passed over.
TEST(CSSMedia, OtherAtRulesAreSkipped) {
  TCSSParser p(u"@supports (x) { a { } b { } } c { }");
  std::vector<TReadRule> rules = ReadAll(p);
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(FirstTag(*rules[0].Rule), u"b");
  EXPECT_EQ(FirstTag(*rules[1].Rule), u"c");
}

TEST(CSSMedia, MediaFromName) {
  TCSSMedia m = cmAll;
  EXPECT_TRUE(MediaFromName(u"TV", m));
  EXPECT_EQ(m, cmTV);
  EXPECT_TRUE(MediaFromName(u"handheld", m));
  EXPECT_EQ(m, cmHandheld);
  EXPECT_FALSE(MediaFromName(u"paper", m));
  // The default set lists no media at all, not cmAll.
  EXPECT_TRUE(CSSDefaultMediaSet()->Medias.Empty());
}

}  // namespace
